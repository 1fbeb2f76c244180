// The articles and services: numbering and the stock rows of a new article in every company that
// uses the article files, the composition and its 100 % rule, what a cancelled add leaves, the
// checks before a save, the delete guard and what a delete removes, and the list's texts.
#include "fixture.h"

#include "core/ordres.h"
#include "masterfiles/artic_registre.h"
#include "masterfiles/dartic.h"
#include "masterfiles/martic.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// A01 owns the article files; C03 uses them and keeps its own stock; B02 has articles of its own.
class Articles : public Companies {
protected:
    // Builds the world each test starts from: C03 is created first, then A01 is opened with one
    // group, one supplier, two VAT types and four plain articles. B02 is left out of all this, so
    // an article added here must leave no trace in it.
    void SetUp() override {
        Companies::SetUp();
        {
            // C03's files have to exist before the company row below can point at them. Its third
            // argument and the CARXART of that row both name A01 as the company whose article
            // files C03 works with.
            core::ArxiusEmpresaNova nova("C03", "", "A01");
            nova.Construeix();
            nova.Instal_la();
            nova.Conserva();
        }
        append(core::G().DirDbgen, "EMPRE.DBF",
               {{"CODIE", "C03"}, {"EMPRE", "Empresa C03"}, {"CARXART", "A01"}, {"NNUMDEC", 2}});
        open("A01");
        // The user name feeds the temporary code of an article that is being added: the tests
        // expect "**JOANE", two asterisks and the first five letters of JOANET, seven characters
        // in all.
        core::G().UsuariActual = "JOANET";
        core::G().ControlEstoc = true;
        append(dir("A01"), "GRART.DBF", {{"CODIG", 1}, {"NOMGRUP", "FERRETERIA"}});
        append(dir("A01"), "PROVEID.DBF", {{"NCODIPR", 5}, {"CNOM", "MAGATZEMS SA"}});
        append(dir("A01"), "TIVA.DBF", {{"NTIPIVA", 1}, {"CNOMIVA", "GENERAL"}});
        append(dir("A01"), "TIVA.DBF", {{"NTIPIVA", 2}, {"CNOMIVA", "REDUIT"}});
        // Each name is "ARTICLE " plus the code. The duplicate message, the delete question and
        // the search by name are all checked against that pattern, so a change here breaks those
        // tests.
        for (const char* code : {"KIT", "KIT2", "PECA", "CARGOL"})
            addArticle(code, (std::string("ARTICLE ") + code).c_str());
        numbering("N", 0);
    }
    // The list goes before the base class tears the companies down, so that no form still has the
    // article table in use by then.
    void TearDown() override {
        list.reset();
        Companies::TearDown();
    }

