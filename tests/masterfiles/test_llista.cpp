// The client list: opened by the menu on the client files in use, its orders and incremental search,
// the address search and the delete guard across the companies that share the files.
#include "fixture.h"

#include "core/buscal.h"
#include "core/ordres.h"
#include "masterfiles/dclients.h"
#include "masterfiles/mclients.h"
#include "masterfiles/registre.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Each test writes client rows to disk, opens the list form on them, drives it through its own
// buttons, boxes and keys, and then checks the form, its table TG or the files. A01 owns the
// client files and B02 works on them too, so a delete has to consider the invoices of both. Rows
// are added before showList, so that the form opens on them. When a step opens another form, the
// script for that form is handed to whenUp before the step is taken.
class ClientList : public Companies {
protected:
    // Waits until the window is active, because the tests send keys and move the focus. The check
    // is an EXPECT since an ASSERT returns without a value and cannot be used in a function that
    // returns one.
    std::unique_ptr<TFrmMCLIENTS> showList() {
        auto l = std::make_unique<TFrmMCLIENTS>();
        l->show();
        l->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    static double current(TFrmMCLIENTS& l) { return l.TG.FieldByName("NCODICL").AsFloat(); }
    // Selects the code order first, because FindKey looks the value up in the current index and a
    // client code means nothing to the name index. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    static void stand(TFrmMCLIENTS& l, double code) {
        l.rgrOrdre->setItemIndex(0);
        ASSERT_TRUE(l.TG.FindKey({dbf::Value(code)}));
    }
    // The client name is "X" on every invoice, so a match can come only from the code in NCODICL.
    // The number is what the refusal message quotes.
    void invoice(const char* company, double number, double client) {
        append(dir(company), "FRES.DBF", {{"NNUMFRA", number}, {"NCODICL", client}, {"CNOMCLI", "X"}});
    }
};

TEST_F(ClientList, TheMenuCommandShowsTheClientFilesInUse) {
    addClient(1, "ACME SL");
    addClient(2, "PUIG", "Home", "JOAN");
    Registra();
    for (const char* company : {"A01", "B02"}) {
        SCOPED_TRACE(company);
        open(company);
        QString caption;
        // Starts at a count no table can have, so the test fails if the script below never runs.
        long count = -1;
        // The script has to close the form itself: the command returns only then, and the values
        // captured here are read straight after it.
        whenUp<TFrmMCLIENTS>([&](TFrmMCLIENTS& l) {
            EXPECT_EQ(FrmMCLIENTS(), &l);
            caption = l.Caption();
            count = l.TG.RecordCount();
            l.bbnSortir->Click();
        });
        core::ExecutaOrdre("Clients1");
        // B02 works on A01's clients: the caption names the company that owns them.
        EXPECT_EQ(caption, "Manteniment de Clients (A01 )");
        EXPECT_EQ(count, 2);
        // The accessor gave the open form inside the script and must give null once it is closed,
        // so the pass for the next company starts without a form.
        EXPECT_EQ(FrmMCLIENTS(), nullptr);
    }
}

TEST_F(ClientList, TheGridShowsEntitiesByNameAndPeopleBySurnamesFirst) {
    addClient(1, "ACME SL");
    addClient(2, "PUIG", "Home", "JOAN");
    auto l = showList();
    const ui::DBGridModel& m = l->GridTG->gridModel();
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Codi");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Nom");
    EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(), "ACME SL");
    // The name column joins two values for a person, PUIG and JOAN giving "PUIG, JOAN", while an
    // entity shows its name alone with no comma.
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), "PUIG, JOAN");
    EXPECT_TRUE(l->bbnEsborrar->isEnabled());
}

