// The client record form, driven through the list that opens it: adding with automatic and typed
// numbers, modifying and consulting, the checks before a save and the questions before changes are
// lost, the searches and the notes window.
#include "fixture.h"

#include "core/busca.h"
#include "masterfiles/dclients.h"
#include "masterfiles/edtnotes.h"
#include "masterfiles/mclients.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Shared ground for the tests below: each one opens the client list, lets run() press one of its
// buttons and passes the record form that comes up to a script. What was stored is then read from
// the table files, not from the form.
class ClientForm : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        list = std::make_unique<TFrmMCLIENTS>();
        list->show();
        list->activateWindow();
        // Focus moves and key events reach only an active window, and the checks made on leaving
        // an edit depend on them. A failure here ends the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    }
    // The list goes before the base takes its part down, the reverse of the order in SetUp.
    void TearDown() override {
        list.reset();
        Companies::TearDown();
    }
    // Opens the record form in a mode on the list's current row and runs the script on it.
    void run(int mode, std::function<void(TFrmDCLIENTS&)> script) {
        // Tests append clients straight to the table files, behind the list's back, so it has to
        // be refreshed before a button acts on its current row.
        list->TG.Refresh();
        // The script must be waiting before the click: the form is modal, so Click() returns only
        // when the form has closed. The script therefore has to close it, by leaving or by a save
        // that closes it, and what it captured by reference can be checked after run() returns.
        whenUp<TFrmDCLIENTS>(std::move(script));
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
    // The key is searched in the index the list is using, so this works while the list is ordered
    // by code. A failed ASSERT leaves only this helper; the calling test goes on with the list on
    // another row.
    void standOn(double code) {
        list->TG.Refresh();
        ASSERT_TRUE(list->TG.FindKey({dbf::Value(code)}));
    }
    // The user picks an item of the type box.
    static void chooseType(TFrmDCLIENTS& f, int item) {
        focus(f.DBCboCGENERE);
        // Changing the index from code does not raise activated, which Qt sends only for a choice
        // by the user, so it is emitted by hand.
        f.DBCboCGENERE->setCurrentIndex(item);
        emit f.DBCboCGENERE->activated(item);
    }
    // A mouse event is sent to the button, so a disabled one ignores it as it would for a user.
    static void save(TFrmDCLIENTS& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }
    // The messages come out in the order they were shown, so comparing the whole list also proves
    // that nothing else was asked.
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }

    std::unique_ptr<TFrmMCLIENTS> list;
};

TEST_F(ClientForm, AddingWithAutomaticNumbersSavesOneClientAfterAnother) {
    // "S" turns automatic numbers on and 0 is the last number given, so the three saves get 1, 2
    // and 3.
    numbering("S", 0);
    ui::ScopedMessageResponder answers;
    bool stayedOpen = true;
    run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
        EXPECT_EQ(f.Caption(), "Afegir Clients (A01 )");
        EXPECT_EQ(f.bbnGravar->Caption(), "&Afegir");
        EXPECT_FALSE(f.EditNCODICL->isEnabled());
        for (const char* name : {"PRIMER", "SEGON", "TERCER"}) {
            // On the second and third rounds this also proves that the save left a blank record:
            // with the former type and name still there the button would be enabled.
            EXPECT_FALSE(f.bbnGravar->isEnabled());
            chooseType(f, 0);
            type(f.EditCNOM, name);
            EXPECT_TRUE(f.bbnGravar->isEnabled());
            save(f);
            // While adding, a save keeps the form up and starts the next insertion; a save while
            // modifying closes it.
            stayedOpen = stayedOpen && f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert;
        }
        // The form now holds a fourth, untouched record. Leaving it must ask nothing, which the
        // exact list of three messages below confirms.
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 1", "Registre Gravat amb el codi: 2",
                                           "Registre Gravat amb el codi: 3"}));
    const std::vector<Row> stored = rows(dir("A01"), "CLIENTS.DBF");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(client(dir("A01"), 2).at("CNOM").toString(), "SEGON");
    // Item 0 of the type box is stored as its text, and a rate nobody touched is stored as 0.
    EXPECT_EQ(client(dir("A01"), 3).at("CGENERE").toString(), "Entitat");
    EXPECT_EQ(client(dir("A01"), 3).at("NTARIFA").toDouble(), 0);
    // The counter keeps the last number given, not the next one to give.
    EXPECT_EQ(lastNumber(), 3);
    // The list ends on the last client saved, with its buttons on.
    EXPECT_EQ(list->TG.FieldByName("NCODICL").AsFloat(), 3);
    EXPECT_TRUE(list->bbnModificar->isEnabled());
}

