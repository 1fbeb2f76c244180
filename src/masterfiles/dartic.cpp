#include "masterfiles/dartic.h"

#include "core/busca.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/martic.h"
#include "ui/exceptions.h"
#include "ui/format.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

namespace {

// A data label shows its text as it is, "&" included.
QString literal(QString s) {
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

dbf::Table& grupsArticles() {
    return TaulaCompartida(Arx().TableGRART, G().DirArticles, QStringLiteral("GRART.DBF"));
}
dbf::Table& proveidors() {
    return TaulaCompartida(Arx().TablePROVEID, G().DirArticles, QStringLiteral("PROVEID.DBF"));
}
dbf::Table& tipusIVA() {
    return TaulaCompartida(Arx().TableTIVA, G().DirEmpresa, QStringLiteral("TIVA.DBF"));
}
dbf::Table& articles() {
    return TaulaCompartida(Arx().TableArtic, G().DirArticles, QStringLiteral("ARTIC.DBF"));
}

dbf::Values clau(const QString& codi) {
    return {dbf::Value(core::s(codi))};
}

bool esF4(ui::Word& key) {
    if (key != ui::VK_F4) return false;
    key = 0;
    return true;
}

} // namespace

TFrmDARTIC*& FrmDARTIC() {
    static TFrmDARTIC* f = nullptr;
    return f;
}

TFrmDARTIC::TFrmDARTIC(TFrmMARTIC* llista, QWidget* parent)
    : TFrmDBase(llista ? llista : FrmMARTIC(), parent), dsCOMPOA(nullptr, &TableCOMPOA),
      dsARTIEM(nullptr, &TableARTIEM) {
    setObjectName(QStringLiteral("FrmDARTIC"));
    HelpContext = 3051;
    constexpr int amplada = 620, alcada = 420;
    setClientSize(amplada, alcada);
    TableCOMPOA.setObjectName(QStringLiteral("TableCOMPOA"));
    TableARTIEM.setObjectName(QStringLiteral("TableARTIEM"));

    constexpr auto Maj = ui::CharCase::ecUpperCase;

    LblCCODIART = Etiqueta("LblCCODIART", {8, 12, 90, 13}, "Codi:", "Código:");
    EditCCODIART = EditCamp("EditCCODIART", {100, 8, 70, 21}, "CCODIART", 7, Maj);
    // The code of a saved article never changes here.
    EditCCODIART->setReadOnly(true);
    EditCCODIART->setDataReadOnly(true);
    EdCodiTMP = ui::NewEdit(this, "EdCodiTMP", {100, 8, 70, 21}, 7, Maj);
    EdCodiTMP->hide();
    LblCNOMART = Etiqueta("LblCNOMART", {8, 38, 90, 13}, "Article o servei:", "Artículo o Servicio:");
    EditCNOMART = EditCamp("EditCNOMART", {100, 34, 300, 21}, "CNOMART", 40);
    LblCODIG = Etiqueta("LblCODIG", {8, 64, 90, 13}, "Grup:", "Grupo:");
    EditCODIG = EditCamp("EditCODIG", {100, 60, 50, 21}, "CODIG", 5);
    SBtnGRART = ui::NewSpeedButton(this, "SBtnGRART", {152, 60, 21, 21}, "...");
    LblNOMGRUP = Etiqueta("LblNOMGRUP", {178, 64, 222, 13}, "");
    for (int k = 0; k < 10; ++k) {
        const int x = k < 5 ? 8 : 210, y = 90 + (k % 5) * 26;
        const std::string nomLbl = "LblNPV" + std::to_string(k);
        const std::string nomEdit = k == 0 ? std::string("EditNPVO") : "EditNPV" + std::to_string(k);
        const std::string camp = "NPV" + std::to_string(k);
        const std::string text = "Tarifa " + std::to_string(k) + ":";
        LblNPV[size_t(k)] = Etiqueta(nomLbl.c_str(), {x, y + 4, 80, 13}, text.c_str(), text.c_str());
        EditNPV[size_t(k)] = EditCamp(nomEdit.c_str(), {x + 82, y, 100, 21}, camp.c_str());
    }
    DBChkLDTE = ui::NewDBCheckBox(this, "DBChkLDTE", {100, 222, 110, 17}, "Accepta Dpte.", "Acepta Dto.",
                                  &dsTM, "LDTE");
    LblNTIPIVA = Etiqueta("LblNTIPIVA", {8, 250, 90, 13}, "Tipus d'iva:", "Tipo IVA:");
    EditNTIPIVA = EditCamp("EditNTIPIVA", {100, 246, 40, 21}, "NTIPIVA", 3);
    SBtnTIVA = ui::NewSpeedButton(this, "SBtnTIVA", {142, 246, 21, 21}, "...");
    LblNTIPIVASOP = Etiqueta("LblNTIPIVASOP", {210, 250, 80, 13}, "Tipus IVA Sop.:", "Tipo IVA Sop.:");
    EditNTIPIVASOP = EditCamp("EditNTIPIVASOP", {292, 246, 40, 21}, "NTIPIVASOP", 3);
    SBtnTIVAREP = ui::NewSpeedButton(this, "SBtnTIVAREP", {334, 246, 21, 21}, "...");
    LblNSTOCMIN = Etiqueta("LblNSTOCMIN", {8, 276, 90, 13}, "Estoc mínim:", "Estoc mínimo:");
    EditNSTOCMIN = EditCamp("EditNSTOCMIN", {100, 272, 100, 21}, "NSTOCMIN", 10);
    LblNSTOCAC = Etiqueta("LblNSTOCAC", {210, 276, 80, 13}, "Estoc Actual:", "Estoc Actual:");
    DBTxtNSTOCAC = ui::NewDBText(this, "DBTxtNSTOCAC", {292, 276, 100, 13}, &dsARTIEM, "NSTOCAC");
    LblNCODIPR = Etiqueta("LblNCODIPR", {8, 302, 90, 13}, "Proveïdor:", "Proveedor:");
    EditNCODIPR = EditCamp("EditNCODIPR", {100, 298, 60, 21}, "NCODIPR", 7);
    SBtnPROVEID = ui::NewSpeedButton(this, "SBtnPROVEID", {162, 298, 21, 21}, "...");
    LblCNOMPROV = Etiqueta("LblCNOMPROV", {188, 302, 212, 13}, "");
    LblNPCOM = Etiqueta("LblNPCOM", {8, 328, 90, 13}, "Preu Compra:", "Precio compra:");
    EditNPCOM = EditCamp("EditNPCOM", {100, 324, 100, 21}, "NPCOM");
    LblNCDAHAB = Etiqueta("LblNCDAHAB", {210, 328, 94, 13}, "Comanda Habitual:", "Pedido Habitual:");
    EditNCDAHAB = EditCamp("EditNCDAHAB", {306, 324, 100, 21}, "NCDAHAB");
    LblNPES = Etiqueta("LblNPES", {8, 354, 90, 13}, "Pes:", "Peso:");
    EditNPES = EditCamp("EditNPES", {100, 350, 100, 21}, "NPES");

    ui::Field& component = TableCOMPOA.DeclareField(QStringLiteral("CCODICOM"));
    component.DisplayLabel = QStringLiteral("Article");
    // Codes are kept in upper case, however they reach the cell.
    component.OnSetText = [](ui::Field& f, const QString& text) { f.setAsString(text.toUpper()); };
    ui::Field& percentatge = TableCOMPOA.DeclareField(QStringLiteral("XCOMPO"));
    percentatge.DisplayLabel = QStringLiteral("Percentatge");
    percentatge.OnValidate = [this](ui::Field& f, const dbf::Value& v) { TableCOMPOAXCOMPOValidate(f, v); };
    GridCompo = ui::NewDBGrid(this, "GridCompo", {410, 8, 202, 363}, &dsCOMPOA, {"CCODICOM", "XCOMPO"});
    GridCompo->setReadOnly(false);
    // The stock is an amount shown as the program shows amounts.
    TableARTIEM.DeclareField(QStringLiteral("NSTOCAC")).OnGetText = [](ui::Field& f, QString& text, bool) {
        text = f.IsNull() ? QString() : ui::FormatCurrency(f.AsFloat(), ui::Formats().CurrencyDecimals);
    };
    CreaBotons(amplada, alcada);

    CampClau = QStringLiteral("CCODIART");
    TitolFitxa = (TextIdioma("Articles", "ARTíCULOS") + " (" + G().EmpresaArticles + " )").left(50);
    TagClau = QStringLiteral("CODIART");
    CampNomRegistre = QStringLiteral("CNOMART");
    PrimerControl = EditCNOMART;

    bbnGravar->OnClick = [this] { bbngravarClick(); };
    EditCCODIART->OnChange = [this] { EditCCODIARTChange(); };
    EditCNOMART->OnChange = [this] { EditCNOMARTChange(); };
    EditCODIG->OnChange = [this] { EditCODIGChange(); };
    EditNTIPIVA->OnChange = [this] { EditNTIPIVAChange(); };
    EditNTIPIVASOP->OnChange = [this] { EditNTIPIVAChange(); };
    EdCodiTMP->OnChange = [this] { EdCodiTMPChange(); };
    EditCODIG->OnKeyDown = [this](ui::Word& k, ui::TShiftState s) { EditCODIGKeyDown(k, s); };
    EditNCODIPR->OnKeyDown = [this](ui::Word& k, ui::TShiftState s) { EditNCODIPRKeyDown(k, s); };
    EditNTIPIVA->OnKeyDown = [this](ui::Word& k, ui::TShiftState s) { EditNTIPIVAKeyDown(k, s); };
    EditNTIPIVASOP->OnKeyDown = [this](ui::Word& k, ui::TShiftState s) { EditNTIPIVASOPKeyDown(k, s); };
    EditCODIG->OnExit = [this] { EditCODIGExit(); };
    EditNCODIPR->OnExit = [this] { EditNCODIPRExit(); };
    SBtnGRART->OnClick = [this] { SBtnGRARTClick(); };
    SBtnPROVEID->OnClick = [this] { SBtnPROVEIDClick(); };
    SBtnTIVA->OnClick = [this] { SBtnTIVAClick(); };
    SBtnTIVAREP->OnClick = [this] { SBtnTIVASOPClick(); };
    GridCompo->OnKeyPress = [this](QChar& k) { GridCompoKeyPress(k); };
    GridCompo->OnKeyDown = [this](ui::Word& k, ui::TShiftState s) { GridCompoKeyDown(k, s); };
    TM.BeforeCancel = [this](ui::DataSet&) { TMBeforeCancel(); };
    TableCOMPOA.OnNewRecord = [this](ui::DataSet&) { TableCOMPOANewRecord(); };
    OnClose = [this](ui::CloseAction& action) { FormClose(action); };

    anterior_ = FrmDARTIC();
    FrmDARTIC() = this;
}

TFrmDARTIC::~TFrmDARTIC() {
    GridCompo->setDataSource(nullptr);
    DBTxtNSTOCAC->setDataSource(nullptr);
    if (FrmDARTIC() == this) FrmDARTIC() = anterior_;
}

void TFrmDARTIC::PresetsFormShow() {
    const bool compostos = G().ArticlesCompostos;
    for (QWidget* w : std::initializer_list<QWidget*>{GridCompo, LblNPES, EditNPES})
        w->setVisible(compostos);
    const bool afegir = Mode() == ui::ModeFitxa::Afegir;
    EditCCODIART->setVisible(!afegir);
    EdCodiTMP->setVisible(afegir);
    const bool consultar = Mode() == ui::ModeFitxa::Consultar;
    GridCompo->setReadOnly(consultar);
    dsCOMPOA.AutoEdit = !consultar;
    // Opened before the article table, so that its first row (or the new one) finds them.
    TableCOMPOA.Close();
    TableCOMPOA.DatabaseName = G().DirArticles;
    TableCOMPOA.TableName = QStringLiteral("COMPOA.DBF");
    TableCOMPOA.setIndexName(QStringLiteral("CODIART"));
    TableCOMPOA.Open();
    TableARTIEM.Close();
    TableARTIEM.DatabaseName = G().DirEmpresa;
    TableARTIEM.TableName = QStringLiteral("ARTIEM.DBF");
    TableARTIEM.setIndexName(QStringLiteral("CODIART"));
    TableARTIEM.Open();
}

void TFrmDARTIC::FormClose(ui::CloseAction& action) {
    TancaFilaComposicio();
    TFrmDBase::FormClose(action);
    if (action == ui::CloseAction::caNone) return;
    TableCOMPOA.Close();
    TableARTIEM.Close();
}

QString TFrmDARTIC::CodiEnllac() const {
    if (!TM.Active() || TM.IsEmpty()) return {};
    return TM.FieldByName(QStringLiteral("CCODIART")).AsString();
}

void TFrmDARTIC::Enllaca() {
    const dbf::Values codi = clau(CodiEnllac());
    if (TableCOMPOA.Active()) TableCOMPOA.SetRange(codi, codi);
    if (TableARTIEM.Active()) TableARTIEM.SetRange(codi, codi);
}

void TFrmDARTIC::TancaFilaComposicio() {
    if (!TableCOMPOA.Active()) return;
    GridCompo->commitOpenEditor();
    if (TableCOMPOA.Editing()) TableCOMPOA.CheckBrowseMode();
}

void TFrmDARTIC::TMNewRecord() {
    TM.FieldByName("CCODIART").setAsString(CodiArticleTemporal());
    EdCodiTMP->setText(QString());
    for (const char* camp : {"CODIG", "NCODIPR", "NPCOM", "NSTOCMIN", "NPES", "NTIPIVA", "NTIPIVASOP"})
        TM.FieldByName(QString::fromLatin1(camp)).setAsFloat(0);
    for (int k = 0; k < 10; ++k)
        TM.FieldByName("NPV" + QString::number(k)).setAsFloat(0);
    TM.FieldByName("LDTE").setAsBoolean(false);
    Enllaca();
}

void TFrmDARTIC::Numera() {
    NumeracioAutomatica = Arx().NumAuto(TM.TableName, G().DirArticles);
    const bool manual = !numeracioAutomatica();
    EdCodiTMP->setEnabled(manual);
    EdCodiTMP->setReadOnly(!manual);
    if (manual) bbnGravar->setEnabled(false);
    PrimerControl = Mode() == ui::ModeFitxa::Afegir && manual ? static_cast<QWidget*>(EdCodiTMP)
                                                              : static_cast<QWidget*>(EditCNOMART);
    FocusAlPrimer();
    DadesObligatories();
}

bool TFrmDARTIC::DadesOmplertes() const {
    if (Mode() == ui::ModeFitxa::Afegir && !numeracioAutomatica() && EdCodiTMP->Text().isEmpty())
        return false;
    for (const ui::DBEdit* e : {EditCNOMART, EditCODIG, EditNTIPIVA, EditNTIPIVASOP})
        if (e->Text().isEmpty()) return false;
    return true;
}

void TFrmDARTIC::OmpleGrup() {
    if (!TM.Active()) return;
    LblNOMGRUP->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("CODIG").AsString(), grupsArticles(), "NOMGRUP", "CODIG")));
}

