#include "printing/llisfres.h"

#include "core/configuracio.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/pattern.h"
#include "printing/llistats.h"
#include "ui/format.h"
#include "ui/inifile.h"

namespace printing {

using core::TextIdioma;
using report::Alignment;

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

struct DocumentsLlistat {
    const char* taula;     // in DirEmpresa
    const char* tagNumero; // ascending by number
    const char* numero;
    const char* codi;
    const char* nom;
    const char* titolNumCa;
    const char* titolNumEs;
    const char* titolEntCa;
    const char* titolEntEs;
    const char* entitatCa; // the name column
    const char* entitatEs;
    const char* irpf;       // its column caption
    const char* peuCa;      // the group footer's caption
    const char* peuEs;
    const char* mascaraNum; // the summary's database sums, by number
    bool decimalsEmpresa;   // the grouped amounts: the company's decimals, or the currency's
    bool filtreClient;      // by number: only the clients of the client range
    // The range lines of the page header.
    void (*rangsNumero)(InformeLlistat&, const OpcionsLlistatDocuments&);
    void (*rangsEntitat)(InformeLlistat&, const OpcionsLlistatDocuments&);
    // The address line of a group: the client or supplier file, its tag and postal code field.
    dbf::Table& (*fitxer)();
    const char* tagFitxer;
    const char* postal;
    // The names of the bounds, for messages.
    const char* desCa;
    const char* desEs;
    const char* finsCa;
    const char* finsEs;
};

namespace {

void rangsFacturesNumero(InformeLlistat& i, const OpcionsLlistatDocuments& o) {
    i.LblTipLlis1->caption = TextIdioma("Des de Factura : ", "Desde factura: ") + o.Desde;
    i.LblTipLlis1_2->caption = TextIdioma("Fins a Factura: ", "Hasta Factura: ") + o.Fins;
    i.LblTipLlis2->caption = TextIdioma("Des de Client : ", "Desde Cliente: ") + o.ClientDes;
    i.LblTipLlis2_2->caption = TextIdioma("Fins a Client: ", "Hasta Cliente: ") + o.ClientFins;
}

void rangsCompresNumero(InformeLlistat& i, const OpcionsLlistatDocuments& o) {
    i.LblTipLlis1->caption = TextIdioma("Des de Comprovant : ", "Desde Comprobante: ") + o.Desde +
                             TextIdioma("    Fins a Comprovant: ", "    Hasta Comprobante: ") + o.Fins;
}

void rangsFacturesClient(InformeLlistat& i, const OpcionsLlistatDocuments& o) {
    i.LblTipLlis1->caption = TextIdioma("Des de Factura : ", "Desde Factura : ") + o.Desde +
                             TextIdioma("  Fins a Factura: ", "  Hasta Factura: ") + o.Fins;
    i.LblTipLlis2->caption = TextIdioma("Des de Client : ", "Desde Cliente : ") + o.ClientDes +
                             TextIdioma("   Fins a Client: ", "   Hasta Cliente: ") + o.ClientFins;
}

void rangsCompresProveidor(InformeLlistat& i, const OpcionsLlistatDocuments& o) {
    i.LblTipLlis1->caption = TextIdioma("Des de Comprovant : ", "Desde Comprobante: ") + o.Desde +
                             TextIdioma("  Fins a Comprovant: ", "   Hasta Comprobante: ") + o.Fins;
}

dbf::Table& fitxerClients() {
    return masterfiles::TaulaCompartida(masterfiles::Arx().TableClients, core::G().DirClients,
                                        QStringLiteral("CLIENTS.DBF"));
}

dbf::Table& fitxerProveidors() {
    return masterfiles::TaulaCompartida(masterfiles::Arx().TablePROVEID, core::G().DirArticles,
                                        QStringLiteral("PROVEID.DBF"));
}

// Column positions shared by the bands of each form.
namespace num {
constexpr int Numero = 0, Data = 56, Nom = 130, Base = 300, XIva = 378, Iva = 420, Re = 494, Irpf = 556,
              Tot = 628;
}
namespace ent {
constexpr int Numero = 0, Data = 56, Codi = 130, Nom = 184, Base = 330, Iva = 408, Re = 482, Irpf = 548,
              Tot = 628;
}

} // namespace

const DocumentsLlistat kFactures{
    "FRES.DBF",
    "NUMFRA2",
    "NNUMFRA",
    "NCODICL",
    "CNOMCLI",
    "Llistat de factures emeses ",
    "Listado de Facturas emitidas",
    "Llistat de Factures per clients",
    "Listado de Facturas emitidas por clientes",
    "Client",
    "Cliente",
    "IRPF ",
    "TOTALS Client:",
    "TOTALES Cliente:",
    "ffCurrency",
    true,
    true,
    rangsFacturesNumero,
    rangsFacturesClient,
    fitxerClients,
    "CODICL",
    "CPOSTAL",
    "Des de factura",
    "Desde factura",
    "Fins a factura",
    "Hasta factura",
};

const DocumentsLlistat kCompres{
    "COMPRES.DBF",
    "NUMC2",
    "NNUMC",
    "NCODIPR",
    "CNOMP",
    "Llistat de Compres i despeses",
    "Listado de compras y gastos",
    "Llistat de Factures per proveïdors",
    "Listado de Facturas por Proveedores",
    "Proveïdor",
    "Proveedor",
    "IRPF",
    "TOTALS Proveïdor:",
    "TOTALES Proveedor",
    "###,###,##0",
    false,
    false,
    rangsCompresNumero,
    rangsCompresProveidor,
    fitxerProveidors,
    "CODIPR",
    "CCPOSTAL",
    "Des de comprovant",
    "Desde comprobante",
    "Fins a comprovant",
    "Hasta comprobante",
};

QString EmpresaConcepteFix() {
    const ui::IniFile ini(core::CamiConfiguracio());
    return core::TreuEspais(ini.ReadString("Llistats", "EmpresaConcepteFix", "")).toUpper();
}

// ---- By number

LlistatPerNumero::LlistatPerNumero(const DocumentsLlistat& d, const OpcionsLlistatDocuments& o)
    : Inf("QRFmtListFres", d.titolNumCa, d.titolNumEs), d_(d), o_(o) {
    desde_ = NumeroRang(o.Desde, TextIdioma(u(d.desCa), u(d.desEs)));
    fins_ = NumeroRang(o.Fins, TextIdioma(u(d.finsCa), u(d.finsEs)));
    if (d.filtreClient) {
        clides_ = NumeroRang(o.ClientDes, TextIdioma("Des de client", "Desde cliente"));
        clifins_ = NumeroRang(o.ClientFins, TextIdioma("Fins a client", "Hasta cliente"));
    }
    using namespace num;
    report::Report& r = Inf.QR;
    if (d.filtreClient) {
        Inf.LblTipLlis1_2->setName("LBLTipLLIS1_1");
        Inf.LblTipLlis2_2->setName("LblTipLlis2_1");
        Inf.LblTipLlis3_2->setName("LblTipLlis3_1");
    }
    Inf.Columnes({{"Número", nullptr, Numero, 50, Alignment::Right},
                  {"Data", "Fecha", Data, 70},
                  {d.entitatCa, d.entitatEs, Nom, 168},
                  {"Base", nullptr, Base, 75, Alignment::Right},
                  {"% IVA", nullptr, XIva, 40, Alignment::Right},
                  {"IVA", nullptr, Iva, 70, Alignment::Right},
                  {"R.E.", nullptr, Re, 58, Alignment::Right},
                  {d.irpf, nullptr, Irpf, 68, Alignment::Right},
                  {"TOTAL", nullptr, Tot, 90, Alignment::Right}});
    Detall2 = &Inf.Banda(report::BandType::Detail, "Detall2", 16);
    Detall3 = &Inf.Banda(report::BandType::Detail, "Detall3", 16);
    report::Band* bandes[3] = {Inf.Detall, Detall2, Detall3};
    Inf.Camp(*Inf.Detall, "QRDBText1", &TableFRES, d.numero, Numero, 0, 50, Presentacio::Numero);
    Inf.Camp(*Inf.Detall, "QRDBText2", &TableFRES, "DATFRA", Data, 0, 70, Presentacio::Data);
    nom_ = &Inf.Camp(*Inf.Detall, d.nom, &TableFRES, d.nom, Nom, 0, 168);
    LConcepteFix = &Inf.Literal(*Inf.Detall, "LConcepteFix", "Sessió de Quiromassatge", nullptr, Nom, 0, 168);
    LConcepteFix->setVisible(false);
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        report::Band& b = *bandes[k];
        Inf.Camp(b, "NBASE" + n, &TableFRES, "NBASE" + n, Base, 0, 75, Presentacio::Moneda);
        Inf.Camp(b, "XIVA" + n, &TableFRES, "XIVA" + n, XIva, 0, 40, Presentacio::Numero);
        Inf.Camp(b, "NIVA" + n, &TableFRES, "NIVA" + n, Iva, 0, 70, Presentacio::Moneda);
        Inf.Camp(b, "NREQ" + n, &TableFRES, "NREQ" + n, Re, 0, 58, Presentacio::Moneda);
        irpf_[k] = &Inf.Camp(b, "NIRPF" + n, &TableFRES, "NIRPF", Irpf, 0, 68, Presentacio::Moneda);
        total_[k] = &Inf.Camp(b, "NTOTAL" + n, &TableFRES, "NTOTAL", Tot, 0, 90, Presentacio::Moneda);
    }
    Total = &Inf.Banda(report::BandType::Summary, "Total", 24);
    Inf.Linia(*Total, "QRShape3", 1);
    Inf.Literal(*Total, "QRLabelTotals", "TOTALS:", "TOTALES:", Nom, 5, 100).font.bold = true;
    LtotBase = &Inf.Valor(*Total, "LtotBase", Base - 25, 5, 100, Alignment::Right);
    LTotIVA = &Inf.Valor(*Total, "LTotIVA", Iva - 20, 5, 90, Alignment::Right);
    LTotRE = &Inf.Valor(*Total, "LTotRE", Re - 12, 5, 70, Alignment::Right);
    Inf.Suma(*Total, "QRDBCalc1", &TableFRES, "NIRPF", Irpf - 12, 5, 80, d.mascaraNum, false);
    Inf.Suma(*Total, "QRDBCalc2", &TableFRES, "NTOTAL", Tot - 20, 5, 110, d.mascaraNum, false);
    for (report::Label* l : {LtotBase, LTotIVA, LTotRE})
        l->font.bold = true;

