// The salespeople list and record form: the menu command, the orders and search, the delete guard
// over the clients and the invoices of the companies sharing the client files, and the typed code 0.
#include "fixture.h"

#include "core/ordres.h"
#include "masterfiles/dvdors.h"
#include "masterfiles/grups_registre.h"
#include "masterfiles/mvdors.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Runs the salespeople list and its record form on A01's VDORS.DBF and reads the table back
// through stored. SetUp seeds four people, so the tests count and search against known rows. A
// test that types its own codes calls typedCodes before it opens the form, then builds the list
// with showList and lets a whenUp script act while the click that opened the record form is in
// progress.
class Salespeople : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        // The codes do not follow the alphabet: by name the order is 20, 4, 12, 1. A search made
        // in the wrong order would thus land on another record.
        for (const auto& [code, name] : std::vector<std::pair<double, const char*>>{
                 {1, "ZOSIMO"}, {4, "BERTA"}, {12, "GABRIEL"}, {20, "ANNA"}})
            append(dir("A01"), "VDORS.DBF", {{"NCODIVEN", code}, {"CNOMVEN", name}});
    }
    // Hands the form over to the test, which destroys it at the end of its body, before TearDown.
    // EXPECT is used because a function returning a value cannot hold an ASSERT.
    std::unique_ptr<TFrmMVDORS> showList() {
        auto l = std::make_unique<TFrmMVDORS>();
        l->show();
        l->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    // Turns automatic numbering off for the salespeople and leaves the counter itself as it was.
    void typedCodes() {
        dbf::Table t;
        t.open(dir("A01").toStdString(), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next())
            if (QString::fromStdString(t.asString("CTAULA")).trimmed() == "VDORS.DBF") {
                t.edit();
                t.setValue("CAUTO", "N");
                t.post();
                return;
            }
        FAIL() << "no numbering row for VDORS.DBF";
    }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
    // Keyed by code, so two rows with the same code would show as one, the later row winning. The
    // size counts distinct codes.
    std::map<double, QString> stored() {
        std::map<double, QString> out;
        for (const Row& r : rows(dir("A01"), "VDORS.DBF"))
            out[r.at("NCODIVEN").toDouble()] = QString::fromStdString(r.at("CNOMVEN").toString());
        return out;
    }
};

TEST_F(Salespeople, TheMenuCommandShowsTheClientFilesInUse) {
    RegistraGrupsIVA();
    // B02 works with A01's client files, so the caption must name A01 and the four seeded people
    // must appear.
    open("B02");
    QString caption, erase;
    long count = -1;
    // The expected help number is 0, so the start value has to be something else to show that the
    // script ran.
    int help = -1;
    whenUp<TFrmMVDORS>([&](TFrmMVDORS& l) {
        caption = l.Caption();
        erase = l.bbnEsborrar->Caption();
        count = l.TG.RecordCount();
        help = l.HelpContext;
        l.bbnSortir->Click();
    });
    core::ExecutaOrdre("Venedors1");
    EXPECT_EQ(caption, "Manteniment de Venedors (A01 )");
    EXPECT_EQ(erase, "&Esborrar");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(help, 0);
}

