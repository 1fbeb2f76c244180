#include "printing/lfmtfres.h"

#include "core/globals.h"
#include "core/taules.h"
#include "masterfiles/pattern.h"
#include "ui/format.h"

#include <QPainter>

namespace printing {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The texts of the forms' data fields: numbers by their display format (or as plain numbers), dates
// in the short date format.
std::string textCamp(const dbf::Value& v, const std::string& mask) {
    switch (v.kind()) {
    case dbf::Value::Kind::Number:
        return (mask.empty() ? ui::FloatToStr(v.toDouble()) : ui::FormatFloat(q(mask), v.toDouble()))
            .toStdString();
    case dbf::Value::Kind::Date: {
        const dbf::Date d = v.toDate();
        return ui::DateToStr(d.isNull() ? QDate() : QDate(d.y, d.m, d.d)).toStdString();
    }
    case dbf::Value::Kind::Null:
        return {};
    default:
        return v.toString();
    }
}

report::Alignment alineacio(const std::string& ali) {
    if (ali == "R") return report::Alignment::Right;
    if (ali == "C") return report::Alignment::Center;
    return report::Alignment::Left;
}

void font(report::TextElement& e, const FilaFormat& f) {
    e.font.family = f.font.empty() ? "Arial" : f.font;
    e.font.size = f.fontSize > 0 ? f.fontSize : 10;
    e.font.bold = f.bold;
    e.font.italic = f.italic;
    e.font.underline = f.underline;
    e.font.strikeOut = f.strike;
    e.alignment = alineacio(f.align);
}

// The logo the invoice form carries, hidden unless a layout shows it.
QImage logoDisseny() {
    QImage im(200, 100, QImage::Format_RGB32);
    im.fill(Qt::white);
    QPainter p(&im);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 199, 99);
    return im;
}

constexpr const char* kPeuTrams[3][5] = {
    {"CNBase1", "cxiva1", "cniva1", "cxreq1", "cnreq1"},
    {"cnbase2", "cxiva2", "cniva2", "cxreq2", "cnreq2"},
    {"cnbase3", "cxiva3", "cniva3", "cxreq3", "cnreq3"},
};

} // namespace

QString FmTNoCero(double x) {
    if (x == 0) return {};
    return ui::FloatToStrF(x, ui::FloatFormat::ffCurrency, 15, core::G().DecimalsEmpresa);
}

void ConstrueixDisseny(report::Report& r, TipusFormat tipus, const std::map<std::string, CampDades>& camps,
                       const std::map<std::string, report::BandType>& bandes) {
    const bool rebut = tipus == TipusFormat::Rebut;
    for (const FilaFormat& f : install::LayoutTemplateRows(NomTipusFormat(tipus).toStdString())) {
        if (f.cls == "TQRBand") {
            report::Band& b = r.addBand(bandes.at(f.name), f.name, f.height);
            b.setGeometry(f.left, f.top, f.width, f.height);
            b.hint = f.descCa;
            continue;
        }
        report::Band* band = r.findBand(f.band);
        if (!band) continue; // the signature row
        report::Element* e = nullptr;
        if (f.cls == "TQRLabel") {
            auto& l = r.create<report::Label>(f.name, band);
            l.setCaption(f.caption);
            l.hint = f.descEs;
            font(l, f);
            if (rebut) {
                l.tag = 1;
                l.transparent = true;
            }
            e = &l;
        } else if (f.cls == "TQRDBText") {
            if (auto it = camps.find(f.name); it != camps.end()) {
                auto& d = r.create<report::DataText>(f.name, band);
                d.dataset = it->second.dataset;
                d.field = it->second.field;
                d.displayFormat = it->second.displayFormat;
                font(d, f);
                e = &d;
            } else {
                auto& l = r.create<report::Label>(f.name, band);
                l.setCaption(f.descCa);
                font(l, f);
                l.tag = rebut && (f.name == "LblPOBLA" || f.name == "LblNIF") ? 0 : 2;
                e = &l;
            }
            e->hint = f.descCa;
        } else if (f.cls == "TQRShape") {
            auto& s = r.create<report::Shape>(f.name, band);
            s.shape = f.shape == "HorLine"    ? report::Shape::Type::HorLine
                      : f.shape == "VertLine" ? report::Shape::Type::VertLine
                                              : report::Shape::Type::Rectangle;
            s.penWidth = f.penWidth;
            e = &s;
        } else if (f.cls == "TImage") {
            auto& im = r.create<report::Image>(f.name, band);
            im.autoSize = f.autoSize;
            im.stretch = f.stretch;
            if (!rebut) im.picture = logoDisseny();
            e = &im;
        } else {
            continue;
        }
        e->setGeometry(f.left, f.top, f.width, f.height);
        e->setVisible(f.visible);
    }
}