    r.setDataset(&TableFRES);
    r.beforePrint = [this](report::Report&, bool&) { QRFmtListFresBeforePrint(); };
    r.filter = [this] { return QRFmtListFresFilter(); };
    Inf.Detall->beforePrint = [this](report::Band&, bool&) { DetallBeforePrint(); };
    Detall2->beforePrint = [this](report::Band&, bool& p) { p = band2_; };
    Detall3->beforePrint = [this](report::Band&, bool& p) { p = band3_; };
    Total->beforePrint = [this](report::Band&, bool&) { TotalBeforePrint(); };
    Inf.Tradueix();
}

void LlistatPerNumero::QRFmtListFresBeforePrint() {
    sumBase_ = sumIva_ = sumRe_ = 0;
    Inf.Capcalera();
    d_.rangsNumero(Inf, o_);
    const core::Globals& g = core::G();
    const bool fix = d_.filtreClient && g.CodiVariant == 102 && !g.EmpresaActual.isEmpty() &&
                     core::TreuEspais(g.EmpresaActual).toUpper() == EmpresaConcepteFix();
    if (fix) {
        nom_->setVisible(false);
        LConcepteFix->setTop(0);
        LConcepteFix->setLeft(126);
        LConcepteFix->setVisible(true);
    }
}

bool LlistatPerNumero::QRFmtListFresFilter() const {
    // A first number above the last ranges nothing.
    if (desde_ > fins_) return false;
    if (!d_.filtreClient) return true;
    const double codi = TableFRES.asFloat(d_.codi);
    return clides_ <= codi && codi <= clifins_;
}

