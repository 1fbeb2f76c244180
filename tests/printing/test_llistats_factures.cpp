// The invoice and voucher listings: by number (one line per VAT group used, the client filter and its
// totals), by client or supplier (detailed, one line per group, the volume filter), bad bounds, the
// print dialog's listing pages and the fixed concept of installation variant 102.
#include "llistats_fixture.h"

#include "printing/llisfres.h"
#include "printing/llistats.h"
#include "ui/exceptions.h"

#include <QFile>

using namespace printing;
using lltest::ambText;
using lltest::joined;

namespace {

class InvoiceListings : public lltest::Listings {
protected:
    // The detail lines: between the column header and the summary (or the end).
    static std::vector<std::string> detall(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& l : lines) {
            if (l.rfind("TOTALS", 0) == 0 || l.find("| TOTALS:") != std::string::npos) break;
            if (in) out.push_back(l);
            if (l.find("Número") != std::string::npos || l.find("Codi") != std::string::npos) in = true;
        }
        return out;
    }
    // The first text of each detail line: the document numbers listed.
    static std::vector<std::string> numeros(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : detall(lines))
            out.push_back(l.substr(0, l.find(" | ")));
        return out;
    }
};

} // namespace

TEST_F(InvoiceListings, ByNumberPrintsOneLinePerVatGroupUsedAndTheTotalOnTheLast) {
    struct Case {
        std::array<double, 3> bases;
        std::vector<std::string> lines; // a fragment of each detail line
        const char* total;              // on the last line only
    };
    const Case cases[] = {
        {{100, 0, 0}, {"100,00"}, "121,00"},
        {{100, 0, 50}, {"100,00", "50,00"}, "181,50"},
        {{100, 40, 50}, {"100,00", "40,00", "50,00"}, "229,90"},
    };
    double numero = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(numero + 1);
        factura(++numero, 5, "CLIENT CINC", {2024, 3, 1}, c.bases, {{"NIRPF", 7.0}});
        previews.clear();
        OpcionsLlistatDocuments o;
        o.Desde = o.Fins = QString::number(numero);
        LlistaFactures(o);
        const std::vector<std::string> d = detall(preview());
        ASSERT_EQ(d.size(), c.lines.size()) << joined(d);
        for (size_t i = 0; i < d.size(); ++i) {
            EXPECT_NE(d[i].find(c.lines[i]), std::string::npos) << d[i];
            const bool last = i + 1 == d.size();
            EXPECT_EQ(d[i].find(c.total) != std::string::npos, last) << d[i];
            EXPECT_EQ(d[i].find("7,00") != std::string::npos, last) << d[i];
        }
    }
}

