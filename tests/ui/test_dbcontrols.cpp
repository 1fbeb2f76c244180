// A data-aware record form over a fixture table: it adds, modifies, cancels and refuses bad input.
#include "ui/dbcontrols.h"
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui/idioma.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace ui;
using namespace uitest;

namespace {

// The order of these columns is a contract: the rows below are filled by position, and the tests
// index stored rows with the same numbers, from 0 for NCODICL, 1 for CNOM and 3 for DNEIX up to 7
// for CIDIOMA. A column inserted in the middle shifts all of those.
std::vector<dbf::FieldDef> clientFields() {
    return {N("NCODICL", 7), C("CNOM", 20), C("CGENERE", 7), D("DNEIX"),
            L("LREQ"),       C("LIRPF", 1), M("MNOTES"),     C("CIDIOMA", 10)};
}

// The two rows differ on purpose. The first has a value in every column; the second has a null
// date, a null memo, the opposite flags and "Hombre", which is not among the combo's items. Moving
// from one to the other therefore shows how each control handles both cases.
std::vector<dbf::Values> clientRows() {
    return {
        {dbf::Value(3), dbf::Value("PUIG"), dbf::Value("Dona"), dbf::Value(dbf::Date{1980, 6, 15}),
         dbf::Value(true), dbf::Value("N"), dbf::Value("nota"), dbf::Value("Català")},
        {dbf::Value(7), dbf::Value("SOLER"), dbf::Value("Hombre"), dbf::Value(), dbf::Value(false),
         dbf::Value("S"), dbf::Value(), dbf::Value("Espanyol")},
    };
}

class TFrmDProva : public Form {
public:
    // Takes over the cursor and wires everything while the dataset is still closed: the cursor and
    // the date mask first, then the source, then the controls bound to it. Open() comes last, so
    // that the first row reaches controls that already exist.
    explicit TFrmDProva(std::unique_ptr<Cursor> cursor) {
        setClientSize(420, 300);
        TM = new DataSet(this);
        TM->setCursor(std::move(cursor));
        // The mask belongs to the field, not to the edit, so EditDNEIX gets it through its
        // binding. Blank positions show as "_", while the slashes are put in by the mask: typing
        // "01022003" gives 01/02/2003.
        TM->DeclareField("DNEIX").EditMask = "!99/99/9999;1;_";
        dsTM = new DataSource(this, TM);
        // The limit of 5 is deliberately below the 7 of the field, which lets a test tell the two
        // apart. EditCNOM passes 0 instead and ends up with its field's size, 20.
        EditNCODICL =
            NewDBEdit(this, "EditNCODICL", {90, 8, 60, 21}, dsTM, "NCODICL", 5, CharCase::ecUpperCase);
        EditCNOM = NewDBEdit(this, "EditCNOM", {90, 34, 200, 21}, dsTM, "CNOM", 0, CharCase::ecUpperCase);
        EditDNEIX = NewDBEdit(this, "EditDNEIX", {90, 60, 80, 21}, dsTM, "DNEIX");
        // Item positions matter to the tests: Entitat is 0, Home 1 and Dona 2, and one arrow key
        // moves by one position.
        DBCboCGENERE = NewDBComboBox(this, "DBCboCGENERE", {90, 86, 120, 21}, dsTM, "CGENERE",
                                     {"Entitat", "Home", "Dona"});
        DBChkLREQ = NewDBCheckBox(this, "DBChkLREQ", {90, 112, 120, 17}, "Req. Equival.", "", dsTM, "LREQ");
        // LIRPF is a character field, so the box needs the texts that stand for checked ("S") and
        // unchecked ("N"). LREQ above is logical and needs no such pair.
        DBChkLIRPF =
            NewDBCheckBox(this, "DBChkLIRPF", {220, 112, 80, 17}, "IRPF", "", dsTM, "LIRPF", "S", "N");
        // The first list is what the buttons show and the second what the field holds, matched by
        // position: choosing "Castellà" writes "Espanyol".
        rgrIdioma = NewDBRadioGroup(this, "rgrIdioma", {90, 134, 200, 40}, "Idioma", "", dsTM, "CIDIOMA",
                                    {"Català", "Castellà"}, {"Català", "Espanyol"}, 2);
        DBMNOTES = NewDBMemo(this, "DBMNOTES", {90, 180, 200, 60}, dsTM, "MNOTES");
        LblNom = NewDBText(this, "LblNom", {300, 34, 100, 13}, dsTM, "CNOM");
        bbnGravar = NewButton(this, "bbnGravar", {90, 260, 80, 25}, "&Gravar", "&Grabar");
        // Enter pressed in a single-line edit clicks this button, so it saves without moving the
        // focus first.
        bbnGravar->setDefault(true);
        bbnGravar->OnClick = [this] { TM->Post(); };
        bbnSortir = NewButton(this, "bbnSortir", {300, 260, 80, 25}, "&Sortir", "&Salir", mrCancel);
        bbnSortir->setCancel(true);
        TM->Open();
    }
    DataSet* TM;
    DataSource* dsTM;
    DBEdit *EditNCODICL, *EditCNOM, *EditDNEIX;
    DBComboBox* DBCboCGENERE;
    DBCheckBox *DBChkLREQ, *DBChkLIRPF;
    DBRadioGroup* rgrIdioma;
    DBMemo* DBMNOTES;
    DBText* LblNom;
    Button *bbnGravar, *bbnSortir;
};

// Sends one key per byte, so it suits ASCII text only: a letter such as "à" takes two bytes in
// UTF-8 and would go out as two keys. The keys go straight to the widget given, whether or not it
// has the focus.
void typeText(QWidget* w, const char* s) {
    for (const char* k = s; *k; ++k)
        QTest::keyClick(w, *k);
}

class RecordFormTest : public ::testing::Test {
protected:
    // The language is set before the form is built, since the tests expect Catalan messages. The
    // table's address is kept before ownership moves into the form, and the tests use it to look
    // at the rows behind the dataset's back.
    void SetUp() override {
        setIdioma("C");
        auto t = std::make_unique<MemoryTable>(clientFields(), clientRows());
        table = t.get();
        form = std::make_unique<TFrmDProva>(std::move(t));
        form->show();
        form->activateWindow();
        // Qt gives a widget the keyboard focus only in an active window, so without this wait the
        // focus checks could fail at random.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        // The form goes first, because the table lives inside it; from here on the raw pointer
        // must not be used. The language is shared by the whole process and is left at "E" for the
        // tests that follow.
        form.reset();
        setIdioma("E");
    }
    // Moves the focus as a Tab or a click does, so that the edit being left writes its field.
    void focus(QWidget* w) {
        // The reason matters as well as the focus: entering by Tab selects the whole text, so what
        // a test types next replaces the old value instead of adding to it.
        w->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w; }, 5000));
    }
    // Reads the table's own rows and not the dataset's edit buffer, which is how the tests tell a
    // saved value from one that is only typed. Rows count from 0 and the index is not checked.
    const dbf::Values& stored(long physicalRow) { return table->physical()[size_t(physicalRow)]; }

    // Not owned: valid only as long as the form is.
    MemoryTable* table = nullptr;
    std::unique_ptr<TFrmDProva> form;
};