void LlistatPerNumero::DetallBeforePrint() {
    band2_ = TableFRES.asFloat("NBASE2") != 0;
    band3_ = TableFRES.asFloat("NBASE3") != 0;
    // The withholding and the total go on the invoice's last line.
    const int ultima = band3_ ? 2 : band2_ ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        irpf_[k]->setVisible(k == ultima);
        total_[k]->setVisible(k == ultima);
    }
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        sumBase_ += TableFRES.asFloat("NBASE" + n);
        sumIva_ += TableFRES.asFloat("NIVA" + n);
        sumRe_ += TableFRES.asFloat("NREQ" + n);
    }
}

void LlistatPerNumero::TotalBeforePrint() {
    const int dec = DecimalsMoneda();
    LtotBase->caption = Moneda(sumBase_, dec);
    LTotIVA->caption = Moneda(sumIva_, dec);
    LTotRE->caption = Moneda(sumRe_, dec);
}

void LlistatPerNumero::Executa() {
    TableFRES.open(core::G().DirEmpresa.str().toStdString(), d_.taula, dbf::OpenMode::Shared, d_.tagNumero);
    TableFRES.setRange({desde_}, {fins_});
    TableFRES.first();
    Inf.Previsualitza();
    TableFRES.close();
}

// ---- By client or supplier

