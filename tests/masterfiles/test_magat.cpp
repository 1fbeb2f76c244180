// The warehouse entries: what saving, changing and deleting an entry does to its article's stock,
// the checks before a save, the automatic concepts, and the list's orders and texts.
#include "fixture.h"

#include "core/ordres.h"
#include "masterfiles/dmagat.h"
#include "masterfiles/mmagat.h"
#include "masterfiles/proveid_registre.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Each test runs the entry form from the list and compares the stock in ARTIEM.DBF with the
// entries left in MAGAT.DBF. The list must be shown with showList before run or deleteCurrent,
// since both work through the shared member that holds it. run opens the form in one of its modes,
// and the script given to it fills, saves and closes; stock and entries then read the files
// afresh. Entries written directly by addEntry move no stock, so the tests that use it account for
// the starting stock themselves.
class Warehouse : public Companies {
protected:
    void SetUp() override {
        // The base goes first because the rows below are written into the directory of A01.
        Companies::SetUp();
        for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{
                 {"A", "ARTICLE A"}, {"B", "ARTICLE B"}, {"KIT", "LOT"}, {"PECA", "PECA DEL LOT"}})
            append(dir("A01"), "ARTIC.DBF", {{"CCODIART", code}, {"CNOMART", name}, {"NPES", 1.0}});
        // B is left without a stock row on purpose: one test needs an article whose first entry
        // has to create it.
        append(dir("A01"), "ARTIEM.DBF", {{"CCODIART", "A"}, {"NSTOCAC", 5.0}});
        append(dir("A01"), "ARTIEM.DBF", {{"CCODIART", "KIT"}, {"NSTOCAC", 0.0}});
        append(dir("A01"), "ARTIEM.DBF", {{"CCODIART", "PECA"}, {"NSTOCAC", 0.0}});
        // Makes PECA a component of KIT. Both start at 0, so any stock passed on from KIT to PECA
        // would show.
        append(dir("A01"), "COMPOA.DBF", {{"CCODIART", "KIT"}, {"CCODICOM", "PECA"}, {"XCOMPO", 100.0}});
    }
    void TearDown() override {
        // Destroys the form before the base clears up, because it works on tables in the company's
        // directory. Left alone, the member would live until the fixture object itself is
        // destroyed, after TearDown.
        list.reset();
        Companies::TearDown();
    }

    // The stock of an article in A01; nullopt when it has no stock row.
    std::optional<double> stock(const char* code) {
        // Reads the file on each call, so the result is what was really saved. A row holding 0 and
        // no row at all are different answers, and the tests rely on that.
        for (const Row& r : rows(dir("A01"), "ARTIEM.DBF"))
            if (r.at("CCODIART").toString() == code) return r.at("NSTOCAC").toDouble();
        return std::nullopt;
    }
    // Writes the row straight to the file, past the form, so the article's stock stays as it was.
    void addEntry(dbf::Date date, const char* article, double quantity, const char* text) {
        append(dir("A01"), "MAGAT.DBF",
               {{"DATAL", date}, {"CCODIART", article}, {"QUANT", quantity}, {"CDESCRI", text}});
    }
    std::vector<Row> entries() { return rows(dir("A01"), "MAGAT.DBF"); }

    void showList() {
        list = std::make_unique<TFrmMMAGAT>();
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    void run(int mode, std::function<void(TFrmDMAGAT&)> script) {
        // Picks up rows that addEntry has put in the file since the list was opened.
        list->TG.Refresh();
        // Must come before the click: the button opens the form, and the click returns only when
        // the script or a save has closed it. That is why the callers can read their captured
        // variables right after run.
        whenUp<TFrmDMAGAT>(std::move(script));
        switch (mode) {
        case ui::ModeFitxa::Afegir:
            list->bbnAfegir->Click();
            break;
        case ui::ModeFitxa::Modificar:
            list->bbnModificar->Click();
            break;
        default:
            list->bbnConsultar->Click();
            break;
        }
    }
    // Fills the new entry the form shows, as the user types it.
    static void fill(TFrmDMAGAT& f, const char* date, const char* article, const char* quantity,
                     const char* text) {
        type(f.EditDATAL, date);
        type(f.EditCCODIART, article);
        // Replaces the quantity instead of typing it, because the box of a new entry already holds
        // text.
        retype(f.EditQUANT, quantity);
        type(f.EditCDESCRI, text);
        // Moves out of the last box typed in, so that the form has seen it left before the save.
        focus(f.EditDATAL);
    }
    static void save(TFrmDMAGAT& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
    // Deletes the list's current entry, confirming.
    void deleteCurrent() {
        // This responder takes the confirmation in place of the caller's, so deletes made here do
        // not appear among the messages a test collects.
        ui::ScopedMessageResponder answers(ui::mrYes);
        focus(list->GridTG);
        QTest::keyClick(list->GridTG, Qt::Key_Delete);
    }

    std::unique_ptr<TFrmMMAGAT> list;
};

TEST_F(Warehouse, AddingAnEntryMovesTheStockAndDeletingItTakesItBack) {
    struct Case {
        const char* name;
        const char* article;
        const char* quantity;
        std::optional<double> before, afterAdd, afterDelete;
    };
    // The stock goes 5 + 10 = 15 and back to 5, then 5 - 3 = 2 and back to 5, so each case on A
    // leaves the stock the next one expects. For B the first entry creates the row with 4, and
    // deleting it leaves the row at 0 instead of removing it.
    const Case cases[] = {
        {"ten into five", "A", "10", 5, 15, 5},
        {"a negative quantity leaves the stock", "A", "-3", 5, 2, 5},
        {"an article with no stock row gets one", "B", "4", std::nullopt, 4, 0},
    };
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stock(c.article), c.before);
        bool stayed = false;
        run(ui::ModeFitxa::Afegir, [&](TFrmDMAGAT& f) {
            EXPECT_EQ(f.Caption(), "Afegir Magatzem (A01 )");
            fill(f, "01022024", c.article, c.quantity, "ENTRADA");
            EXPECT_TRUE(f.bbnGravar->isEnabled());
            save(f);
            // A save while adding keeps the form open and already on another new entry, which is
            // why the script has to close it.
            stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert;
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(stock(c.article), c.afterAdd);
        ASSERT_EQ(entries().size(), 1u);
        // The list must come back standing on the new entry, because deleteCurrent deletes
        // whatever row is current.
        EXPECT_EQ(list->TG.FieldByName("CCODIART").AsString(), c.article);
        deleteCurrent();
        EXPECT_TRUE(entries().empty());
        EXPECT_EQ(stock(c.article), c.afterDelete);
    }
    // Neither adding nor saving may raise a message. The delete confirmations are not counted, as
    // deleteCurrent answers them itself.
    EXPECT_TRUE(texts(answers).isEmpty());
}

TEST_F(Warehouse, ModifyingTakesBackWhatTheEntryHadMoved) {
    // Gives B a stock row at 1, so that 4 moved onto it shows as 5.
    append(dir("A01"), "ARTIEM.DBF", {{"CCODIART", "B"}, {"NSTOCAC", 1.0}});
    struct Case {
        const char* name;
        const char* article;
        const char* quantity;
        const char* text;
        double stockA, stockB;
    };
    // The entry was A, 10 and had lifted A from 5 to 15.
    const Case cases[] = {
        {"only the text", "A", "10", "UN ALTRE", 15, 1},
        {"another quantity", "A", "7", "ENTRADA", 12, 1},
        {"another article and quantity", "B", "4", "ENTRADA", 5, 5},
    };
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting through the list moves stock too: the stock is set afterwards.
        while (!entries().empty()) {
            list->TG.Refresh();
            list->TG.First();
            // Deletes through the table and not the button, so no confirmation is asked for.
            list->TG.Delete();
        }
        {
            // The inner block ends the life of this table before the form works on the same stock
            // file.
            dbf::Table t;
            t.open(dir("A01").toStdString(), "ARTIEM.DBF");
            for (t.first(); !t.eof(); t.next()) {
                const std::string code = t.asString("CCODIART");
                // A search limited to position 0 tests only how the code begins, so KIT and PECA
                // are passed over and blanks after the code would not matter.
                if (code.rfind("A", 0) != 0 && code.rfind("B", 0) != 0) continue;
                t.edit();
                // These are the stocks as they would stand had the entry of 10 been saved through
                // the form, since addEntry does not move them.
                t.setValue("NSTOCAC", code[0] == 'A' ? 15.0 : 1.0);
                t.post();
            }
        }
        addEntry({2024, 2, 1}, "A", 10, "ENTRADA");
        list->TG.Refresh();
        list->TG.First();
        bool closed = false;
        run(ui::ModeFitxa::Modificar, [&](TFrmDMAGAT& f) {
            EXPECT_EQ(f.Caption(), "Modificar Magatzem (A01 )");
            EXPECT_EQ(f.LblCNOMART->Caption(), "ARTICLE A");
            EXPECT_FALSE(f.EditCCODIART->isReadOnly());
            retype(f.EditCCODIART, c.article);
            retype(f.EditQUANT, c.quantity);
            retype(f.EditCDESCRI, c.text);
            focus(f.EditDATAL);
            save(f);
            // Unlike adding, a save while modifying closes the form, so this script does not click
            // the exit button.
            closed = !f.isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(stock("A"), c.stockA);
        EXPECT_EQ(stock("B"), c.stockB);
        ASSERT_EQ(entries().size(), 1u);
        EXPECT_EQ(entries()[0].at("CDESCRI").toString(), c.text);
    }
}

TEST_F(Warehouse, AnEntryOfACompositeArticleMovesThatArticleOnly) {
    // With this option on, a movement of KIT could be passed on to its component. The test expects
    // a warehouse entry to move KIT by 6 and leave PECA at 0, both on adding and on deleting.
    core::G().ArticlesCompostos = true;
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDMAGAT& f) {
        fill(f, "01022024", "KIT", "6", "LOTS");
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(stock("KIT"), 6);
    EXPECT_EQ(stock("PECA"), 0);
    // The option is global, so saving an entry must leave it on for whatever runs next; the same
    // is checked after the delete.
    EXPECT_TRUE(core::G().ArticlesCompostos);
    deleteCurrent();
    EXPECT_EQ(stock("KIT"), 0);
    EXPECT_EQ(stock("PECA"), 0);
    EXPECT_TRUE(core::G().ArticlesCompostos);
}

TEST_F(Warehouse, MovingToAnotherEntryAsksAndMovesStockOnlyOnYes) {
    addEntry({2024, 1, 1}, "A", 2, "PRIMERA");
    addEntry({2024, 1, 2}, "A", 3, "SEGONA");
    // Stock 5 is what both entries left.
    showList();
    list->TG.First();
    // "No" is the standing answer; the "Yes" for the second move is queued just before it is
    // needed.
    ui::ScopedMessageResponder answers(ui::mrNo);
    run(ui::ModeFitxa::Modificar, [&](TFrmDMAGAT& f) {
        // This 20 must reach neither the file nor the stock: had it been saved, A would stand at 5
        // - 2 + 20 = 23.
        retype(f.EditQUANT, "20");
        QTest::mouseClick(f.bbnPosterior, Qt::LeftButton);
        // "No": the change is dropped; the second entry is shown.
        EXPECT_EQ(f.EditCDESCRI->Text(), "SEGONA");
        answers.queue(ui::mrYes);
        retype(f.EditQUANT, "13");
        QTest::mouseClick(f.bbnAnterior, Qt::LeftButton);
        EXPECT_EQ(f.EditCDESCRI->Text(), "PRIMERA");
        f.bbnSortir->Click();
    });
    EXPECT_EQ(texts(answers), QStringList({"Gravar les modificacions?", "Gravar les modificacions?"}));
    // Only the second entry was saved, going from 3 to 13: 5 - 3 + 13 = 15. The first keeps its 2.
    EXPECT_EQ(stock("A"), 15);
    std::vector<double> quantities;
    for (const Row& r : entries())
        quantities.push_back(r.at("QUANT").toDouble());
    EXPECT_EQ(quantities, (std::vector<double>{2, 13}));
}

TEST_F(Warehouse, ADateAndAnExistingArticleAreRequired) {
    showList();
    struct Case {
        const char* name;
        const char* date;
        const char* article;
        QString message;
    };
    const Case cases[] = {
        {"no date", "", "A", "Data és obligatòria."},
        {"unknown article", "01022024", "ZZZ", "Codi Article no existeix.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedMessageResponder answers(ui::mrYes);
        bool kept = false;
        run(ui::ModeFitxa::Afegir, [&](TFrmDMAGAT& f) {
            fill(f, c.date, c.article, "1", "PROVA");
            save(f);
            // A refused save must leave the form open on the same unsaved entry, so that the user
            // can correct it.
            kept = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert;
            answers.queue(ui::mrYes);
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(kept);
        ASSERT_FALSE(answers.empty());
        // Only the first message is compared, because leaving with the entry unsaved may bring
        // further ones.
        EXPECT_EQ(answers.requests()[0].text, c.message);
        EXPECT_EQ(answers.requests()[0].type, ui::MsgDlgType::mtError);
        EXPECT_TRUE(entries().empty());
        EXPECT_EQ(stock("A"), 5);
    }
}

TEST_F(Warehouse, TheSaveWaitsForEveryField) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDMAGAT& f) {
        // The mask already gives the date box some text, so it is the empty article and concept
        // that keep the button disabled here.
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        EXPECT_EQ(f.focusWidget(), f.EditDATAL);
        type(f.EditCCODIART, "A");
        type(f.EditCDESCRI, "X");
        EXPECT_TRUE(f.bbnGravar->isEnabled()); // the date's mask counts as text
        focus(f.EditQUANT);
        // The quantity was never typed, yet the button was enabled, so its box starts with a
        // value. Emptying it must disable the button again.
        f.EditQUANT->selectAll();
        QTest::keyClick(f.EditQUANT, Qt::Key_Delete);
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        f.bbnSortir->Click();
    });
}

TEST_F(Warehouse, TwoEqualEntriesAreTwoRows) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDMAGAT& f) {
        // Both entries are saved in one visit, as the form starts a new one after each save. An
        // identical row is neither refused nor merged, and the stock goes 5 + 1 + 1 = 7.
        for (int i = 0; i < 2; ++i) {
            fill(f, "01022024", "A", "1", "IGUAL");
            save(f);
        }
        f.bbnSortir->Click();
    });
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_EQ(stock("A"), 7);
    EXPECT_TRUE(answers.empty());
}

