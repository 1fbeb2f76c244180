#include "documents/dcompres.h"

#include "core/busca.h"
#include "core/dbnum.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/nif.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "documents/linies.h"
#include "documents/mcompres.h"
#include "documents/totals.h"
#include "ui/format.h"

#include <algorithm>

namespace documents {

using core::G;
using core::TextIdioma;
using masterfiles::Arx;
using masterfiles::TaulaCompartida;

namespace {

dbf::Table& proveidors() {
    return TaulaCompartida(Arx().TablePROVEID, G().DirArticles, QStringLiteral("PROVEID.DBF"));
}
dbf::Table& grupsDespeses() {
    return TaulaCompartida(Arx().TableGREOS, G().DirArticles, QStringLiteral("GREOS.DBF"));
}
dbf::Table& tipusIVA() {
    return TaulaCompartida(Arx().TableTIVA, G().DirEmpresa, QStringLiteral("TIVA.DBF"));
}

// The header fields a new voucher starts at 0.
constexpr const char* kCampsZero[] = {
    "NUMTRIM", "NANYFIS",  "NCODIPR", "NCTEEOS", "XIVA1",     "XIVA2",    "XIVA3",
    "XREQ1",   "XREQ2",    "XREQ3",   "NBASE1",  "NBASE2",    "NBASE3",   "NIVA1",
    "NIVA2",   "NIVA3",    "NREQ1",   "NREQ2",   "NREQ3",     "XIRPF",    "NIRPF",
    "XDTE",    "NBASEDTE", "NIMPDTE", "XDTEPP",  "NBASEDTPP", "NIMPDTPP", "NTOTAL",
};
// The discounts only a voucher with article lines has.
constexpr const char* kCampsDescompte[] = {"XDTE", "NBASEDTE", "NIMPDTE", "XDTEPP", "NBASEDTPP", "NIMPDTPP"};

bool senseCodi(const QString& text) {
    return text.trimmed().isEmpty() || text.trimmed() == QLatin1String("0");
}

} // namespace

const TipusDocument& TipusCompra() {
    static const TipusDocument t{
        "COMPRES.DBF",
        "FRESLPRO.DBF",
        "TMPFLPRO.DBF",
        "NNUMC",
        "NNUMFRA",
        "NUMC",
        "Suma", // a purchase adds what a sale takes
        false,
        [](dbf::Table& origen, dbf::Table& desti, const DadesDocument& doc, int linia) {
            LiniaCompra l;
            LlegeixLiniaCompra(origen, l);
            l.NNUMFRA = doc.Numero;
            l.NNUMLIN = linia;
            l.NCODICL = doc.Client; // the supplier
            l.DATAL = DiesDeData(doc.Data);
            desti.append();
            EscriuLiniaCompra(desti, l);
            desti.post();
        },
        [](dbf::Table& cap, dbf::Table& linies, QString& missatge) {
            return cap.asBoolean("LDETALL") ? TotalsCompra(cap, linies, missatge)
                                            : CalculImpostos(cap, missatge);
        },
    };
    return t;
}

TFrmDCOMPRES::TFrmDCOMPRES(TFrmMCOMPRES* llista, QWidget* parent)
    : TFrmDocument(TipusCompra(), llista, parent) {
    setObjectName(QStringLiteral("FrmDCOMPRES"));
    HelpContext = 3041;
    constexpr int amplada = 640, alcada = 480;
    setClientSize(amplada, alcada);
    TitolFitxa =
        (TextIdioma("Compres i despeses", "Compras y gastos") + " (" + G().EmpresaActual + " )").left(50);

    // A typed number is bounded by what its field holds (sign and separator included): a rate
    // "100,00", an amount 15 characters; a read-only one by nothing.
    constexpr int taxa = 6, quantia = 15, nomesLectura = 0;
    auto numeric = [this](const std::string& nom, ui::Rect r, const std::string& camp, int decimals,
                          int longitud) {
        core::TDBNum* e = core::NewDBNum(this, nom.c_str(), r, &dsTM, QString::fromStdString(camp));
        e->setDecimals(decimals);
        if (longitud == 0) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        } else {
            e->setMaxLength(longitud);
        }
        return e;
    };
    const int dec = G().DecimalsEmpresa;
    // A supplier's bases carry cents whatever the company keeps: typed bases are never rounded.
    const int decBase = std::max(dec, 2);