void TFrmDARTIC::OmpleProveidor() {
    if (!TM.Active()) return;
    LblCNOMPROV->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("NCODIPR").AsString(), proveidors(), "CNOM", "CODIPR")));
}

void TFrmDARTIC::OmpleLbl() {
    if (!TM.Active()) return;
    OmpleGrup();
    OmpleProveidor();
    Enllaca();
}

bool TFrmDARTIC::Validacions() {
    auto falla = [](QWidget* w, const char* ca, const char* es) {
        core::MissatgeError(TextIdioma(QString::fromUtf8(ca), QString::fromUtf8(es)));
        w->setFocus(Qt::OtherFocusReason);
        return false;
    };
    const QString grup = EditCODIG->Text();
    if (!grup.isEmpty() && !core::ExisteixCodi(grup, grupsArticles(), "CODIG", true, "N"))
        return falla(EditCODIG, "Grup no existeix.", "Grupo no existe.");
    if (!core::ExisteixCodi(EditNTIPIVA->Text(), tipusIVA(), "TIPIVA", false, "N"))
        return falla(EditNTIPIVA, "Tipus d'iva de l'article no existeix.", "Tipo IVA no existe.");
    if (!core::ExisteixCodi(EditNTIPIVASOP->Text(), tipusIVA(), "TIPIVA", false, "N"))
        return falla(EditNTIPIVASOP, "Tipus d'iva SOPORTAT de l'article no existeix.",
                     "Tipo Iva (Soportado) no existe.");
    if (!G().ArticlesCompostos || !TableCOMPOA.Active()) return true;

    TancaFilaComposicio();
    // A row naming the very code typed for the new article needs no look-up; an empty code is
    // never that article.
    const QString propi = EdCodiTMP->Text();
    double suma = 0;
    bool componentsExisteixen = true;
    TableCOMPOA.DisableControls();
    try {
        for (TableCOMPOA.First(); !TableCOMPOA.Eof(); TableCOMPOA.Next()) {
            const QString component = TableCOMPOA.FieldByName("CCODICOM").AsString();
            if ((propi.isEmpty() || component != propi) &&
                !core::ExisteixCodi(component, articles(), "CODIART", false, "C")) {
                componentsExisteixen = false;
                break;
            }
            suma += TableCOMPOA.FieldByName("XCOMPO").AsFloat();
        }
    } catch (...) {
        TableCOMPOA.EnableControls();
        throw;
    }
    TableCOMPOA.EnableControls();
    if (!componentsExisteixen)
        return falla(GridCompo, "Codi Article no existeix.", "Código Artículo no existe.");
    // Compared exactly: the percentages are meant to make up the whole article.
    if (suma != 100.0)
        return falla(GridCompo, "Composició ha de sumar 100 %.", "Composición debe sumar 100 %.");
    return true;
}