LlistatPerEntitat::LlistatPerEntitat(const DocumentsLlistat& d, const OpcionsLlistatDocuments& o)
    : Inf("QRep", d.titolEntCa, d.titolEntEs), d_(d), o_(o) {
    const double desde = NumeroRang(o.Desde, TextIdioma(u(d.desCa), u(d.desEs)));
    const double fins = NumeroRang(o.Fins, TextIdioma(u(d.finsCa), u(d.finsEs)));
    if (filtreVolum())
        superior_ = NumeroRang(o.Superior, d.filtreClient ? TextIdioma("Clients amb operacions superiors a",
                                                                       "Clientes con operaciones superiores a")
                                                          : TextIdioma("Proveïdors amb operacions superiors a",
                                                                       "Proveedores con operaciones superiores a"));
    const std::string num = d.numero, codi = d.codi, nom = d.nom;
    Ql.addSql("select " + num + ", DATFRA, " + codi + ", " + nom +
              ", NBASE1, NBASE2, NBASE3, NIVA1, NIVA2, NIVA3, NREQ1, NREQ2, NREQ3, NIRPF, NTOTAL");
    Ql.addSql("from \"" + dbf::upperAscii(d.taula) + "\"");
    Ql.addSql("where " + num + " >= :desde and " + num + " <= :fins");
    Ql.setParam("desde", desde);
    Ql.setParam("fins", fins);
    if (d.filtreClient) {
        Ql.addSql("and " + codi + " >= :clides and " + codi + " <= :clifins");
        Ql.setParam("clides", NumeroRang(o.ClientDes, TextIdioma("Des de client", "Desde cliente")));
        Ql.setParam("clifins", NumeroRang(o.ClientFins, TextIdioma("Fins a client", "Hasta cliente")));
    }
    Ql.addSql("order by " + codi + ", " + num);

    using namespace ent;
    Inf.Columnes({{"Número", nullptr, Numero, 50, Alignment::Right},
                  {"Data", "Fecha", Data, 70},
                  {"Codi", "Código", Codi, 50, Alignment::Right},
                  {d.entitatCa, d.entitatEs, Nom, 140},
                  {"Base", nullptr, Base, 75, Alignment::Right},
                  {"IVA", nullptr, Iva, 70, Alignment::Right},
                  {"R.E.", nullptr, Re, 62, Alignment::Right},
                  {d.irpf, nullptr, Irpf, 76, Alignment::Right},
                  {"TOTAL", nullptr, Tot, 90, Alignment::Right}});
    report::Band& det = *Inf.Detall;
    Inf.Camp(det, "QRDBText1", &Ql, num, Numero, 0, 50, Presentacio::Numero);
    Inf.Camp(det, "QRDBText2", &Ql, "DATFRA", Data, 0, 70, Presentacio::Data);
    Inf.Camp(det, "QRDBText3", &Ql, codi, Codi, 0, 50, Presentacio::Numero);
    Inf.Camp(det, "QRDBText4", &Ql, nom, Nom, 0, 140);
    LbaseFra = &Inf.Valor(det, "LbaseFra", Base, 0, 75, Alignment::Right);
    LNIVA = &Inf.Valor(det, "LNIVA", Iva, 0, 70, Alignment::Right);
    LNRE = &Inf.Valor(det, "LNRE", Re, 0, 62, Alignment::Right);
    Inf.Camp(det, "QRDBText5", &Ql, "NIRPF", Irpf, 0, 76, Presentacio::Moneda);
    Inf.Camp(det, "QRDBText6", &Ql, "NTOTAL", Tot, 0, 90, Presentacio::Moneda);

    PeuGrup = &Inf.Banda(report::BandType::GroupFooter, "PeuGrup", 40);
    QRGroup1 = &Inf.QR.addGroup("QRGroup1", codi, nullptr, PeuGrup);
    Inf.Linia(*PeuGrup, "QRShape4", 1);
    LTotalsGrup = &Inf.Literal(*PeuGrup, "QRLabelTotGrup", d.peuCa, d.peuEs, Codi, 4, 200);
    CodiGrup = &Inf.Camp(*PeuGrup, "QRDBTextCodi", &Ql, codi, 8, 4, 56, Presentacio::Numero);
    NomGrup = &Inf.Camp(*PeuGrup, "QRDBTextNom", &Ql, nom, 72, 4, 250);
    CodiGrup->alignment = Alignment::Left;
    LTOTGBase = &Inf.Valor(*PeuGrup, "LTOTGBase", Base - 25, 4, 100, Alignment::Right);
    LtotGIVA = &Inf.Valor(*PeuGrup, "LtotGIVA", Iva - 20, 4, 90, Alignment::Right);
    LTOTGRE = &Inf.Valor(*PeuGrup, "LTOTGRE", Re - 8, 4, 70, Alignment::Right);
    Inf.Suma(*PeuGrup, "QRDBCalcGIrpf", &Ql, "NIRPF", Irpf - 4, 4, 80, "ffcurrency", true);
    Inf.Suma(*PeuGrup, "QRDBCalcGTotal", &Ql, "NTOTAL", Tot - 20, 4, 110, "ffcurrency", true);
    LDadesCli1 = &Inf.Valor(*PeuGrup, "LDadesCli1", 72, 20, 640);
    for (report::Element* e : std::initializer_list<report::Element*>{CodiGrup, NomGrup, LDadesCli1})
        e->setVisible(false);

    Total = &Inf.Banda(report::BandType::Summary, "Total", 24);
    Inf.Linia(*Total, "QRShape3", 1);
    Inf.Literal(*Total, "QRLabelTotals", "TOTALS:", "TOTALES:", Codi, 5, 100).font.bold = true;
    LtotBase = &Inf.Valor(*Total, "LtotBase", Base - 25, 5, 100, Alignment::Right);
    LTotIVA = &Inf.Valor(*Total, "LTotIVA", Iva - 20, 5, 90, Alignment::Right);
    LTotRE = &Inf.Valor(*Total, "LTotRE", Re - 8, 5, 70, Alignment::Right);
    Inf.Suma(*Total, "QRDBCalc1", &Ql, "NIRPF", Irpf - 4, 5, 80, "ffCurrency", false);
    Inf.Suma(*Total, "QRDBCalc2", &Ql, "NTOTAL", Tot - 20, 5, 110, "ffCurrency", false);
    for (report::Label* l : {LtotBase, LTotIVA, LTotRE, LTOTGBase, LtotGIVA, LTOTGRE})
        l->font.bold = true;

    Inf.QR.setDataset(&Ql);
    Inf.QR.beforePrint = [this](report::Report&, bool&) { QRepBeforePrint(); };
    det.beforePrint = [this](report::Band&, bool& p) { DetallBeforePrint(p); };
    PeuGrup->beforePrint = [this](report::Band&, bool& p) { PeuGrupBeforePrint(p); };
    PeuGrup->afterPrint = [this](report::Band&, bool) { PeuGrupAfterPrint(); };
    Total->beforePrint = [this](report::Band&, bool& p) { TotalBeforePrint(p); };
    Inf.Tradueix();
}