    Etiqueta("LblNNUMC", {8, 12, 70, 13}, "Comprovant:", "Comprobante:");
    EdNUMTMP = ui::NewEdit(this, "EdNUMTMP", {80, 8, 64, 21}, 7);
    EditNNUMC = EditCamp("EditNNUMC", {80, 8, 64, 21}, "NNUMC", 7);
    EditClau = EditNNUMC;
    Etiqueta("LblNUMTRIM", {154, 12, 58, 13}, "Trimestre:");
    EditNUMTRIM = EditCamp("EditNUMTRIM", {214, 8, 22, 21}, "NUMTRIM", 1);
    EditNANYFIS = EditCamp("EditNANYFIS", {238, 8, 44, 21}, "NANYFIS", 4);
    Etiqueta("LblDATFRA", {292, 12, 58, 13}, "Data Fra.:", "Fecha Fra.:");
    EditDATFRA = core::NewDBData(this, "EditDATFRA", {352, 8, 84, 21}, &dsTM, "DATFRA");
    DBChkLREQ = ui::NewDBCheckBox(this, "DBChkLREQ", {452, 10, 180, 17},
                                  "Rec. Equivalència:", "Rec. Equivalencia", &dsTM, "LREQ");

    Etiqueta("LblNCODIPR", {8, 38, 70, 13}, "Proveïdor:", "Proveedor:");
    EditNCODIPR = EditCamp("EditNCODIPR", {80, 34, 60, 21}, "NCODIPR", 7, ui::CharCase::ecUpperCase);
    SBtnPROVEID = ui::NewSpeedButton(this, "SBtnPROVEID", {142, 34, 21, 21}, "...");
    EditCNOMP = EditCamp("EditCNOMP", {168, 34, 300, 21}, "CNOMP", 50);
    EditCNOMP->setReadOnly(true);
    EditCNOMP->setFocusPolicy(Qt::NoFocus);
    Etiqueta("LblCNIF", {478, 38, 26, 13}, "NIF:");
    EditCNIF = EditCamp("EditCNIF", {506, 34, 90, 21}, "CNIF", 9, ui::CharCase::ecUpperCase);

    Etiqueta("LblNCTEEOS", {8, 64, 104, 13}, "Grup de despeses:", "Grupo de gastos:");
    EditNCTEEOS = EditCamp("EditNCTEEOS", {114, 60, 50, 21}, "NCTEEOS", 5);
    SBtnGREOS = ui::NewSpeedButton(this, "SBtnGREOS", {166, 60, 21, 21}, "...");
    LblNOMGRUP = Etiqueta("LblNOMGRUP", {192, 64, 200, 13}, "");
    Etiqueta("LblDATAPAG", {400, 64, 84, 13}, "Data pagament:", "Fecha Pago:");
    EditDATAPAG = core::NewDBData(this, "EditDATAPAG", {486, 60, 84, 21}, &dsTM, "DATAPAG");

    ChkLDETALL = ui::NewDBCheckBox(this, "ChkLDETALL", {8, 88, 150, 17}, "Detall Articles",
                                   "Detalle artículos", &dsTM, "LDETALL");
    DBChkLCOMPTAB = ui::NewDBCheckBox(this, "DBChkLCOMPTAB", {170, 88, 150, 17},
                                      "Comptabilitzat:", "Contabilizado", &dsTM, "LCOMPTAB");

    CreaGraella({8, 110, 616, 190}, 3041);
    GrLinies->setObjectName(QStringLiteral("GrFRESLIN"));
    GrFRESLIN = GrLinies;