TEST_F(RecordFormTest, ControlsShowTheCurrentRow) {
    EXPECT_EQ(form->EditNCODICL->Text(), "3");
    EXPECT_EQ(form->EditCNOM->Text(), "PUIG");
    EXPECT_EQ(form->EditDNEIX->EditText(), "15/06/1980");
    EXPECT_EQ(form->DBCboCGENERE->ItemIndex(), 2);
    EXPECT_TRUE(form->DBChkLREQ->Checked());
    EXPECT_FALSE(form->DBChkLIRPF->Checked());
    EXPECT_EQ(form->rgrIdioma->ItemIndex(), 0);
    EXPECT_EQ(form->DBMNOTES->Text(), "nota");
    EXPECT_EQ(form->LblNom->text(), "PUIG");
    form->TM->Next();
    // A Spanish type the Catalan list does not hold shows no item; an empty date the blank mask.
    EXPECT_EQ(form->DBCboCGENERE->ItemIndex(), -1);
    // EditText() is what the user sees, with "_" in the blanks; Text() has spaces there but keeps
    // the slashes, so even an empty date is not an empty string.
    EXPECT_EQ(form->EditDNEIX->EditText(), "__/__/____");
    EXPECT_EQ(form->EditDNEIX->Text(), "  /  /    ");
    EXPECT_TRUE(form->DBChkLIRPF->Checked());
    EXPECT_EQ(form->rgrIdioma->ItemIndex(), 1);
    EXPECT_EQ(form->LblNom->text(), "SOLER");
}