TEST_F(InvoiceListings, ByNumberKeepsTheNumberAndClientRangesAndTotalsOnlyThem) {
    factura(90, 5, "CINC", {2024, 1, 2}, {1000, 0, 0});
    factura(100, 5, "CINC", {2024, 1, 3}, {100, 0, 0});
    factura(150, 6, "SIS", {2024, 1, 4}, {200, 0, 0});
    factura(200, 5, "CINC", {2024, 1, 5}, {10, 20, 0}, {{"NREQ1", 1.0}});
    factura(210, 5, "CINC", {2024, 1, 6}, {3000, 0, 0});
    struct Case {
        const char *desde, *fins, *clides, *clifins;
        std::vector<std::string> numeros; // one per detail line (an invoice's further lines are "")
        const char* totals;               // bases | VAT | surcharge of the summary
    };
    const Case cases[] = {
        {"100", "200", "5", "5", {"100", "200", "20,00"}, "130,00 | 27,30 | 1,00"},
        {"100", "200", "0", "9999999", {"100", "150", "200", "20,00"}, "330,00 | 69,30 | 1,00"},
        {"200", "100", "0", "9999999", {}, "0,00 | 0,00 | 0,00"},
        {"0", "9999999", "6", "6", {"150"}, "200,00 | 42,00 | 0,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desde) + ".." + c.fins + " clients " + c.clides + ".." + c.clifins);
        previews.clear();
        OpcionsLlistatDocuments o;
        o.Desde = c.desde, o.Fins = c.fins, o.ClientDes = c.clides, o.ClientFins = c.clifins;
        LlistaFactures(o);
        const std::vector<std::string> lines = preview();
        std::vector<std::string> nums = numeros(lines);
        // A VAT group's second line starts with its base.
        EXPECT_EQ(nums, c.numeros) << joined(lines);
        EXPECT_EQ(ambText(lines, {"TOTALS:", c.totals}).size(), 1u) << joined(lines);
        EXPECT_EQ(ambText(lines, {(std::string("Des de Factura : ") + c.desde).c_str(),
                                  (std::string("Fins a Factura: ") + c.fins).c_str()})
                      .size(),
                  1u);
        EXPECT_EQ(ambText(lines, {(std::string("Des de Client : ") + c.clides).c_str()}).size(), 1u);
    }
}

TEST_F(InvoiceListings, ByClientDetailedOneLinePerClientAndTheVolumeFilter) {
    addClient(7, "SET SL", "Entitat", "", {{"CADRECA", "C/ Major 1  "}, {"CPOSTAL", "08500"},
                            {"CPOBLA", "Vic"}, {"CNIF", "B0000007"}});
    addClient(8, "VUIT SL", "Entitat", "", {{"CADRECA", "Pl. Nova 2"}, {"CPOSTAL", "08560"},
                             {"CPOBLA", "Manlleu"}, {"CNIF", "B0000008"}});
    // Client 7 adds up to exactly 1000, client 8 to 999.99; client 9 is not in the client file.
    factura(1, 7, "SET SL", {2024, 2, 1}, {800, 0, 0}, {{"NIVA1", 128.0}, {"NREQ1", 72.0}, {"NTOTAL", 1000.0}});
    factura(2, 8, "VUIT SL", {2024, 2, 2}, {500, 0, 0}, {{"NIVA1", 105.0}, {"NTOTAL", 605.0}});
    factura(3, 8, "VUIT SL", {2024, 2, 3}, {394.99, 0, 0}, {{"NIVA1", 0.0}, {"NTOTAL", 394.99}});
    factura(4, 9, "NOU SA", {2024, 2, 4}, {2000, 0, 0}, {{"NIRPF", 300.0}, {"NTOTAL", 2120.0}});
    struct Case {
        const char* name;
        bool detall;
        int volum;
        std::vector<std::vector<const char*>> present; // each: fragments of one line
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"detailed",
         true,
         0,
         {{"1", "01/02/2024", "SET SL", "800,00", "128,00", "72,00", "1.000,00"},
          {"TOTALS Client:", "800,00", "128,00", "72,00"},
          {"TOTALS Client:", "894,99", "105,00", "0,00", "999,99"},
          {"TOTALS Client:", "2.000,00", "420,00", "300,00"},
          {"TOTALS:", "3.694,99", "653,00", "72,00", "300,00", "4.119,99"},
          {"Des de Factura : 0", "Fins a Factura: 9999999"},
          {"Llistat de Factures per clients"}},
         {"C/ Major 1", " de més de "}},
        {"one line per client",
         false,
         0,
         {{"7", "SET SL", "800,00", "128,00", "72,00"},
          {"8", "VUIT SL", "894,99", "105,00"},
          {"9", "NOU SA", "2.000,00"},
          {"TOTALS:", "3.694,99", "653,00", "72,00"}},
         {"TOTALS Client:", "01/02/2024", "C/ Major 1", "Número"}},
        {"volume 1000",
         false,
         1,
         {{"7", "SET SL", "800,00", "128,00", "72,00"},
          {"C/ Major 1    08500 Vic   NIF: B0000007"},
          {"9", "NOU SA", "2.000,00", "420,00"},
          {"Llistat de Factures per clients de més de 1.000"}},
         {"VUIT SL", "894,99", "TOTALS:", "Pl. Nova", "TOTALS Client:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previews.clear();
        OpcionsLlistatDocuments o;
        o.Ordre = 1;
        o.Detall = c.detall;
        o.Volum = c.volum;
        o.Superior = "1000";
        LlistaFactures(o);
        const std::vector<std::string> lines = preview();
        for (const auto& fragments : c.present) {
            bool found = false;
            for (const std::string& l : lines)
                found = found || std::all_of(fragments.begin(), fragments.end(),
                                             [&](const char* f) { return l.find(f) != std::string::npos; });
            EXPECT_TRUE(found) << fragments.front() << " ... in\n" << joined(lines);
        }
        for (const char* f : c.absent)
            EXPECT_TRUE(ambText(lines, {f}).empty()) << f << " in\n" << joined(lines);
    }
    // The client missing from the file prints its footer with nothing under it.
    previews.clear();
    OpcionsLlistatDocuments o;
    o.Ordre = 1, o.Volum = 1, o.Superior = "1000";
    LlistaFactures(o);
    const std::vector<std::string> lines = preview();
    const auto nou = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.find("NOU SA") != std::string::npos; });
    ASSERT_NE(nou, lines.end());
    EXPECT_EQ(nou + 1, lines.end()) << joined(lines);
}