int LlistatPerEntitat::decimals() const {
    return d_.decimalsEmpresa ? DecimalsEmpresa() : DecimalsMoneda();
}

void LlistatPerEntitat::QRepBeforePrint() {
    sumBase_ = sumIva_ = sumRe_ = grBase_ = grIva_ = grRe_ = 0;
    Inf.Capcalera();
    if (filtreVolum())
        Inf.LTitol->caption += TextIdioma(" de més de ", " de más de ") + Moneda(superior_, 0);
    d_.rangsEntitat(Inf, o_);
    if (!o_.Detall) {
        // One line per group: the footer carries the code and the name.
        Inf.Capcalera("Número")->setVisible(false);
        Inf.Capcalera("Data")->setVisible(false);
        Inf.Capcalera("Codi")->setLeft(8);
        Inf.Capcalera(d_.entitatCa)->setLeft(72);
        LTotalsGrup->setVisible(false);
        CodiGrup->setVisible(true);
        NomGrup->setVisible(true);
        LDadesCli1->setVisible(true);
    } else {
        PeuGrup->setHeight(22);
    }
}

void LlistatPerEntitat::DetallBeforePrint(bool& printBand) {
    double base = 0, iva = 0, re = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string n = std::to_string(k);
        base += Ql.asFloat("NBASE" + n);
        iva += Ql.asFloat("NIVA" + n);
        re += Ql.asFloat("NREQ" + n);
    }
    sumBase_ += base, sumIva_ += iva, sumRe_ += re;
    grBase_ += base, grIva_ += iva, grRe_ += re;
    printBand = o_.Detall;
    if (!printBand) return;
    const int dec = decimals();
    LbaseFra->caption = Moneda(base, dec);
    LNIVA->caption = Moneda(iva, dec);
    LNRE->caption = Moneda(re, dec);
}