void TFrmDARTIC::CanviaCodiComposicio(const QString& de, const QString& a) {
    if (de == a) return;
    {
        dbf::Table compoa;
        compoa.open(core::s(G().DirArticles), "COMPOA.DBF", dbf::OpenMode::Shared, "CODIART");
        const std::string origen = core::s(de);
        while (compoa.findKey({dbf::Value(origen)}) && compoa.asString("CCODIART") == origen) {
            compoa.edit();
            compoa.setValue("CCODIART", core::s(a));
            compoa.post();
        }
    }
    TableCOMPOA.Refresh();
}

void TFrmDARTIC::bbngravarClick() {
    if (!TM.Active()) return;
    // Enter on the default button leaves the focus in the edit: its text must reach the record too.
    if (TM.Editing()) TM.UpdateRecord();
    TancaFilaComposicio();
    ui::Table& tg = Llista().TG;
    const QString dirArticles = G().DirArticles;
    if (Mode() == ui::ModeFitxa::Afegir) {
        if (!Validacions()) return;
        const bool automatica = numeracioAutomatica();
        if (automatica) {
            if (!PrenNumeroLliure(dirArticles, 7, QStringLiteral("C"))) return;
            EdCodiTMP->setText(NumeroNou);
        }
        const QString codi = EdCodiTMP->Text();
        if (!automatica && core::ExisteixCodi(codi, tg.engine(), TagClau, false, QStringLiteral("C"))) {
            // The list stands on the article that has the code.
            tg.Refresh();
            ui::AvisCodiExisteix(codi, tg.FieldByName(CampNomRegistre).AsString());
            EdCodiTMP->setFocus(Qt::OtherFocusReason);
            return;
        }
        TM.Edit();
        // The composition entered for the pending article follows it to its code; from here on it
        // is linked by that code, also when a later step fails and the article stays in the form.
        if (G().ArticlesCompostos) CanviaCodiComposicio(CodiEnllac(), codi);
        TM.FieldByName(CampClau).setAsString(codi);
        Enllaca();
        if (G().ControlEstoc) core::SincronitzaEstocArticle(QStringLiteral("A"), codi);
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
        if (G().ControlEstoc) core::SincronitzaEstocArticle(QStringLiteral("A"), CodiEnllac());
        TM.Post();
        tg.Refresh();
        setModalResult(ui::mrOk);
    }
}