TEST_F(InvoiceListings, VouchersByNumberAndBySupplier) {
    prtest::append(empresa, "PROVEID.DBF",
                   {{"NCODIPR", 3.0}, {"CNOM", "TRES SL"}, {"CADRECA", "C/ Tres"}, {"CCPOSTAL", "08001"},
                    {"CPOBLA", "Barcelona"}, {"CNIF", "B3"}});
    compra(10, 3, "TRES SL", {{"NBASE1", 100.0}, {"NIVA1", 21.0}, {"NTOTAL", 121.4}});
    compra(11, 3, "TRES SL", {{"NBASE1", 50.0}, {"NIVA1", 10.5}, {"NTOTAL", 60.5}});
    compra(12, 4, "QUATRE SL", {{"NBASE1", 20.0}, {"NIVA1", 4.2}, {"NTOTAL", 24.2}});

    OpcionsLlistatDocuments o;
    o.Desde = "10", o.Fins = "11";
    LlistaCompres(o);
    std::vector<std::string> lines = preview();
    EXPECT_EQ(numeros(lines), (std::vector<std::string>{"10", "11"})) << joined(lines);
    // The voucher summary's database sums print whole units.
    EXPECT_EQ(ambText(lines, {"TOTALS:", "150,00", "31,50", "182"}).size(), 1u) << joined(lines);
    EXPECT_TRUE(ambText(lines, {"181,90"}).empty()) << joined(lines);
    EXPECT_EQ(ambText(lines, {"Des de Comprovant : 10    Fins a Comprovant: 11"}).size(), 1u);

    previews.clear();
    o = {};
    o.Ordre = 1, o.Detall = true;
    LlistaCompres(o);
    lines = preview();
    EXPECT_EQ(ambText(lines, {"TOTALS Proveïdor:", "150,00", "31,50", "181,90"}).size(), 1u) << joined(lines);
    EXPECT_EQ(ambText(lines, {"TOTALS Proveïdor:", "20,00", "4,20", "24,20"}).size(), 1u) << joined(lines);
    EXPECT_EQ(ambText(lines, {"Llistat de Factures per proveïdors"}).size(), 1u);

    // With the volume filter the supplier's address line comes from the supplier file.
    previews.clear();
    o.Detall = false, o.Volum = 1, o.Superior = "100";
    LlistaCompres(o);
    lines = preview();
    EXPECT_EQ(ambText(lines, {"C/ Tres    08001 Barcelona   NIF: B3"}).size(), 1u) << joined(lines);
    EXPECT_TRUE(ambText(lines, {"QUATRE"}).empty()) << joined(lines);
}