void LlistatPerEntitat::PeuGrupBeforePrint(bool& printBand) {
    LDadesCli1->caption.clear();
    if (filtreVolum()) {
        if (grBase_ + grIva_ + grRe_ < superior_) {
            printBand = false;
            grBase_ = grIva_ = grRe_ = 0;
            return;
        }
        dbf::Table& fitxer = d_.fitxer();
        const QString codi = ui::FloatToStr(Ql.asFloat(d_.codi));
        if (core::ExisteixCodi(codi, fitxer, u(d_.tagFitxer), false, QStringLiteral("N")))
            LDadesCli1->caption = core::TreuEspais(q(fitxer.asString("CADRECA"))) + "    " +
                                  q(fitxer.asString(d_.postal)) + " " +
                                  core::TreuEspais(q(fitxer.asString("CPOBLA"))) + "   NIF: " +
                                  q(fitxer.asString("CNIF"));
    }
    const int dec = decimals();
    LTOTGBase->caption = Moneda(grBase_, dec);
    LtotGIVA->caption = Moneda(grIva_, dec);
    LTOTGRE->caption = Moneda(grRe_, dec);
}

void LlistatPerEntitat::PeuGrupAfterPrint() {
    grBase_ = grIva_ = grRe_ = 0;
}

void LlistatPerEntitat::TotalBeforePrint(bool& printBand) {
    if (filtreVolum()) {
        printBand = false;
        return;
    }
    const int dec = decimals();
    LtotBase->caption = Moneda(sumBase_, dec);
    LTotIVA->caption = Moneda(sumIva_, dec);
    LTotRE->caption = Moneda(sumRe_, dec);
}