TFMTDocument::TFMTDocument(TipusFormat tipus)
    : tipus_(tipus), campNumero_(tipus == TipusFormat::Albara ? "NNUMA" : "NNUMFRA") {
    const std::string kQuantitat = "###,###,###.###";
    std::map<std::string, CampDades> camps = {
        {"CNUMFRA", {&TableFres, campNumero_, {}}},
        {"CDATFRA", {&TableFres, "DATFRA", {}}},
        {"CCONCEPTE1", {&TableFres, "CONCEPTE1", {}}},
        {"CCONCEPTE2", {&TableFres, "CONCEPTE2", {}}},
        {"CCONCEPTE3", {&TableFres, "CONCEPTE3", {}}},
        {"CQUANT", {&TableFRESLIN, "QUANT", kQuantitat}},
        {"CCDESCRI", {&TableFRESLIN, "CDESCRI", {}}},
        {"CNPREU", {&TableFRESLIN, "NPREU", kQuantitat}},
        {"CNIMPORT", {&TableFRESLIN, "NIMPORT", kQuantitat}},
        {"CCODIART", {&TableFRESLIN, "CCODIART", {}}},
    };
    ConstrueixDisseny(QRFmtFres, tipus, camps,
                      {{"Capcelera", report::BandType::PageHeader},
                       {"Factura", report::BandType::Detail},
                       {"DetallArtic", report::BandType::SubDetail},
                       {"Peu", report::BandType::PageFooter}});
    Capcelera = QRFmtFres.findBand("Capcelera");
    Factura = QRFmtFres.findBand("Factura");
    DetallArtic = QRFmtFres.findBand("DetallArtic");
    Peu = QRFmtFres.findBand("Peu");
    Factura->forceNewPage = true;
    QRDetailLink1 = &QRFmtFres.addDetailLink("QRDetailLink1", &TableFRESLIN, DetallArtic);
    // A layout may hide the document band; its lines are still the document's.
    QRDetailLink1->onMasterRow = [this](report::DetailLink&) {
        if (numero() != linies_) rangLinies();
    };

    QRFmtFres.setDataset(&TableFres);
    QRFmtFres.formatter = textCamp;
    QRFmtFres.page.leftMargin = 15;
    QRFmtFres.showPrintDialog = true;
    // A range that holds no document gives no page rather than an empty form.
    QRFmtFres.printIfEmpty = false;
    QRFmtFres.beforePrint = [this](report::Report&, bool&) { linies_ = -1; };
    Capcelera->beforePrint = [this](report::Band& b, bool& p) { CapceleraBeforePrint(b, p); };
    Factura->beforePrint = [this](report::Band& b, bool& p) { FacturaBeforePrint(b, p); };
    Peu->beforePrint = [this](report::Band& b, bool& p) { PeuBeforePrint(b, p); };
    TradueixReport(QRFmtFres);
}

report::Label* TFMTDocument::Lbl(const char* name) const {
    return QRFmtFres.find<report::Label>(name);
}

void TFMTDocument::posa(const char* label, const QString& text) const {
    if (report::Label* l = Lbl(label)) l->caption = text;
}

