#include "documents/dfres.h"

#include "core/busca.h"
#include "core/dbnum.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "documents/factures.h"
#include "documents/impressio.h"
#include "documents/linies.h"
#include "documents/mfres.h"
#include "documents/totals.h"
#include "masterfiles/concepte.h"
#include "ui/format.h"

namespace documents {

using core::G;
using core::TextIdioma;
using masterfiles::Arx;
using masterfiles::TaulaCompartida;

namespace {

// The line columns an invoice made from delivery notes does not show.
const QStringList kColumnesArticle = {"QUANT", "CCODIART", "CODIG", "NPREU", "NIMPORT", "LDTE", "NTIPIVA"};

dbf::Table& clients() {
    return TaulaCompartida(Arx().TableClients, G().DirClients, QStringLiteral("CLIENTS.DBF"));
}
dbf::Table& venedors() {
    return TaulaCompartida(Arx().TableVDORS, G().DirClients, QStringLiteral("VDORS.DBF"));
}
dbf::Table& grups() {
    return TaulaCompartida(Arx().TableGRCLI, G().DirClients, QStringLiteral("GRCLI.DBF"));
}

// A code typed in an edit names nothing when it is empty or 0.
bool senseCodi(const QString& text) {
    return text.trimmed().isEmpty() || text.trimmed() == QLatin1String("0");
}

dbf::Date dataDe(const ui::Field& f) {
    return f.Value().toDate();
}

} // namespace

TFrmDFRES::TFrmDFRES(TFrmMFRES* llista, QWidget* parent)
    : TFrmDocument(TipusFactura(), llista, parent), dsAlba(nullptr, &TableAlba) {
    setObjectName(QStringLiteral("FrmDFRES"));
    HelpContext = 3021;
    constexpr int amplada = 640, alcada = 480;
    setClientSize(amplada, alcada);
    TitolFitxa = (TextIdioma("Factures", "Facturas") + " (" + G().EmpresaActual + " )").left(50);
    TableAlba.setObjectName(QStringLiteral("TableAlba"));

    Etiqueta("LblNNUMFRA", {8, 12, 50, 13}, "Número:");
    EdNUMTMP = ui::NewEdit(this, "EdNUMTMP", {60, 8, 64, 21}, 7);
    EditNNUMFRA = EditCamp("EditNNUMFRA", {60, 8, 64, 21}, "NNUMFRA", 7);
    EditClau = EditNNUMFRA;
    Etiqueta("LblDATFRA", {132, 12, 34, 13}, "Data:", "Fecha:");
    EditDATFRA = core::NewDBData(this, "EditDATFRA", {168, 8, 84, 21}, &dsTM, "DATFRA");
    Etiqueta("LblNCODICL", {262, 12, 42, 13}, "Client:", "Cliente:");
    EditNCODICL = EditCamp("EditNCODICL", {306, 8, 60, 21}, "NCODICL", 7, ui::CharCase::ecUpperCase);
    SBtnCLIENTS = ui::NewSpeedButton(this, "SBtnCLIENTS", {368, 8, 21, 21}, "...");
    DBTxtCNOMCLI = ui::NewDBText(this, "DBTxtCNOMCLI", {394, 12, 238, 13}, &dsTM, "CNOMCLI");

    Etiqueta("LblCODIG", {8, 38, 78, 13}, "Grup Clients:", "Grupo cliente:");
    EditCODIG = EditCamp("EditCODIG", {88, 34, 50, 21}, "CODIG", 5);
    SBtnGRCLI = ui::NewSpeedButton(this, "SBtnGRCLI", {140, 34, 21, 21}, "...");
    LblNOMGRUP = Etiqueta("LblNOMGRUP", {166, 38, 150, 13}, "");
    Etiqueta("LblCPOSTAL", {322, 38, 34, 13}, "Zona:");
    EditCPOSTAL = EditCamp("EditCPOSTAL", {358, 34, 56, 21}, "CPOSTAL", 5, ui::CharCase::ecUpperCase);
    Etiqueta("LblNTARIFA", {422, 38, 40, 13}, "Tarifa:");
    EditNTARIFA = EditCamp("EditNTARIFA", {464, 34, 22, 21}, "NTARIFA", 1);
    DBChkLREQ = ui::NewDBCheckBox(this, "DBChkLREQ", {496, 36, 136, 17}, "R.Equivalència", "R.Equivalencia",
                                  &dsTM, "LREQ");

    Etiqueta("LblNCODIVEN", {8, 64, 78, 13}, " Venedor:", "Vendedor:");
    EditNCODIVEN = EditCamp("EditNCODIVEN", {88, 60, 50, 21}, "NCODIVEN", 5);
    SBtnVDORS = ui::NewSpeedButton(this, "SBtnVDORS", {140, 60, 21, 21}, "...");
    LblCNOMVEN = Etiqueta("LblCNOMVEN", {166, 64, 150, 13}, "");
    Etiqueta("LblDATACOB", {322, 64, 56, 13}, "Cobrada:");
    EditDATACOB = core::NewDBData(this, "EditDATACOB", {380, 60, 84, 21}, &dsTM, "DATACOB");
    ChkAlba = ui::NewCheckBox(this, "ChkAlba", {472, 62, 160, 17}, "Factura per albarans", "Factura por albaranes");
    DBChkLCOMPTAB = ui::NewDBCheckBox(this, "DBChkLCOMPTAB", {472, 80, 160, 17}, "Comptabilit.", "Contabilizada",
                                      &dsTM, "LCOMPTAB");

    EditCONCEPTE1 = EditCamp("EditCONCEPTE1", {8, 98, 624, 21}, "CONCEPTE1", 95);
    EditCONCEPTE2 = EditCamp("EditCONCEPTE2", {8, 120, 624, 21}, "CONCEPTE2", 95);
    EditCONCEPTE3 = EditCamp("EditCONCEPTE3", {8, 142, 624, 21}, "CONCEPTE3", 95);

    CreaGraella({8, 168, 616, 142}, 3022);
    GrLinies->setObjectName(QStringLiteral("GrFRESLIN"));
    GrFRESLIN = GrLinies;
    PanelAlba = ui::NewPanel(this, "PanelAlba", {349, 168, 283, 142});
    TableAlba.DeclareField(QStringLiteral("NNUMA")).DisplayLabel = TextIdioma("Albarà", "Albarán");
    TableAlba.DeclareField(QStringLiteral("DATFRA")).DisplayLabel = TextIdioma("Data", "Fecha");
    GrAlba = ui::NewDBGrid(PanelAlba, "GrAlba", {4, 4, 190, 134}, &dsAlba, {"NNUMA", "DATFRA"});
    GrAlba->setReadOnly(true);
    BtUn = ui::NewButton(PanelAlba, "BtUn", {200, 8, 78, 25}, "< Afegir", "< Añadir");
    BtnTots = ui::NewButton(PanelAlba, "BtnTots", {200, 40, 78, 25}, "<< Tots", "<< Todos");
    BtnTreu = ui::NewButton(PanelAlba, "BtnTreu", {200, 72, 78, 25}, "Treure", "Quitar");
    PanelAlba->hide();

    Trams = NewEditsTrams(this, &dsTM, 316);
    static_cast<EditsPeuFactura&>(*this) = NewEditsPeuFactura(this, &dsTM, 384);
    CreaBotons(amplada, alcada);
    PrimerControl = EditDATFRA;

    EdNUMTMP->OnChange = [this] { DadesObligatories(); };
    EditNNUMFRA->OnChange = [this] { DadesObligatories(); };
    EditDATFRA->OnChange = [this] { DadesObligatories(); };
    EditNCODICL->OnChange = [this] { DadesObligatories(); };
    EditNCODICL->OnEnter = [this] { EditNCODICLEnter(); };
    EditNCODICL->OnExit = [this] { EditNCODICLExit(); };
    EditDATFRA->OnExit = [this] { EditDATFRAExit(); };
    EditDATACOB->OnExit = [this] { EditDATACOBExit(); };
    EditNCODIVEN->OnExit = [this] { OmpleNoms(); };
    EditCODIG->OnExit = [this] { OmpleNoms(); };
    CampCodi(EditNCODICL, nullptr, [this] { BuscaCLIENTS(); });
    SBtnCLIENTS->OnClick = [this] {
        ClientAnterior = EditNCODICL->Text();
        BuscaCLIENTS();
    };
    CampCodi(EditNCODIVEN, SBtnVDORS, [this] { BuscaVDORS(); });
    CampCodi(EditCODIG, SBtnGRCLI, [this] { BuscaGRCLI(); });
    for (ui::DBEdit* e : {EditCONCEPTE1, EditCONCEPTE2, EditCONCEPTE3})
        e->OnChange = [e] { masterfiles::SubstitueixConcepte(e); };
    for (core::TDBNum* e : {EditXDTE, EditXDTEPP, EditXIRPF})
        e->OnExit = [this] { Recalcula(); };
    ChkAlba->OnClick = [this] { ChkAlbaClick(); };
    GrAlba->OnExit = [this] { Recalcula(); };
    BtUn->OnClick = [this] { BtUnClick(); };
    BtnTots->OnClick = [this] { BtnTotsClick(); };
    BtnTreu->OnClick = [this] { BtnTreuClick(); };
}

TFrmDFRES::~TFrmDFRES() {
    GrAlba->setDataSource(nullptr);
}

bool TFrmDFRES::perAlbarans() const {
    return ChkAlba->Checked();
}

// ---- Opening and loading

void TFrmDFRES::TMNewRecord() {
    TFrmDocument::TMNewRecord();
    TM.FieldByName(QStringLiteral("TIPFRA")).setAsString(QStringLiteral("D"));
    InicialitzaCapFactura(TM);
}

void TFrmDFRES::OmpleNoms() {
    if (!TM.Active()) return;
    LblCNOMVEN->setCaption(core::AgafaCamp(TM.FieldByName(QStringLiteral("NCODIVEN")).AsString(), venedors(),
                                           QStringLiteral("CNOMVEN"), QStringLiteral("CODIVEN")));
    LblNOMGRUP->setCaption(core::AgafaCamp(TM.FieldByName(QStringLiteral("CODIG")).AsString(), grups(),
                                           QStringLiteral("NOMGRUP"), QStringLiteral("CODIG")));
}

void TFrmDFRES::CanviaPanta() {
    if (Tag == ui::ModeFitxa::Cobrar) Cobrant = true;
    DBChkLCOMPTAB->setVisible(G().MostraComptes);
    ChkAlba->setEnabled(Mode() == ui::ModeFitxa::Afegir);
    {
        const QSignalBlocker quiet(ChkAlba);
        ChkAlba->setChecked(TM.Active() && TM.FieldByName(QStringLiteral("TIPFRA")).AsString() == QLatin1String("A"));
    }
    const bool albarans = perAlbarans();
    MostraColumnes(kColumnesArticle, !albarans);
    GrLinies->resize(albarans ? 335 : 616, GrLinies->height());
    PanelAlba->setVisible(albarans && Mode() != ui::ModeFitxa::Consultar);
    if (albarans && Mode() != ui::ModeFitxa::Consultar) {
        if (!TableAlba.Active()) {
            TableAlba.DatabaseName = G().DirEmpresa;
            TableAlba.TableName = QStringLiteral("ALBA.DBF");
            TableAlba.setIndexName(QStringLiteral("CLIFRA"));
            TableAlba.Open();
        }
    }
}

void TFrmDFRES::BuscaAlbaCli() {
    if (!perAlbarans() || Mode() == ui::ModeFitxa::Consultar || !TableAlba.Active()) return;
    const dbf::Value client(TM.FieldByName(QStringLiteral("NCODICL")).AsFloat());
    const dbf::Value data(dataDe(TM.FieldByName(QStringLiteral("DATFRA"))));
    TableAlba.SetRange({client, dbf::Value(0.0), dbf::Value(dbf::Date{})}, {client, dbf::Value(0.0), data});
    TableAlba.First();
}

void TFrmDFRES::FocusAlPrimer() {
    TFrmDocument::FocusAlPrimer();
    if (Cobrant && EditDATACOB->isEnabled()) EditDATACOB->setFocus(Qt::OtherFocusReason);
}

void TFrmDFRES::EditDATACOBExit() {
    if (Cobrant) bbnGravar->setFocus(Qt::OtherFocusReason);
}

bool TFrmDFRES::DadesOmplertes() const {
    return !core::DataBuida(EditDATFRA->Text()) && !EditNCODICL->Text().trimmed().isEmpty();
}

// ---- Header look-ups

void TFrmDFRES::EditNCODICLEnter() {
    ClientAnterior = EditNCODICL->Text();
}

void TFrmDFRES::BuscaCLIENTS() {
    if (Mode() == ui::ModeFitxa::Consultar) return;
    if (!Busca(EditNCODICL, core::TipusCerca::Client, 1, QStringLiteral("NCODICL"))) return;
    AgafaCampsClient();
    EditCONCEPTE1->setFocus(Qt::OtherFocusReason);
}

void TFrmDFRES::AgafaCampsClient() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    const QString codi = EditNCODICL->Text().trimmed();
    if (Mode() == ui::ModeFitxa::Modificar && codi == ClientAnterior.trimmed()) return;
    dbf::Table& cli = clients();
    if (!codi.isEmpty() && core::ExisteixCodi(codi, cli, QStringLiteral("CODICL"), false, QStringLiteral("N"))) {
        TM.Edit();
        auto text = [&](const char* camp) { return QString::fromStdString(cli.asString(camp)); };
        TM.FieldByName(QStringLiteral("CNOMCLI"))
            .setAsString(core::NomEntitat(text("CNOM"), text("CNOMPROPI"), text("CGENERE"), QStringLiteral("C")));
        for (const char* camp : {"CODIG", "NCODIVEN", "CPOSTAL", "NTARIFA"})
            TM.FieldByName(QString::fromLatin1(camp)).setValue(cli.value(camp));
        TM.FieldByName(QStringLiteral("XDTE")).setValue(cli.value("XDTECL"));
        TM.FieldByName(QStringLiteral("LREQ")).setValue(cli.value("LREQ"));
        if (cli.asBoolean("LIRPF")) TM.FieldByName(QStringLiteral("XIRPF")).setValue(dbf::Value(double(G().PercentIRPF)));
        OmpleNoms();
    }
    BuscaAlbaCli();
}