void LlistatPerEntitat::Executa() {
    Inf.Previsualitza(Ql, core::G().DirEmpresa);
}

// ---- Entry points

void LlistaFactures(const OpcionsLlistatDocuments& o) {
    if (o.Ordre == 1) {
        TFRMLFresCli(o).Executa();
    } else {
        TFMTLLisFres(o).Executa();
    }
}

void LlistaCompres(const OpcionsLlistatDocuments& o) {
    if (o.Ordre == 1) {
        TFRMLFresPro(o).Executa();
    } else {
        TFMTLLisComp(o).Executa();
    }
}

namespace {

OpcionsLlistatDocuments opcionsFactures(const TFrmLlistats& d) {
    OpcionsLlistatDocuments o;
    o.Desde = d.EdDesdefra1->Text();
    o.Fins = d.EdFinsFRA1->Text();
    o.ClientDes = d.EdClides->Text();
    o.ClientFins = d.EdCliFins->Text();
    o.Ordre = d.RGOrdrefres->ItemIndex();
    o.Detall = d.ChkDetFres->Checked();
    o.Volum = d.RGVolum->ItemIndex();
    o.Superior = d.EdSuperior->Text();
    return o;
}

OpcionsLlistatDocuments opcionsCompres(const TFrmLlistats& d) {
    OpcionsLlistatDocuments o;
    o.Desde = d.EdComdes->Text();
    o.Fins = d.EdComFins->Text();
    o.Ordre = d.RGOrdreComp->ItemIndex();
    o.Detall = d.ChkDetComp->Checked();
    o.Volum = d.RGVolumc->ItemIndex();
    o.Superior = d.EdSuperiorC->Text();
    return o;
}

// The listing commands run from the dialog alive now, with the order the command names.
void llistaDesDelDialeg(bool factures, int ordre) {
    const TFrmLlistats* d = FrmLlistats();
    if (!d) return;
    OpcionsLlistatDocuments o = factures ? opcionsFactures(*d) : opcionsCompres(*d);
    o.Ordre = ordre;
    factures ? LlistaFactures(o) : LlistaCompres(o);
}

void obrePagina(const char* pagina, const char* ca, const char* es) {
    TFrmLlistats d;
    d.MostraPagina(QString::fromLatin1(pagina));
    d.setCaption(u(ca));
    d.setHint(u(es));
    d.ShowModal();
}

} // namespace

void RegistraLlistatsDocuments() {
    core::RegistraOrdre(QStringLiteral("TFMTLLisFres"), [] { llistaDesDelDialeg(true, 0); });
    core::RegistraOrdre(QStringLiteral("TFRMLFresCli"), [] { llistaDesDelDialeg(true, 1); });
    core::RegistraOrdre(QStringLiteral("TFMTLLisComp"), [] { llistaDesDelDialeg(false, 0); });
    core::RegistraOrdre(QStringLiteral("TFRMLFresPro"), [] { llistaDesDelDialeg(false, 1); });
    core::RegistraOrdre(QStringLiteral("FacturesClients1"),
                        [] { obrePagina("LlisFres", "LListar factures", "Listar facturas"); });
    core::RegistraOrdre(QStringLiteral("PerComprovant1"), [] {
        obrePagina("Compres", "LListar Compres i despeses", "Listar Compras y gastos");
    });
}

} // namespace printing