TEST_F(ClientForm, ClosingAnUntouchedNewRecordAsksNothingAndLeavesTheListWhereItWas) {
    addClient(1, "ZETA");
    addClient(2, "BETA");
    // Standing on the second client makes the last check meaningful: a list that jumped back to
    // its first row would show 1.
    standOn(2);
    ui::ScopedMessageResponder answers;
    run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) { f.bbnSortir->Click(); });
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(rows(dir("A01"), "CLIENTS.DBF").size(), 2u);
    EXPECT_EQ(list->TG.FieldByName("NCODICL").AsFloat(), 2);
}

TEST_F(ClientForm, ATypedCodeMustBeAboveZeroWithATypeAndAName) {
    // With "N" the user types the code, so its edit is enabled and takes the focus when the form
    // opens.
    numbering("N", 0);
    struct Case {
        const char* name;
        const char* code;
        // A type of -1 leaves the box without a choice.
        int type;
        const char* surname;
        bool canSave;
    };
    const Case cases[] = {
        {"no code", "", 1, "PUIG", false},          {"code 0", "0", 1, "PUIG", false},
        {"no type", "5", -1, "PUIG", false},        {"no name", "5", 1, "", false},
        {"everything there", "5", 1, "PUIG", true}, {"a sixth digit is not taken", "123456", 2, "PUIG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the opposite of what is expected makes the case fail if the form did not
        // come up and the script did not run.
        bool enabled = !c.canSave;
        run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
            EXPECT_TRUE(f.EditNCODICL->isEnabled());
            EXPECT_EQ(f.focusWidget(), f.EditNCODICL);
            type(f.EditNCODICL, c.code);
            // The edit holds five digits: "123456" stays as "12345", which is a valid code, so
            // that case can be saved.
            EXPECT_EQ(f.EditNCODICL->Text(), QString(c.code).left(5));
            if (c.type >= 0) chooseType(f, c.type);
            type(f.EditCNOM, c.surname);
            // Read before leaving, while the record is still as the case typed it.
            enabled = f.bbnGravar->isEnabled();
            // Leaving a half-filled record asks whether to lose it. Yes drops it, so no case
            // stores a client and code 5 stays free for the following ones.
            ui::ScopedMessageResponder answers(ui::mrYes);
            f.bbnSortir->Click();
        });
        EXPECT_EQ(enabled, c.canSave);
    }
}

TEST_F(ClientForm, ATypedCodeInUseKeepsTheNewClientInTheForm) {
    numbering("N", 0);
    addClient(5, "PUIG");
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
        // The code is accepted while typing, and the clash with the existing client only comes out
        // on the save.
        type(f.EditNCODICL, "5");
        chooseType(f, 0);
        type(f.EditCNOM, "NOU");
        save(f);
        EXPECT_EQ(texts(answers), QStringList({"El codi 5 ja existeix. Correspon a PUIG."}));
        EXPECT_TRUE(f.isVisible());
        // The refused save leaves the insertion open with the name as typed, and the focus goes to
        // the code, the one value that has to change.
        EXPECT_EQ(f.TM.State(), ui::DataSetState::dsInsert);
        EXPECT_EQ(f.EditCNOM->Text(), "NOU");
        EXPECT_EQ(f.focusWidget(), f.EditNCODICL);
        // Another code goes through.
        retype(f.EditNCODICL, "6");
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(client(dir("A01"), 5).at("CNOM").toString(), "PUIG");
    // client() gives an empty row when the code is not there, and at() would throw on it, so the
    // test stops here first.
    ASSERT_FALSE(client(dir("A01"), 6).empty());
    EXPECT_EQ(client(dir("A01"), 6).at("CNOM").toString(), "NOU");
}

