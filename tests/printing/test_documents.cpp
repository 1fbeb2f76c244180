// The invoice, delivery-note and receipt print forms, printed through their dialogs' print path and
// read back from the PDF.
#include "printing_fixture.h"

#include "printing/lfmtfres.h"
#include "printing/llistats.h"
#include "printing/simpreb.h"
#include "ui/messages.h"

#include <QApplication>

using namespace printing;
using prtest::Row;

namespace {

class Documents : public prtest::Company {
protected:
    // Prints invoices (or delivery notes) from..to once and returns the previewed document.
    std::shared_ptr<const report::Document> print(bool albara, const char* from, const char* to) {
        previews.clear();
        ImprimeixDocuments(albara ? TipusFormat::Albara : TipusFormat::Factura, from, to, "1");
        EXPECT_EQ(previews.size(), 1u);
        return previews.empty() ? nullptr : previews.back();
    }
};

// Every text of a page, in order, as the layout placed it.
std::vector<std::string> texts(const report::Document& doc, int page) {
    std::vector<std::string> out;
    for (const report::PageItem& it : doc.pages[size_t(page)].items)
        if (it.kind == report::PageItem::Kind::Text) out.push_back(it.text.toStdString());
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST_F(Documents, HeaderLinesAndFooterShowTheStoredInvoice) {
    addFiscalClient(7, "FERRETERIA PUIG SL",
                    {{"CADRECA", "C/ Major, 1"},
                     {"CPOSTAL", "08500"},
                     {"CPOBLA", "Vic"},
                     {"CCOMARCA", "Osona"},
                     {"CNIF", "B11111111"}});
    addDocument(false, 125, 7, 3,
                {{"NBASE1", 63.0},
                 {"XIVA1", 21.0},
                 {"NIVA1", 13.23},
                 {"NTOTAL", 76.23},
                 {"CONCEPTE2", "Segona línia"}});
    const auto doc = print(false, "125", "125");
    ASSERT_TRUE(doc);
    const prtest::Pdf p = pdf(doc);
    EXPECT_EQ(p.pages(), 1);
    const QString t = p.text();
    for (const char* s : {"RECAMBIS OSONA SL",
                          "B60000001",
                          "FERRETERIA PUIG SL",
                          "C/ Major, 1",
                          "08500 Vic",
                          "Osona",
                          "B11111111",
                          "Factura Número:",
                          "125",
                          "15/03/2024",
                          "Reparacions del mes de març",
                          "Segona línia",
                          "Article 125.1",
                          "Article 125.3",
                          "31,5",
                          "10,5",
                          "63,00",
                          "21,00",
                          "13,23",
                          "76,23",
                          "0,46",
                          "Gràcies per la confiança",
                          "Total Factura"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // The client's code is on the form but hidden.
    EXPECT_FALSE(has(texts(*doc, 0), "7"));
}

TEST_F(Documents, ClientMissingLeavesTheClientBlockEmpty) {
    addDocument(false, 3, 99, 1, {{"NTOTAL", 10.5}, {"CNOMCLI", "NOM DE LA CAPÇALERA"}});
    const auto doc = print(false, "3", "3");
    ASSERT_TRUE(doc);
    const auto t = texts(*doc, 0);
    EXPECT_TRUE(has(t, "Article 3.1"));
    EXPECT_FALSE(has(t, "NOM DE LA CAPÇALERA")); // the header's own name is never printed
    for (const char* placeholder : {"CLIENT->NOM", "CLIENT->ADREÇA", "CLIENT->NIF"})
        EXPECT_FALSE(has(t, placeholder));
}

// The footer: VAT groups, the three optional rows and the total, from the stored header.
TEST_F(Documents, FooterRowsFollowTheStoredTotals) {
    struct Case {
        const char* name;
        Row header;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"three VAT groups",
         {{"NBASE1", 100.0},
          {"XIVA1", 21.0},
          {"NIVA1", 21.0},
          {"NBASE2", 200.0},
          {"XIVA2", 10.0},
          {"NIVA2", 20.0},
          {"NBASE3", 50.0},
          {"XIVA3", 4.0},
          {"NIVA3", 2.0},
          {"XREQ1", 5.2},
          {"NREQ1", 5.2},
          {"NTOTAL", 398.2}},
         {"100,00", "200,00", "50,00", "10,00", "20,00", "4,00", "2,00", "5,20", "398,20"},
         {"0,00", "Dte:", "Dte. P.P.:", "% IRPF:"}},
        {"one VAT group leaves the other rows blank",
         {{"NBASE1", 100.0}, {"XIVA1", 21.0}, {"NIVA1", 21.0}, {"NTOTAL", 121.0}},
         {"100,00", "21,00", "121,00"},
         {"0,00", "0"}},
        {"discounts and withholding shown",
         {{"XDTE", 10.0},
          {"NIMPDTE", 11.0},
          {"XDTEPP", 2.0},
          {"NIMPDTPP", 1.98},
          {"XIRPF", 15.0},
          {"NIRPF", 14.55},
          {"NBASE1", 97.02},
          {"XIVA1", 21.0},
          {"NIVA1", 20.37},
          {"NTOTAL", 102.84}},
         {"Dte:", "11,00", "Dte. P.P.:", "1,98", "% IRPF:", "15,00", "14,55", "102,84"},
         {}},
        {"a rate without amount still shows its row",
         {{"XDTE", 5.0}, {"NBASE1", 10.0}, {"NTOTAL", 10.0}},
         {"Dte:", "5,00"},
         {"Dte. P.P.:", "% IRPF:"}},
        {"a total of 0 prints with the decimals", {}, {"0,00"}, {"Dte:"}},
    };
    double number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addDocument(false, number, 1, 1, c.header);
        const QString n = QString::number(number++);
        const auto doc = print(false, n.toUtf8().constData(), n.toUtf8().constData());
        ASSERT_TRUE(doc);
        const auto t = texts(*doc, 0);
        for (const std::string& s : c.shown)
            EXPECT_TRUE(has(t, s)) << s;
        for (const std::string& s : c.absent)
            EXPECT_FALSE(has(t, s)) << s;
    }
}

TEST_F(Documents, LongInvoiceHasTheHeaderOnEveryPageAndTheTotalsOnTheLast) {
    addDocument(false, 40, 1, 25, {{"NBASE1", 3412.5}, {"NTOTAL", 3412.5}});
    const auto doc = print(false, "40", "40");
    ASSERT_TRUE(doc);
    const prtest::Pdf p = pdf(doc);
    ASSERT_EQ(p.pages(), 2);
    const QString first = p.text(1), second = p.text(2);
    for (const QString& page : {first, second}) {
        EXPECT_TRUE(page.contains("Factura Número:"));
        EXPECT_TRUE(page.contains("RECAMBIS OSONA SL"));
    }
    EXPECT_TRUE(first.contains("Article 40.1 "));
    EXPECT_FALSE(first.contains("Total Factura"));
    EXPECT_FALSE(first.contains("3.412,50"));
    EXPECT_TRUE(second.contains("Article 40.25"));
    EXPECT_TRUE(second.contains("Total Factura"));
    EXPECT_TRUE(second.contains("3.412,50"));
    // Every line printed once.
    for (int k = 1; k <= 25; ++k)
        EXPECT_EQ(p.text().count(QRegularExpression("Article 40\\." + QString::number(k) + "\\b")), 1) << k;
}

TEST_F(Documents, EachInvoiceOfARangeStartsAPage) {
    for (double n : {10, 11, 12})
        addDocument(false, n, 1, 2, {{"NTOTAL", 100 + n}});
    addDocument(false, 13, 1, 2, {{"NTOTAL", 113.0}});
    const auto doc = print(false, "10", "12");
    ASSERT_TRUE(doc);
    const prtest::Pdf p = pdf(doc);
    ASSERT_EQ(p.pages(), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString n = QString::number(9 + page);
        const QString t = p.text(page);
        EXPECT_TRUE(t.contains("Article " + n + ".2")) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::number(100 + 9 + page) + ",00"));
        EXPECT_FALSE(t.contains("Article 13."));
    }
    // First above last, or numbers that do not exist: no page.
    for (auto [from, to] : {std::pair{"12", "10"}, {"500", "600"}}) {
        previews.clear();
        ImprimeixDocuments(TipusFormat::Factura, from, to, "1");
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0]->pageCount(), 0);
    }
}

