#include "masterfiles/pattern.h"

#include "core/busca.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "ui/exceptions.h"
#include "ui/format.h"

namespace masterfiles {

using core::TextIdioma;

// ---- Shared helpers

void TLlistesOrdre::Afegeix(const QString& camp, const QString& index, const QString& tipus, int longitud) {
    Camps << camp;
    Indexs << index;
    Tipus << tipus;
    Longituds << QString::number(longitud);
}

void TLlistesOrdre::Buida() {
    Camps.clear();
    Indexs.clear();
    Tipus.clear();
    Longituds.clear();
}

core::TFArx& Arx() {
    core::TFArx* a = core::FArx();
    if (!a) throw ui::Exception(QStringLiteral("The shared tables are not open"));
    return *a;
}

dbf::Table& TaulaCompartida(dbf::Table& t, const QString& dir, const QString& fitxer) {
    if (!t.isOpen()) t.open(dir.toStdString(), fitxer.toStdString());
    return t;
}

void ItemsGenere(DBComboBoxFitxa* box) {
    const QStringList catala = {"Entitat", "Home", "Dona"}, castella = {"Entidad", "Hombre", "Mujer"};
    const bool es = core::G().Idioma == "E";
    box->setItems(es ? castella : catala);
    box->setEquivalentItems(es ? catala : castella);
}

DBComboBoxFitxa* NewDBComboBoxFitxa(QWidget* parent, const char* name, ui::Rect r, ui::DataSource* ds,
                                    const QString& field, const QStringList& items) {
    auto* c = ui::Place(new ui::DBComboBox(ui::ContainerOf(parent)), name, r);
    c->setStyle(ui::ComboStyle::csDropDownList);
    c->setItems(items);
    c->setDataSource(ds);
    c->setDataField(field);
    return c;
}

// ---- List form

TFrmMBase::TFrmMBase(QWidget* parent) : ui::Form(parent), dsTG(nullptr, &TG) {
    setPosition(ui::FormPosition::poScreenCenter);
    setClientSize(640, 420);
    TG.setObjectName(QStringLiteral("TG"));
    dsTG.setObjectName(QStringLiteral("dsTG"));
    // The list only shows: typing in it never starts an edit.
    dsTG.AutoEdit = false;

    GridTG = ui::NewDBGrid(this, "GridTG", {8, 8, 520, 300}, &dsTG);
    GridTG->setReadOnly(true);
    bbnAfegir = ui::NewButton(this, "bbnAfegir", {538, 8, 94, 30}, "&Afegir", "&Añadir");
    bbnEsborrar = ui::NewButton(this, "bbnEsborrar", {538, 44, 94, 30}, "Es&borrar", "&Borrar");
    bbnModificar = ui::NewButton(this, "bbnModificar", {538, 80, 94, 30}, "&Modificar", "&Modificar");
    bbnConsultar = ui::NewButton(this, "bbnConsultar", {538, 116, 94, 30}, "&Consultar", "&Consultar");
    bbnSortir = ui::NewButton(this, "bbnSortir", {538, 382, 94, 30}, "&Sortir", "&Salir", ui::mrCancel);
    bbnSortir->setCancel(true);
    rgrOrdre = ui::NewRadioGroup(this, "rgrOrdre", {8, 316, 400, 96}, "&Ordenat per", "&Ordenado por", {}, 3);
    lblBuscar = ui::NewLabel(this, "lblBuscar", {418, 330, 60, 13}, "B&uscar", "B&uscar");
    edBuscar = ui::NewEdit(this, "edBuscar", {418, 348, 110, 21}, 0, ui::CharCase::ecUpperCase);
    lblBuscar->setFocusControl(edBuscar);

    GridTG->OnDblClick = [this] { GridTGDblClick(); };
    GridTG->OnKeyDown = [this](ui::Word& key, ui::TShiftState shift) { GridTGKeyDown(key, shift); };
    bbnAfegir->OnClick = [this] { bbnAfegirClick(); };
    bbnEsborrar->OnClick = [this] { bbnEsborrarClick(); };
    bbnModificar->OnClick = [this] { bbnModificarClick(); };
    bbnConsultar->OnClick = [this] { bbnConsultarClick(); };
    rgrOrdre->OnClick = [this] { rgrOrdreClick(); };
    edBuscar->OnEnter = [this] { edBuscarEnter(); };
    edBuscar->OnKeyPress = [this](QChar& key) { edBuscarKeyPress(key); };
    edBuscar->OnExit = [this] { edBuscarExit(); };
    TG.BeforeDelete = [this](ui::DataSet&) { TgBeforeDelete(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this](ui::CloseAction&) { FormClose(); };
}

TFrmMBase::~TFrmMBase() {
    GridTG->setDataSource(nullptr);
}

void TFrmMBase::FormCreate() {
    LlistesOrdre.Buida();
    QStringList ca, es;
    for (const Ordre& o : Ordres()) {
        LlistesOrdre.Afegeix(o.camp, o.tag, o.tipus, o.longitud);
        ca << o.ca;
        es << o.es;
    }
    rgrOrdre->setItems(ca);
    rgrOrdre->setItemIndex(0);
    if (core::G().Idioma == "E") {
        EtiquetesCastella();
        TG.LayoutChanged();
        rgrOrdre->setItems({});
        rgrOrdre->setItems(es);
        rgrOrdre->setItemIndex(0);
    }
}

void TFrmMBase::FormShow() {
    ui::TradueixForm(this);
    ObreTaula();
    edBuscar->setText(QString());
    ActivaBotons(TeFiles());
    GridTG->setFocus();
}

void TFrmMBase::ObreTaula() {
    if (const QString empresa = EmpresaCaption(); !empresa.isEmpty())
        setCaption(Caption() + " (" + empresa + " )");
    TG.Close();
    TG.DatabaseName = DirectoriTaula();
    TG.TableName = NomTaula();
    TG.setIndexName(LlistesOrdre.Indexs.value(0));
    TG.Open();
}

void TFrmMBase::FormClose() {
    // A search dialog that opened this list stands on the row the list was left on.
    if (TG.Active()) core::AnotaFilaManteniment(TG.engine());
    LlistesOrdre.Buida();
    TG.Close();
}

int TFrmMBase::OrdreTriat() const {
    return std::max(rgrOrdre->ItemIndex(), 0);
}

bool TFrmMBase::TeFiles() const {
    return TG.Active() && !core::TaulaBuida(const_cast<ui::Table&>(TG).engine());
}

void TFrmMBase::ActivaBotons(bool actius) {
    for (ui::Button* b : {bbnEsborrar, bbnModificar, bbnConsultar})
        b->setEnabled(actius);
}

void TFrmMBase::rgrOrdreClick() {
    edBuscar->setText(QString());
    const int i = OrdreTriat();
    if (i < LlistesOrdre.Files()) TG.setIndexName(LlistesOrdre.Indexs[i]);
}

void TFrmMBase::edBuscarEnter() {
    const int i = OrdreTriat();
    if (i < LlistesOrdre.Files()) edBuscar->setMaxLength(LlistesOrdre.Longituds[i].toInt());
}

void TFrmMBase::edBuscarKeyPress(QChar& key) {
    const int i = OrdreTriat();
    if (i >= LlistesOrdre.Files() || !TG.Active()) return;
    const QString tipus = LlistesOrdre.Tipus[i];
    if (tipus == QLatin1String("D")) return;
    const bool digit = key >= u'0' && key <= u'9';
    if (tipus == QLatin1String("N") && !digit && key != QChar(8)) {
        key = QChar();
        return;
    }
    if (key < u'0' && key != u' ') return; // Backspace and punctuation only edit the text
    // The text the box will hold once the key is typed (over the selection, at the cursor).
    QString text = edBuscar->EditText();
    const int desde = edBuscar->hasSelectedText() ? edBuscar->selectionStart() : edBuscar->cursorPosition();
    const int tros = edBuscar->hasSelectedText() ? int(edBuscar->selectedText().size()) : 0;
    const QString tecla =
        edBuscar->charCase() == ui::CharCase::ecUpperCase ? QString(key).toUpper() : QString(key);
    text.replace(desde, tros, tecla);
    if (edBuscar->MaxLength() > 0 && text.size() > edBuscar->MaxLength()) return; // the box refuses it
    cercaProxima(text);
}

void TFrmMBase::cercaProxima(const QString& text) {
    ui::Field& camp = TG.FieldByName(LlistesOrdre.Camps[OrdreTriat()]);
    TG.SetKey();
    try {
        camp.setAsString(text);
    } catch (...) {
        TG.Cancel();
        throw;
    }
    TG.GotoNearest();
}

void TFrmMBase::edBuscarExit() {
    const int i = OrdreTriat();
    if (i >= LlistesOrdre.Files() || LlistesOrdre.Tipus[i] != QLatin1String("D") || !TG.Active()) return;
    const QString text = edBuscar->Text();
    if (text.trimmed().isEmpty()) return; // nothing typed: nowhere to go
    // Converted before the seek starts, so that a text that is no date leaves the list where it was.
    const QDate data = ui::StrToDate(text);
    ui::Field& camp = TG.FieldByName(LlistesOrdre.Camps[i]);
    TG.SetKey();
    camp.setAsDate(data);
    TG.GotoNearest();
}

void TFrmMBase::GridTGKeyDown(ui::Word& key, ui::TShiftState) {
    if (key != ui::VK_DELETE) return;
    key = 0;
    bbnEsborrarClick();
}

void TFrmMBase::ObreFitxa(int mode) {
    if (mode != ui::ModeFitxa::Afegir && !TeFiles()) return;
    {
        std::unique_ptr<ui::Form> fitxa = CreaFitxa();
        fitxa->Tag = mode;
        fitxa->ShowModal();
    }
    GridTG->setFocus();
}

void TFrmMBase::bbnAfegirClick() {
    ObreFitxa(ui::ModeFitxa::Afegir);
}
void TFrmMBase::bbnModificarClick() {
    ObreFitxa(ui::ModeFitxa::Modificar);
}
void TFrmMBase::bbnConsultarClick() {
    ObreFitxa(ui::ModeFitxa::Consultar);
}

void TFrmMBase::bbnEsborrarClick() {
    if (!TeFiles()) return;
    if (ui::PreguntaEsborrar(TG.FieldByName(CampNomLlista).AsString()) != ui::mrYes) return;
    DespresDeConfirmar();
    EsborraFila();
    TG.Refresh();
    if (!TeFiles()) ActivaBotons(false);
}

void TFrmMBase::EsborraFila() {
    // The guard (TgBeforeDelete) aborts silently once it has told why: the row stays.
    TG.Delete();
}

bool TFrmMBase::CodiUsat(const QString& clau, const QString& propietaria, const QString& compartides,
                         const std::vector<Prova>& proves) {
    QStringList empreses{propietaria};
    if (!compartides.isEmpty()) empreses += core::EmpresesCompartides(compartides, propietaria);
    for (const QString& empresa : empreses)
        for (const Prova& p : proves)
            if (core::CodiUsatEnArxiu(empresa, p.taula, clau, p.tag, p.etiqueta, p.camp)) return true;
    return false;
}

// ---- Record form

TFrmDBase::TFrmDBase(TFrmMBase* llista, QWidget* parent)
    : ui::Form(parent), dsTM(nullptr, &TM), llista_(llista) {
    if (!llista_) throw ui::Exception(QStringLiteral("A record form needs its list form open"));
    setPosition(ui::FormPosition::poScreenCenter);
    TM.setObjectName(QStringLiteral("TM"));
    dsTM.setObjectName(QStringLiteral("dsTM"));
    TM.OnNewRecord = [this](ui::DataSet&) { TMNewRecord(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this](ui::CloseAction& action) { FormClose(action); };
}

TFrmDBase::~TFrmDBase() {
    // A form freed without closing must not leave the list frozen.
    repren();
}

void TFrmDBase::CreaBotons(int amplada, int alcada) {
    const BotonsFitxa b = NewBotonsFitxa(this, amplada, alcada);
    bbnAnterior = b.Anterior;
    bbnPosterior = b.Posterior;
    bbnGravar = b.Gravar;
    bbnSortir = b.Sortir;
    bbnImprimir = b.Imprimir;
    bbnAnterior->OnClick = [this] { bbnAnteriorClick(); };
    bbnPosterior->OnClick = [this] { bbnPosteriorClick(); };
    bbnGravar->OnClick = [this] { bbngravarClick(); };
    bbnSortir->OnClick = [this] { bbnSortirClick(); };
    bbnImprimir->OnClick = [this] { bbnImprimirClick(); };
}

QString TFrmDBase::DirectoriNumeracio() const {
    return TM.DatabaseName;
}

void TFrmDBase::aturaLlista() {
    if (controlsLlistaAturats_) return;
    Llista().TG.DisableControls();
    controlsLlistaAturats_ = true;
}

void TFrmDBase::repren() {
    if (!controlsLlistaAturats_) return;
    controlsLlistaAturats_ = false;
    Llista().TG.EnableControls();
}

void TFrmDBase::ActivaEditClau(bool escriure) {
    if (!EditClau) return;
    EditClau->setEnabled(escriure);
    EditClau->setReadOnly(!escriure);
    EditClau->setDataReadOnly(!escriure);
}

void TFrmDBase::FormShow() {
    ui::TradueixForm(this);
    PresetsFormShow();
    ui::Table& tg = Llista().TG;
    TM.Close();
    TM.DatabaseName = tg.DatabaseName;
    TM.TableName = tg.TableName;
    IndexLlista = tg.IndexName();
    TM.setIndexName(IndexLlista);
    TM.Open();
    obert_ = true;

    bbnGravar->setEnabled(true);
    dsTM.AutoEdit = true;
    bbnAnterior->hide();
    bbnPosterior->hide();
    ContinuaNavegant = true;
    const bool llistaAmbFiles = tg.Active() && !tg.IsEmpty();
    switch (Mode()) {
    case ui::ModeFitxa::Afegir:
        bbnGravar->setCaption(TextIdioma("&Afegir", "&Añadir "));
        setCaption(TextIdioma("Afegir ", "Añadir ") + TitolFitxa);
        // The row the list stood on: where the list goes back to when nothing gets saved.
        MarcaInicial.reset();
        if (llistaAmbFiles) MarcaInicial = tg.GetBookmark();
        TM.Append();
        OmpleLbl();
        Numera();
        break;
    case ui::ModeFitxa::Modificar:
    case ui::ModeFitxa::Consultar: {
        const bool modificar = Mode() == ui::ModeFitxa::Modificar;
        bbnAnterior->show();
        bbnPosterior->show();
        aturaLlista();
        if (llistaAmbFiles) TM.GotoCurrent(tg);
        if (modificar) {
            bbnGravar->setCaption(TextIdioma("&Gravar", "&Grabar "));
            setCaption("Modificar " + TitolFitxa);
            if (EditClau) {
                EditClau->setReadOnly(true);
                EditClau->setDataReadOnly(true);
            }
            OmpleLbl();
            // The record shown decides, whatever the controls held before it loaded.
            DadesObligatories();
            FocusAlPrimer();
        } else {
            setCaption("Consultar " + TitolFitxa);
            bbnGravar->setEnabled(false);
            OmpleLbl();
            dsTM.AutoEdit = false;
        }
        break;
    }
    default:
        break;
    }
}

void TFrmDBase::Numera() {
    const QString dir = DirectoriNumeracio();
    NumeracioAutomatica = dir.isEmpty() ? QStringLiteral("N") : Arx().NumAuto(TM.TableName, dir);
    if (NumeracioAutomatica == QLatin1String("N")) {
        ActivaEditClau(true);
        bbnGravar->setEnabled(false);
    } else {
        ActivaEditClau(false);
    }
    FocusAlPrimer();
    DadesObligatories();
}

void TFrmDBase::FocusAlPrimer() {
    QWidget* w = Mode() == ui::ModeFitxa::Afegir && NumeracioAutomatica == QLatin1String("N") && EditClau
                     ? static_cast<QWidget*>(EditClau)
                     : PrimerControl;
    if (w && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
}

void TFrmDBase::DadesObligatories() {
    if (!bbnGravar) return;
    bbnGravar->setEnabled(false);
    // Consulting saves nothing, whatever the controls hold.
    if (Mode() == ui::ModeFitxa::Consultar) return;
    if (Mode() == ui::ModeFitxa::Afegir && NumeracioAutomatica == QLatin1String("N") && EditClau &&
        !CodiValid(EditClau->Text()))
        return;
    if (!DadesOmplertes()) return;
    bbnGravar->setEnabled(true);
}

void TFrmDBase::bbngravarClick() {
    if (!TM.Active()) return;
    // Enter on the default button leaves the focus in the edit: its text must reach the record too.
    if (TM.Editing()) TM.UpdateRecord();
    ui::Table& tg = Llista().TG;
    if (Mode() == ui::ModeFitxa::Afegir) {
        if (!Validacions()) return;
        const bool automatica = NumeracioAutomatica != QLatin1String("N");
        if (automatica) {
            if (!PrenNumeroLliure(DirectoriNumeracio(), 0, QStringLiteral("N"))) return;
            TM.Edit();
            TM.FieldByName(CampClau).setAsString(NumeroNou);
        }
        const QString clau = TM.FieldByName(CampClau).AsString();
        if (!automatica && core::ExisteixCodi(clau, tg.engine(), TagClau, false, QStringLiteral("N"))) {
            // The list stands on the record that has the code.
            tg.Refresh();
            ui::AvisCodiExisteix(clau, tg.FieldByName(CampNomRegistre).AsString());
            if (EditClau) EditClau->setFocus(Qt::OtherFocusReason);
            return;
        }
        TM.Edit();
        TM.Post();
        MarcaInicial = TM.GetBookmark();
        if (automatica) ui::AvisRegistreGravat(NumeroNou, NumeroUsat);
        tg.Refresh();
        TM.Append();
        OmpleLbl();
        Numera();
    } else if (Mode() == ui::ModeFitxa::Modificar) {
        if (!Validacions()) return;
        TM.Edit();
        TM.Post();
        tg.Refresh();
        setModalResult(ui::mrOk);
    }
}

bool TFrmDBase::PrenNumeroLliure(const QString& dir, int zeros, const QString& tipusCodi) {
    dbf::Table& taula = Llista().TG.engine();
    auto format = [zeros](const QString& n) { return zeros > 0 ? core::OmpleZeros(n, zeros) : n; };
    NumeroNou = Arx().NumeracioLliure(
        TM.TableName, dir,
        [&](const QString& n) { return core::ExisteixCodi(format(n), taula, TagClau, false, tipusCodi); },
        &NumeroUsat);
    if (NumeroNou.isEmpty()) {
        // What was typed stays in the form.
        core::MissatgeError(TextIdioma("Error en taula de numeracions.", "Error en tabla de numeraciones."));
        return false;
    }
    NumeroNou = format(NumeroNou);
    if (!NumeroUsat.isEmpty()) NumeroUsat = format(NumeroUsat);
    return true;
}

void TFrmDBase::GravarSiNo() {
    if (Mode() != ui::ModeFitxa::Modificar || TM.State() != ui::DataSetState::dsEdit) return;
    if (!Validacions()) {
        ContinuaNavegant = false;
        return;
    }
    if (ui::PreguntaGravar() == ui::mrYes)
        TM.Post();
    else
        TM.Cancel();
}

void TFrmDBase::bbnAnteriorClick() {
    mou(false);
}

void TFrmDBase::bbnPosteriorClick() {
    mou(true);
}

void TFrmDBase::mou(bool endavant) {
    ui::Button* boto = endavant ? bbnPosterior : bbnAnterior;
    ContinuaNavegant = true;
    boto->setFocus(Qt::OtherFocusReason);
    if (focusWidget() != boto && isActiveWindow()) return; // the control left refused its text
    if (TM.Editing()) TM.UpdateRecord();
    GravarSiNo();
    if (ContinuaNavegant) {
        if (endavant)
            TM.Next();
        else
            TM.Prior();
        OmpleLbl();
    }
    if (Mode() == ui::ModeFitxa::Consultar) bbnGravar->setEnabled(false);
}

bool TFrmDBase::HiHaCanvis() {
    if (!TM.Editing()) return false;
    try {
        TM.UpdateRecord();
    } catch (...) {
        return true; // a text the field refuses is a change too
    }
    return TM.Modified();
}

void TFrmDBase::FormClose(ui::CloseAction& action) {
    if (obert_ && TM.Active()) {
        const bool canvis = HiHaCanvis();
        if (TM.State() == ui::DataSetState::dsInsert && !canvis) TM.Cancel();
        if (TM.State() == ui::DataSetState::dsEdit || (TM.State() == ui::DataSetState::dsInsert && canvis)) {
            if (ui::PreguntaPerdre() != ui::mrYes) {
                action = ui::CloseAction::caNone;
                FocusAlPrimer();
                return;
            }
            TM.Cancel();
        }
        TornaALlista(Llista(), TM, MarcaInicial, Mode() == ui::ModeFitxa::Afegir);
        TM.Close();
        obert_ = false;
        repren();
        if (Llista().TG.Active()) Llista().TG.setIndexName(IndexLlista);
    }
    repren();
}

void TFrmDBase::bbnImprimirClick() {
    if (ui::PreguntaImprimirFitxa() == ui::mrYes) Print();
}

bool TFrmDBase::Busca(ui::DBEdit* edit, int tipusCerca, int ordreInicial, const QString& campResultat) {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return false;
    return BuscaCodi(TM, edit, tipusCerca, ordreInicial, campResultat);
}

void TornaALlista(TFrmMBase& llista, ui::Table& tm, std::optional<ui::DataSet::Bookmark>& marcaInicial,
                  bool afegir) {
    if (tm.IsEmpty()) return;
    llista.ActivaBotons(true);
    if (afegir && marcaInicial) {
        // Another station may have deleted that row meanwhile: then the form's table stays where it is.
        try {
            tm.GotoBookmark(*marcaInicial);
        } catch (const std::exception&) {
        }
    }
    marcaInicial.reset();
    // Where the list stands is no reason to keep the form open.
    try {
        if (llista.TG.Active()) llista.TG.GotoCurrent(tm);
    } catch (const std::exception&) {
    }
}

BotonsFitxa NewBotonsFitxa(ui::Form* form, int amplada, int alcada) {
    const int y = alcada - 41;
    BotonsFitxa b;
    b.Anterior = ui::NewButton(form, "bbnAnterior", {8, y, 89, 33}, "&Anterior", "&Anterior");
    b.Posterior = ui::NewButton(form, "bbnPosterior", {101, y, 89, 33}, "&Posterior", "&Posterior");
    b.Gravar = ui::NewButton(form, "bbnGravar", {amplada - 291, y, 89, 33}, "&Gravar");
    b.Gravar->setDefault(true);
    b.Sortir = ui::NewButton(form, "bbnSortir", {amplada - 194, y, 89, 33}, "&Sortir", "&Salir", ui::mrCancel);
    b.Sortir->setCancel(true);
    b.Imprimir = ui::NewButton(form, "bbnImprimir", {amplada - 97, y, 89, 33}, "&Imprimir", "&Imprimir");
    return b;
}

bool BuscaCodi(ui::DataSet& taula, ui::DBEdit* edit, int tipusCerca, int ordreInicial, const QString& campResultat,
               bool zeroBuit) {
    core::TFrmBusca cerca;
    cerca.Tag = tipusCerca;
    cerca.OrdreInicial = std::int16_t(ordreInicial);
    cerca.CampResultat = campResultat;
    if (const QString text = edit->Text(); !text.isEmpty() && !(zeroBuit && text.trimmed() == QLatin1String("0"))) {
        cerca.TextPosicio = text;
        cerca.OrdrePosicio = 0;
    }
    if (cerca.ShowModal() != ui::mrOk) return false;
    taula.Edit();
    taula.FieldByName(edit->DataField()).setAsString(cerca.ValorResultat);
    return true;
}

ui::Label* NewEtiqueta(QWidget* parent, const char* nom, ui::Rect r, const char* ca, const char* es) {
    return ui::NewLabel(parent, nom, r, QString::fromUtf8(ca), QString::fromUtf8(es));
}

ui::DBEdit* NewEditCamp(QWidget* parent, ui::DataSource* ds, const char* nom, ui::Rect r, const char* camp,
                        int longitud, ui::CharCase cc) {
    return ui::NewDBEdit(parent, nom, r, ds, QString::fromLatin1(camp), longitud, cc);
}

} // namespace masterfiles