// With the counter at 4 the first number tried is 5. The first case finds 5 and 6 taken and saves
// with 7; the second finds 7 taken as well and saves with 8. In both the message names 5, the
// first number tried, and the one finally used.
TEST_F(ClientForm, AnAutomaticNumberAlreadyUsedGoesToTheNextFreeOneKeepingWhatWasTyped) {
    // Clients copied from another company without its counters hold 5 and 6; each case starts
    // from the counter at 4 again and finds also what the case before it saved.
    addClient(5, "PUIG");
    addClient(6, "SALA");
    struct Case {
        const char* language;
        double taken;
        QString message;
    };
    const Case cases[] = {
        {"C", 7, "El codi 5 ja existia. Registre Gravat amb el codi: 7"},
        {"E", 8, QString::fromUtf8("El código 5 ya existía. Registro grabado con el código: 8")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The save before left the counter at 7, so it is put back to 4 to meet the used numbers
        // again.
        numbering("S", 4);
        // Set before the form opens, so that the message comes in the language of the case.
        core::G().Idioma = c.language;
        ui::ScopedMessageResponder answers;
        bool stayed = false;
        run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
            chooseType(f, 0);
            // The language letter also serves as the client's name, which shows below that each
            // number went to the record of its own case.
            type(f.EditCNOM, c.language);
            save(f);
            stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert;
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(texts(answers), QStringList({c.message}));
        ASSERT_FALSE(client(dir("A01"), c.taken).empty());
        EXPECT_EQ(client(dir("A01"), c.taken).at("CNOM").toString(), c.language);
        EXPECT_EQ(client(dir("A01"), 5).at("CNOM").toString(), "PUIG");
        EXPECT_EQ(lastNumber(), c.taken); // the counter moved past the used numbers
    }
}

// An automatic number needs the row of CLIENTS.DBF in NUMERA.DBF. Here the row disappears while
// the form is open, so the save fails after everything was typed, and neither the record nor the
// text may be lost.
TEST_F(ClientForm, ANumberingRowGoneBeforeTheSaveKeepsTheNewClientInTheForm) {
    numbering("S", 0);
    ui::ScopedMessageResponder answers;
    run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
        chooseType(f, 0);
        type(f.EditCNOM, "NOU");
        {
            // The table lives in a block of its own so that it is closed again before the save
            // looks for the numbering row.
            dbf::Table numera;
            numera.open(dir("A01").toStdString(), "NUMERA.DBF");
            for (numera.first(); !numera.eof(); numera.next())
                if (QString::fromStdString(numera.asString("CTAULA")).trimmed() == "CLIENTS.DBF") {
                    numera.deleteRecord();
                    break;
                }
        }
        save(f);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.TM.State(), ui::DataSetState::dsInsert);
        EXPECT_EQ(f.EditCNOM->Text(), "NOU");
        // Cancelling drops the insertion, so the form closes without asking about the change and
        // the numbering error remains the only message.
        f.TM.Cancel();
        f.bbnSortir->Click();
    });
    EXPECT_EQ(texts(answers), QStringList({"Error en taula de numeracions."}));
    EXPECT_TRUE(rows(dir("A01"), "CLIENTS.DBF").empty());
}

TEST_F(ClientForm, ModifyingAsksBeforeLosingAChangeAndSavesOnlyOnGravar) {
    addClient(1, "ZETA");
    addClient(2, "PUIG", "Home", "JOAN");
    standOn(2);
    // No is the standing answer; a queued answer is used ahead of it for one question.
    ui::ScopedMessageResponder answers(ui::mrNo);
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        EXPECT_EQ(f.Caption(), "Modificar Clients (A01 )");
        EXPECT_EQ(f.bbnGravar->Caption(), "&Gravar");
        // The code identifies the record, so it can be read but not changed while modifying.
        EXPECT_TRUE(f.EditNCODICL->isReadOnly());
        EXPECT_TRUE(f.bbnAnterior->isVisible());
        EXPECT_EQ(f.EditCNOM->Text(), "PUIG");
        retype(f.EditCNOM, "PUIGDOLLERS");
        f.bbnSortir->Click();
        // "No" to losing the change: the form stays with it.
        EXPECT_EQ(texts(answers), QStringList({"¿Perdre les modificacions?"}));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.EditCNOM->Text(), "PUIGDOLLERS");
        // One Yes for the second attempt, which loses the change and closes the form.
        answers.queue(ui::mrYes);
        f.bbnSortir->Click();
        EXPECT_FALSE(f.isVisible());
    });
    // The accepted loss left the file as it was.
    EXPECT_EQ(client(dir("A01"), 2).at("CNOM").toString(), "PUIG");

    // Forgets the earlier questions, so that the empty check below speaks only of the second
    // round.
    answers.clear();
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        retype(f.EditCNOM, "SOLER");
        save(f);
        // While modifying, a successful save closes the form by itself, so the script does not
        // press the exit button.
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(client(dir("A01"), 2).at("CNOM").toString(), "SOLER");
    EXPECT_EQ(list->TG.FieldByName("NCODICL").AsFloat(), 2);
}

