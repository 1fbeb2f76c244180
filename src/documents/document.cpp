#include "documents/document.h"

#include "core/busca.h"
#include "core/buscal.h"
#include "core/dbnum.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "documents/factures.h"
#include "documents/linies.h"
#include "ui/exceptions.h"
#include "ui/format.h"

namespace documents {

using core::G;
using core::TextIdioma;
using masterfiles::Arx;

namespace {

// The line columns, in their order, with their Catalan and Spanish labels.
struct Columna {
    const char* camp;
    const char* ca;
    const char* es;
};
constexpr Columna kColumnes[] = {
    {"QUANT", "Quantitat", "Unidades"}, {"CCODIART", "Article", "Artículo"}, {"CODIG", "Grup", "Grupo"},
    {"CDESCRI", "Descripció", "Descripción"}, {"NPREU", "Preu", "Precio"}, {"NIMPORT", "Import", "Importe"},
    {"LDTE", "Dte.", "Dto."}, {"NTIPIVA", "IVA", "IVA"}, {"NNUMLIN", "Lin", "Lin"},
};

QString textDeCamp(const ui::DataSet& t, const char* camp) {
    return t.FieldByName(QString::fromLatin1(camp)).AsString();
}

dbf::Table& articles() {
    dbf::Table& t = masterfiles::TaulaCompartida(Arx().TableArtic, G().DirArticles, QStringLiteral("ARTIC.DBF"));
    return t;
}

bool tagDescendent(dbf::Table& t) {
    const std::string tag = t.indexName();
    for (const dbf::IndexDef& d : t.indexDefs())
        if (dbf::equalsNoCase(d.name, tag)) return d.descending;
    return false;
}

// Copies a row field by field to the row being appended (line tables of one layout).
void copiaFila(const dbf::Dataset& origen, dbf::Table& desti) {
    const auto& camps = origen.fields();
    for (size_t i = 0; i < camps.size(); ++i)
        if (desti.fieldIndex(camps[i].name) >= 0) desti.setValue(camps[i].name, origen.value(int(i)));
}

} // namespace

TFrmDocument::TFrmDocument(const TipusDocument& tipus, masterfiles::TFrmMBase* llista, QWidget* parent)
    : ui::Form(parent), dsTM(nullptr, &TM), dsLinies(nullptr, &TableLinies), dsTMP(nullptr, &TableTMP),
      Tipus(tipus), llista_(llista) {
    if (!llista_) throw ui::Exception(QStringLiteral("A document form needs its list form open"));
    setPosition(ui::FormPosition::poScreenCenter);
    TM.setObjectName(QStringLiteral("TM"));
    TableLinies.setObjectName(QStringLiteral("TableLinies"));
    TableTMP.setObjectName(QStringLiteral("TableTMP"));
    CampClau = QString::fromLatin1(tipus.CampClau);
    TM.OnNewRecord = [this](ui::DataSet&) { TMNewRecord(); };
    TableTMP.OnNewRecord = [this](ui::DataSet&) { TableTMPNewRecord(); };
    TableTMP.BeforePost = [this](ui::DataSet&) { TableTMPBeforePost(); };
    TableTMP.AfterPost = [this](ui::DataSet&) { TableTMPAfterPost(); };
    TableTMP.AfterCancel = [this](ui::DataSet&) { TableTMPAfterCancel(); };
    // Every move to another line notes the article it holds.
    TableTMP.AfterScroll = [this](ui::DataSet& d) {
        if (d.Active() && !d.IsEmpty()) ArticleLinia = textDeCamp(d, "CCODIART");
    };
    TableTMP.DeclareField(QStringLiteral("CCODIART")).OnValidate = [this](ui::Field&, const dbf::Value& v) {
        TableTMPCCODIARTValidate(v);
    };
    TableTMP.DeclareField(QStringLiteral("CODIG")).OnValidate = [this](ui::Field&, const dbf::Value& v) {
        TableTMPCODIGValidate(v);
    };
    TableTMP.DeclareField(QStringLiteral("NTIPIVA")).OnValidate = [this](ui::Field&, const dbf::Value& v) {
        TableTMPNTIPIVAValidate(v);
    };
    for (ui::Table* t : {&TableTMP, &TableLinies}) {
        for (const Columna& c : kColumnes)
            t->DeclareField(QString::fromLatin1(c.camp)).DisplayLabel = QString::fromUtf8(c.ca);
        t->DeclareField(QStringLiteral("NIMPORT")).OnGetText = [](ui::Field& f, QString& text, bool) {
            text = f.Value().isNull() ? QString() : ui::FormatCurrency(f.AsFloat(), G().DecimalsEmpresa);
        };
        t->DeclareField(QStringLiteral("LDTE")).OnGetText = [](ui::Field& f, QString& text, bool) {
            text = f.AsBoolean() ? QStringLiteral("S") : QStringLiteral("N");
        };
        t->DeclareField(QStringLiteral("CDESCRI")).DisplayWidth = 30;
        // Wide enough for their headers ("Grupo", "IVA").
        t->DeclareField(QStringLiteral("CODIG")).DisplayWidth = 6;
        t->DeclareField(QStringLiteral("NTIPIVA")).DisplayWidth = 4;
    }
    OnShow = [this] { FormShow(); };
    OnClose = [this](ui::CloseAction& action) { FormClose(action); };
}

TFrmDocument::~TFrmDocument() {
    if (GrLinies) GrLinies->setDataSource(nullptr);
    repren();
}

void TFrmDocument::CreaBotons(int amplada, int alcada) {
    const masterfiles::BotonsFitxa b = masterfiles::NewBotonsFitxa(this, amplada, alcada);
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

void TFrmDocument::CreaGraella(ui::Rect r, int helpContext) {
    QStringList columnes;
    for (const Columna& c : kColumnes)
        columnes << QString::fromLatin1(c.camp);
    GrLinies = ui::NewDBGrid(this, "GrLinies", r, &dsTMP, columnes);
    GrLinies->setReadOnly(false);
    GrLinies->setProperty("HelpContext", helpContext);
    GrLinies->OnKeyPress = [this](QChar& k) { GrLiniesKeyPress(k); };
    GrLinies->OnKeyDown = [this](ui::Word& k, ui::TShiftState s) { GrLiniesKeyDown(k, s); };
    GrLinies->OnColEnter = [this] { GrLiniesColEnter(); };
    GrLinies->OnColExit = [this] { GrLiniesColExit(); };
    GrLinies->OnExit = [this] { Recalcula(); };
}

void TFrmDocument::MostraColumnes(const QStringList& camps, bool visibles) {
    for (ui::Table* t : {&TableTMP, &TableLinies}) {
        for (const QString& c : camps)
            t->DeclareField(c).Visible = visibles;
        if (t->Active()) t->LayoutChanged();
    }
}

void TFrmDocument::CanviaGraella(bool consultar) {
    GrLinies->setDataSource(consultar ? &dsLinies : &dsTMP);
    GrLinies->setReadOnly(consultar);
    dsTMP.AutoEdit = !consultar;
}

void TFrmDocument::aturaLlista() {
    if (controlsLlistaAturats_) return;
    Llista().TG.DisableControls();
    controlsLlistaAturats_ = true;
}

void TFrmDocument::repren() {
    if (!controlsLlistaAturats_) return;
    controlsLlistaAturats_ = false;
    Llista().TG.EnableControls();
}

// ---- Opening and loading

void TFrmDocument::FormShow() {
    ui::TradueixForm(this);
    if (G().Idioma == "E")
        for (ui::Table* t : {&TableTMP, &TableLinies})
            for (const Columna& c : kColumnes)
                t->DeclareField(QString::fromLatin1(c.camp)).DisplayLabel = QString::fromUtf8(c.es);
    mode_ = Tag == ui::ModeFitxa::Cobrar ? ui::ModeFitxa::Modificar : Tag;
    ui::Table& tg = Llista().TG;
    TM.Close();
    TM.DatabaseName = G().DirEmpresa;
    TM.TableName = QString::fromLatin1(Tipus.Taula);
    IndexLlista = tg.IndexName();
    TM.setIndexName(IndexLlista);
    TM.Open();
    TableLinies.Close();
    TableLinies.DatabaseName = G().DirEmpresa;
    TableLinies.TableName = QString::fromLatin1(Tipus.TaulaLinies);
    TableLinies.setIndexName(QStringLiteral("FRALIN"));
    TableLinies.Open();
    if (Mode() != ui::ModeFitxa::Consultar) Rang.Reserva(G().DirDbgen, QString::fromLatin1(Tipus.TaulaTemporal));
    TableTMP.Close();
    TableTMP.DatabaseName = G().DirDbgen;
    TableTMP.TableName = QString::fromLatin1(Tipus.TaulaTemporal);
    TableTMP.setIndexName(QStringLiteral("FRALIN"));
    TableTMP.Open();
    RangLinies(TableTMP, Rang.Numero());
    obert_ = true;

    EditClau->show();
    EdNUMTMP->hide();
    bbnGravar->setEnabled(true);
    dsTM.AutoEdit = true;
    CanviaGraella(false);
    bbnAnterior->hide();
    bbnPosterior->hide();
    ContinuaNavegant = true;
    ArticleLinia.clear();
    const bool llistaAmbFiles = tg.Active() && !tg.IsEmpty();
    switch (Mode()) {
    case ui::ModeFitxa::Afegir:
        bbnGravar->setCaption(TextIdioma("&Afegir", "&Añadir "));
        setCaption(TextIdioma("Afegir ", "Añadir ") + TitolFitxa);
        EditClau->hide();
        EdNUMTMP->show();
        MarcaInicial.reset();
        if (llistaAmbFiles) MarcaInicial = tg.GetBookmark();
        TM.Append();
        Carrega();
        Numera();
        break;
    case ui::ModeFitxa::Modificar:
    case ui::ModeFitxa::Consultar: {
        bbnAnterior->show();
        bbnPosterior->show();
        aturaLlista();
        if (llistaAmbFiles) TM.GotoCurrent(tg);
        if (Mode() == ui::ModeFitxa::Modificar) {
            bbnGravar->setCaption(TextIdioma("&Gravar", "&Grabar "));
            setCaption("Modificar " + TitolFitxa);
            EditClau->setReadOnly(true);
            EditClau->setDataReadOnly(true);
            Carrega();
            FocusAlPrimer();
        } else {
            setCaption("Consultar " + TitolFitxa);
            bbnGravar->setEnabled(false);
            Carrega();
            dsTM.AutoEdit = false;
            CanviaGraella(true);
        }
        break;
    }
    default:
        break;
    }
}

void TFrmDocument::Carrega() {
    OmpleLbl();
    CanviaPanta();
    const double numero = TM.FieldByName(CampClau).AsFloat();
    if (Mode() == ui::ModeFitxa::Modificar && TM.State() == ui::DataSetState::dsBrowse && !TM.IsEmpty() &&
        ReparaDocument(Tipus, numero)) {
        TM.Refresh();
        if (G().ControlEstoc)
            core::MissatgeAvis(TextIdioma("Aquest document tenia una gravació interrompuda, que s'ha completat. "
                                          "Recalculeu l'estoc.",
                                          "Este documento tenía una grabación interrumpida, que se ha completado. "
                                          "Recalcule el stock."));
    }
    RangLinies(TableLinies, numero);
    TableLinies.First();
    if (Mode() == ui::ModeFitxa::Consultar) GrLinies->setDataSource(&dsLinies);
    UltimNumLinia = 0;
    if (Mode() == ui::ModeFitxa::Modificar) {
        // The saved lines become this form's temporary lines, each with its own line number.
        CopiantLinies = true;
        try {
            dbf::Table origen, desti;
            origen.open(core::s(G().DirEmpresa), Tipus.TaulaLinies, dbf::OpenMode::Shared, "FRALIN");
            RangLinies(origen, numero);
            desti.open(core::s(G().DirDbgen), Tipus.TaulaTemporal, dbf::OpenMode::Shared, "FRALIN");
            for (origen.first(); !origen.eof(); origen.next()) {
                UltimNumLinia += 10;
                desti.append();
                copiaFila(origen, desti);
                desti.setValue(Tipus.CampClauLinies, dbf::Value(Rang.Numero()));
                desti.post();
            }
        } catch (...) {
            CopiantLinies = false;
            buidaTemporals();
            throw;
        }
        CopiantLinies = false;
    }
    if (Mode() != ui::ModeFitxa::Consultar) {
        RangLinies(TableTMP, Rang.Numero());
        TableTMP.Refresh();
        TableTMP.First();
        GrLinies->setDataSource(&dsTMP);
        DespresDeCarregar();
    }
}

void TFrmDocument::Numera() {
    NumeracioAutomatica = Arx().NumAuto(QString::fromLatin1(Tipus.Taula), G().DirEmpresa).left(1);
    // A number typed with automatic numbering would be ignored: the box takes none.
    EdNUMTMP->setReadOnly(NumeracioAutomatica != QLatin1String("N"));
    if (NumeracioAutomatica == QLatin1String("N")) bbnGravar->setEnabled(false);
    FocusAlPrimer();
    DadesObligatories();
}

void TFrmDocument::DadesObligatories() {
    if (!bbnGravar) return;
    bbnGravar->setEnabled(false);
    if (Mode() == ui::ModeFitxa::Consultar) return;
    if (Mode() == ui::ModeFitxa::Afegir && NumeracioAutomatica == QLatin1String("N") && !CodiValid(EdNUMTMP->Text()))
        return;
    if (!DadesOmplertes()) return;
    bbnGravar->setEnabled(true);
}

void TFrmDocument::FocusAlPrimer() {
    QWidget* w = Mode() == ui::ModeFitxa::Afegir && NumeracioAutomatica == QLatin1String("N")
                     ? static_cast<QWidget*>(EdNUMTMP)
                     : PrimerControl;
    if (w && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
}

DadesDocument TFrmDocument::Dades() const {
    DadesDocument d;
    d.Numero = TM.FieldByName(CampClau).AsFloat();
    if (TM.FindField(QStringLiteral("NCODICL"))) d.Client = TM.FieldByName(QStringLiteral("NCODICL")).AsFloat();
    if (TM.FindField(CampData())) d.Data = TM.FieldByName(CampData()).Value().toDate();
    if (TM.FindField(QStringLiteral("TIPFRA"))) d.Tipus = TM.FieldByName(QStringLiteral("TIPFRA")).AsString();
    return d;
}

QString TFrmDocument::NomRegistreExistent(dbf::Table& capcalera) const {
    const dbf::Date d = capcalera.value(core::s(CampData())).toDate();
    return d.isNull() ? QString() : ui::DateToStr(QDate(d.y, d.m, d.d));
}

// ---- Totals

void TFrmDocument::RecalculaTot() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    QString missatge;
    if (TotalsDocument(missatge)) return;
    core::MissatgeError(missatge);
    ErrorTotals = true;
    if (GrLinies->isVisible()) GrLinies->setFocus(Qt::OtherFocusReason);
}

// ---- Saving

void TFrmDocument::buidaTemporals() {
    if (!Rang.Reservat()) return;
    dbf::Table t;
    t.open(core::s(G().DirDbgen), Tipus.TaulaTemporal, dbf::OpenMode::Shared, "FRALIN");
    BuidaLiniesTemporals(t, Rang.Numero());
    if (TableTMP.Active()) TableTMP.Refresh();
}

void TFrmDocument::BorraLinies() {
    if (TableTMP.Active() && TableTMP.Editing()) TableTMP.Cancel();
    buidaTemporals();
}

void TFrmDocument::avisaResultat(const ResultatGravacio& r) {
    if (!r.Avis.isEmpty()) core::MissatgeAvis(r.Avis);
}

void TFrmDocument::desa(const std::function<ResultatGravacio()>& gravacio) {
    // What the user typed, to give it back when the save fails.
    const bool insercio = TM.State() == ui::DataSetState::dsInsert;
    std::vector<std::pair<QString, dbf::Value>> valors;
    for (int i = 0; i < TM.FieldCount(); ++i)
        valors.emplace_back(TM.FieldAt(i).FieldName(), TM.FieldAt(i).Value());
    if (TableTMP.Editing()) TableTMP.Post();
    ResultatGravacio r;
    try {
        r = gravacio();
    } catch (...) {
        try {
            if (!TM.Editing()) {
                if (insercio) {
                    TM.Append();
                } else {
                    TM.Refresh();
                    TM.Edit();
                }
                for (const auto& [camp, valor] : valors)
                    if (camp != CampClau || !insercio) TM.FieldByName(camp).setValue(valor);
            }
        } catch (...) {
        }
        throw;
    }
    avisaResultat(r);
}

void TFrmDocument::bbngravarClick() {
    if (!TM.Active()) return;
    // Enter on the default button leaves the focus in the edit: its text must reach the record.
    if (TM.Editing()) TM.UpdateRecord();
    if (TableTMP.Active() && TableTMP.Editing()) {
        GrLinies->commitOpenEditor();
        TableTMP.Post();
    }
    if (Mode() == ui::ModeFitxa::Afegir)
        gravaNou();
    else if (Mode() == ui::ModeFitxa::Modificar) {
        if (!Validacions()) return;
        gravaModificat(true);
    }
}

void TFrmDocument::gravaNou() {
    if (!Validacions()) return;
    ErrorTotals = false;
    RecalculaTot();
    if (ErrorTotals) return;
    const bool automatica = NumeracioAutomatica == QLatin1String("S");
    QString numeroUsat;
    {
        dbf::Table cap;
        cap.open(core::s(G().DirEmpresa), Tipus.Taula, dbf::OpenMode::Shared, Tipus.TagClau);
        if (automatica) {
            // A number already in use (data copied without its counters) is passed over: the
            // document keeps what was typed and goes to the next free number.
            NumeroNou = Arx().NumeracioLliure(
                QString::fromLatin1(Tipus.Taula), G().DirEmpresa,
                [&](const QString& n) { return cap.findKey({dbf::Value(ui::StrToFloat(n))}); }, &numeroUsat);
            if (NumeroNou.isEmpty()) {
                core::MissatgeError(
                    TextIdioma("Error en taula de numeracions.", "Error en tabla de numeraciones."));
                return;
            }
            EdNUMTMP->setText(NumeroNou);
        } else if (const QString text = EdNUMTMP->Text().trimmed();
                   cap.findKey({dbf::Value(ui::StrToFloat(text))})) {
            ui::AvisCodiExisteix(text, NomRegistreExistent(cap));
            EdNUMTMP->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const double numero = ui::StrToFloat(EdNUMTMP->Text().trimmed());
    AbansDeDesar();
    DadesDocument doc = Dades();
    doc.Numero = numero;
    desa([&] {
        dbf::Table temporals;
        temporals.open(core::s(G().DirDbgen), Tipus.TaulaTemporal, dbf::OpenMode::Shared, "FRALIN");
        RangLinies(temporals, Rang.Numero());
        return GravaDocumentNou(Tipus, doc, temporals, [&] {
            TM.Edit();
            TM.FieldByName(CampClau).setValue(dbf::Value(numero));
            TM.Post();
        });
    });
    BorraLinies();
    MarcaInicial = TM.GetBookmark();
    if (automatica) ui::AvisRegistreGravat(NumeroNou, numeroUsat);
    Llista().TG.Refresh();
    DespresDeGravar(true);
    TM.Append();
    Carrega();
    Numera();
}

void TFrmDocument::gravaModificat(bool tancar) {
    ErrorTotals = false;
    RecalculaTot();
    if (ErrorTotals) {
        ContinuaNavegant = false;
        return;
    }
    AbansDeDesar();
    const DadesDocument doc = Dades();
    desa([&] {
        dbf::Table temporals;
        temporals.open(core::s(G().DirDbgen), Tipus.TaulaTemporal, dbf::OpenMode::Shared, "FRALIN");
        RangLinies(temporals, Rang.Numero());
        return GravaDocumentModificat(Tipus, doc, temporals, [&] {
            TM.Edit();
            TM.Post();
        });
    });
    BorraLinies();
    if (!tancar) return;
    Llista().TG.Refresh();
    DespresDeGravar(false);
    setModalResult(ui::mrOk);
}

// ---- Moving

void TFrmDocument::GravarSiNo() {
    if (Mode() != ui::ModeFitxa::Modificar) return;
    if (!TM.Editing()) {
        BorraLinies();
        return;
    }
    if (!Validacions()) {
        ContinuaNavegant = false;
        return;
    }
    if (ui::PreguntaGravar() != ui::mrYes) {
        TM.Cancel();
        BorraLinies();
        return;
    }
    gravaModificat(false);
}

void TFrmDocument::Mou(bool endavant) {
    ui::Button* boto = endavant ? bbnPosterior : bbnAnterior;
    ContinuaNavegant = true;
    boto->setFocus(Qt::OtherFocusReason);
    if (focusWidget() != boto && isActiveWindow()) return; // the control left refused its text
    if (TM.Editing()) TM.UpdateRecord();
    if (TableTMP.Active() && TableTMP.Editing()) TableTMP.Post();
    // In a newest-first order the previous document is the next row.
    if (tagDescendent(TM.engine())) endavant = !endavant;
    GravarSiNo();
    if (ContinuaNavegant) {
        if (endavant)
            TM.Next();
        else
            TM.Prior();
        Carrega();
    }
    if (Mode() == ui::ModeFitxa::Consultar) bbnGravar->setEnabled(false);
}

// ---- Closing

bool TFrmDocument::HiHaCanvis() {
    if (TableTMP.Active() && TableTMP.Editing()) return true;
    // New lines are the user's work too, whether or not the header was touched.
    if (Mode() == ui::ModeFitxa::Afegir && TableTMP.Active() && !TableTMP.IsEmpty()) return true;
    if (!TM.Editing()) return false;
    try {
        TM.UpdateRecord();
    } catch (...) {
        return true;
    }
    return TM.Modified() || TM.State() == ui::DataSetState::dsEdit;
}

void TFrmDocument::tancaTaules() {
    TM.Close();
    TableLinies.Close();
    TableTMP.Close();
    Rang.Allibera();
    obert_ = false;
}

void TFrmDocument::FormClose(ui::CloseAction& action) {
    if (obert_ && TM.Active()) {
        const bool canvis = HiHaCanvis();
        if (TM.State() == ui::DataSetState::dsInsert && !canvis) TM.Cancel();
        if (TM.State() == ui::DataSetState::dsEdit || (TM.State() == ui::DataSetState::dsInsert && canvis) ||
            (canvis && Mode() == ui::ModeFitxa::Afegir)) {
            if (ui::PreguntaPerdre() != ui::mrYes) {
                action = ui::CloseAction::caNone;
                FocusAlPrimer();
                return;
            }
            if (TableTMP.Editing()) TableTMP.Cancel();
            if (TM.Editing()) TM.Cancel();
        }
        if (Mode() != ui::ModeFitxa::Consultar) BorraLinies();
        masterfiles::TornaALlista(Llista(), TM, MarcaInicial, Mode() == ui::ModeFitxa::Afegir);
        tancaTaules();
        repren();
        if (Llista().TG.Active()) Llista().TG.setIndexName(IndexLlista);
    }
    repren();
}

void TFrmDocument::bbnImprimirClick() {
    if (ui::PreguntaImprimirFitxa() == ui::mrYes) Print();
}

// ---- Header look-ups

bool TFrmDocument::Busca(ui::DBEdit* edit, int tipusCerca, int ordreInicial, const QString& campResultat) {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return false;
    return masterfiles::BuscaCodi(TM, edit, tipusCerca, ordreInicial, campResultat, true);
}

void TFrmDocument::CampCodi(ui::DBEdit* edit, ui::SpeedButton* boto, std::function<void()> cerca) {
    edit->OnKeyDown = [cerca](ui::Word& key, ui::TShiftState) {
        if (key != ui::VK_F4) return;
        key = 0;
        cerca();
    };
    if (boto) boto->OnClick = cerca;
}

// ---- Line entry

void TFrmDocument::TMNewRecord() {
    TM.FieldByName(CampClau).setValue(dbf::Value(Rang.Numero()));
    EdNUMTMP->setText(QString());
    if (TM.FindField(CampData())) TM.FieldByName(CampData()).setAsDate(QDate::currentDate());
}

void TFrmDocument::TableTMPNewRecord() {
    TableTMP.FieldByName(QString::fromLatin1(Tipus.CampClauLinies)).setValue(dbf::Value(Rang.Numero()));
    if (!CopiantLinies) UltimNumLinia += 10;
    TableTMP.FieldByName(QStringLiteral("NNUMLIN")).setValue(dbf::Value(UltimNumLinia));
    for (const char* camp : {"NNUMA", "NCODICL", "QUANT", "CODIG", "NPREU", "NIMPORT"})
        if (ui::Field* f = TableTMP.FindField(QString::fromLatin1(camp)); f && f->FieldName() != Tipus.CampClauLinies)
            f->setValue(dbf::Value(0.0));
    TableTMP.FieldByName(QStringLiteral("LDTE")).setValue(dbf::Value(true));
    TableTMP.FieldByName(QStringLiteral("NTIPIVA")).setValue(dbf::Value(0));
    ArticleLinia.clear();
}

void TFrmDocument::TableTMPAfterCancel() {
    UltimNumLinia -= 10;
}

void TFrmDocument::TableTMPAfterPost() {
    if (CopiantLinies) return;
    // The header holds the change, so that leaving the document asks about saving it.
    TM.Edit();
}

void TFrmDocument::TableTMPCCODIARTValidate(const dbf::Value& v) {
    const QString codi = QString::fromStdString(v.toString()).trimmed();
    if (codi.isEmpty()) return;
    if (!core::ExisteixCodi(codi, articles(), QStringLiteral("CODIART"), false, QStringLiteral("C")))
        throw ui::ECamps(TextIdioma("Codi Article ha d'existir si es posa.", "Código Artículo debe existir si se cumplimenta"));
}

void TFrmDocument::TableTMPCODIGValidate(const dbf::Value& v) {
    if (v.toDouble() == 0) return;
    dbf::Table& grups = masterfiles::TaulaCompartida(Arx().TableGRART, G().DirArticles, QStringLiteral("GRART.DBF"));
    if (!core::ExisteixCodi(ui::FloatToStr(v.toDouble()), grups, QStringLiteral("CODIG"), false, QStringLiteral("N")))
        throw ui::ECamps(TextIdioma("Codi Grup ha d'existir si es posa.", "Código Grupo debe existir si se cumplimenta"));
}

namespace {

bool existeixIVA(double tipus) {
    dbf::Table& tiva = masterfiles::TaulaCompartida(Arx().TableTIVA, G().DirEmpresa, QStringLiteral("TIVA.DBF"));
    return core::ExisteixCodi(ui::FloatToStr(tipus), tiva, QStringLiteral("TIPIVA"), false, QStringLiteral("N"));
}

QString textIVA() {
    return TextIdioma("Codi IVA ha d'existir.", "Código del IVA debe existir.");
}

} // namespace

void TFrmDocument::TableTMPNTIPIVAValidate(const dbf::Value& v) {
    if (v.toDouble() == 0 && TableTMP.FieldByName(QStringLiteral("NIMPORT")).AsFloat() == 0) return;
    if (!existeixIVA(v.toDouble())) throw ui::ECamps(textIVA());
}

void TFrmDocument::TableTMPBeforePost() {
    if (CopiantLinies) return;
    if (textDeCamp(TableTMP, "CCODIART") != ArticleLinia) AgafaCampsArtic();
    const double tipus = TableTMP.FieldByName(QStringLiteral("NTIPIVA")).AsFloat();
    if (!existeixIVA(tipus)) {
        // A text line (no amount, no VAT type) posts as it is.
        if (TableTMP.FieldByName(QStringLiteral("NIMPORT")).AsFloat() == 0 && tipus == 0) return;
        throw ui::ECamps(textIVA());
    }
    const double quant = TableTMP.FieldByName(QStringLiteral("QUANT")).AsFloat();
    const double preu = TableTMP.FieldByName(QStringLiteral("NPREU")).AsFloat();
    if (quant != 0 || preu != 0) TableTMP.FieldByName(QStringLiteral("NIMPORT")).setValue(dbf::Value(quant * preu));
    const QString codi = textDeCamp(TableTMP, "CCODIART");
    if (G().ControlEstoc && G().AvisEstoc && AvisEstocMinim() && Mode() == ui::ModeFitxa::Afegir &&
        !codi.isEmpty()) {
        const double minim =
            ui::StrToFloat(core::AgafaCamp(codi, articles(), QStringLiteral("NSTOCMIN"), QStringLiteral("CODIART")));
        dbf::Table& artiem = masterfiles::TaulaCompartida(Arx().TableArtiem, G().DirEmpresa, QStringLiteral("ARTIEM.DBF"));
        const double estoc =
            ui::StrToFloat(core::AgafaCamp(codi, artiem, QStringLiteral("NSTOCAC"), QStringLiteral("CODIART")));
        if (estoc - quant < minim)
            core::MissatgeInformacio(TextIdioma("Article: ", "Artículo: ") + codi +
                                     TextIdioma(" per sota de l'estoc mínim. Estoc actual:",
                                                " por debajo del estoc mínimo. Estoc actual:") +
                                     ui::FloatToStr(estoc) + TextIdioma(" Estoc mínim: ", " Estoc mínimo: ") +
                                     ui::FloatToStr(minim));
    }
}

void TFrmDocument::PosaPreuArticle(dbf::Table& artic) {
    const int tarifa = TM.FindField(QStringLiteral("NTARIFA")) ? TM.FieldByName(QStringLiteral("NTARIFA")).AsInteger() : 0;
    if (tarifa < 0 || tarifa > 9) return;
    TableTMP.FieldByName(QStringLiteral("NPREU")).setValue(artic.value("NPV" + std::to_string(tarifa)));
}

void TFrmDocument::AgafaCampsArtic() {
    const QString codi = textDeCamp(TableTMP, "CCODIART");
    dbf::Table& artic = articles();
    if (codi.isEmpty() || !core::ExisteixCodi(codi, artic, QStringLiteral("CODIART"), false, QStringLiteral("C"))) return;
    TableTMP.Edit();
    TableTMP.FieldByName(QStringLiteral("CODIG")).setValue(artic.value("CODIG"));
    TableTMP.FieldByName(QStringLiteral("CDESCRI")).setValue(artic.value("CNOMART"));
    PosaPreuArticle(artic);
    TableTMP.FieldByName(QStringLiteral("LDTE")).setValue(artic.value("LDTE"));
    TableTMP.FieldByName(QStringLiteral("NTIPIVA")).setValue(artic.value(CampIVAArticle()));
    TableTMP.FieldByName(QStringLiteral("NIMPORT"))
        .setValue(dbf::Value(TableTMP.FieldByName(QStringLiteral("QUANT")).AsFloat() *
                             TableTMP.FieldByName(QStringLiteral("NPREU")).AsFloat()));
    ArticleLinia = codi;
}

void TFrmDocument::GrLiniesKeyPress(QChar& key) {
    const ui::Field* f = GrLinies->SelectedField();
    if (f && f->FieldName() == QLatin1String("CCODIART")) key = key.toUpper();
}

void TFrmDocument::GrLiniesKeyDown(ui::Word& key, ui::TShiftState) {
    if ((key != ui::VK_F4 && key != ui::VK_F8) || Mode() == ui::ModeFitxa::Consultar || !TableTMP.Active()) return;
    const ui::Field* f = GrLinies->SelectedField();
    if (!f) return;
    const QString camp = f->FieldName();
    if (key == ui::VK_F8) {
        if (camp != QLatin1String("CCODIART")) return;
        key = 0;
        core::TFrmBuscaL cerca;
        cerca.Tag = core::TipusCerca::Article;
        cerca.CampResultat = QStringLiteral("CCODIART");
        if (cerca.ShowModal() != ui::mrOk) return;
        TableTMP.Edit();
        TableTMP.FieldByName(camp).setAsString(core::TreuEspais(cerca.ValorResultat));
        AgafaCampsArtic();
        return;
    }
    int tipus = 0;
    if (camp == QLatin1String("CCODIART")) tipus = core::TipusCerca::Article;
    else if (camp == QLatin1String("CODIG")) tipus = core::TipusCerca::GrupArticles;
    else if (camp == QLatin1String("NTIPIVA")) tipus = core::TipusCerca::TipusIVA;
    else return;
    key = 0;
    core::TFrmBusca cerca;
    cerca.Tag = tipus;
    cerca.OrdreInicial = 0;
    cerca.CampResultat = camp;
    if (!TableTMP.IsEmpty() || TableTMP.Editing())
        if (const QString actual = TableTMP.FieldByName(camp).AsString(); !actual.isEmpty()) {
            cerca.TextPosicio = actual;
            cerca.OrdrePosicio = 0;
        }
    if (cerca.ShowModal() != ui::mrOk) return;
    TableTMP.Edit();
    TableTMP.FieldByName(camp).setAsString(core::TreuEspais(cerca.ValorResultat));
    if (tipus == core::TipusCerca::Article) AgafaCampsArtic();
}

void TFrmDocument::GrLiniesColEnter() {
    const ui::Field* f = GrLinies->SelectedField();
    if (f && f->FieldName() == QLatin1String("CCODIART") && TableTMP.Active() && !TableTMP.IsEmpty())
        ArticleLinia = textDeCamp(TableTMP, "CCODIART");
}

void TFrmDocument::GrLiniesColExit() {
    const ui::Field* f = GrLinies->SelectedField();
    if (!f || !TableTMP.Active() || Mode() == ui::ModeFitxa::Consultar) return;
    GrLinies->commitOpenEditor();
    const QString camp = f->FieldName();
    if (camp == QLatin1String("CCODIART")) {
        if (TableTMP.Editing() && textDeCamp(TableTMP, "CCODIART") != ArticleLinia) AgafaCampsArtic();
    } else if (camp == QLatin1String("QUANT") || camp == QLatin1String("NPREU")) {
        if (TableTMP.IsEmpty() && !TableTMP.Editing()) return;
        const double quant = TableTMP.FieldByName(QStringLiteral("QUANT")).AsFloat();
        const double preu = TableTMP.FieldByName(QStringLiteral("NPREU")).AsFloat();
        if (quant == 0 && preu == 0) return;
        TableTMP.Edit();
        TableTMP.FieldByName(QStringLiteral("NIMPORT")).setValue(dbf::Value(quant * preu));
    }
}

core::TDBNum* NewEditNumero(QWidget* parent, const std::string& nom, ui::Rect r, ui::DataSource* ds,
                            const std::string& camp, int decimals, bool nomesLectura) {
    core::TDBNum* e = core::NewDBNum(parent, nom.c_str(), r, ds, QString::fromStdString(camp));
    e->setDecimals(decimals);
    if (nomesLectura) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    } else {
        e->setMaxLength(6);
    }
    return e;
}

core::TDBNum* TFrmDocument::EditNumero(const std::string& nom, ui::Rect r, const std::string& camp, int decimals,
                                       bool nomesLectura) {
    return NewEditNumero(this, nom, r, &dsTM, camp, decimals, nomesLectura);
}

EditsTrams NewEditsTrams(QWidget* parent, ui::DataSource* ds, int y) {
    using masterfiles::NewEtiqueta;
    NewEtiqueta(parent, "LblNBASE", {8, y + 4, 34, 13}, "Base:");
    NewEtiqueta(parent, "LblXIVA", {132, y + 4, 44, 13}, "% IVA :");
    NewEtiqueta(parent, "LblNIVA", {220, y + 4, 64, 13}, "Import IVA:", "Importe IVA");
    NewEtiqueta(parent, "LblXREQ", {374, y + 4, 44, 13}, "% R.Eq.");
    NewEtiqueta(parent, "LblNREQ", {466, y + 4, 76, 13}, "Import R.Eq.", "Importe R.Eq.:");
    const int dec = G().DecimalsEmpresa;
    EditsTrams t;
    for (int k = 0; k < 3; ++k) {
        const int fila = y + 22 * k;
        const std::string n = std::to_string(k + 1);
        t.EditNBASE[k] = NewEditNumero(parent, "EditNBASE" + n, {44, fila, 84, 21}, ds, "NBASE" + n, dec, true);
        t.EditXIVA[k] = NewEditNumero(parent, "EditXIVA" + n, {176, fila, 40, 21}, ds, "XIVA" + n, 2, true);
        t.EditNIVA[k] = NewEditNumero(parent, "EditNIVA" + n, {286, fila, 84, 21}, ds, "NIVA" + n, dec, true);
        t.EditXREQ[k] = NewEditNumero(parent, "EditXREQ" + n, {420, fila, 40, 21}, ds, "XREQ" + n, 2, true);
        t.EditNREQ[k] = NewEditNumero(parent, "EditNREQ" + n, {544, fila, 88, 21}, ds, "NREQ" + n, dec, true);
    }
    return t;
}

EditsPeuFactura NewEditsPeuFactura(QWidget* parent, ui::DataSource* ds, int y) {
    using masterfiles::NewEtiqueta;
    const int dec = G().DecimalsEmpresa;
    EditsPeuFactura p;
    NewEtiqueta(parent, "LblXDTE", {8, y + 4, 62, 13}, "Dpte. Art.:", "Dto.Art.");
    p.EditXDTE = NewEditNumero(parent, "EditXDTE", {72, y, 44, 21}, ds, "XDTE", 2, false);
    p.EditNIMPDTE = NewEditNumero(parent, "EditNIMPDTE", {118, y, 76, 21}, ds, "NIMPDTE", dec, true);
    NewEtiqueta(parent, "LblXDTEPP", {202, y + 4, 58, 13}, "Dpte. PP:", "Dto. PP.:");
    p.EditXDTEPP = NewEditNumero(parent, "EditXDTEPP", {262, y, 44, 21}, ds, "XDTEPP", 2, false);
    p.EditNIMPDTPP = NewEditNumero(parent, "EditNIMPDTPP", {308, y, 76, 21}, ds, "NIMPDTPP", dec, true);
    NewEtiqueta(parent, "LblXIRPF", {392, y + 4, 30, 13}, "IRPF:");
    p.EditXIRPF = NewEditNumero(parent, "EditXIRPF", {424, y, 44, 21}, ds, "XIRPF", 2, false);
    p.EditNIRPF = NewEditNumero(parent, "EditNIRPF", {470, y, 76, 21}, ds, "NIRPF", dec, true);
    NewEtiqueta(parent, "LblNOTAPEU", {8, y + 30, 66, 13}, "Nota al peu:", "Nota al pie:");
    p.EditNOTAPEU = masterfiles::NewEditCamp(parent, ds, "EditNOTAPEU", {76, y + 26, 330, 21}, "NOTAPEU", 70);
    NewEtiqueta(parent, "LblNTOTAL", {420, y + 30, 80, 13}, "Total factura:");
    p.EditNTOTAL = NewEditNumero(parent, "EditNTOTAL", {504, y + 26, 128, 21}, ds, "NTOTAL", dec, true);
    return p;
}

void EsborraDeLlista(ui::Table& llista, const TipusDocument& tipus, double numero) {
    llista.DisableControls();
    ResultatGravacio r;
    try {
        r = EsborraDocument(tipus, numero);
    } catch (...) {
        llista.EnableControls();
        llista.Refresh();
        throw;
    }
    llista.EnableControls();
    if (!r.Avis.isEmpty()) core::MissatgeAvis(r.Avis);
}

} // namespace documents