void TFrmDARTIC::TMBeforeCancel() {
    // Only a pending new article takes its composition with it.
    if (Mode() != ui::ModeFitxa::Afegir || TM.State() != ui::DataSetState::dsInsert) return;
    if (TableCOMPOA.Active() && TableCOMPOA.Editing()) TableCOMPOA.Cancel();
    EsborraComposicio(CodiEnllac());
    if (TableCOMPOA.Active()) TableCOMPOA.Refresh();
}

void TFrmDARTIC::TableCOMPOANewRecord() {
    TableCOMPOA.FieldByName("CCODIART").setAsString(CodiEnllac());
    TableCOMPOA.FieldByName("XCOMPO").setAsFloat(100);
}

void TFrmDARTIC::TableCOMPOAXCOMPOValidate(ui::Field&, const dbf::Value& valor) {
    const double v = valor.toDouble();
    if (valor.isNull() || v <= 0 || v > 100) throw ui::ECamps("Percentatge no valid", "Porcentaje no valido");
}

void TFrmDARTIC::GridCompoKeyPress(QChar& key) {
    const ui::Field* f = GridCompo->SelectedField();
    if (f && f->FieldName().compare(QLatin1String("CCODICOM"), Qt::CaseInsensitive) == 0) key = key.toUpper();
}