    // Writes an article straight to the file, without the form's checks. Values passed in `more`
    // win; the rest get defaults, zero for the numbers and VAT type 1, which SetUp has created, so
    // that a later save from the form finds valid types.
    void addArticle(const char* code, const char* name, Row more = {}) {
        more["CCODIART"] = code;
        more["CNOMART"] = name;
        for (const char* f : {"CODIG", "NCODIPR", "NPCOM", "NSTOCMIN", "NPES"})
            if (!more.count(f)) more[f] = 0.0;
        if (!more.count("NTIPIVA")) more["NTIPIVA"] = 1;
        if (!more.count("NTIPIVASOP")) more["NTIPIVASOP"] = 1;
        append(dir("A01"), "ARTIC.DBF", more);
    }
    // Rewrites the numbering row of the article table: CAUTO "N" means that the user types the
    // code, "S" that it is taken from NULTIM + 1. With "S" and 41 the next code is 0000042. Call
    // it before the add form opens.
    void numbering(const char* cauto, double last) {
        dbf::Table t;
        t.open(dir("A01").toStdString(), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next()) {
            if (QString::fromStdString(t.asString("CTAULA")).trimmed() != "ARTIC.DBF") continue;
            t.edit();
            t.setValue("CAUTO", cauto);
            t.setValue("NULTIM", last);
            t.post();
            return;
        }
        // FAIL ends only this helper, not the test that called it; the failure is still recorded.
        FAIL() << "no numbering row for ARTIC.DBF";
    }
    // The composition rows as (parent, component, percent), in physical order.
    std::vector<std::tuple<std::string, std::string, double>> composition() {
        std::vector<std::tuple<std::string, std::string, double>> out;
        for (const Row& r : rows(dir("A01"), "COMPOA.DBF"))
            out.emplace_back(r.at("CCODIART").toString(), r.at("CCODICOM").toString(),
                             r.at("XCOMPO").toDouble());
        return out;
    }
    // Goes round the form's checks, which lets a test plant rows that the form has to refuse
    // later, such as a blank component or a percentage that does not add up.
    void addComponent(const char* parent, const char* component, double percent) {
        append(dir("A01"), "COMPOA.DBF",
               {{"CCODIART", parent}, {"CCODICOM", component}, {"XCOMPO", percent}});
    }
    // The stock of an article in a company; nullopt when it has no stock row.
    std::optional<double> stock(const char* company, const char* code) {
        // Zero and nullopt are different answers. A new article gives 0 in A01 and C03, where a
        // row was made for it, and nullopt in B02, where there must be none.
        for (const Row& r : rows(dir(company), "ARTIEM.DBF"))
            if (r.at("CCODIART").toString() == code) return r.at("NSTOCAC").toDouble();
        return std::nullopt;
    }
    // Deletes the rows of a table whose CCODIART is the code given (every row when none is given).
    static void remove(const QString& dir, const char* file, const std::string& code = {}) {
        dbf::Table t;
        t.open(dir.toStdString(), file);
        // The loop steps forward only when it keeps a row. After a delete it tests the current
        // position again, relying on deleteRecord to leave the table on the following row; an
        // extra next() there would skip one.
        for (t.first(); !t.eof();)
            if (code.empty() || t.asString("CCODIART") == code)
                t.deleteRecord();
            else
                t.next();
    }
    // Reads the file and not the list, so it tells what was really stored. The comparison is
    // exact: an article typed as "ab1" is found only as "AB1".
    bool hasArticle(const char* code) {
        for (const Row& r : rows(dir("A01"), "ARTIC.DBF"))
            if (r.at("CCODIART").toString() == code) return true;
        return false;
    }