// Filling the edits, the type box and the birth date from the record must not count as typing. If
// it did, the record would go into editing and leaving would bring a question.
TEST_F(ClientForm, ShowingARecordIsNoChange) {
    // An entity without a first name or a birth date, and a person: closing unchanged asks nothing.
    addClient(1, "ACME SL");
    addClient(2, "PUIG", "Dona", "ANNA", {{"DNEIX", dbf::Date{1980, 6, 15}}});
    // The two clients take different paths when shown: the entity hides the first name and birth
    // date, the person shows them and works out an age.
    for (double code : {1.0, 2.0}) {
        standOn(code);
        ui::ScopedMessageResponder answers;
        run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
            EXPECT_EQ(f.TM.State(), ui::DataSetState::dsBrowse);
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(answers.empty()) << code;
    }
}

TEST_F(ClientForm, ConsultingStartsNoEditAndSavesNothing) {
    addClient(1, "ZETA");
    addClient(2, "PUIG", "Home", "JOAN");
    standOn(1);
    ui::ScopedMessageResponder answers;
    run(ui::ModeFitxa::Consultar, [&](TFrmDCLIENTS& f) {
        EXPECT_EQ(f.Caption(), "Consultar Clients (A01 )");
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        // Both attempts at a change must bounce: the record stays in browsing and the edit and the
        // box keep the stored values.
        type(f.EditCNOM, "XYZ");
        chooseType(f, 1);
        EXPECT_EQ(f.TM.State(), ui::DataSetState::dsBrowse);
        EXPECT_EQ(f.EditCNOM->Text(), "ZETA");
        EXPECT_EQ(f.DBCboCGENERE->ItemIndex(), 0);
        // F4 opens no search while consulting.
        focus(f.EditCODIG);
        QTest::keyClick(f.EditCODIG, Qt::Key_F4);
        // A search would have become the active modal window on top of the form.
        EXPECT_EQ(QApplication::activeModalWidget(), &f);
        // Moving through the records is still allowed, and it must not enable saving.
        f.bbnPosterior->Click();
        EXPECT_EQ(f.EditCNOM->Text(), "PUIG");
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(client(dir("A01"), 1).at("CNOM").toString(), "ZETA");
    // The list follows the form: it was on 1 when the form opened and ends on 2, where the form
    // was left.
    EXPECT_EQ(list->TG.FieldByName("NCODICL").AsFloat(), 2);
}

// From client 2 the form moves to 3 and back to 2. The first move is answered Yes, so BETA2 is
// stored; the second No, so GAMMA2 is dropped. Either way the move itself goes ahead.
TEST_F(ClientForm, MovingWithAChangeAsksWhetherToSaveIt) {
    addClient(1, "ZETA");
    addClient(2, "BETA");
    addClient(3, "GAMMA");
    standOn(2);
    ui::ScopedMessageResponder answers;
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        retype(f.EditCNOM, "BETA2");
        answers.queue(ui::mrYes);
        f.bbnPosterior->Click();
        EXPECT_EQ(f.EditCNOM->Text(), "GAMMA");
        retype(f.EditCNOM, "GAMMA2");
        answers.queue(ui::mrNo);
        f.bbnAnterior->Click();
        // Coming back shows the name saved by the first move, and nothing is pending, so leaving
        // asks no third question.
        EXPECT_EQ(f.EditCNOM->Text(), "BETA2");
        f.bbnSortir->Click();
    });
    EXPECT_EQ(texts(answers), QStringList({"Gravar les modificacions?", "Gravar les modificacions?"}));
    EXPECT_EQ(client(dir("A01"), 2).at("CNOM").toString(), "BETA2");
    EXPECT_EQ(client(dir("A01"), 3).at("CNOM").toString(), "GAMMA");
}