void TFrmDARTIC::GridCompoKeyDown(ui::Word& key, ui::TShiftState) {
    if (key != ui::VK_F4 || Mode() == ui::ModeFitxa::Consultar || !TableCOMPOA.Active()) return;
    key = 0;
    core::TFrmBusca cerca;
    cerca.Tag = core::TipusCerca::Article;
    cerca.BtnAltes->hide();
    cerca.OrdreInicial = 0;
    cerca.CampResultat = QStringLiteral("CCODIART");
    if (!TableCOMPOA.IsEmpty()) {
        if (const QString actual = TableCOMPOA.FieldByName("CCODICOM").AsString(); !actual.isEmpty()) {
            cerca.TextPosicio = actual;
            cerca.OrdrePosicio = 0;
        }
    }
    if (cerca.ShowModal() != ui::mrOk) return;
    TableCOMPOA.Edit();
    TableCOMPOA.FieldByName("CCODICOM").setAsString(core::TreuEspais(cerca.ValorResultat.str()));
}

void TFrmDARTIC::BuscaGRART() {
    if (Busca(EditCODIG, core::TipusCerca::GrupArticles, 0, QStringLiteral("CODIg"))) OmpleGrup();
}

void TFrmDARTIC::BuscaPROVEID() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    core::TFrmBusca cerca;
    cerca.Tag = core::TipusCerca::Proveidor;
    cerca.OrdreInicial = 1;
    cerca.CampResultat = QStringLiteral("NCODIPR");
    // Supplier 0 is no supplier: nothing to stand on.
    if (const QString text = EditNCODIPR->Text(); !text.isEmpty() && text != QLatin1String("0")) {
        cerca.TextPosicio = text;
        cerca.OrdrePosicio = 0;
    }
    if (cerca.ShowModal() != ui::mrOk) return;
    TM.Edit();
    TM.FieldByName("NCODIPR").setAsString(cerca.ValorResultat);
    OmpleProveidor();
}

void TFrmDARTIC::BuscaTIVA() {
    Busca(EditNTIPIVA, core::TipusCerca::TipusIVA, 0, QStringLiteral("NTIPIVA"));
}

void TFrmDARTIC::BuscaTIVASOP() {
    Busca(EditNTIPIVASOP, core::TipusCerca::TipusIVA, 0, QStringLiteral("NTIPIVA"));
}

void TFrmDARTIC::EditCODIGKeyDown(ui::Word& key, ui::TShiftState) {
    if (esF4(key)) BuscaGRART();
}
void TFrmDARTIC::EditNCODIPRKeyDown(ui::Word& key, ui::TShiftState) {
    if (esF4(key)) BuscaPROVEID();
}
void TFrmDARTIC::EditNTIPIVAKeyDown(ui::Word& key, ui::TShiftState) {
    if (esF4(key)) BuscaTIVA();
}
void TFrmDARTIC::EditNTIPIVASOPKeyDown(ui::Word& key, ui::TShiftState) {
    if (esF4(key)) BuscaTIVASOP();
}

} // namespace masterfiles