TEST_F(RecordFormTest, TypingStartsAnEditAndSavingWritesIt) {
    focus(form->EditCNOM);
    typeText(form->EditCNOM, "puig i fill");
    EXPECT_EQ(form->TM->State(), DataSetState::dsEdit);
    EXPECT_EQ(form->EditCNOM->Text(), "PUIG I FILL");
    // The table counts its posts; zero here shows that typing changed only the dataset's buffer.
    EXPECT_EQ(table->posts, 0);
    QTest::keyClick(form->EditCNOM, Qt::Key_Return); // the default button: Gravar
    EXPECT_EQ(form->TM->State(), DataSetState::dsBrowse);
    EXPECT_EQ(stored(0)[1].toString(), "PUIG I FILL");
    EXPECT_EQ(form->LblNom->text(), "PUIG I FILL");
}

TEST_F(RecordFormTest, AddingARecord) {
    form->TM->Append();
    EXPECT_EQ(form->EditCNOM->Text(), "");
    EXPECT_EQ(form->EditDNEIX->EditText(), "__/__/____");
    focus(form->EditNCODICL);
    typeText(form->EditNCODICL, "15");
    // Leaving the code edit is what hands "15" to its field; the same goes for each edit in turn.
    focus(form->EditCNOM);
    typeText(form->EditCNOM, "mir");
    focus(form->EditDNEIX);
    typeText(form->EditDNEIX, "01022003");
    form->DBCboCGENERE->setFocus();
    // A new record has no item chosen, so one Down goes from -1 to item 0, "Entitat", and the
    // field has it before the focus moves on.
    QTest::keyClick(form->DBCboCGENERE, Qt::Key_Down);
    EXPECT_EQ(form->TM->FieldByName("CGENERE").AsString(), "Entitat");
    QTest::mouseClick(form->bbnGravar, Qt::LeftButton);
    ASSERT_EQ(table->physical().size(), 3u);
    const dbf::Values& row = stored(2);
    EXPECT_EQ(row[0].toInt(), 15);
    EXPECT_EQ(row[1].toString(), "MIR");
    EXPECT_EQ(row[2].toString(), "Entitat");
    EXPECT_EQ(row[3].toDate(), (dbf::Date{2003, 2, 1}));
}

TEST_F(RecordFormTest, WithoutAutoEditTypingStartsNothing) {
    form->dsTM->AutoEdit = false; // Consultar
    focus(form->EditCNOM);
    typeText(form->EditCNOM, "xyz");
    EXPECT_EQ(form->EditCNOM->Text(), "PUIG");
    // The point lies on the box itself, near the left edge; the middle of the control would be on
    // its caption or beyond.
    QTest::mouseClick(form->DBChkLREQ, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(form->DBChkLREQ->Checked());
    form->DBCboCGENERE->setFocus();
    // With editing allowed, Up would go from item 2 to item 1, so an index still at 2 shows that
    // the key was refused.
    QTest::keyClick(form->DBCboCGENERE, Qt::Key_Up);
    EXPECT_EQ(form->DBCboCGENERE->ItemIndex(), 2);
    EXPECT_EQ(form->TM->State(), DataSetState::dsBrowse);
}

TEST_F(RecordFormTest, AHalfTypedDateIsRefusedAndKeepsTheFocus) {
    ScopedMessageResponder answers;
    focus(form->EditDNEIX);
    form->EditDNEIX->selectAll();
    QTest::keyClick(form->EditDNEIX, Qt::Key_Delete);
    typeText(form->EditDNEIX, "12");
    // The focus() helper cannot be used here: it expects the target to keep the focus, and this
    // move has to fail.
    form->EditCNOM->setFocus(Qt::TabFocusReason); // refused: the message, and the focus comes back
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !answers.requests().empty() && form->focusWidget() == form->EditDNEIX; }, 5000));
    // Exactly one request: handing the focus back must not check the text again and show the
    // message twice.
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().text, QString::fromUtf8("'12/  /    ' no és una data vàlida per al camp DNEIX."));
    EXPECT_EQ(form->focusWidget(), form->EditDNEIX);
    EXPECT_EQ(form->TM->State(), DataSetState::dsEdit);
    // Saving is refused the same way: the row stays in edit with the old date.
    form->bbnGravar->Click();
    EXPECT_EQ(answers.requests().size(), 2u);
    EXPECT_EQ(form->TM->State(), DataSetState::dsEdit);
    EXPECT_EQ(stored(0)[3].toDate(), (dbf::Date{1980, 6, 15}));
    typeText(form->EditDNEIX, "12052003"); // the refused edit got the focus back, all selected
    form->bbnGravar->Click();
    EXPECT_EQ(form->TM->State(), DataSetState::dsBrowse);
    EXPECT_EQ(stored(0)[3].toDate(), (dbf::Date{2003, 5, 12}));
}