TEST_F(ClientForm, TheChecksBeforeASave) {
    numbering("S", 0);
    // Group 3 and seller 4 are the only ones on file; the cases with 9 or 8 point at nothing.
    append(dir("A01"), "GRCLI.DBF", {{"CODIG", 3.0}, {"NOMGRUP", "MAJORISTES"}});
    append(dir("A01"), "VDORS.DBF", {{"NCODIVEN", 4.0}, {"CNOMVEN", "ROSA"}});
    // Code 0 means no group or no seller and passes, while an emptied group is refused. For the
    // tax number, 12345678 leaves 14 when divided by 23, which gives the letter Z: without a
    // letter the message only proposes it, and with an A it also says that the number is wrong.
    struct Case {
        const char* name;
        const char* nif;
        const char* group;
        const char* seller;
        const char* message; // "" when the client is saved
    };
    const Case cases[] = {
        {"blank tax number, no group, no seller", "", "0", "0", ""},
        {"a valid tax number and existing codes", "12345678Z", "3", "4", ""},
        {"control character missing", "12345678", "0", "0", " .DIGIT: Z"},
        {"wrong control character", "12345678A", "0", "0", "NIF incorrecte .DIGIT: Z"},
        {"group that does not exist", "", "9", "0", "Grup no existeix."},
        {"emptied group", "", "", "0", "Grup no existeix."},
        {"seller that does not exist", "", "3", "8", "Venedor no existeix."},
    };
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedMessageResponder answers(ui::mrYes);
        // The pointers are kept to compare addresses after the form has closed; they are not
        // followed there.
        QWidget* focused = nullptr;
        QWidget *nifEdit = nullptr, *groupEdit = nullptr, *sellerEdit = nullptr;
        run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
            nifEdit = f.EditCNIF, groupEdit = f.EditCODIG, sellerEdit = f.EditNCODIVEN;
            chooseType(f, 0);
            type(f.EditCNOM, c.name);
            type(f.EditCNIF, c.nif);
            retype(f.EditCODIG, c.group);
            retype(f.EditNCODIVEN, c.seller);
            // Leaving the edits while typing can already bring messages, so only those from the
            // save onwards are kept.
            answers.clear();
            save(f);
            focused = f.focusWidget();
            // After a refusal this asks about the unsaved record and the standing Yes drops it, so
            // a refused client does not reach the following case.
            f.bbnSortir->Click();
        });
        const QStringList got = texts(answers);
        if (*c.message) {
            ASSERT_FALSE(got.isEmpty());
            // Only the first message is compared, because the question on leaving may come after
            // it.
            EXPECT_EQ(got.front(), c.message);
            const QString m = c.message;
            // The start of the message tells which check refused the save, and the focus must be
            // on the edit of that check.
            EXPECT_EQ(focused, m.startsWith("Grup")      ? groupEdit
                               : m.startsWith("Venedor") ? sellerEdit
                                                         : nifEdit);
        } else {
            ASSERT_FALSE(got.isEmpty());
            EXPECT_TRUE(got.front().startsWith("Registre Gravat")) << got.front().toStdString();
            ++saved;
        }
        // The count rises only with the cases that save, 1 and then 2, and stays at 2 through the
        // refusals.
        EXPECT_EQ(long(rows(dir("A01"), "CLIENTS.DBF").size()), saved);
    }
    // Numbers start at 1 and the second case is the second one saved, so its client has code 2.
    const Row second = client(dir("A01"), 2);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.at("CNIF").toString(), "12345678Z");
    EXPECT_EQ(second.at("CODIG").toDouble(), 3);
    EXPECT_EQ(second.at("NCODIVEN").toDouble(), 4);
}