    Etiqueta("LblNBASE", {8, 312, 34, 13}, "Base:");
    Etiqueta("LblXIVA", {132, 312, 44, 13}, "% IVA :");
    Etiqueta("LblNIVA", {220, 312, 64, 13}, "Import IVA:", "Importe IVA:");
    Etiqueta("LblXREQ", {374, 312, 44, 13}, "% R.Eq.");
    Etiqueta("LblNREQ", {466, 312, 76, 13}, "Import R.Eq.", "Importe R.Eq.:");
    for (int k = 0; k < 3; ++k) {
        const int y = 308 + 22 * k;
        const std::string n = std::to_string(k + 1);
        EditNBASE[k] = numeric("EditNBASE" + n, {44, y, 84, 21}, "NBASE" + n, decBase, quantia);
        EditXIVA[k] = numeric("EditXIVA" + n, {176, y, 40, 21}, "XIVA" + n, 2, taxa);
        EditNIVA[k] = numeric("EditNIVA" + n, {286, y, 84, 21}, "NIVA" + n, dec, quantia);
        EditXREQ[k] = numeric("EditXREQ" + n, {420, y, 40, 21}, "XREQ" + n, 2, taxa);
        EditNREQ[k] = numeric("EditNREQ" + n, {544, y, 88, 21}, "NREQ" + n, dec, quantia);
    }
    LblDTE = Etiqueta("LblDTE", {8, 382, 62, 13}, "Dpte. Art.:", "Dto. Art.:");
    EditXDTE = numeric("EditXDTE", {72, 378, 44, 21}, "XDTE", 2, taxa);
    EditNIMPDTE = numeric("EditNIMPDTE", {118, 378, 76, 21}, "NIMPDTE", dec, quantia);
    LblDTEPP = Etiqueta("LblDTEPP", {202, 382, 58, 13}, "Dpte. PP:", "Dto. PP.:");
    EditXDTEPP = numeric("EditXDTEPP", {262, 378, 44, 21}, "XDTEPP", 2, taxa);
    EditNIMPDTPP = numeric("EditNIMPDTPP", {308, 378, 76, 21}, "NIMPDTPP", dec, quantia);
    Etiqueta("LblXIRPF", {392, 382, 30, 13}, "IRPF:");
    EditXIRPF = numeric("EditXIRPF", {424, 378, 44, 21}, "XIRPF", 2, taxa);
    EditNIRPF = numeric("EditNIRPF", {470, 378, 76, 21}, "NIRPF", dec, nomesLectura);
    Etiqueta("LblNTOTAL", {392, 408, 80, 13}, "Total factura:");
    EditNTOTAL = numeric("EditNTOTAL", {504, 404, 128, 21}, "NTOTAL", dec, quantia);
    CreaBotons(amplada, alcada);
    PrimerControl = EditDATFRA;

    for (ui::Edit* e :
         std::initializer_list<ui::Edit*>{EdNUMTMP, EditNNUMC, EditDATFRA, EditNCODIPR, EditCNOMP})
        e->OnChange = [this] { DadesObligatories(); };
    EditDATFRA->OnExit = [this] { EditDATFRAExit(); };
    EditNCODIPR->OnEnter = [this] { EditNCODIPREnter(); };
    EditNCODIPR->OnExit = [this] { EditNCODIPRExit(); };
    CampCodi(EditNCODIPR, nullptr, [this] { BuscaPROVEID(); });
    SBtnPROVEID->OnClick = [this] { SBtnPROVEIDClick(); };
    CampCodi(EditNCTEEOS, SBtnGREOS, [this] { BuscaGREOS(); });
    EditNCTEEOS->OnExit = [this] { EditNCTEEOSExit(); };
    EditDATAPAG->OnExit = [this] { EditDATAPAGExit(); };
    ChkLDETALL->OnClick = [this] { ChkLDETALLClick(); };
    for (core::TDBNum* e : {EditXDTE, EditXDTEPP})
        e->OnExit = [this] { Recalcula(); };
    EditNBASE[0]->OnExit = [this] { EditNBASE1Exit(); };
    for (int k = 0; k < 3; ++k)
        for (core::TDBNum* e : {EditXIVA[k], EditXREQ[k], EditNIVA[k], EditNREQ[k]})
            e->OnExit = [this] { CalImp(); };
    for (core::TDBNum* e : {EditNBASE[1], EditNBASE[2], EditXIRPF, EditNIRPF, EditNIMPDTE, EditNIMPDTPP})
        e->OnExit = [this] { CalImp(); };
}

bool TFrmDCOMPRES::AmbDetall() const {
    return TM.Active() && TM.FieldByName(QStringLiteral("LDETALL")).AsBoolean();
}

// ---- Opening and loading

void TFrmDCOMPRES::TMNewRecord() {
    TFrmDocument::TMNewRecord();
    TM.FieldByName(QStringLiteral("DATFRA")).Clear(); // a supplier's invoice has its own date
    for (const char* camp : kCampsZero)
        TM.FieldByName(QString::fromLatin1(camp)).setValue(dbf::Value(0.0));
    TM.FieldByName(QStringLiteral("LCOMPTAB")).setAsBoolean(false);
    // A company that keeps stock starts every voucher with its articles.
    TM.FieldByName(QStringLiteral("LDETALL")).setAsBoolean(G().ControlEstoc);
    TM.FieldByName(QStringLiteral("LREQ")).setAsBoolean(G().RecarrecEquivalencia);
}