void TFrmDFRES::BuscaVDORS() {
    if (Busca(EditNCODIVEN, core::TipusCerca::Venedor, 0, QStringLiteral("NCODIVEN"))) OmpleNoms();
}

void TFrmDFRES::BuscaGRCLI() {
    if (Busca(EditCODIG, core::TipusCerca::GrupClients, 0, QStringLiteral("CODIG"))) OmpleNoms();
}

// ---- Checks and totals

bool TFrmDFRES::Validacions() {
    auto falla = [](QWidget* w, const char* ca, const char* es) {
        core::MissatgeError(TextIdioma(ca, es));
        if (w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (core::DataBuida(EditDATFRA->Text()))
        return falla(EditDATFRA, "Data fra. és obligatòria.", "Fecha Fra. es obligatoria.");
    if (!core::ExisteixCodi(EditNCODICL->Text().trimmed(), clients(), QStringLiteral("CODICL"), false,
                            QStringLiteral("N")))
        return falla(EditNCODICL, "Codi client no existeix..", "Cliente no existe.");
    if (const QString v = EditNCODIVEN->Text(); !senseCodi(v) &&
        !core::ExisteixCodi(v.trimmed(), venedors(), QStringLiteral("CODIVEN"), false, QStringLiteral("N")))
        return falla(EditNCODIVEN, " Venedor no existeix..", "Vendedor no existe.");
    if (const QString g = EditCODIG->Text(); !senseCodi(g) &&
        !core::ExisteixCodi(g.trimmed(), grups(), QStringLiteral("CODIG"), false, QStringLiteral("N")))
        return falla(EditCODIG, "CODI DEL GRUP DE CLIENTS no existeix.", "Grupo no existe.");
    return true;
}

bool TFrmDFRES::TotalsDocument(QString& missatge) {
    if (TableTMP.Editing()) TableTMP.Post();
    return RecalculaFactura(TM, TableTMP, missatge);
}

// ---- Invoice from delivery notes

void TFrmDFRES::ChkAlbaClick() {
    if (Mode() != ui::ModeFitxa::Afegir) return;
    TM.Edit();
    TM.FieldByName(QStringLiteral("TIPFRA")).setAsString(ChkAlba->Checked() ? QStringLiteral("A") : QStringLiteral("D"));
    CanviaPanta();
    BorraLinies();
    UltimNumLinia = 0;
    BuscaAlbaCli();
}

void TFrmDFRES::BtUnClick() {
    if (!TableAlba.Active() || TableAlba.IsEmpty()) return;
    QString missatge;
    AfegeixLiniaAlbara(TableAlba.FieldByName(QStringLiteral("NNUMA")).AsString(),
                       TableAlba.FieldByName(QStringLiteral("DATFRA")).AsString(), TableTMP, missatge);
    Recalcula();
}

void TFrmDFRES::BtnTotsClick() {
    if (!TableAlba.Active()) return;
    QString missatge;
    AfegeixLiniesAlbarans(TableAlba, TableTMP, missatge);
    Recalcula();
}

void TFrmDFRES::BtnTreuClick() {
    if (TableTMP.Active() && !TableTMP.IsEmpty()) {
        TableTMP.Delete();
        TM.Edit();
    }
    Recalcula();
}

// ---- Printing

void TFrmDFRES::ImprimeixFra() {
    ImprimeixFactura(TM.FieldByName(QStringLiteral("NNUMFRA")).AsFloat());
}

void TFrmDFRES::ImprimirReb() {
    CapcaleraRebut c;
    c.NNUMFRA = TM.FieldByName(QStringLiteral("NNUMFRA")).AsFloat();
    c.DATFRA = dataDe(TM.FieldByName(QStringLiteral("DATFRA")));
    c.DATACOB = dataDe(TM.FieldByName(QStringLiteral("DATACOB")));
    c.NTOTAL = TM.FieldByName(QStringLiteral("NTOTAL")).AsFloat();
    ImprimeixRebut(c);
}

void TFrmDFRES::DespresDeGravar(bool nou) {
    if (nou) {
        if (G().ImprimirFacturaAlta) ImprimeixFra();
    } else if (Cobrant) {
        ImprimirReb();
    } else if (G().ImprimirFacturaModificar) {
        ImprimeixFra();
    }
}

} // namespace documents