TEST_F(ClientForm, TheTypeChoosesBetweenAnEntityAndAPerson) {
    addClient(1, "PUIG", "Home", "JOAN", {{"DNEIX", dbf::Date{1980, 6, 15}}});
    standOn(1);
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        EXPECT_EQ(f.LblCNOM->Caption(), "Cognoms:");
        EXPECT_TRUE(f.EditCNOMPROPI->isVisible());
        EXPECT_TRUE(f.EditDNEIX->isVisible());
        EXPECT_TRUE(f.LblEdat->Caption().startsWith("Edat: "));
        // Turning a person into an entity empties the first name and the birth date in the record
        // at once, besides hiding their edits.
        chooseType(f, 0);
        EXPECT_EQ(f.LblCNOM->Caption(), "Nom:");
        EXPECT_FALSE(f.EditCNOMPROPI->isVisible());
        EXPECT_FALSE(f.EditDNEIX->isVisible());
        EXPECT_EQ(f.LblEdat->Caption(), "");
        EXPECT_TRUE(f.TM.FieldByName("DNEIX").IsNull());
        EXPECT_EQ(f.TM.FieldByName("CNOMPROPI").AsString(), "");
        // Going back to a person shows the edits again but does not bring back JOAN or the date:
        // they were emptied, not merely hidden.
        chooseType(f, 2);
        EXPECT_EQ(f.LblCNOM->Caption(), "Cognoms:");
        EXPECT_TRUE(f.EditCNOMPROPI->isVisible());
        EXPECT_TRUE(f.EditDNEIX->isVisible());
        EXPECT_EQ(f.EditCNOMPROPI->Text(), "");
        save(f);
    });
    const Row r = client(dir("A01"), 1);
    EXPECT_EQ(r.at("CGENERE").toString(), "Dona");
    EXPECT_EQ(r.at("CNOMPROPI").toString(), "");
    // The emptied date reaches the file as a null, not as some default day.
    EXPECT_TRUE(r.at("DNEIX").isNull());
}

TEST_F(ClientForm, TheAgeCountsWholeYearsByMonth) {
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        QDate born;
        int age;
    };
    // Whole years by year and month: a birthday later this month of the year still counts.
    const Case cases[] = {
        {"born next month forty years ago", today.addMonths(1).addYears(-40), 39},
        {"born last month forty years ago", today.addMonths(-1).addYears(-40), 40},
    };
    ui::ScopedMessageResponder answers(ui::mrYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
            chooseType(f, 1);
            // Without a birth date the age label stays blank, even for a person.
            EXPECT_EQ(f.LblEdat->Caption(), "");
            type(f.EditDNEIX, c.born.toString("ddMMyyyy"));
            // The age is worked out when the date edit is left, so the focus has to move before
            // the label is read.
            focus(f.EditCNOM);
            EXPECT_EQ(f.LblEdat->Caption(), "Edat: " + QString::number(c.age));
            f.bbnSortir->Click();
        });
    }
}

// The name for tax purposes is proposed when its empty edit receives the focus, put together from
// what the form holds at that moment.
TEST_F(ClientForm, AnEmptyFiscalNameProposesTheName) {
    ui::ScopedMessageResponder answers(ui::mrYes);
    struct Case {
        const char* name;
        int type;
        const char* surname;
        const char* first;
        const char* fiscal;
    };
    const Case cases[] = {
        {"a person: first name, a blank and surnames", 1, "PUIG FONT", "JOAN", "JOAN PUIG FONT"},
        {"an entity: its name", 0, "ACME SL", "", "ACME SL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
            chooseType(f, c.type);
            type(f.EditCNOM, c.surname);
            // An entity has its first name hidden, so there is nothing to type into.
            if (*c.first) type(f.EditCNOMPROPI, c.first);
            focus(f.EditCNOMFI);
            EXPECT_EQ(f.EditCNOMFI->Text(), c.fiscal);
            f.bbnSortir->Click();
        });
    }
}

TEST_F(ClientForm, ATaxNumberOfAnotherClientIsToldWhenAddingOnly) {
    // Client 1 is added straight to the file, so the counter starts at 1 and the new client gets
    // 2.
    numbering("S", 1);
    addClient(1, "PUIG", "Entitat", "", {{"CNIF", "12345678Z"}});
    ui::ScopedMessageResponder answers;
    run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
        chooseType(f, 0);
        type(f.EditCNOM, "NOU");
        type(f.EditCNIF, "12345678Z");
        // The search for the same number among the clients runs on leaving the tax number, before
        // any save.
        focus(f.EditCNOM);
        EXPECT_EQ(texts(answers), QStringList({"12345678Z ja existeix aquest NIF al client: 1 PUIG"}));
        save(f); // the warning does not block the save
        f.bbnSortir->Click();
    });
    ASSERT_FALSE(client(dir("A01"), 2).empty());
    EXPECT_EQ(client(dir("A01"), 2).at("CNIF").toString(), "12345678Z");
    // Looking the number up must leave the list ordered by code; standOn() below depends on it.
    EXPECT_EQ(list->TG.IndexName().toUpper(), "CODICL");

    answers.clear();
    standOn(2);
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        // Enters and leaves the tax number without touching it. Clients 1 and 2 now share it, yet
        // nothing is said while modifying.
        focus(f.EditCNIF);
        focus(f.EditCNOM);
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(answers.empty());
}