TEST_F(RecordFormTest, ADateLeftBlankIsTheEmptyDate) {
    ScopedMessageResponder answers;
    focus(form->EditDNEIX);
    form->EditDNEIX->selectAll();
    QTest::keyClick(form->EditDNEIX, Qt::Key_Delete);
    // Leaving the edit is the moment of conversion. A mask with nothing typed gives a null field
    // without a message, whereas "12/  /    " in the test above is refused.
    focus(form->EditCNOM);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(form->TM->FieldByName("DNEIX").IsNull());
    form->bbnGravar->Click();
    EXPECT_TRUE(stored(0)[3].isNull());
}

TEST_F(RecordFormTest, ACheckBeforePostKeepsTheRowAndTheTyping) {
    ScopedMessageResponder answers;
    // The handler reads the field, not the edit, so the typed text has to be in the field before
    // it runs. Throwing stops the save; the two texts are the Catalan and the Spanish one.
    form->TM->BeforePost = [](DataSet& d) {
        if (d.FieldByName("CNOM").AsString().startsWith("X"))
            throw ECamps("Nom no vàlid", "Nombre no válido");
    };
    focus(form->EditCNOM);
    typeText(form->EditCNOM, "xavi");
    QTest::keyClick(form->EditCNOM, Qt::Key_Return);
    ASSERT_EQ(answers.requests().size(), 1u);
    // The message shown ends in a full stop that the exception's text does not have.
    EXPECT_EQ(answers.last().text, "Nom no vàlid.");
    EXPECT_EQ(form->TM->State(), DataSetState::dsEdit);
    EXPECT_EQ(form->EditCNOM->Text(), "XAVI");
    EXPECT_EQ(stored(0)[1].toString(), "PUIG");
}