TEST_F(ClientList, SpanishTextsReplaceTheCatalanOnes) {
    // Set before the form is built, so that the captions, the orders and the grid headings are
    // checked as a form opened in this language shows them.
    core::G().Idioma = "E";
    addClient(1, "ACME SL");
    auto l = showList();
    EXPECT_EQ(l->Caption(), "Mantenimiento de Clientes (A01 )");
    EXPECT_EQ(l->rgrOrdre->Items(),
              QStringList({"Código", "Nombre", "C. Postal", "NIF", "Grupo", "Vendedor"}));
    EXPECT_EQ(l->bbnEsborrar->Caption(), "&Borrar");
    EXPECT_EQ(l->BtnAdre->Caption(), "&Direcciones");
    const ui::DBGridModel& m = l->GridTG->gridModel();
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Código");
    EXPECT_EQ(m.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Vendedor");
}

TEST_F(ClientList, AnEmptyTableLeavesOnlyAddAndExit) {
    auto l = showList();
    // Adding must stay possible on an empty table, or the first client could never be entered; the
    // other three buttons act on a current row.
    EXPECT_TRUE(l->bbnAfegir->isEnabled());
    for (ui::Button* b : {l->bbnEsborrar, l->bbnModificar, l->bbnConsultar})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(ClientList, EachOrderUsesItsTag) {
    addClient(1, "ACME SL");
    auto l = showList();
    const QStringList tags = {"CODICL", "NOM", "CPOSTAL", "NIF", "CODIG", "CODIVEN"};
    // The tags are paired with the radio items by position, so equal sizes are needed before
    // tags[i] is compared.
    ASSERT_EQ(l->rgrOrdre->Items().size(), tags.size());
    // Counts down so that each step is a real change of order. The form opens in code order, item
    // 0, and counting up would begin by selecting the item already selected.
    for (int i = tags.size() - 1; i >= 0; --i) {
        // Leaves something in the box, so that the check below proves the change of order empties
        // it.
        l->edBuscar->setText("X");
        l->rgrOrdre->setItemIndex(i);
        EXPECT_EQ(l->TG.IndexName().toUpper(), tags[i]);
        EXPECT_EQ(l->edBuscar->Text(), "");
    }
}

TEST_F(ClientList, TypingMovesToTheNearestKey) {
    addClient(1, "ZETA");
    addClient(5, "BETA");
    addClient(12, "GAMMA");
    addClient(30, "ALFA");
    auto l = showList();
    struct Case {
        const char* name;
        int order;
        const char* keys;
        double expected;
        const char* text;
    };
    // By code the keys run 1, 5, 12, 30; by name ALFA 30, BETA 5, GAMMA 12, ZETA 1. So "2" lands
    // on 5, and "GA" passes ALFA and BETA to reach 12. "1A" ends on the client it starts from, so
    // there the text is what proves that the letter was dropped.
    const Case cases[] = {
        {"1 then 2 goes to client 12", 0, "12", 12, "12"},
        {"a code with no client goes to the next one", 0, "2", 5, "2"},
        {"a letter in a numeric order is dropped", 0, "1A", 1, "1"},
        {"beyond the last code stands on the last client", 0, "99", 30, "99"},
        {"a name order seeks by the first letters", 1, "GA", 12, "GA"},
        {"lower case is sought as the box shows it", 1, "be", 5, "BE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is chosen before First, because the first record depends on the index: client
        // 1 by code, client 30 by name.
        l->rgrOrdre->setItemIndex(c.order);
        l->edBuscar->setText("");
        l->TG.First();
        type(l->edBuscar, c.keys);
        EXPECT_EQ(l->edBuscar->Text(), c.text);
        EXPECT_EQ(current(*l), c.expected);
        // Leaves the box, so that the next case enters it anew with its own order already set.
        focus(l->GridTG);
    }
}

TEST_F(ClientList, BackspaceShortensTheTextWithoutMoving) {
    addClient(1, "ZETA");
    addClient(12, "GAMMA");
    auto l = showList();
    type(l->edBuscar, "12");
    ASSERT_EQ(current(*l), 12);
    // Client 1 exists, so a search for the shortened text "1" would move there. Still standing on
    // 12 shows that Backspace does not seek.
    QTest::keyClick(l->edBuscar, Qt::Key_Backspace);
    EXPECT_EQ(l->edBuscar->Text(), "1");
    EXPECT_EQ(current(*l), 12);
}

TEST_F(ClientList, TheSearchBoxTakesTheLengthOfTheOrder) {
    addClient(1, "ZETA");
    auto l = showList();
    for (const auto& [order, length] :
         std::vector<std::pair<int, int>>{{0, 7}, {1, 50}, {2, 5}, {3, 9}, {4, 5}}) {
        l->rgrOrdre->setItemIndex(order);
        // The length is read once the box has the focus, and the grid takes the focus afterwards
        // so that the next order begins with a fresh entry into the box.
        focus(l->edBuscar);
        EXPECT_EQ(l->edBuscar->MaxLength(), length) << order;
        focus(l->GridTG);
    }
}

TEST_F(ClientList, TheAddressSearchStandsOnTheClientFound) {
    addClient(1, "ZETA", "Entitat", "", {{"CADRECA", "CARRER MAJOR 1"}});
    addClient(7, "ALFA", "Entitat", "", {{"CADRECA", "PLAÇA NOVA 3"}});
    auto l = showList();
    // Starts in name order, so that ending on item 0 and CODICL shows that the address search
    // itself switched to the code order.
    l->rgrOrdre->setItemIndex(1);
    l->TG.First();
    whenUp<core::TFrmBuscaL>([](core::TFrmBuscaL& b) {
        EXPECT_EQ(b.Tag, 8);
        // "NOVA" stands in the middle of "PLAÇA NOVA 3" and in no other address, so the search has
        // to match inside the text and finds client 7 alone. The search must run before a result
        // can be selected.
        b.EdBuscar->setText("NOVA");
        b.BtnBuscar->Click();
        b.BtnSelec->Click();
    });
    l->BtnAdre->Click();
    EXPECT_EQ(l->rgrOrdre->ItemIndex(), 0);
    EXPECT_EQ(l->TG.IndexName().toUpper(), "CODICL");
    EXPECT_EQ(current(*l), 7);
}

TEST_F(ClientList, ADeleteIsRefusedWhileAnInvoiceOfAnyCompanySharingTheFilesNamesTheClient) {
    addClient(1, "LLIURE");
    addClient(2, "PROPIA");
    addClient(3, "COMPARTIDA");
    // Client 2 is named only by invoice 11 of A01 and client 3 only by invoice 77 of B02; both
    // numbers come back in the messages expected below.
    invoice("A01", 11, 2);
    invoice("B02", 77, 3);
    // An invoice of a company that does not use these client files does not count.
    company("C03", "");
    // This names client 1, the one that the last case still manages to delete.
    invoice("C03", 5, 1);
    auto l = showList();
    struct Case {
        const char* name;
        double code;
        int answer;
        bool deleted;
        QStringList messages;
    };
    // The order of the cases matters: client 1 is kept by the "No" of the first and deleted by the
    // last. A "No" ends with the question alone, while a "Yes" lets the look-up run, which adds a
    // second message when it finds an invoice.
    const Case cases[] = {
        {"not confirmed", 1, ui::mrNo, false, {"Esborrar el registre corresponent a LLIURE"}},
        {"named by an invoice of the owner",
         2,
         ui::mrYes,
         false,
         {"Esborrar el registre corresponent a PROPIA",
          "Hi ha registres a FACTURES (Codi: 11) de l'empresa: A01\namb aquesta clau."}},
        {"named by an invoice of a company that shares the files",
         3,
         ui::mrYes,
         false,
         {"Esborrar el registre corresponent a COMPARTIDA",
          "Hi ha registres a FACTURES (Codi: 77) de l'empresa: B02\namb aquesta clau."}},
        {"used nowhere", 1, ui::mrYes, true, {"Esborrar el registre corresponent a LLIURE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand(*l, c.code);
        // A new responder for each case, so that its requests hold only the messages of that case.
        ui::ScopedMessageResponder answers(c.answer);
        focus(l->GridTG);
        QTest::keyClick(l->GridTG, Qt::Key_Delete);
        QStringList texts;
        for (const ui::MessageRequest& r : answers.requests())
            texts << r.text;
        EXPECT_EQ(texts, c.messages);
        // Looks in the file of A01, not in the form, so a row that had merely left the grid would
        // not count as deleted.
        EXPECT_EQ(client(dir("A01"), c.code).empty(), c.deleted);
        // After a refusal the list must still stand on the same client. After a delete that row is
        // gone, so there is nothing to compare.
        if (!c.deleted) {
            EXPECT_EQ(current(*l), c.code);
        }
    }
    EXPECT_EQ(l->TG.RecordCount(), 2);
    EXPECT_TRUE(l->bbnEsborrar->isEnabled());
}

TEST_F(ClientList, ASharingCompanyWhoseInvoicesCannotBeReadKeepsTheClient) {
    addClient(1, "LLIURE");
    // No invoice names client 1, so only the missing table can stop the delete. A guard that took
    // an unreadable table for "no use found" would lose the client here.
    ASSERT_TRUE(QFile::remove(dir("B02") + "/FRES.DBF"));
    auto l = showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    l->bbnEsborrar->Click();
    // The confirmation comes first and the error second. It is an ASSERT because the next line
    // reads element 1.
    ASSERT_EQ(answers.requests().size(), 2u);
    EXPECT_EQ(answers.requests()[1].type, ui::MsgDlgType::mtError);
    EXPECT_FALSE(client(dir("A01"), 1).empty());
    EXPECT_EQ(l->TG.RecordCount(), 1);
}

TEST_F(ClientList, DeletingTheLastClientDisablesTheButtonsThatNeedOne) {
    addClient(1, "LLIURE");
    auto l = showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    l->bbnEsborrar->Click();
    EXPECT_TRUE(rows(dir("A01"), "CLIENTS.DBF").empty());
    for (ui::Button* b : {l->bbnEsborrar, l->bbnModificar, l->bbnConsultar})
        EXPECT_FALSE(b->isEnabled());
    // Nothing left: neither the button nor the key asks anything.
    answers.clear();
    focus(l->GridTG);
    // The grid still receives keys while the delete button is disabled, so the key needs its own
    // stop on an empty table.
    QTest::keyClick(l->GridTG, Qt::Key_Delete);
    EXPECT_TRUE(answers.empty());
}

} // namespace

TEST_F(ClientList, EnterOnARowOpensItAsADoubleClickDoes) {
    addClient(1, "PUIG");
    addClient(2, "SALA");
    auto l = showList();
    // Stands on the second client, so that "SALA" shows the form opens the current row and not
    // simply the first one.
    stand(*l, 2);
    l->GridTG->setFocus(Qt::TabFocusReason);
    QString caption, shown;
    whenUp<TFrmDCLIENTS>([&](TFrmDCLIENTS& f) {
        caption = f.Caption();
        shown = f.EditCNOM->Text();
        f.bbnSortir->Click();
    });
    // The script above has closed the form by the time this returns. The caption "Consultar" shows
    // that the row was opened for viewing, and the list must remain visible behind it.
    QTest::keyClick(l->GridTG, Qt::Key_Return);
    EXPECT_EQ(caption, "Consultar Clients (A01 )");
    EXPECT_EQ(shown, "SALA");
    EXPECT_TRUE(l->isVisible());
}