    // The wait for activation matters because the tests send keys and check the focus, which need
    // an active window. As in the other void helpers, a failed ASSERT leaves only the helper.
    void showList() {
        list = std::make_unique<TFrmMARTIC>();
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    // Opens the record form from the list in the given mode and lets the script drive it. The
    // tests read what the script collected as soon as this returns, so the script has to end with
    // the form closed, by leaving it or by a save that closes it.
    void run(int mode, std::function<void(TFrmDARTIC&)> script) {
        // Tests write to the files behind the list's back, so it is brought up to date before a
        // button acts on its current row.
        list->TG.Refresh();
        // The script is registered before the click, since it is the click that brings the form
        // up.
        whenUp<TFrmDARTIC>(std::move(script));
        if (mode == ui::ModeFitxa::Afegir)
            list->bbnAfegir->Click();
        else if (mode == ui::ModeFitxa::Modificar)
            list->bbnModificar->Click();
        else
            list->bbnConsultar->Click();
    }
    // Puts both the order selector and the table on the code index, because FindKey looks the
    // value up in the current index; in the name order a code would not be found.
    void goTo(const char* code) {
        list->rgrOrdre->setItemIndex(0);
        list->TG.setIndexName("CODIART");
        ASSERT_TRUE(list->TG.FindKey({dbf::Value(code)}));
    }
    // Fills the new article as the user types it (the code only with typed codes).
    static void fill(TFrmDARTIC& f, const char* code, const char* name, const char* group = "0",
                     const char* vat = "1", const char* vatPurchase = "1") {
        // With automatic numbering the code box is disabled, so an empty code means leaving it
        // alone.
        if (*code) type(f.EdCodiTMP, code);
        type(f.EditCNOMART, name);
        retype(f.EditCODIG, group);
        retype(f.EditNTIPIVA, vat);
        retype(f.EditNTIPIVASOP, vatPurchase);
        // Going back to the name makes the purchase VAT box lose the focus, so its value has been
        // handed over before a save is tried.
        focus(f.EditCNOMART);
    }
    // A real mouse event and not a call to Click(), so a disabled button ignores it just as it
    // would for the user.
    static void save(TFrmDARTIC& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
    // The key goes to the grid, which must have the focus; the article deleted is the one goTo
    // left current.
    void deleteCurrent() {
        focus(list->GridTG);
        QTest::keyClick(list->GridTG, Qt::Key_Delete);
    }

    // Null until showList runs. The helpers run, goTo and deleteCurrent use it without a check, so
    // showList must come first.
    std::unique_ptr<TFrmMARTIC> list;
};

TEST_F(Articles, ANewArticleGetsItsCodeAndAStockRowWhereverItsFilesAreUsed) {
    // `last` is the counter before the add, `typed` what goes into the code box (empty when it is
    // automatic) and `stored` the code expected in the file.
    struct Case {
        const char* name;
        const char* cauto;
        double last;
        const char* typed;
        const char* stored;
        QStringList messages;
    };
    // The order counts: the third case finds 0000042 taken only because the second has just saved
    // it, and so must move on to 0000043. Automatic codes are filled with zeros to seven digits.
    const Case cases[] = {
        {"typed code in upper case", "N", 0, "ab1", "AB1", {}},
        {"automatic number zero-filled", "S", 41, "", "0000042", {"Registre Gravat amb el codi: 0000042"}},
        // The counter back at 41 (data copied without it): 0000042 is taken by the case before.
        {"automatic number in use: the next free one", "S", 41, "", "0000043",
         {"El codi 0000042 ja existia. Registre Gravat amb el codi: 0000043"}},
    };
    showList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        numbering(c.cauto, c.last);
        ui::ScopedMessageResponder answers(ui::mrYes);
        bool stayed = false;
        QString caption;
        run(ui::ModeFitxa::Afegir, [&](TFrmDARTIC& f) {
            caption = f.Caption();
            // When adding, the code is typed in a box of its own while the record carries the
            // temporary code. The real one takes its place at the save.
            EXPECT_FALSE(f.EditCCODIART->isVisible());
            EXPECT_TRUE(f.EdCodiTMP->isVisible());
            EXPECT_EQ(f.EdCodiTMP->isEnabled(), std::string(c.cauto) == "N");
            EXPECT_EQ(f.TM.FieldByName("CCODIART").AsString(), "**JOANE");
            fill(f, c.typed, "NOU ARTICLE");
            EXPECT_TRUE(f.bbnGravar->isEnabled());
            save(f);
            // A successful add does not close the form: it starts another new article under the
            // temporary code. This has to be read before leaving, as the form is gone afterwards.
            stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert &&
                     f.TM.FieldByName("CCODIART").AsString() == "**JOANE";
            f.bbnSortir->Click();
        });
        EXPECT_EQ(caption, "Afegir Articles (A01 )");
        EXPECT_TRUE(stayed);
        // The whole list of messages is compared, so this also proves that leaving the untouched
        // second article asks nothing.
        EXPECT_EQ(texts(answers), c.messages);
        EXPECT_TRUE(hasArticle(c.stored));
        EXPECT_EQ(stock("A01", c.stored), 0);
        EXPECT_EQ(stock("C03", c.stored), 0);
        EXPECT_EQ(stock("B02", c.stored), std::nullopt);
        // Back in the list, the current row is the article just saved, not the one that was
        // current before the add.
        EXPECT_EQ(list->TG.FieldByName("CCODIART").AsString(), c.stored);
    }
}

TEST_F(Articles, TheSaveWaitsForTheRequiredDataAndChecksCodesAndVatTypes) {
    struct Case {
        const char* name;
        const char* group;
        const char* vat;
        const char* vatPurchase;
        QString message; // empty: saved
    };
    // Each failing case spoils a single field, so the message can only come from that one: group 7
    // and VAT type 9 do not exist, while group 1 and VAT types 1 and 2 come from SetUp. Group 0
    // passes without a group row of that number.
    const Case cases[] = {
        {"unknown group", "7", "1", "1", "Grup no existeix."},
        {"unknown sales VAT", "1", "9", "1", "Tipus d'iva de l'article no existeix."},
        {"unknown purchase VAT", "1", "1", "9", "Tipus d'iva SOPORTAT de l'article no existeix."},
        {"group 0 is none", "0", "2", "1", ""},
        {"a real group", "1", "1", "2", ""},
    };
    showList();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh code for each case, V1 to V5, keeps the duplicate code message out of this test.
        const std::string code = "V" + std::to_string(++n);
        ui::ScopedMessageResponder answers(ui::mrYes);
        bool requiredFirst = false;
        run(ui::ModeFitxa::Afegir, [&](TFrmDARTIC& f) {
            EXPECT_FALSE(f.bbnGravar->isEnabled());
            type(f.EditCNOMART, "SENSE CODI");
            requiredFirst = !f.bbnGravar->isEnabled(); // the typed code is still missing
            // Emptied so that the name typed by fill does not follow the trial one.
            f.EditCNOMART->setText({});
            fill(f, code.c_str(), "ARTICLE", c.group, c.vat, c.vatPurchase);
            save(f);
            if (!c.message.isEmpty()) {
                // A refused save leaves the record in insert, with the user's data still there to
                // correct.
                EXPECT_EQ(f.TM.State(), ui::DataSetState::dsInsert);
            }
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(requiredFirst);
        EXPECT_EQ(hasArticle(code.c_str()), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_FALSE(answers.empty());
            // Only the first message is checked, the one from the save; leaving the unsaved
            // article may bring others after it.
            EXPECT_EQ(answers.requests()[0].text, c.message);
            EXPECT_EQ(answers.requests()[0].type, ui::MsgDlgType::mtError);
        }
    }
}

// The code is typed in lower case on purpose: "peca" has to clash with the stored PECA, so it must
// be put in upper case before the check for duplicates.
TEST_F(Articles, ATypedCodeInUseKeepsTheNewArticleInTheForm) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    bool kept = false;
    run(ui::ModeFitxa::Afegir, [&](TFrmDARTIC& f) {
        fill(f, "peca", "UNA ALTRA");
        save(f);
        // Three things at once: the form is open, the record is still new, and the cursor is back
        // on the code, the field to be changed.
        kept = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert && f.focusWidget() == f.EdCodiTMP;
        answers.queue(ui::mrYes);
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(kept);
    ASSERT_FALSE(answers.empty());
    // The message tells which article already has the code by giving its name.
    EXPECT_TRUE(answers.requests()[0].text.contains("ARTICLE PECA"))
        << answers.requests()[0].text.toStdString();
}

TEST_F(Articles, TheCompositionMustAddUpToExactlyOneHundred) {
    // Set before the list and the form are made. Without it the form hides the composition grid,
    // as the test on modifying checks.
    core::G().ArticlesCompostos = true;
    using Rows = std::vector<std::pair<const char*, double>>;
    struct Case {
        const char* name;
        const char* cauto;
        Rows rows;
        QString message; // empty: saved
    };
    // The percentages are added as doubles in row order and compared with 100 without tolerance.
    // 33.3 + 33.3 + 33.4 gives exactly 100, but 33.4 + 33.3 + 33.3 ends a hair below and is
    // refused. The unknown and blank components come in sets that do add up to 100, so their
    // message cannot be due to the sum.
    const Case cases[] = {
        {"no rows", "N", {}, "Composició ha de sumar 100 %."},
        {"halves", "N", {{"PECA", 50}, {"CARGOL", 50}}, ""},
        {"thirds summing to 100 in this order", "N", {{"PECA", 33.3}, {"CARGOL", 33.3}, {"KIT", 33.4}}, ""},
        {"thirds falling short in this order",
         "N",
         {{"PECA", 33.4}, {"CARGOL", 33.3}, {"KIT", 33.3}},
         "Composició ha de sumar 100 %."},
        {"unknown component", "N", {{"PECA", 50}, {"RES", 50}}, "Codi Article no existeix."},
        {"blank component", "N", {{"", 100}}, "Codi Article no existeix."},
        {"its own typed code", "N", {{"NOU", 100}}, ""},
        {"automatic: no code to be its own", "S", {{"**JOANE", 100}}, "Codi Article no existeix."},
    };
    showList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        numbering(c.cauto, 0);
        // Rows left under the temporary code are the pending article's.
        for (const auto& [component, percent] : c.rows)
            addComponent("**JOANE", component, percent);
        // A row of another article, there to show that neither saving nor leaving touches
        // compositions other than the pending one.
        addComponent("KIT2", "PECA", 100);
        const bool typed = std::string(c.cauto) == "N";
        // With the counter at 0 the first automatic code is 0000001.
        const std::string code = typed ? "NOU" : "0000001";
        ui::ScopedMessageResponder answers(ui::mrYes);
        bool sameRowsShown = false;
        run(ui::ModeFitxa::Afegir, [&](TFrmDARTIC& f) {
            EXPECT_TRUE(f.GridCompo->isVisible());
            EXPECT_TRUE(f.EditNPES->isVisible());
            // The grid must already show the rows planted under the temporary code. The test asks
            // for at least that many, so an additional grid line does not upset it.
            sameRowsShown = f.GridCompo->gridModel().rowCount() >= int(c.rows.size());
            fill(f, typed ? "NOU" : "", "COMPOST");
            save(f);
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(sameRowsShown);
        EXPECT_EQ(hasArticle(code.c_str()), c.message.isEmpty());
        if (c.message.isEmpty()) {
            // Just this one message is ruled out; whatever else the save or the exit may say is
            // not judged here.
            EXPECT_FALSE(texts(answers).contains("Composició ha de sumar 100 %."));
        } else {
            ASSERT_FALSE(answers.empty());
            EXPECT_EQ(answers.requests()[0].text, c.message);
        }
        // A save hands the rows to the article; leaving without one deletes them. Others stay.
        size_t own = 0, pending = 0, other = 0;
        // Counts the rows by parent, each comparison adding 0 or 1. After the saved "halves" case
        // this gives own 2, pending 0, other 1; after a refused one, own 0, pending 0, other 1.
        for (const auto& [parent, component, percent] : composition()) {
            own += parent == code;
            pending += parent == "**JOANE";
            other += parent == "KIT2";
        }
        EXPECT_EQ(own, c.message.isEmpty() ? c.rows.size() : 0u);
        EXPECT_EQ(pending, 0u);
        EXPECT_EQ(other, 1u);
        // Starting afresh for the next case.
        EsborraComposicio(QString::fromStdString(code));
        EsborraComposicio("KIT2");
        // Without this the next case would find NOU already in use and fail for the wrong reason.
        remove(dir("A01"), "ARTIC.DBF", code);
    }
}

TEST_F(Articles, GridRowsStartAtOneHundredRefuseOutOfRangeAndUpperCaseTheCode) {
    core::G().ArticlesCompostos = true;
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    goTo("KIT");
    run(ui::ModeFitxa::Modificar, [&](TFrmDARTIC& f) {
        EXPECT_EQ(f.Caption(), "Modificar Articles (A01 )");
        EXPECT_TRUE(f.EditCCODIART->isVisible());
        // When modifying, the stored code is shown but cannot be changed, unlike the add form with
        // its separate box.
        EXPECT_TRUE(f.EditCCODIART->isReadOnly());
        ui::DBGridModel& m = f.GridCompo->gridModel();
        EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Article");
        EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Percentatge");
        // A new grid row takes the code of the article in the form as its parent and starts at
        // 100, which is right as it stands for a composition of a single component.
        f.TableCOMPOA.Append();
        EXPECT_EQ(f.TableCOMPOA.FieldByName("XCOMPO").AsFloat(), 100);
        EXPECT_EQ(f.TableCOMPOA.FieldByName("CCODIART").AsString(), "KIT");
        EXPECT_TRUE(m.setData(m.index(0, 0), "peca", Qt::EditRole));
        EXPECT_EQ(f.TableCOMPOA.FieldByName("CCODICOM").AsString(), "PECA");
        // The valid range is above 0 and up to 100. Each value lies outside it, "100,01" by one
        // hundredth, written with a decimal comma; after each refusal the field must still hold
        // 100.
        for (const char* wrong : {"0", "100,01", "-5"}) {
            SCOPED_TRACE(wrong);
            // Cleared every time, so that each value is matched with its own message alone.
            answers.clear();
            m.setData(m.index(0, 1), wrong, Qt::EditRole);
            EXPECT_EQ(f.TableCOMPOA.FieldByName("XCOMPO").AsFloat(), 100);
            // The application's handler ends the field's message with a full stop.
            EXPECT_EQ(texts(answers), QStringList({"Percentatge no valid."}));
        }
        // The upper limit itself is accepted.
        EXPECT_TRUE(m.setData(m.index(0, 1), "100", Qt::EditRole));
        // Leaving drops the article's own changes, not the grid's rows.
        f.bbnSortir->Click();
    });
    EXPECT_EQ(composition(),
              (std::vector<std::tuple<std::string, std::string, double>>{{"KIT", "PECA", 100}}));
}

// PECA starts with a stock row in A01 and none in C03. Saving the modified article must create the
// missing one at zero and leave the existing 1234.5 alone.
TEST_F(Articles, ModifyingShowsStockAndLabelsAndRestoresMissingStockRows) {
    dbf::Table t;
    t.open(dir("A01").toStdString(), "ARTIC.DBF");
    for (t.first(); !t.eof(); t.next())
        if (t.asString("CCODIART") == "PECA") {
            t.edit();
            t.setValue("CODIG", 1.0);
            t.setValue("NCODIPR", 5.0);
            t.post();
        }
    // Closed before the list opens the same file.
    t.close();
    append(dir("A01"), "ARTIEM.DBF", {{"CCODIART", "PECA"}, {"NSTOCAC", 1234.5}});
    showList();
    goTo("PECA");
    ui::ScopedMessageResponder answers(ui::mrYes);
    bool closed = false;
    run(ui::ModeFitxa::Modificar, [&](TFrmDARTIC& f) {
        EXPECT_FALSE(f.GridCompo->isVisible()); // no composite articles in this company
        EXPECT_FALSE(f.EditNPES->isVisible());
        EXPECT_EQ(f.LblNOMGRUP->Caption(), "FERRETERIA");
        EXPECT_EQ(f.LblCNOMPROV->Caption(), "MAGATZEMS SA");
        // The stock is shown with a point for thousands, a decimal comma and two decimals.
        EXPECT_EQ(f.DBTxtNSTOCAC->text(), "1.234,50");
        // Element 3 of the price boxes is the field NPV3; "12,5" with a decimal comma must be
        // stored as 12.5.
        retype(f.EditNPV[3], "12,5");
        focus(f.EditCNOMART);
        save(f);
        // Saving a modification closes the form, whereas saving an addition stays in it for the
        // next article.
        closed = !f.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(stock("A01", "PECA"), 1234.5);
    EXPECT_EQ(stock("C03", "PECA"), 0);
    for (const Row& r : rows(dir("A01"), "ARTIC.DBF"))
        if (r.at("CCODIART").toString() == "PECA") {
            EXPECT_EQ(r.at("NPV3").toDouble(), 12.5);
        }
}

TEST_F(Articles, TheDeleteGuardAndWhatADeleteRemoves) {
    core::G().ArticlesCompostos = true;
    // `setUp` plants the rows that may block the delete. It runs inside the loop, after the
    // previous case has been cleared away, and not when the table of cases is built.
    struct Case {
        const char* name;
        const char* article;
        std::function<void()> setUp;
        QString refusal; // a part of the message; empty: deleted
    };
    // Use in any company that shares the files blocks the delete, so a line in C03 is enough while
    // A01 is open. Being part of another article blocks it too, but a row where the article is its
    // own component does not.
    const Case cases[] = {
        {"invoice line of a sharing company", "CARGOL",
         [&] {
             append(dir("C03"), "FRESLIN.DBF", {{"CCODIART", "CARGOL"}, {"NNUMFRA", 7.0}});
         },
         "C03"},
        {"purchase line of the owner", "CARGOL",
         [&] {
             append(dir("A01"), "FRESLPRO.DBF", {{"CCODIART", "CARGOL"}, {"NNUMFRA", 3.0}});
         },
         "Compres i despeses"},
        {"warehouse entry", "CARGOL",
         [&] {
             append(dir("A01"), "MAGAT.DBF",
                    {{"DATAL", dbf::Date{2024, 1, 1}}, {"CCODIART", "CARGOL"}, {"QUANT", 1.0}});
         },
         "Magatzem"},
        {"component of another article", "PECA", [&] { addComponent("KIT", "PECA", 100); },
         "Article esta a la composició de: KIT"},
        {"its own component only", "PECA", [&] { addComponent("PECA", "PECA", 100); }, ""},
        {"a composite article", "KIT",
         [&] {
             addComponent("KIT", "PECA", 60);
             addComponent("KIT", "CARGOL", 40);
             addComponent("KIT2", "PECA", 100);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever earlier cases left is removed from both companies, so that only the row planted
        // by this case can block the delete.
        for (const char* file : {"FRESLPRO.DBF", "MAGAT.DBF", "COMPOA.DBF", "ARTIEM.DBF"})
            remove(dir("A01"), file);
        for (const char* file : {"FRESLIN.DBF", "ARTIEM.DBF"})
            remove(dir("C03"), file);
        // Puts the article back if an earlier case deleted it, which keeps the cases independent
        // of their order.
        if (!hasArticle(c.article)) addArticle(c.article, (std::string("ARTICLE ") + c.article).c_str());
        // Zero stock in both companies: rows that a refused delete must keep and an accepted one
        // must remove.
        for (const char* company : {"A01", "C03"})
            append(dir(company), "ARTIEM.DBF", {{"CCODIART", c.article}, {"NSTOCAC", 0.0}});
        c.setUp();
        // Taken after setUp and before the delete, to compare with what is left.
        const auto before = composition();
        showList();
        goTo(c.article);
        ui::ScopedMessageResponder answers(ui::mrYes);
        deleteCurrent();
        const bool deleted = c.refusal.isEmpty();
        EXPECT_EQ(hasArticle(c.article), !deleted);
        ASSERT_FALSE(answers.empty());
        // The question comes first and names the article by its name. The guard speaks only after
        // the user has said yes, so a refusal makes two messages and a delete makes one.
        EXPECT_EQ(answers.requests()[0].text,
                  "Esborrar el registre corresponent a ARTICLE " + QString(c.article));
        if (!deleted) {
            ASSERT_EQ(answers.requests().size(), 2u);
            EXPECT_TRUE(answers.requests()[1].text.contains(c.refusal))
                << answers.requests()[1].text.toStdString();
            EXPECT_EQ(composition(), before);
            EXPECT_EQ(stock("C03", c.article), 0);
        } else {
            EXPECT_EQ(answers.requests().size(), 1u);
            EXPECT_EQ(stock("A01", c.article), std::nullopt);
            EXPECT_EQ(stock("C03", c.article), std::nullopt);
            for (const auto& [parent, component, percent] : composition())
                EXPECT_NE(parent, c.article);
            // Only the deleted article's own rows may go. For KIT there are three before, two of
            // them its own, so one must remain: that of KIT2.
            size_t others = 0;
            for (const auto& row : before)
                others += std::get<0>(row) != c.article;
            EXPECT_EQ(composition().size(), others);
        }
        // The list is closed before the next case changes the files under it.
        list.reset();
    }
}

TEST_F(Articles, TheListOpensFromTheMenuWithItsOrdersInBothLanguages) {
    // The command "Articles1" has to be registered before it can be run by name.
    RegistraArticles();
    QString caption;
    whenUp<TFrmMARTIC>([&](TFrmMARTIC& l) {
        caption = l.Caption();
        l.bbnSortir->Click();
    });
    core::ExecutaOrdre("Articles1");
    EXPECT_EQ(caption, "Manteniment d' Articles - Serveis (A01 )");

    struct Case {
        const char* language;
        QStringList orders, headers;
    };
    // In Spanish the order selector and the grid header use different texts for the name, so the
    // two lists are compared separately.
    const Case cases[] = {
        {"C", {"Codi", "Article o servei", "Grup"}, {"Codi", "Article o servei", "Grup"}},
        {"E", {"Código", "Artículo-Servicio", "Grupo"}, {"Código", "Artículo o servicio", "Grupo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before the list is created, since each pass checks the texts of a
        // newly made one.
        core::G().Idioma = c.language;
        showList();
        EXPECT_EQ(list->rgrOrdre->Items(), c.orders);
        const ui::DBGridModel& m = list->GridTG->gridModel();
        ASSERT_EQ(m.columnCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), c.headers[i]);
        // Typing in the name order goes to the nearest name.
        list->rgrOrdre->setItemIndex(1);
        // Starts from the first name, ARTICLE CARGOL, so reaching PECA proves that the typing
        // moved the list. "ARTICLE P" is past both KIT names and matches only ARTICLE PECA.
        list->TG.First();
        type(list->edBuscar, "ARTICLE P");
        EXPECT_EQ(list->TG.FieldByName("CCODIART").AsString(), "PECA");
        list.reset();
    }
}

} // namespace