// The file may hold the type in Spanish while the form works in Catalan. "Hombre" stands for the
// same item as "Home", so the box shows item 1 and the person's edits appear.
TEST_F(ClientForm, ASpanishTypeShowsInCatalanAndAChoiceStoresTheCatalanItem) {
    addClient(1, "PUIG", "Hombre", "JOAN");
    standOn(1);
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        EXPECT_EQ(f.DBCboCGENERE->ItemIndex(), 1);
        EXPECT_EQ(f.LblCNOM->Caption(), "Cognoms:");
        EXPECT_TRUE(f.EditCNOMPROPI->isVisible());
        // A type stored in the other language still counts as a type given; otherwise such a
        // client could not be saved.
        EXPECT_TRUE(f.bbnGravar->isEnabled());
        chooseType(f, 2);
        save(f);
    });
    EXPECT_EQ(client(dir("A01"), 1).at("CGENERE").toString(), "Dona");
}

TEST_F(ClientForm, TheLanguageAndTheAccountsSettingShapeTheForm) {
    struct Case {
        const char* language;
        bool accounts;
        const char* caption;
        const char* button;
        QStringList types;
        const char* firstName;
    };
    const Case cases[] = {
        {"C", false, "Afegir Clients (A01 )", "&Afegir", {"Entitat", "Home", "Dona"}, "Nom propi:"},
        {"E", true, "Añadir Clientes (A01 )", "&Añadir ", {"Entidad", "Hombre", "Mujer"}, "Nombre:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Both settings are in place before the form opens, because its captions, type items and
        // account edits are checked as it comes up.
        core::G().Idioma = c.language;
        core::G().MostraComptes = c.accounts;
        run(ui::ModeFitxa::Afegir, [&](TFrmDCLIENTS& f) {
            EXPECT_EQ(f.Caption(), c.caption);
            // Captions are compared exactly, and the Spanish one ends in a blank.
            EXPECT_EQ(f.bbnGravar->Caption(), c.button);
            EXPECT_EQ(f.DBCboCGENERE->Items(), c.types);
            EXPECT_EQ(f.LblCNOMPROPI->Caption(), c.firstName);
            EXPECT_EQ(f.EditCOMPTE->isVisible(), c.accounts);
            EXPECT_EQ(f.ChkLCOMPTAB->isVisible(), c.accounts);
            // Nothing was typed, so the form closes without a question and no responder is needed.
            f.bbnSortir->Click();
        });
    }
}

TEST_F(ClientForm, TheGroupAndTheSellerComeFromTheSearchForms) {
    append(dir("A01"), "GRCLI.DBF", {{"CODIG", 3.0}, {"NOMGRUP", "MAJORISTES"}});
    append(dir("A01"), "VDORS.DBF", {{"NCODIVEN", 4.0}, {"CNOMVEN", "ROSA"}});
    // A template is named by the CNOMCLI of its row, which is what the form's label shows.
    append(dir("A01"), "PLAN.DBF", {{"NNUMFRA", 2.0}, {"CNOMCLI", "QUOTA MENSUAL"}});
    addClient(1, "PUIG");
    standOn(1);
    ui::ScopedMessageResponder answers(ui::mrYes);
    std::vector<int> kinds;
    // Notes which kind of search came up and takes the row it stands on, the only one in each
    // table.
    auto pick = [&kinds](core::TFrmBusca& b) {
        kinds.push_back(b.Tag);
        b.BtnSelec->Click();
    };
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        EXPECT_EQ(f.LblNOMGRUP->Caption(), "");
        // Registered anew for each search, and before the key that opens it, since the search is
        // modal and holds the script until it closes.
        whenUp<core::TFrmBusca>(pick);
        focus(f.EditCODIG);
        QTest::keyClick(f.EditCODIG, Qt::Key_F4);
        EXPECT_EQ(f.TM.FieldByName("CODIG").AsFloat(), 3);
        EXPECT_EQ(f.LblNOMGRUP->Caption(), "MAJORISTES");
        whenUp<core::TFrmBusca>(pick);
        f.SBtnVDORS->click();
        EXPECT_EQ(f.TM.FieldByName("NCODIVEN").AsFloat(), 4);
        EXPECT_EQ(f.LblCNOMVEN->Caption(), "ROSA");
        // A template typed in is named when its edit is left.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        retype(f.EditNNUMPLA, "2");
        focus(f.EditCNOM);
        EXPECT_EQ(f.LblPLAN_CNOMCLI->Caption(), "QUOTA MENSUAL");
        save(f);
    });
    // One search of each kind, in the order they were asked for: groups by F4, sellers by their
    // button.
    EXPECT_EQ(kinds, (std::vector<int>{core::TipusCerca::GrupClients, core::TipusCerca::Venedor}));
    EXPECT_EQ(client(dir("A01"), 1).at("CODIG").toDouble(), 3);
    EXPECT_EQ(client(dir("A01"), 1).at("NCODIVEN").toDouble(), 4);
    EXPECT_EQ(client(dir("A01"), 1).at("NNUMPLA").toDouble(), 2);
}