TEST_F(InvoiceListings, ABoundThatIsNotANumberNamesItsRangeAndPreviewsNothing) {
    factura(1, 1, "U", {2024, 1, 1}, {10, 0, 0});
    struct Case {
        bool compres;
        int ordre, volum;
        QString OpcionsLlistatDocuments::* camp;
        const char* text;
        const char* nom; // in the message
    };
    const Case cases[] = {
        {false, 0, 0, &OpcionsLlistatDocuments::Desde, "abc", "Des de factura"},
        {false, 0, 0, &OpcionsLlistatDocuments::ClientFins, "", "Fins a client"},
        {false, 1, 0, &OpcionsLlistatDocuments::ClientDes, "5x", "Des de client"},
        {false, 1, 1, &OpcionsLlistatDocuments::Superior, "mil", "Clients amb operacions superiors a"},
        {true, 0, 0, &OpcionsLlistatDocuments::Fins, "1-2", "Fins a comprovant"},
        {true, 1, 1, &OpcionsLlistatDocuments::Superior, "", "Proveïdors amb operacions superiors a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        OpcionsLlistatDocuments o;
        o.Ordre = c.ordre, o.Volum = c.volum;
        o.*c.camp = QString::fromUtf8(c.text);
        try {
            c.compres ? LlistaCompres(o) : LlistaFactures(o);
            ADD_FAILURE() << "no error";
        } catch (const ui::EConvertError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.nom))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("no es llista res"))) << e.message().toStdString();
        }
        EXPECT_TRUE(previews.empty());
    }
    // A range the volume filter does not use may hold anything.
    OpcionsLlistatDocuments o;
    o.Superior = "mil";
    EXPECT_NO_THROW(LlistaFactures(o));
}

TEST_F(InvoiceListings, TheListingPagesOfThePrintDialogRunTheListings) {
    factura(5, 2, "DOS SL", {2024, 1, 1}, {10, 0, 0});
    factura(6, 3, "TRES SL", {2024, 1, 1}, {20, 0, 0});
    compra(40, 3, "TRES SL", {{"NBASE1", 30.0}});
    for (const char* menu : {"FacturesClients1", "PerComprovant1", "PerGrupdedespeses1", "PendentdeCobrament1",
                             "LlisClients", "LlisProveidors", "TFMTLLisFres", "TFRMLFresCli", "TFMTLLisComp",
                             "TFRMLFresPro"})
        EXPECT_TRUE(bool(core::OrdreDe(QString::fromLatin1(menu)))) << menu;

    TFrmLlistats d;
    d.FormShow();
    d.MostraPagina("LlisFres");
    d.EdDesdefra1->setText("0");
    d.EdFinsFRA1->setText("9999999");
    d.EdClides->setText("3");
    d.RGOrdrefres->setItemIndex(1);
    d.RGOrdrefresClick();
    d.ChkDetFres->setChecked(true);
    d.bbnLlistarClick();
    std::vector<std::string> lines = preview();
    EXPECT_EQ(ambText(lines, {"TOTALS Client:", "20,00"}).size(), 1u) << joined(lines);
    EXPECT_TRUE(ambText(lines, {"DOS SL"}).empty());

    previews.clear();
    d.MostraPagina("Compres");
    d.EdComdes->setText("1");
    d.EdComFins->setText("99");
    d.bbnLlistarClick();
    lines = preview();
    EXPECT_EQ(ambText(lines, {"Llistat de Compres i despeses"}).size(), 1u) << joined(lines);
    EXPECT_EQ(ambText(lines, {"40", "TRES SL", "30,00"}).size(), 1u) << joined(lines);
}

TEST_F(InvoiceListings, SpanishTextsAndTheFixedConceptOfVariant102) {
    factura(1, 1, "CLIENT U", {2024, 1, 1}, {10, 0, 0});
    QFile ini(core::G().DirPrograma + core::G().NomArxiuIni.str());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Llistats]\r\nEmpresaConcepteFix=a01\r\n");
    ini.close();
    struct Case {
        const char* idioma;
        int variant;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"C", 0, {"Llistat de factures emeses", "CLIENT U", "TOTALS:", "Pàgina: 1", "Des de Factura : 0"},
         {"Sessió de Quiromassatge"}},
        {"E", 0, {"Listado de Facturas emitidas", "TOTALES:", "Página: 1", "Desde factura: 0", "Fecha"},
         {"Llistat"}},
        {"C", 102, {"Sessió de Quiromassatge"}, {"CLIENT U"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.idioma) + " " + std::to_string(c.variant));
        core::G().Idioma = c.idioma;
        core::G().CodiVariant = std::int16_t(c.variant);
        previews.clear();
        LlistaFactures({});
        const std::vector<std::string> lines = preview();
        for (const char* f : c.present)
            EXPECT_FALSE(ambText(lines, {f}).empty()) << f << "\n" << joined(lines);
        for (const char* f : c.absent)
            EXPECT_TRUE(ambText(lines, {f}).empty()) << f << "\n" << joined(lines);
    }
}