void TFrmDCOMPRES::OmpleGrup() {
    if (!TM.Active()) return;
    LblNOMGRUP->setCaption(core::AgafaCamp(TM.FieldByName(QStringLiteral("NCTEEOS")).AsString(),
                                           grupsDespeses(), QStringLiteral("NOMGRUP"),
                                           QStringLiteral("CODIG")));
}

void TFrmDCOMPRES::OmpleLbl() {
    OmpleGrup();
    ChkLDETALLClick();
}

void TFrmDCOMPRES::CanviaPanta() {
    if (Tag == ui::ModeFitxa::Cobrar) Cobrant = true;
    DBChkLCOMPTAB->setVisible(G().MostraComptes);
}

void TFrmDCOMPRES::ChkLDETALLClick() {
    // The lines stay in the temporary table: the save decides what becomes of them.
    const bool detall = AmbDetall();
    for (QWidget* w : std::initializer_list<QWidget*>{GrFRESLIN, LblDTE, EditXDTE, EditNIMPDTE, LblDTEPP,
                                                      EditXDTEPP, EditNIMPDTPP})
        w->setVisible(detall);
}

void TFrmDCOMPRES::FocusAlPrimer() {
    TFrmDocument::FocusAlPrimer();
    if (Cobrant && EditDATAPAG->isEnabled()) EditDATAPAG->setFocus(Qt::OtherFocusReason);
}

void TFrmDCOMPRES::EditDATAPAGExit() {
    if (Cobrant) bbnGravar->setFocus(Qt::OtherFocusReason);
}

bool TFrmDCOMPRES::DadesOmplertes() const {
    return !core::DataBuida(EditDATFRA->Text()) && !EditNCODIPR->Text().trimmed().isEmpty() &&
           !EditCNOMP->Text().trimmed().isEmpty();
}

// ---- Quarter and fiscal year

void TFrmDCOMPRES::EditDATFRAExit() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active() || core::DataBuida(EditDATFRA->Text())) return;
    // Once either is set the user owns them: a later date change leaves both.
    if (TM.FieldByName(QStringLiteral("NUMTRIM")).AsInteger() != 0 ||
        TM.FieldByName(QStringLiteral("NANYFIS")).AsInteger() != 0)
        return;
    const QDate data = TM.FieldByName(QStringLiteral("DATFRA")).AsDate();
    if (!data.isValid()) return;
    TM.Edit();
    TM.FieldByName(QStringLiteral("NUMTRIM")).setAsInteger((data.month() - 1) / 3 + 1);
    TM.FieldByName(QStringLiteral("NANYFIS")).setAsInteger(data.year());
}

// ---- Supplier and expense group

void TFrmDCOMPRES::SBtnPROVEIDClick() {
    ProveidorAnterior = EditNCODIPR->Text();
    BuscaPROVEID();
}

void TFrmDCOMPRES::BuscaPROVEID() {
    if (!Busca(EditNCODIPR, core::TipusCerca::Proveidor, 1, QStringLiteral("NCODIPR"))) return;
    AgafaCampsProve();
    ChkLDETALL->setFocus(Qt::OtherFocusReason);
}

void TFrmDCOMPRES::AgafaCampsProve() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    const QString codi = EditNCODIPR->Text().trimmed();
    // An unchanged supplier keeps what the user typed over its data.
    if (Mode() == ui::ModeFitxa::Modificar && codi == ProveidorAnterior.trimmed()) return;
    dbf::Table& pro = proveidors();
    if (codi.isEmpty() ||
        !core::ExisteixCodi(codi, pro, QStringLiteral("CODIPR"), false, QStringLiteral("N")))
        return;
    TM.Edit();
    auto text = [&](const char* camp) { return QString::fromStdString(pro.asString(camp)); };
    TM.FieldByName(QStringLiteral("CNOMP"))
        .setAsString(core::NomEntitat(text("CNOM"), text("CNOMPROPI"), text("CGENERE"), QStringLiteral("C")));
    for (const char* camp : {"CNIF", "NCTEEOS", "LREQ"})
        TM.FieldByName(QString::fromLatin1(camp)).setValue(pro.value(camp));
    if (pro.asBoolean("LIRPF"))
        TM.FieldByName(QStringLiteral("XIRPF")).setValue(dbf::Value(double(G().PercentIRPF)));
    OmpleGrup();
}