TEST_F(ClientForm, NotesAreStoredByTheNextSaveAndOnlyReadWhenConsulting) {
    addClient(1, "PUIG", "Home", "JOAN");
    standOn(1);
    ui::ScopedMessageResponder answers(ui::mrYes);
    QString title;
    run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
        // The script for the notes window is set up inside the form's own script and before the
        // button, because that window is modal over the form.
        whenUp<TFrmNotes>([&](TFrmNotes& n) {
            title = n.LblNomNotes->Caption();
            EXPECT_EQ(n.Caption(), "Notes");
            type(n.DBMNOTES, "paga tard");
            n.bbnSortir->Click();
        });
        f.BbnNotes->Click();
        // Closing the notes leaves the text in the record being edited. The file has none of it
        // until the form is saved, which the next check proves by reading the client from disk.
        EXPECT_EQ(f.TM.State(), ui::DataSetState::dsEdit);
        EXPECT_TRUE(client(dir("A01"), 1).at("MNOTES").isNull() ||
                    client(dir("A01"), 1).at("MNOTES").toString().empty());
        save(f);
    });
    // The title carries the code and then the first name ahead of the surnames, with two blanks
    // after the code.
    EXPECT_EQ(title, "Client: 1  JOAN PUIG");
    EXPECT_EQ(client(dir("A01"), 1).at("MNOTES").toString(), "paga tard");

    run(ui::ModeFitxa::Consultar, [&](TFrmDCLIENTS& f) {
        whenUp<TFrmNotes>([&](TFrmNotes& n) {
            EXPECT_EQ(n.DBMNOTES->Text(), "paga tard");
            // Typing has no effect while consulting, and the record is still in browsing after the
            // window closes.
            type(n.DBMNOTES, "x");
            EXPECT_EQ(n.DBMNOTES->Text(), "paga tard");
            n.bbnSortir->Click();
        });
        f.BbnNotes->Click();
        EXPECT_EQ(f.TM.State(), ui::DataSetState::dsBrowse);
        f.bbnSortir->Click();
    });
}

} // namespace

// The type is translated only to be shown. Changing another field must write it back in the
// language it was stored in: "Dona" appears as "Mujer" on a Spanish form and is still "Dona" in
// the file after the save.
TEST_F(ClientForm, ATypeStoredInEitherLanguageShowsAndIsKeptWhenUntouched) {
    struct Case {
        const char* stored;
        const char* language;
        QString shown;
    };
    const Case cases[] = {
        {"Dona", "E", "Mujer"},
        {"Mujer", "C", "Dona"},
        {"Home", "C", "Home"},
        {"Entidad", "E", "Entidad"},
    };
    double code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " in " + c.language);
        // Each case gets a client of its own, codes 1 to 4, so an earlier save cannot hide a
        // failure.
        addClient(++code, "PUIG", c.stored, "ANNA");
        standOn(code);
        core::G().Idioma = c.language;
        ui::ScopedMessageResponder answers(ui::mrYes);
        QString shown;
        bool canSave = false;
        run(ui::ModeFitxa::Modificar, [&](TFrmDCLIENTS& f) {
            shown = f.DBCboCGENERE->Text();
            // Only the name changes, which is enough to make the save write the whole client.
            retype(f.EditCNOM, "SALA");
            canSave = f.bbnGravar->isEnabled();
            save(f);
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(canSave);
        EXPECT_EQ(client(dir("A01"), code).at("CNOM").toString(), "SALA");
        EXPECT_EQ(client(dir("A01"), code).at("CGENERE").toString(), c.stored);
    }
}