void TFMTDocument::Obre(double desde, double fins) {
    const bool albara = tipus_ == TipusFormat::Albara;
    const std::string dir = core::G().DirEmpresa.str().toStdString();
    TableFres.close();
    TableFRESLIN.close();
    TableFres.open(dir, albara ? "ALBA.DBF" : "FRES.DBF", dbf::OpenMode::Shared,
                   albara ? "NUMA2" : "NUMFRA2");
    TableFres.setRange({dbf::Value(desde)}, {dbf::Value(fins)});
    TableFres.first();
    TableFRESLIN.open(dir, albara ? "ALBALIN.DBF" : "FRESLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
    linies_ = -1;
    // The engine takes the ends of a range in either order; a range from 12 to 10 is none here.
    QRFmtFres.setDataset(desde > fins ? static_cast<dbf::Dataset*>(&cap_) : &TableFres);
}

double TFMTDocument::numero() const {
    return TableFres.asFloat(campNumero_);
}

void TFMTDocument::rangLinies() {
    const double n = numero();
    TableFRESLIN.setRange({dbf::Value(n), dbf::Value(0)}, {dbf::Value(n), dbf::Value(9999)});
    TableFRESLIN.first();
    linies_ = n;
}

void TFMTDocument::FacturaBeforePrint(report::Band&, bool&) {
    rangLinies();
    const dbf::Table& h = TableFres;
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        posa(kPeuTrams[k][0], FmTNoCero(h.asFloat("NBASE" + n)));
        posa(kPeuTrams[k][1], FmTNoCero(h.asFloat("XIVA" + n)));
        posa(kPeuTrams[k][2], FmTNoCero(h.asFloat("NIVA" + n)));
        posa(kPeuTrams[k][3], FmTNoCero(h.asFloat("XREQ" + n)));
        posa(kPeuTrams[k][4], FmTNoCero(h.asFloat("NREQ" + n)));
    }
    // A row of rate and amount shows when either is not 0.
    const auto fila = [&](const char* lbl, const char* rate, const char* amount, const char* fieldRate,
                          const char* fieldAmount) {
        const double x = h.asFloat(fieldRate), imp = h.asFloat(fieldAmount);
        posa(rate, FmTNoCero(x));
        posa(amount, FmTNoCero(imp));
        const bool visible = x != 0 || imp != 0;
        for (const char* name : {lbl, rate, amount})
            if (report::Label* l = Lbl(name)) l->setVisible(visible);
    };
    fila("LDte", "CXDTE", "cnimpdte", "XDTE", "NIMPDTE");
    if (tipus_ == TipusFormat::Factura) {
        fila("ldtepp", "cxdtepp", "cnimpdtpp", "XDTEPP", "NIMPDTPP");
        fila("LXIRPF", "cxirpf", "cnirpf", "XIRPF", "NIRPF");
    }
    const core::Globals& g = core::G();
    const double total = h.asFloat("NTOTAL");
    posa("cntotal", ui::FloatToStrF(total, ui::FloatFormat::ffCurrency, 15, g.DecimalsEmpresa));
    // The exchange rate comes from the settings file; 0 there leaves the euro amount blank.
    posa("LTEuros",
         g.CanviEuro != 0 ? ui::FormatFloat(QStringLiteral("#,###,##0.00"), total / g.CanviEuro) : QString());
    posa("cNOTAPEU", q(h.asString("NOTAPEU")));
}

void TFMTDocument::CapceleraBeforePrint(report::Band&, bool&) {
    const core::Globals& g = core::G();
    posa("LNOMEMPRE", g.NomFiscalEmpresa);
    posa("LDNIEMPRE", g.NifEmpresa);
    const QString codi = ui::FloatToStr(TableFres.asFloat("NCODICL"));
    posa("LCODCLI", codi);
    for (const char* name : {"LNOMCLI", "LADRECLI", "LPOBLACLI", "LCOMARCLI", "LNIFCLI"})
        posa(name, {});
    dbf::Table& clients = masterfiles::TaulaCompartida(masterfiles::Arx().TableClients, g.DirClients,
                                                       QStringLiteral("CLIENTS.DBF"));
    if (!core::ExisteixCodi(codi, clients, QStringLiteral("CODICL"), false, QStringLiteral("N"))) return;
    posa("LNOMCLI", q(clients.asString("CNOMFI")));
    posa("LADRECLI", q(clients.asString("CADRECA")));
    posa("LPOBLACLI", q(clients.asString("CPOSTAL")) + ' ' + q(clients.asString("CPOBLA")));
    posa("LCOMARCLI", q(clients.asString("CCOMARCA")));
    posa("LNIFCLI", q(clients.asString("CNIF")));
}

void TFMTDocument::PeuBeforePrint(report::Band&, bool& printBand) {
    // More lines of this document to come: the totals wait for its last page.
    if (!TableFRESLIN.eof() && TableFRESLIN.asFloat(campNumero_) == numero()) printBand = false;
}

} // namespace printing