TEST_F(Warehouse, AConceptCodeAtTheStartBecomesItsText) {
    // The code is a number in the table but is typed as three digits: 1 is "001" and 12 is "012".
    // The text of concept 12 is itself the code of concept 1, which sets up the double
    // replacement.
    append(core::G().DirDbgen, "CONCEP.DBF", {{"NCODIC", 1}, {"CONCEPTE", "REGULARITZACIO"}});
    append(core::G().DirDbgen, "CONCEP.DBF", {{"NCODIC", 12}, {"CONCEPTE", "001"}});
    showList();
    struct Case {
        const char* typed;
        const char* shown;
    };
    // "012" becomes "001", which becomes "REGULARITZACIO". The last four stay as typed: "002" and
    // "000" have no concept, "01" is too short and "AB1" is not made of digits.
    const Case cases[] = {
        {"001", "REGULARITZACIO"},
        {"001 I MES", "REGULARITZACIO"}, // whatever follows the code goes
        {"012", "REGULARITZACIO"},       // a text whose text is a code is replaced again
        {"002", "002"},
        {"000", "000"},
        {"01", "01"},
        {"AB1", "AB1"},
    };
    ui::ScopedMessageResponder answers(ui::mrYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString shown;
        run(ui::ModeFitxa::Afegir, [&](TFrmDMAGAT& f) {
            f.EditCDESCRI->setFocus();
            // Set in one piece, because the replacement happens as the text changes: typed key by
            // key, "001 I MES" would be replaced at its third character, before the rest arrived.
            f.EditCDESCRI->setText(c.typed);
            shown = f.EditCDESCRI->Text();
            f.bbnSortir->Click();
        });
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Warehouse, TheListShowsTheArticleNameAndSearchesByDateAndArticle) {
    // Written out of date order, so that finding "PRIMERA" in row 0 shows that the list is sorted
    // by date and not by order of entry.
    addEntry({2024, 3, 1}, "B", 1, "TERCERA");
    addEntry({2024, 1, 1}, "A", 1, "PRIMERA");
    addEntry({2024, 2, 1}, "A", 1, "SEGONA");
    // Registers the warehouse forms before the menu command that opens the list is run.
    RegistraProveidorsMagatzem();
    QString caption;
    whenUp<TFrmMMAGAT>([&](TFrmMMAGAT& l) {
        caption = l.Caption();
        l.bbnSortir->Click();
    });
    core::ExecutaOrdre("Magatzem1");
    EXPECT_EQ(caption, "Manteniment de Magatzem (A01 )");

    showList();
    EXPECT_EQ(list->rgrOrdre->Items(), QStringList({"Data", "Codi Article"}));
    const ui::DBGridModel& m = list->GridTG->gridModel();
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Article");
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), "PRIMERA");
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "ARTICLE A");

    // The date order seeks on leaving the box, the article order while typing.
    type(list->edBuscar, "15/01/2024");
    // 15 January falls between the entries of 1 January and 1 February. Typing alone leaves the
    // list on the first; leaving the box goes to the next date, "SEGONA".
    EXPECT_EQ(list->TG.FieldByName("CDESCRI").AsString(), "PRIMERA");
    focus(list->GridTG);
    EXPECT_EQ(list->TG.FieldByName("CDESCRI").AsString(), "SEGONA");
    list->rgrOrdre->setItemIndex(1);
    EXPECT_EQ(list->TG.IndexName().toUpper(), "CODIART");
    // Returns to an entry of A, so that typing "B" has to move the list.
    list->TG.First();
    type(list->edBuscar, "B");
    EXPECT_EQ(list->TG.FieldByName("CDESCRI").AsString(), "TERCERA");

    // The confirmation names the entry by its date; "No" keeps it and its stock.
    ui::ScopedMessageResponder answers(ui::mrNo);
    // The list still stands on "TERCERA", found by the search above, so its date of 1 March is the
    // one the question shows.
    list->bbnEsborrar->Click();
    EXPECT_EQ(texts(answers), QStringList({"Esborrar el registre corresponent a 01/03/2024"}));
    EXPECT_EQ(entries().size(), 3u);
}

TEST_F(Warehouse, SpanishListTexts) {
    core::G().Idioma = "E";
    showList();
    EXPECT_EQ(list->rgrOrdre->Items(), QStringList({"Fecha", "Artículo"}));
    EXPECT_EQ(list->bbnEsborrar->Caption(), "&Borrar");
    EXPECT_EQ(list->bbnAfegir->Caption(), "&Añadir");
    const ui::DBGridModel& m = list->GridTG->gridModel();
    // The grid headings are separate texts from the order names: the article code is "Código" here
    // but "Artículo" among the orders.
    const QStringList expected{"Fecha", "Código", "Concepto", "Artículo"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), expected[i]);
}

} // namespace
