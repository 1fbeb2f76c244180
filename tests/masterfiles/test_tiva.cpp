// The VAT types list and record form: numbering from the open company's counter, the required
// percents, and the delete guard over the article files in use and the open company's lines.
#include "fixture.h"

#include "core/ordres.h"
#include "masterfiles/dtiva.h"
#include "masterfiles/grups_registre.h"
#include "masterfiles/mtiva.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Runs the VAT types list and its record form on table files and reads TIVA.DBF back to check the
// outcome. Tests seed types with vat, set the counter with setNumbering before opening the form,
// and get the list from showList. A script handed to whenUp works the record form while the click
// on the list button is in progress. Types belong to the open company, while the articles that
// name them may lie in another company's files, so the delete test builds a company of that kind
// with articleCompany.
class VatTypes : public Companies {
protected:
    // Creates a company and registers it in EMPRE.DBF with CARXART pointing at the company whose
    // article files it uses. It does not open it; the test does that after seeding the rows.
    void articleCompany(const char* code, const char* articlesOf) {
        core::ArxiusEmpresaNova nova(code, "", articlesOf);
        nova.Construeix();
        nova.Instal_la();
        nova.Conserva();
        append(core::G().DirDbgen, "EMPRE.DBF",
               {{"CODIE", code},
                {"EMPRE", std::string("Empresa ") + code},
                {"CARXART", articlesOf},
                {"NNUMDEC", 2},
                {"LCTLSTOC", true}});
    }
    // Changes the numbering row of TIVA.DBF in the given company's own NUMERA.DBF. Reaching the
    // end of the table without finding the row fails the test.
    void setNumbering(const char* company, const char* cauto, double last) {
        dbf::Table t;
        t.open(dir(company).toStdString(), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next())
            if (QString::fromStdString(t.asString("CTAULA")).trimmed() == "TIVA.DBF") {
                t.edit();
                t.setValue("CAUTO", cauto);
                t.setValue("NULTIM", last);
                t.post();
                return;
            }
        FAIL() << "no numbering row for TIVA.DBF";
    }
    void vat(const char* company, double code, const char* name, double pct = 21, double req = 5.2) {
        append(dir(company), "TIVA.DBF",
               {{"NTIPIVA", code}, {"CNOMIVA", name}, {"XIVA", pct}, {"XREQ", req}});
    }
    // The caller owns the form, which is destroyed when the test body ends, before TearDown. The
    // wait uses EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    std::unique_ptr<TFrmMTIVA> showList() {
        auto l = std::make_unique<TFrmMTIVA>();
        l->show();
        l->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
    std::vector<Row> stored(const char* company) { return rows(dir(company), "TIVA.DBF"); }
};

TEST_F(VatTypes, TheMenuCommandShowsTheOpenCompanysTypesWithoutACompanyInTheCaption) {
    vat("A01", 1, "GENERAL");
    vat("B02", 1, "GENERAL");
    // B02 gets two types and A01 one, so a count of 2 proves that the list reads the open
    // company's table.
    vat("B02", 2, "REDUIT");
    open("B02");
    RegistraGrupsIVA();
    QString caption;
    long count = -1;
    int help = 0;
    whenUp<TFrmMTIVA>([&](TFrmMTIVA& l) {
        caption = l.Caption();
        count = l.TG.RecordCount();
        help = l.HelpContext;
        l.bbnSortir->Click();
    });
    core::ExecutaOrdre("TipusIVA1");
    EXPECT_EQ(caption, "Manteniment de Tipus IVA");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(help, 312);
}

TEST_F(VatTypes, WithTheCounterAtNineTheNextTypeGetsTen) {
    // The last number given is 9, so the new type must be stored as 10 and the closing message
    // must say so.
    setNumbering("A01", "S", 9);
    auto l = showList();
    ui::ScopedMessageResponder answers;
    whenUp<TFrmDTIVA>([&](TFrmDTIVA& f) {
        EXPECT_EQ(f.Caption(), "Afegir Tipus IVA (A01 )");
        EXPECT_EQ(f.HelpContext, 3121);
        EXPECT_FALSE(f.EditNTIPIVA->isEnabled());
        // Typed in small letters on purpose: the stored name is expected in capitals.
        type(f.EditCNOMIVA, "general");
        retype(f.EditXIVA, "21");
        // The decimal comma is what the user types; the number stored is 5.2.
        retype(f.EditXREQ, "5,2");
        // Takes the focus off the surcharge box, so its entry is complete before the button is
        // checked and pressed.
        focus(f.EditCNOMIVA);
        ASSERT_TRUE(f.bbnGravar->isEnabled());
        QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
        f.bbnSortir->Click();
    });
    l->bbnAfegir->Click();
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 10"}));
    const std::vector<Row> s = stored("A01");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].at("NTIPIVA").toDouble(), 10);
    EXPECT_EQ(s[0].at("CNOMIVA").toString(), "GENERAL");
    EXPECT_DOUBLE_EQ(s[0].at("XIVA").toDouble(), 21);
    EXPECT_DOUBLE_EQ(s[0].at("XREQ").toDouble(), 5.2);
}