void TFrmDCOMPRES::BuscaGREOS() {
    if (Busca(EditNCTEEOS, core::TipusCerca::GrupDespeses, 0, QStringLiteral("CODIG"))) OmpleGrup();
}

// ---- Checks, totals and saving

bool TFrmDCOMPRES::Validacions() {
    auto falla = [](QWidget* w, const QString& text, bool avis = false) {
        if (avis)
            core::MissatgeAvis(text);
        else
            core::MissatgeError(text);
        if (w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (core::DataBuida(EditDATFRA->Text()))
        return falla(EditDATFRA, TextIdioma("Data fra. és obligatòria.", "Fecha Fra. es obligatoria."));
    if (const QString nif = EditCNIF->Text(); !nif.trimmed().isEmpty()) {
        // A number typed without its control character has a blank ninth.
        core::ComprovaNIF(nif.left(9).leftJustified(9, QLatin1Char(' ')));
        if (core::ErrorNIF > 0) {
            QString text = core::TreuEspais(core::MissatgeNIF);
            if (!core::DigitNIF.trimmed().isEmpty()) text += " .DIGIT: " + core::DigitNIF;
            return falla(EditCNIF, text, true);
        }
    }
    if (!core::ExisteixCodi(EditNCODIPR->Text().trimmed(), proveidors(), QStringLiteral("CODIPR"), false,
                            QStringLiteral("N")))
        return falla(EditNCODIPR, TextIdioma("CODI PROVEIDOR no existeix..", "Proveedor no existe."));
    if (const QString g = EditNCTEEOS->Text();
        !senseCodi(g) && !core::ExisteixCodi(g.trimmed(), grupsDespeses(), QStringLiteral("CODIG"), false,
                                             QStringLiteral("N")))
        return falla(EditNCTEEOS, TextIdioma("Grup de despeses no existeix..", "Grupo no existe."));
    return true;
}

bool TFrmDCOMPRES::TotalsDocument(QString& missatge) {
    if (!AmbDetall()) return CalculImpostos(TM, missatge);
    if (TableTMP.Editing()) TableTMP.Post();
    return TotalsCompra(TM, TableTMP, missatge);
}

void TFrmDCOMPRES::CalImp() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    QString missatge;
    if (!CalculImpostos(TM, missatge)) core::MissatgeError(missatge);
}

void TFrmDCOMPRES::EditNBASE1Exit() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    if (!AmbDetall() && TM.FieldByName(QStringLiteral("XIVA1")).AsFloat() == 0 &&
        TM.FieldByName(QStringLiteral("XREQ1")).AsFloat() == 0) {
        dbf::Table& tiva = tipusIVA();
        if (core::ExisteixCodi(QString::number(G().IvaCompresDefecte), tiva, QStringLiteral("TIPIVA"), false,
                               QStringLiteral("N"))) {
            TM.Edit();
            TM.FieldByName(QStringLiteral("XIVA1")).setValue(tiva.value("XIVA"));
            TM.FieldByName(QStringLiteral("XREQ1")).setValue(tiva.value("XREQ"));
        }
    }
    CalImp();
}

void TFrmDCOMPRES::AbansDeDesar() {
    // A voucher without detail is its typed bases: whatever lines were entered before "Detall
    // Articles" was unchecked are neither stored nor move stock, however the save was reached.
    if (AmbDetall()) return;
    TM.Edit();
    for (const char* camp : kCampsDescompte)
        TM.FieldByName(QString::fromLatin1(camp)).setValue(dbf::Value(0.0));
    BorraLinies();
}

DadesDocument TFrmDCOMPRES::Dades() const {
    DadesDocument d = TFrmDocument::Dades();
    d.Client = TM.FieldByName(QStringLiteral("NCODIPR")).AsFloat();
    return d;
}

void TFrmDCOMPRES::PosaPreuArticle(dbf::Table& artic) {
    TableTMP.FieldByName(QStringLiteral("NPREU")).setValue(artic.value("NPCOM"));
}

QString TFrmDCOMPRES::NomRegistreExistent(dbf::Table& capcalera) const {
    return QString::fromStdString(capcalera.asString("CNOMP"));
}

} // namespace documents