TEST_F(RecordFormTest, EscPutsTheFieldBackThenClosesTheForm) {
    focus(form->EditDNEIX);
    typeText(form->EditDNEIX, "0101");
    EXPECT_EQ(form->EditDNEIX->EditText(), "01/01/____");
    bool closed = false;
    // ShowModal() does not return until the form closes, so the keys are queued beforehand and are
    // sent from inside its event loop.
    QTimer::singleShot(0, form.get(), [&] {
        QTest::keyClick(form->EditDNEIX, Qt::Key_Escape); // the changed masked edit takes the first Esc
        EXPECT_EQ(form->EditDNEIX->EditText(), "15/06/1980");
        EXPECT_TRUE(form->isVisible());
        QTest::keyClick(form->EditDNEIX, Qt::Key_Escape); // the second one is the cancel button's
        closed = true;
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    // Shows that the queued steps ran to their end, and that the form was not closed by something
    // else before them.
    EXPECT_TRUE(closed);
}

TEST_F(RecordFormTest, CancelReloadsTheControls) {
    focus(form->EditCNOM);
    typeText(form->EditCNOM, "ALTRE");
    form->TM->Cancel();
    EXPECT_EQ(form->EditCNOM->Text(), "PUIG");
    EXPECT_EQ(form->TM->State(), DataSetState::dsBrowse);
    // A value set by code shows at once.
    form->TM->Edit();
    form->TM->FieldByName("CNOM").setAsString("CODI");
    EXPECT_EQ(form->EditCNOM->Text(), "CODI");
    EXPECT_EQ(form->LblNom->text(), "CODI");
}

TEST_F(RecordFormTest, CheckBoxesRadioGroupsAndCombosWriteAtOnce) {
    QTest::mouseClick(form->DBChkLIRPF, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(form->TM->State(), DataSetState::dsEdit);
    EXPECT_EQ(form->TM->FieldByName("LIRPF").AsString(), "S");
    QTest::mouseClick(form->DBChkLREQ, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(form->TM->FieldByName("LREQ").AsBoolean());
    QTest::mouseClick(form->rgrIdioma->button(1), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(form->TM->FieldByName("CIDIOMA").AsString(), "Espanyol");
    form->DBCboCGENERE->setFocus();
    // Up from "Dona" (2) lands on "Home" (1). As with the boxes and the buttons, the field is
    // checked with the focus still on the control.
    QTest::keyClick(form->DBCboCGENERE, Qt::Key_Up);
    EXPECT_EQ(form->TM->FieldByName("CGENERE").AsString(), "Home");
    form->TM->Post();
    EXPECT_EQ(stored(0)[5].toString(), "S");
    EXPECT_FALSE(stored(0)[4].toBool());
    EXPECT_EQ(stored(0)[7].toString(), "Espanyol");
    EXPECT_EQ(stored(0)[2].toString(), "Home");
}

TEST_F(RecordFormTest, TheMemoHandsItsTextOverOnSave) {
    focus(form->DBMNOTES);
    // Puts the caret after "nota" and drops any selection, so the typing adds to the text.
    form->DBMNOTES->moveCursor(QTextCursor::End);
    typeText(form->DBMNOTES, " nova");
    QTest::keyClick(form->DBMNOTES, Qt::Key_Return); // a memo takes Enter: no save
    typeText(form->DBMNOTES, "x");
    EXPECT_EQ(table->posts, 0);
    form->bbnGravar->Click();
    // Nothing left the memo before the save, so the save itself has to fetch the text. The Enter
    // typed in it is stored as "\n".
    EXPECT_EQ(stored(0)[6].toString(), "nota nova\nx");
}

TEST_F(RecordFormTest, ALongerTextThanTheFieldIsCutByTheEdit) {
    focus(form->EditNCODICL);
    typeText(form->EditNCODICL, "1234567"); // the form's length (5) is shorter than the field's
    EXPECT_EQ(form->EditNCODICL->Text(), "12345");
    focus(form->EditCNOM);
    EXPECT_EQ(form->EditCNOM->MaxLength(), 20); // the field's size
}

} // namespace

TEST_F(RecordFormTest, ATextTheProgramFilledInIsReplacedByTypingOnEntering) {
    struct Case {
        const char* name;
        // A pointer to a member lets one table of cases name different edits of a form that exists
        // only once the fixture is set up.
        DBEdit* TFrmDProva::*edit;
        Qt::FocusReason reason;
        const char* typed;
        QString stored;
    };
    const Case cases[] = {
        {"a text, by Tab", &TFrmDProva::EditCNOM, Qt::TabFocusReason, "ROS", "ROS"},
        {"a text, from code", &TFrmDProva::EditCNOM, Qt::OtherFocusReason, "ROS", "ROS"},
        {"a number, by Tab", &TFrmDProva::EditNCODICL, Qt::TabFocusReason, "45", "45"},
        {"a masked date, by Tab", &TFrmDProva::EditDNEIX, Qt::TabFocusReason, "01022003", "01/02/2003"},
        {"a masked date, from code", &TFrmDProva::EditDNEIX, Qt::OtherFocusReason, "01022003", "01/02/2003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the first row as stored: Cancel() drops what the previous case
        // typed, which was never saved.
        form->TM->Cancel();
        form->TM->First();
        // The focus is parked on a button so that each case really enters the edit, also when the
        // previous one used the same edit.
        form->bbnGravar->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->bbnGravar; }, 5000));
        DBEdit* e = (*form).*c.edit;
        e->setFocus(c.reason);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e; }, 5000));
        typeText(e, c.typed);
        EXPECT_EQ(e->Text(), c.stored);
    }
    form->TM->Cancel();
}