TEST_F(VatTypes, TheDescriptionAndBothPercentsAreRequired) {
    setNumbering("A01", "S", 0);
    auto l = showList();
    struct Case {
        const char* name;
        const char* description;
        bool clearVat, clearReq;
        bool canSave;
    };
    // An emptied percent blocks saving, but the zeros a new record starts with count as values, so
    // the last case can be saved without touching them.
    const Case cases[] = {
        {"no description", "", false, false, false},
        {"no VAT percent", "EXEMPT", true, false, false},
        {"no surcharge percent", "EXEMPT", false, true, false},
        {"the new record's zeros are percents", "EXEMPT", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool enabled = !c.canSave;
        whenUp<TFrmDTIVA>([&](TFrmDTIVA& f) {
            type(f.EditCNOMIVA, c.description);
            if (c.clearVat) retype(f.EditXIVA, "");
            if (c.clearReq) retype(f.EditXREQ, "");
            enabled = f.bbnGravar->isEnabled();
            // Answers Yes to losing the typed data. Nothing is saved in this test, which the empty
            // table at the end confirms.
            ui::ScopedMessageResponder answers(ui::mrYes);
            f.bbnSortir->Click();
        });
        l->bbnAfegir->Click();
        EXPECT_EQ(enabled, c.canSave);
    }
    EXPECT_TRUE(stored("A01").empty());
}

TEST_F(VatTypes, ATypeStaysWhileArticlesOfTheFilesInUseOrLinesOfTheOpenCompanyNameIt) {
    articleCompany("C03", "A01");
    // The types are stored in C03, the company that will be open, though the article that names
    // two of them is in A01.
    for (double code : {1, 2, 3, 4, 5, 6})
        vat("C03", code, "TIPUS");
    // One article covers two cases, since it names type 1 in NTIPIVA and type 2 in NTIPIVASOP, and
    // either reference is enough to refuse the delete.
    append(dir("A01"), "ARTIC.DBF", {{"CCODIART", "TORN"}, {"NTIPIVA", 1.0}, {"NTIPIVASOP", 2.0}});
    append(dir("C03"), "FRESLPRO.DBF", {{"NNUMFRA", 31.0}, {"NNUMLIN", 10.0}, {"NTIPIVA", 3.0}});
    append(dir("C03"), "FRESLIN.DBF", {{"NNUMFRA", 41.0}, {"NNUMLIN", 10.0}, {"NTIPIVA", 4.0}});
    append(dir("C03"), "ALBALIN.DBF", {{"NNUMA", 51.0}, {"NNUMLIN", 10.0}, {"NTIPIVA", 5.0}});
    // Lines of another company that uses the same articles do not count.
    append(dir("A01"), "FRESLIN.DBF", {{"NNUMFRA", 61.0}, {"NNUMLIN", 10.0}, {"NTIPIVA", 6.0}});
    open("C03");
    auto l = showList();
    struct Case {
        const char* name;
        double code;
        QString refusal;
    };
    // Only articles, purchase lines and invoice lines hold a type back. Type 5, named by a
    // delivery note line, and type 6, named by an invoice line of A01, are both deleted.
    const Case cases[] = {
        {"sale type of a shared article", 1,
         "Hi ha registres a Articles (Codi: TORN) de l'empresa: A01\namb aquesta clau."},
        {"supported type of a shared article", 2,
         "Hi ha registres a Articles (Codi: TORN) de l'empresa: A01\namb aquesta clau."},
        {"a purchase line", 3,
         "Hi ha registres a Compres i despeses (Codi: 31) de l'empresa: C03\namb aquesta clau."},
        {"an invoice line", 4, "Hi ha registres a FACTURES (Codi: 41) de l'empresa: C03\namb aquesta clau."},
        {"only a delivery-note line", 5, {}},
        {"only an invoice line of another company", 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FindKey searches the current order, so the list is put in code order first.
        l->rgrOrdre->setItemIndex(0);
        ASSERT_TRUE(l->TG.FindKey({dbf::Value(c.code)}));
        ui::ScopedMessageResponder answers(ui::mrYes);
        l->bbnEsborrar->Click();
        // The question comes first in both outcomes, and the reason follows only on a refusal.
        // Comparing whole lists also catches a message too many.
        QStringList expected{"Esborrar el registre corresponent a TIPUS"};
        if (!c.refusal.isEmpty()) expected << c.refusal;
        EXPECT_EQ(texts(answers), expected);
        bool there = false;
        for (const Row& r : stored("C03"))
            there = there || r.at("NTIPIVA").toDouble() == c.code;
        // The type must still be on file exactly when a refusal was expected.
        EXPECT_EQ(there, !c.refusal.isEmpty());
    }
}

} // namespace