TEST_F(Salespeople, SpanishTexts) {
    core::G().Idioma = "E";
    auto l = showList();
    EXPECT_EQ(l->Caption(), "Mantenimiento de Vendedores (A01 )");
    EXPECT_EQ(l->bbnEsborrar->Caption(), "&Borrar");
    EXPECT_EQ(l->bbnAfegir->Caption(), QString::fromUtf8("&Añadir"));
    EXPECT_EQ(l->rgrOrdre->Caption(), "&Ordenado por");
    EXPECT_EQ(l->rgrOrdre->Items(), QStringList({QString::fromUtf8("Código"), "Vendedor"}));
    const ui::DBGridModel& m = l->GridTG->gridModel();
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("Código"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Vendedor");
}

TEST_F(Salespeople, EachOrderSearchesWhileTyping) {
    auto l = showList();
    struct Case {
        int order;
        const char* tag;
        const char* keys;
        double expected;
    };
    // With codes 1, 4, 12 and 20, typing 5 moves on to 12, and in "1X" the letter is dropped,
    // which leaves 1. By name, "be" in small letters still finds BERTA, code 4.
    const Case cases[] = {
        {0, "CODIVEN", "12", 12}, {0, "CODIVEN", "5", 12},  {0, "CODIVEN", "1X", 1},
        {1, "NOMVEN", "be", 4},   {1, "NOMVEN", "GAB", 12}, {1, "NOMVEN", "Z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        l->rgrOrdre->setItemIndex(c.order);
        EXPECT_EQ(l->TG.IndexName().toUpper(), c.tag);
        // Clears the search and returns to the first record, so one case cannot pass thanks to the
        // position left by another.
        l->edBuscar->setText("");
        l->TG.First();
        type(l->edBuscar, c.keys);
        EXPECT_EQ(l->TG.FieldByName("NCODIVEN").AsFloat(), c.expected);
        focus(l->GridTG);
    }
}

TEST_F(Salespeople, ADeleteIsRefusedWhileAClientOrAnInvoiceOfASharingCompanyNamesIt) {
    addClient(30, "CLIENT", "Entitat", "", {{"NCODIVEN", 4.0}});
    // The invoice is in B02, which shares A01's client files, so it must hold salesperson 12 back
    // even though A01 is the open company.
    append(dir("B02"), "FRES.DBF", {{"NNUMFRA", 77.0}, {"NCODICL", 30.0}, {"NCODIVEN", 12.0}});
    // Company C03 keeps its own client files: its invoices do not count.
    company("C03", "");
    // An invoice naming code 20 exists here, but in a company with its own client files, so ANNA
    // can still be deleted.
    append(dir("C03"), "FRES.DBF", {{"NNUMFRA", 5.0}, {"NCODICL", 1.0}, {"NCODIVEN", 20.0}});
    auto l = showList();
    struct Case {
        double code;
        QStringList messages;
        bool deleted;
    };
    const Case cases[] = {
        {4,
         {"Esborrar el registre corresponent a BERTA",
          "Hi ha registres a CLIENTS (Codi: 30) de l'empresa: A01\namb aquesta clau."},
         false},
        {12,
         {"Esborrar el registre corresponent a GABRIEL",
          "Hi ha registres a FACTURES (Codi: 77) de l'empresa: B02\namb aquesta clau."},
         false},
        {20, {"Esborrar el registre corresponent a ANNA"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        l->rgrOrdre->setItemIndex(0);
        ASSERT_TRUE(l->TG.FindKey({dbf::Value(c.code)}));
        // Yes confirms the deletion, so where the record stays it is the guard that kept it.
        ui::ScopedMessageResponder answers(ui::mrYes);
        l->bbnEsborrar->Click();
        // Compares number, order and wording together: the question first, then the reason if the
        // delete is refused.
        EXPECT_EQ(texts(answers), c.messages);
        EXPECT_EQ(stored().count(c.code) == 0, c.deleted);
    }
}

TEST_F(Salespeople, ATypedCodeMayBeZeroButNotEmpty) {
    typedCodes();
    auto l = showList();
    struct Case {
        const char* code;
        const char* name;
        bool canSave;
    };
    // An empty code or an empty name blocks saving. 0 counts as a code here, whereas the supplier
    // form treats it as none.
    const Case cases[] = {{"", "NOU", false}, {"7", "", false}, {"0", "SENSE VENEDOR", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bool enabled = !c.canSave;
        whenUp<TFrmDVDORS>([&](TFrmDVDORS& f) {
            EXPECT_EQ(f.Caption(), "Afegir Venedors");
            EXPECT_EQ(f.HelpContext, 3071);
            type(f.EditNCODIVEN, c.code);
            type(f.EditCNOMVEN, c.name);
            enabled = f.bbnGravar->isEnabled();
            // Only the last case gets this far, and it stores the record with code 0.
            if (enabled) QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
            ui::ScopedMessageResponder answers(ui::mrYes);
            f.bbnSortir->Click();
        });
        l->bbnAfegir->Click();
        EXPECT_EQ(enabled, c.canSave);
    }
    EXPECT_EQ(stored().at(0), "SENSE VENEDOR");
    // The four seeded people plus code 0; the two cases that could not be saved left nothing
    // behind.
    EXPECT_EQ(stored().size(), 5u);
}

TEST_F(Salespeople, ATypedCodeInUseNamesTheSalespersonAndKeepsTheForm) {
    typedCodes();
    auto l = showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    whenUp<TFrmDVDORS>([&](TFrmDVDORS& f) {
        type(f.EditNCODIVEN, "12");
        type(f.EditCNOMVEN, "NOU");
        QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        // The refused save puts the focus back on the code, the box to be corrected, and keeps the
        // typed name.
        EXPECT_EQ(f.focusWidget(), f.EditNCODIVEN);
        EXPECT_EQ(f.EditCNOMVEN->Text(), "NOU");
        f.bbnSortir->Click();
    });
    l->bbnAfegir->Click();
    // The first message comes from the attempt to save and names the holder of code 12. The second
    // comes from leaving with unsaved data, and the Yes answer lets the form close.
    EXPECT_EQ(texts(answers), QStringList({"El codi 12 ja existeix. Correspon a GABRIEL.",
                                           QString::fromUtf8("¿Perdre les modificacions?")}));
    // GABRIEL must still hold code 12, so the refused record did not overwrite the existing one.
    EXPECT_EQ(stored().at(12), "GABRIEL");
}

} // namespace