TEST_F(RecordFormTest, BackInTheWindowATextFilledInMeanwhileIsReplacedAndTypingGoesOn) {
    struct Case {
        const char* name;
        bool programMoves; // the program loads another row while the window is left
        QString stored;
    };
    const Case cases[] = {
        {"the program filled it in", true, "ROS"},
        {"the user was typing", false, "PUIGROS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->TM->Cancel();
        form->TM->First();
        focus(form->EditCNOM);
        // Drops the selection made on entering and leaves the caret at the end, as in the middle
        // of typing: "PUIG" then becomes "PUIGROS".
        form->EditCNOM->end(false);
        Form other;
        other.show();
        QApplication::setActiveWindow(&other);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
        // The row loaded meanwhile puts "SOLER" in the edit. Since the user did not write that,
        // the text counts as new on return and "ROS" replaces it whole.
        if (c.programMoves) form->TM->Next();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->EditCNOM; }, 5000));
        ASSERT_EQ(QApplication::focusWidget(), form->EditCNOM);
        typeText(form->EditCNOM, "ROS");
        EXPECT_EQ(form->EditCNOM->Text(), c.stored);
    }
    form->TM->Cancel();
}

TEST_F(RecordFormTest, AFocusedComboShowsItsFocusHoweverItCame) {
    // Neither reason comes from the keyboard, and a style may mark the focus more clearly for keys
    // than for these two.
    for (Qt::FocusReason reason : {Qt::OtherFocusReason, Qt::MouseFocusReason}) {
        SCOPED_TRACE(int(reason));
        focus(form->EditCNOM);
        const QImage unfocused = form->DBCboCGENERE->grab().toImage();
        form->DBCboCGENERE->setFocus(reason);
        // Gives pending events a chance to run before the second picture is taken.
        QTest::qWait(5);
        ASSERT_TRUE(form->DBCboCGENERE->hasFocus());
        EXPECT_NE(form->DBCboCGENERE->grab().toImage(), unfocused);
    }
}

TEST_F(RecordFormTest, ATextThatDoesNotConvertIsRefusedInTheLanguageNamingTheField) {
    struct Case {
        const char* idioma;
        DBEdit* TFrmDProva::*edit;
        QString typed;
        QString shown;
    };
    const Case cases[] = {
        // The code edit upper-cases what is typed.
        {"C", &TFrmDProva::EditNCODICL, QString::fromUtf8("à"),
         QString::fromUtf8("'À' no és un valor numèric vàlid per al camp NCODICL.")},
        {"E", &TFrmDProva::EditNCODICL, QString::fromUtf8("à"),
         QString::fromUtf8("'À' no es un valor numérico válido para el campo NCODICL.")},
        {"C", &TFrmDProva::EditDNEIX, "31022020", QString::fromUtf8("'31/02/2020' no és una data vàlida per al camp DNEIX.")},
        {"E", &TFrmDProva::EditDNEIX, "31022020", QString::fromUtf8("'31/02/2020' no es una fecha válida para el campo DNEIX.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // The form was built in Catalan; changing the language afterwards shows that the message
        // is worded when the refusal happens.
        setIdioma(c.idioma);
        // Without this the refused text of the previous case would still be in its edit, and the
        // focus moves below would raise its message again before a responder is there to answer.
        form->TM->Cancel();
        DBEdit* e = (*form).*c.edit;
        focus(form->EditCNOM);
        focus(e); // entering selects the whole text: typing replaces it
        ScopedMessageResponder answers;
        // The character travels as the event's text, so "à" arrives whole; Key_A is just a key
        // code to go with it. Digits get their own code.
        for (QChar ch : c.typed)
            QTest::sendKeyEvent(QTest::Click, e, ch.isDigit() ? Qt::Key(Qt::Key_0 + ch.digitValue()) : Qt::Key_A,
                                QString(ch), Qt::NoModifier);
        form->bbnGravar->Click(); // the save takes the text and refuses it
        ASSERT_FALSE(answers.requests().empty());
        EXPECT_EQ(answers.requests()[0].text, c.shown);
        // Both columns are checked for every case, so a refused text has changed neither the code
        // nor the date in the table.
        EXPECT_EQ(stored(0)[0].toDouble(), 3);
        EXPECT_EQ(stored(0)[3].toDate(), (dbf::Date{1980, 6, 15}));
    }
    form->TM->Cancel();
}
