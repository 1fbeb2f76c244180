// The suppliers: the list of the article files in use with its orders, search and delete guard, and
// the record form's numbering, required data, person and entity layouts, checks and warnings.
#include "fixture.h"

#include "core/ordres.h"
#include "masterfiles/dproveid.h"
#include "masterfiles/mproveid.h"
#include "masterfiles/proveid_registre.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Tests the supplier list and its record form on real table files, then compares what the forms
// show with the rows read back from disk. A test seeds rows with addSupplier or append, builds the
// list with showList, and usually drives the record form through run, whose script acts on the
// form while the list button's click is still in progress. The list member is shared by standOn,
// current and run, so showList has to come before them. Messages are answered and recorded by a
// responder that must be alive when they appear.
class Suppliers : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        // C03 buys from A01's suppliers: it uses A01's article files.
        core::ArxiusEmpresaNova nova("C03", "", "A01");
        nova.Construeix();
        nova.Instal_la();
        nova.Conserva();
        // CARXART is what ties C03 to A01's article files. The menu test relies on it to see A01's
        // suppliers from C03, and the delete test to have C03's vouchers searched.
        append(core::G().DirDbgen, "EMPRE.DBF",
               {{"CODIE", "C03"}, {"EMPRE", "Empresa C03"}, {"CARXART", "A01"}, {"NNUMDEC", 2}});
        // Leaves A01 as the open company, so a test starts there unless it opens another one
        // itself.
        open("A01");
    }
    void TearDown() override {
        // The list holds a table open on the company files, so it is destroyed before the base
        // class takes its own set-up down.
        list.reset();
        Companies::TearDown();
    }

    // The row is built on a copy of more, and the four named parameters overwrite the same keys in
    // it. NCTEEOS works the other way round: it gets 0 only when more does not bring it.
    void addSupplier(double code, const char* name, const char* kind = "Entitat", const char* first = "",
                     Row more = {}) {
        more["NCODIPR"] = code;
        more["CNOM"] = name;
        more["CGENERE"] = kind;
        more["CNOMPROPI"] = first;
        if (!more.count("NCTEEOS")) more["NCTEEOS"] = 0.0;
        append(dir("A01"), "PROVEID.DBF", more);
    }
    // Reads the file again at each call, so it shows what was really stored and not what a form
    // holds. An unknown code gives an empty Row, which the delete test uses as its sign that the
    // record is gone.
    Row supplier(double code) {
        for (const Row& r : rows(dir("A01"), "PROVEID.DBF"))
            if (r.at("NCODIPR").toDouble() == code) return r;
        return {};
    }
    // Sets how new suppliers get their code: "S" makes the form number them and "N" lets the user
    // type the code. The last argument is the last number given out, so 6 makes the next supplier
    // 7. Finding no row for the table fails the test.
    void numbering(const char* cauto, double last) {
        dbf::Table t;
        t.open(dir("A01").toStdString(), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next()) {
            // Trimmed because a fixed-width text field can come back padded with blanks, which
            // would defeat the comparison.
            if (QString::fromStdString(t.asString("CTAULA")).trimmed() != "PROVEID.DBF") continue;
            t.edit();
            t.setValue("CAUTO", cauto);
            t.setValue("NULTIM", last);
            t.post();
            return;
        }
        FAIL() << "no numbering row for PROVEID.DBF";
    }

    void showList() {
        list = std::make_unique<TFrmMPROVEID>();
        list->show();
        list->activateWindow();
        // Focus and keystrokes need an active window, hence the wait. A failed assertion here
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    double current() const { return list->TG.FieldByName("NCODIPR").AsFloat(); }
    // Order 0 is the code order, and FindKey looks its value up in the current index, so the order
    // is set first. The list stays in code order afterwards.
    void standOn(double code) {
        list->rgrOrdre->setItemIndex(0);
        list->TG.Refresh();
        ASSERT_TRUE(list->TG.FindKey({dbf::Value(code)}));
    }
    void run(int mode, std::function<void(TFrmDPROVEID&)> script) {
        list->TG.Refresh();
        // The script is registered before the click because the click does not come back until the
        // record form has closed. Variables the script fills by reference can therefore be read as
        // soon as run returns.
        whenUp<TFrmDPROVEID>(std::move(script));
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
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user, so it is emitted by hand to make the form react. Items are 0 for Entitat, 1 for Home
    // and 2 for Dona.
    static void chooseType(TFrmDPROVEID& f, int item) {
        focus(f.DBCboCGENERE);
        f.DBCboCGENERE->setCurrentIndex(item);
        emit f.DBCboCGENERE->activated(item);
    }
    static void save(TFrmDPROVEID& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }

    std::unique_ptr<TFrmMPROVEID> list;
};

TEST_F(Suppliers, TheMenuOpensTheSuppliersOfTheArticleFilesInUse) {
    addSupplier(1, "ACME SL");
    addSupplier(2, "PUIG", "Home", "JOAN");
    RegistraProveidorsMagatzem();
    // C03 has no suppliers of its own here, so both rounds must show the same two records and A01
    // in the caption, the owner of the files and not the open company.
    for (const char* company : {"A01", "C03"}) {
        SCOPED_TRACE(company);
        open(company);
        QString caption, name;
        // Starts at a value no table can give, so the check below fails if the script did not run.
        long count = -1;
        whenUp<TFrmMPROVEID>([&](TFrmMPROVEID& l) {
            EXPECT_EQ(FrmMPROVEID(), &l);
            caption = l.Caption();
            count = l.TG.RecordCount();
            const ui::DBGridModel& m = l.GridTG->gridModel();
            // Row 1, column 1 is the name cell of the second supplier. For a person it joins
            // surname and first name, so PUIG and JOAN give "PUIG, JOAN".
            name = m.data(m.index(1, 1), Qt::DisplayRole).toString();
            l.bbnSortir->Click();
        });
        core::ExecutaOrdre("Proveidors1");
        EXPECT_EQ(caption, "Manteniment de Proveïdors (A01 )");
        EXPECT_EQ(count, 2);
        EXPECT_EQ(name, "PUIG, JOAN");
        // The accessor gives the list only while it is open; once the command has returned it must
        // be null again.
        EXPECT_EQ(FrmMPROVEID(), nullptr);
    }
}

TEST_F(Suppliers, EachOrderSearchesThroughItsTagWhileTyping) {
    addSupplier(3, "ZETA", "Entitat", "", {{"CNIF", "B22222222"}});
    addSupplier(12, "ALFA", "Entitat", "", {{"CNIF", "A11111111"}});
    addSupplier(40, "MOLI", "Entitat", "", {{"CNIF", "C33333333"}});
    showList();
    struct Case {
        const char* name;
        int order;
        const char* tag;
        const char* keys;
        double expected;
        int length;
    };
    // Codes on file are 3, 12 and 40. Typing 5 matches none and lands on the next higher one, 12;
    // in "4X0" the letter is discarded and 40 is found. The last column is the length limit the
    // search box takes for that order.
    const Case cases[] = {
        {"code: 1 then 2", 0, "CODIPR", "12", 12, 7},
        {"code: a letter is dropped", 0, "CODIPR", "4X0", 40, 7},
        {"code: to the next one", 0, "CODIPR", "5", 12, 7},
        {"name", 1, "NOM", "MO", 40, 50},
        {"tax number", 2, "NIF", "B", 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->rgrOrdre->setItemIndex(c.order);
        EXPECT_EQ(list->TG.IndexName().toUpper(), c.tag);
        // The box is emptied and the list sent to its first record, so the position checked below
        // can come only from this case's typing and not from the case before.
        list->edBuscar->setText("");
        list->TG.First();
        type(list->edBuscar, c.keys);
        EXPECT_EQ(list->edBuscar->MaxLength(), c.length);
        EXPECT_EQ(current(), c.expected);
        focus(list->GridTG);
    }
}

TEST_F(Suppliers, ADeleteIsRefusedWhileAnArticleOrAVoucherOfACompanySharingTheArticlesNamesIt) {
    addSupplier(1, "HABITUAL");
    addSupplier(2, "PROPI");
    addSupplier(3, "COMPARTIT");
    addSupplier(4, "LLIURE");
    append(dir("A01"), "ARTIC.DBF", {{"CCODIART", "ART1"}, {"CNOMART", "CARGOL"}, {"NCODIPR", 1.0}});
    append(dir("A01"), "COMPRES.DBF", {{"NNUMC", 31.0}, {"NCODIPR", 2.0}});
    append(dir("C03"), "COMPRES.DBF", {{"NNUMC", 77.0}, {"NCODIPR", 3.0}});
    // B02 keeps its own article files: its vouchers name other suppliers.
    append(dir("B02"), "COMPRES.DBF", {{"NNUMC", 5.0}, {"NCODIPR", 4.0}});
    showList();
    struct Case {
        const char* name;
        double code;
        bool deleted;
        QString refusal;
    };
    // The refusal names the company whose file holds the reference, with the article code or
    // voucher number found there: voucher 77 lies in C03, so C03 is named although A01 is open.
    const Case cases[] = {
        {"usual supplier of an article", 1, false,
         "Hi ha registres a Articles (Codi: ART1) de l'empresa: A01\namb aquesta clau."},
        {"voucher of the owner", 2, false,
         "Hi ha registres a Compres i despeses (Codi: 31) de l'empresa: A01\namb aquesta clau."},
        {"voucher of a sharing company", 3, false,
         "Hi ha registres a Compres i despeses (Codi: 77) de l'empresa: C03\namb aquesta clau."},
        {"only a company with its own articles", 4, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standOn(c.code);
        // Yes is the answer to the confirmation, so a record that survives was kept by the guard
        // and not by the user.
        ui::ScopedMessageResponder answers(ui::mrYes);
        focus(list->GridTG);
        QTest::keyClick(list->GridTG, Qt::Key_Delete);
        const QStringList said = texts(answers);
        ASSERT_FALSE(said.isEmpty());
        EXPECT_TRUE(said[0].startsWith("Esborrar el registre corresponent a ")) << said[0].toStdString();
        EXPECT_EQ(supplier(c.code).empty(), c.deleted);
        // A refused delete gives two messages, the question and then the reason, and leaves the
        // list on the same record. An accepted one gives the question alone.
        if (!c.deleted) {
            ASSERT_EQ(said.size(), 2);
            EXPECT_EQ(said[1], c.refusal);
            EXPECT_EQ(current(), c.code);
        } else {
            EXPECT_EQ(said.size(), 1);
        }
    }
}

TEST_F(Suppliers, AddingWithAutomaticNumbersStoresTheDefaults) {
    numbering("S", 6);
    showList();
    ui::ScopedMessageResponder answers;
    run(ui::ModeFitxa::Afegir, [&](TFrmDPROVEID& f) {
        EXPECT_EQ(f.Caption(), "Afegir Proveïdors (A01 )");
        EXPECT_FALSE(f.EditNCODIPR->isEnabled());
        EXPECT_EQ(f.DBCboCGENERE->ItemIndex(), -1);
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        chooseType(f, 1);
        type(f.EditCNOM, "PUIG");
        type(f.EditCNOMPROPI, "JOAN");
        type(f.EditCCPOSTAL, "08001");
        EXPECT_TRUE(f.bbnGravar->isEnabled());
        save(f);
        // Saving while adding does not close the form: it goes straight on to another new record,
        // so the script has to leave through bbnSortir.
        EXPECT_EQ(f.TM.State(), ui::DataSetState::dsInsert);
        f.bbnSortir->Click();
    });
    // The counter stood at 6, hence code 7. This being the only message also shows that leaving
    // the untouched next record asks nothing.
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 7"}));
    const Row r = supplier(7);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("CGENERE").toString(), "Home");
    EXPECT_EQ(r.at("CNOMPROPI").toString(), "JOAN");
    EXPECT_EQ(r.at("CCPOSTAL").toString(), "08001");
    // The script did not touch the expense group or the three flags, so these are the values the
    // form gives a new record.
    EXPECT_EQ(r.at("NCTEEOS").toDouble(), 0);
    for (const char* flag : {"LREQ", "LIRPF", "LCOMPTAB"})
        EXPECT_FALSE(r.at(flag).toBool()) << flag;
    EXPECT_EQ(current(), 7);
}

TEST_F(Suppliers, ATypedCodeNeedsACodeATypeAndAName) {
    numbering("N", 0);
    addSupplier(5, "EXISTENT");
    showList();
    struct Case {
        const char* name;
        const char* code;
        int type;
        const char* surname;
        bool canSave;
    };
    // Type -1 means that no type is chosen. A typed 0 counts as no code, so it blocks saving just
    // like an empty box.
    const Case cases[] = {
        {"no code", "", 0, "NOU", false},    {"code 0", "0", 0, "NOU", false},
        {"no type", "8", -1, "NOU", false},  {"no name", "8", 0, "", false},
        {"everything", "8", 0, "NOU", true},
    };
    ui::ScopedMessageResponder answers(ui::mrYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of what is expected, so a script that does not run makes the case
        // fail.
        bool enabled = !c.canSave;
        run(ui::ModeFitxa::Afegir, [&](TFrmDPROVEID& f) {
            type(f.EditNCODIPR, c.code);
            if (c.type >= 0) chooseType(f, c.type);
            type(f.EditCNOM, c.surname);
            enabled = f.bbnGravar->isEnabled();
            // The form is left without saving even when saving was possible, and the Yes answer
            // discards the typed data. That is why one row is still expected at the end.
            f.bbnSortir->Click();
        });
        EXPECT_EQ(enabled, c.canSave);
    }
    // A typed code that exists keeps the new record in the form, naming the supplier that has it.
    answers.clear();
    // The answers were cleared just above because the first request is examined below, and the
    // earlier exits may have left their own questions in the list.
    bool stayed = false;
    run(ui::ModeFitxa::Afegir, [&](TFrmDPROVEID& f) {
        type(f.EditNCODIPR, "5");
        chooseType(f, 0);
        type(f.EditCNOM, "DUPLICAT");
        save(f);
        stayed = f.isVisible() && f.EditCNOM->Text() == "DUPLICAT";
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(answers.empty());
    EXPECT_TRUE(answers.requests()[0].text.contains("EXISTENT")) << answers.requests()[0].text.toStdString();
    EXPECT_EQ(rows(dir("A01"), "PROVEID.DBF").size(), 1u);
}

TEST_F(Suppliers, AnEntityHasNoFirstName) {
    addSupplier(1, "PUIG", "Dona", "ANNA");
    showList();
    standOn(1);
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Modificar, [&](TFrmDPROVEID& f) {
        EXPECT_TRUE(f.EditCNOMPROPI->isVisible());
        EXPECT_EQ(f.LblCNOM->Caption(), "Cognoms:");
        chooseType(f, 0);
        EXPECT_FALSE(f.EditCNOMPROPI->isVisible());
        EXPECT_FALSE(f.LblCNOMPROPI->isVisible());
        EXPECT_EQ(f.LblCNOM->Caption(), "Nom:");
        // Going to an entity and back to a person shows that the first name was erased and not
        // merely hidden: ANNA does not return.
        chooseType(f, 2);
        EXPECT_TRUE(f.EditCNOMPROPI->isVisible());
        EXPECT_EQ(f.EditCNOMPROPI->Text(), "");
        chooseType(f, 0);
        // Saving a modification closes the form, unlike saving an addition, so no exit click
        // follows.
        save(f);
    });
    const Row r = supplier(1);
    EXPECT_EQ(r.at("CGENERE").toString(), "Entitat");
    EXPECT_EQ(r.at("CNOMPROPI").toString(), "");
    EXPECT_EQ(r.at("CNOM").toString(), "PUIG");
}

TEST_F(Suppliers, TheExpenseGroupIsShownButNotChecked) {
    append(dir("A01"), "GREOS.DBF", {{"CODIG", 3.0}, {"NOMGRUP", "LLUM I AIGUA"}});
    addSupplier(1, "ELECTRICA");
    showList();
    standOn(1);
    ui::ScopedMessageResponder answers(ui::mrYes);
    struct Case {
        const char* code;
        const char* label;
    };
    // Group 3 exists and shows its name. Group 99 does not, so the label goes blank, yet the code
    // is stored without a message.
    for (const Case& c : {Case{"3", "LLUM I AIGUA"}, Case{"99", ""}}) {
        SCOPED_TRACE(c.code);
        bool closed = false;
        run(ui::ModeFitxa::Modificar, [&](TFrmDPROVEID& f) {
            retype(f.EditNCTEEOS, c.code);
            // Moving the focus away completes the entry, and only then is the label compared.
            focus(f.EditCNOM);
            EXPECT_EQ(f.LblNOMGRUP->Caption(), c.label);
            save(f);
            closed = !f.isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(supplier(1).at("NCTEEOS").toDouble(), QString(c.code).toDouble());
    }
}

TEST_F(Suppliers, AnotherSuppliersTaxNumberWarnsOnlyWhenAddingAndDoesNotBlock) {
    numbering("S", 1);
    addSupplier(1, "PRIMER", "Entitat", "", {{"CNIF", "12345678Z"}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDPROVEID& f) {
        chooseType(f, 0);
        type(f.EditCNOM, "SEGON");
        type(f.EditCNIF, "12345678Z");
        // Leaving the tax number box is what sets off the duplicate check, before any attempt to
        // save.
        focus(f.EditCNOM);
        EXPECT_EQ(texts(answers), QStringList({"12345678Z ja existeix aquest NIF al proveïdor: 1 PRIMER"}));
        // The check has to leave the list in code order, whatever it used to look up the tax
        // number.
        EXPECT_EQ(f.Llista().TG.IndexName().toUpper(), "CODIPR");
        save(f);
        f.bbnSortir->Click();
    });
    // The warning did not stop the save: the counter was at 1, so the second record got code 2
    // with the same tax number.
    EXPECT_EQ(rows(dir("A01"), "PROVEID.DBF").size(), 2u);
    EXPECT_EQ(supplier(2).at("CNIF").toString(), "12345678Z");

    answers.clear();
    standOn(2);
    run(ui::ModeFitxa::Modificar, [&](TFrmDPROVEID& f) {
        // Supplier 2 now shares its number with supplier 1, so the check would have something to
        // report if it also ran when modifying.
        retype(f.EditCNIF, "12345678Z");
        focus(f.EditCNOM);
        f.bbnSortir->Click();
    });
    // Only the question before losing the retyped text.
    EXPECT_EQ(texts(answers), QStringList({"¿Perdre les modificacions?"}));
}

TEST_F(Suppliers, AWrongTaxNumberKeepsTheRecordInTheForm) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    bool kept = false;
    run(ui::ModeFitxa::Afegir, [&](TFrmDPROVEID& f) {
        chooseType(f, 0);
        type(f.EditCNOM, "ERRONI");
        // The control letter is wrong: 12345678 leaves remainder 14 when divided by 23, and that
        // calls for Z, not A.
        type(f.EditCNIF, "12345678A");
        focus(f.EditCNOM);
        save(f);
        // Three things must hold after the refused save: the form is still up, the record is still
        // being inserted, and the focus is back on the tax number to be corrected.
        kept = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert && f.focusWidget() == f.EditCNIF;
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(kept);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.requests()[0].type, ui::MsgDlgType::mtWarning);
    EXPECT_TRUE(rows(dir("A01"), "PROVEID.DBF").empty());
}

TEST_F(Suppliers, SpanishTextsAndTheAccountFields) {
    // Both settings are changed before the list is built, so the forms are created with the
    // Spanish texts and the account fields turned on.
    core::G().Idioma = "E";
    core::G().MostraComptes = true;
    addSupplier(1, "ACME");
    showList();
    EXPECT_EQ(list->Caption(), "Mantenimiento de Proveedores (A01 )");
    EXPECT_EQ(list->rgrOrdre->Items(), QStringList({"Código", "Nombre", "NIF"}));
    const ui::DBGridModel& m = list->GridTG->gridModel();
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Nombre");
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Consultar, [&](TFrmDPROVEID& f) {
        EXPECT_EQ(f.Caption(), "Consultar Proveedores (A01 )");
        EXPECT_EQ(f.DBCboCGENERE->Items(), QStringList({"Entidad", "Hombre", "Mujer"}));
        EXPECT_TRUE(f.EditCOMPTE->isVisible());
        EXPECT_TRUE(f.DBChkLCOMPTAB->isVisible());
        // Consulting opens the same form with saving disabled.
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        f.bbnSortir->Click();
    });
}

} // namespace