TEST_F(Documents, ZeroDecimalCompanyRoundsAmountsButNotEuros) {
    decimals(0);
    addDocument(false, 8, 1, 1, {{"NBASE1", 1000.0}, {"XIVA1", 21.0}, {"NIVA1", 210.0}, {"NTOTAL", 1210.0}});
    const auto doc = print(false, "8", "8");
    ASSERT_TRUE(doc);
    const auto t = texts(*doc, 0);
    for (const char* s : {"1.000", "21", "210", "1.210", "7,27"})
        EXPECT_TRUE(has(t, s)) << s;
    EXPECT_FALSE(has(t, "1.210,00"));
}

TEST_F(Documents, DeliveryNoteNeverShowsWithholdingOrPromptPayment) {
    addDocument(true, 55, 1, 2,
                {{"NNUMFRA", 0.0},
                 {"XDTE", 3.0},
                 {"NIMPDTE", 0.95},
                 {"XDTEPP", 2.0},
                 {"NIMPDTPP", 1.0},
                 {"XIRPF", 15.0},
                 {"NIRPF", 4.0},
                 {"NTOTAL", 30.55}});
    addDocument(false, 55, 1, 1, {{"NTOTAL", 999.0}}); // an invoice of the same number is not it
    const auto doc = print(true, "55", "55");
    ASSERT_TRUE(doc);
    const prtest::Pdf p = pdf(doc);
    const QString t = p.text();
    for (const char* s : {"Albarà Número:", "55", "Total Albarà", "Article 55.2", "30,55", "Dte:", "0,95"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;
    for (const char* s : {"Dte. P.P.:", "% IRPF:", "999,00", "Factura Número:"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(s))) << s;
}

TEST_F(Documents, SpanishFormsTakeTheSpanishTexts) {
    core::G().Idioma = "E";
    addDocument(true, 5, 1, 1, {{"NTOTAL", 10.5}});
    const auto doc = print(true, "5", "5");
    ASSERT_TRUE(doc);
    const auto t = texts(*doc, 0);
    for (const char* s : {"Albarán Número:", "Fecha:", "Unidades", "Importe", "Total Albarán"})
        EXPECT_TRUE(has(t, s)) << s;
}

TEST_F(Documents, ReceiptPrintsTheCollectedInvoice) {
    addClient(
        4, "Puig", "Senyora", "Anna",
        {{"CADRECA", "Pl. Nova, 3"}, {"CPOSTAL", "08560"}, {"CPOBLA", "Manlleu"}, {"CNIF", "12345678Z"}});
    addDocument(false, 1234, 4, 1, {{"NTOTAL", 1234567.0}, {"DATACOB", dbf::Date{2024, 4, 2}}});
    addDocument(false, 1235, 98, 1, {{"NTOTAL", 5.0}});
    struct Case {
        double number;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {1234,
         {"1.234.567,-", "02/04/2024", "Anna Puig", "Manlleu", "N. Fra.  1.234  del  15/03/2024",
          "Pl. Nova, 3", "08560  Manlleu", "NIF: 12345678Z", "Lloc d'expedició", "Rebut en concepte de:"}},
        // A client missing from the client table: the form's own texts in the client block.
        {1235, {"5,-", "CLIENT->NOM", "CLIENT->ADREÇA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        documents::CapcaleraRebut cap;
        cap.NNUMFRA = c.number;
        cap.DATFRA = {2024, 3, 15};
        cap.DATACOB = {2024, 4, 2};
        cap.NTOTAL = c.number == 1234 ? 1234567 : 5;
        TFrmSImpReb d(cap);
        d.FormShow();
        previews.clear();
        d.bbnLlistarClick();
        ASSERT_EQ(previews.size(), 1u);
        ASSERT_EQ(previews[0]->pageCount(), 1);
        const auto t = texts(*previews[0], 0);
        for (const std::string& s : c.shown)
            EXPECT_TRUE(has(t, s)) << s;
    }
}

TEST_F(Documents, ReceiptAmountThatIsNoNumberPrintsNothing) {
    documents::CapcaleraRebut cap;
    cap.NNUMFRA = 1;
    TFrmSImpReb d(cap);
    d.FormShow();
    d.EdTotal->setText("12x");
    ui::ScopedMessageResponder answers;
    d.bbnLlistar->Click();
    EXPECT_TRUE(previews.empty());
    ASSERT_EQ(answers.requests().size(), 1u);
}
