// A small form built with the helpers, driven by keys and the mouse, and translated.
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui/format.h"
#include "ui/idioma.h"
#include "ui/platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace ui;

namespace {

// Every caption is designed in Catalan and carries its Spanish text as a hint; TradueixForm later
// copies that hint over the caption when the language is "E". The members are public so that a
// test can press, click and hook each control directly.
class TFrmProva : public Form {
public:
    TFrmProva() {
        setCaption("Prova de fitxa");
        setHint("Prueba de ficha");
        setClientSize(400, 300);
        HelpContext = 3011;
        lblNom = NewLabel(this, "lblNom", {8, 12, 60, 13}, "&Nom:", "&Nombre:");
        // The rectangle is left, top, width and height, and 10 is the longest text accepted. The
        // edit also turns letters into upper case, so "soler i fill", 12 characters long, ends as
        // "SOLER I FI".
        EditNom = NewEdit(this, "EditNom", {80, 8, 150, 21}, 10, CharCase::ecUpperCase);
        lblNom->setFocusControl(EditNom);
        EditCodi = NewEdit(this, "EditCodi", {80, 36, 60, 21}, 5);
        // EditNom gets no context of its own, so F1 there falls back to the form's 3011, while F1
        // here reports 42.
        setHelpContext(EditCodi, 42);
        SBtnBusca = NewSpeedButton(this, "SBtnBusca", {144, 36, 21, 21}, "...", "busca");
        ChkSons = NewCheckBox(this, "ChkSons", {8, 64, 120, 17}, "Sons", "Sonidos");
        // Four items in two columns fill downwards: "Codi" and "Nom" stand in the first, "Poble"
        // and "NIF" in the second.
        rgrOrdre = NewRadioGroup(this, "rgrOrdre", {8, 90, 200, 80}, "&Ordenat per", "&Ordenado por",
                                 {"Codi", "Nom", "Poble", "NIF"}, 2, 0);
        pnlPeu = NewPanel(this, "pnlPeu", {0, 260, 400, 40}, "Peu");
        // The qualification is needed: inside the class the form's own setHint hides the free
        // function of the same name. The hint is there to show that a panel keeps its caption
        // "Peu" even when a translation is at hand.
        ui::setHint(pnlPeu, "Pie");
        bbnAcceptar = NewButton(pnlPeu, "bbnAcceptar", {8, 8, 80, 25}, "&Acceptar", "&Aceptar", mrOk);
        bbnAcceptar->setDefault(true);
        // With no hint and no modal result, this button keeps its caption in both languages and
        // leaves the form open when clicked, which lets a test tell it from the default button.
        bbnAltre = NewButton(pnlPeu, "bbnAltre", {96, 8, 80, 25}, "A&ltre", "");
        bbnSortir = NewButton(pnlPeu, "bbnSortir", {300, 8, 80, 25}, "&Sortir", "&Salir", mrCancel);
        bbnSortir->setCancel(true);
        // The handlers only count. Closing comes from the result given to the button, so
        // acceptClicks can be checked apart from what ShowModal returns.
        bbnAcceptar->OnClick = [this] { ++acceptClicks; };
        bbnAltre->OnClick = [this] { ++otherClicks; };
    }
    Label* lblNom;
    Edit* EditNom;
    Edit* EditCodi;
    SpeedButton* SBtnBusca;
    CheckBox* ChkSons;
    RadioGroup* rgrOrdre;
    Panel* pnlPeu;
    Button* bbnAcceptar;
    Button* bbnAltre;
    Button* bbnSortir;
    int acceptClicks = 0, otherClicks = 0;
};

// Shows the form modally and runs the script once it is up; a form the script does not close is
// closed after a while so that a failing test cannot hang.
int runModal(Form& f, std::function<void()> script) {
    // Queued before ShowModal blocks, this runs as soon as the modal loop handles events. The
    // script is copied into the lambda, while the form is held by reference and is also the
    // timer's context, so nothing runs if the form is destroyed first.
    QTimer::singleShot(0, &f, [&f, script] {
        // ADD_FAILURE does not leave the function, so the script still runs and has its chance to
        // close the form.
        if (!QTest::qWaitForWindowExposed(&f)) ADD_FAILURE() << "the form was not shown";
        f.activateWindow();
        (void)QTest::qWaitForWindowActive(&f);
        script();
    });
    // The timer lives on the stack, so it is gone when runModal returns and cannot fire into a
    // form that closed in time.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &f, [&f] {
        ADD_FAILURE() << "the form did not close";
        // The hooks are emptied first because they may be the very reason the form stays open: a
        // query that refuses, or an OnClose that resets the modal result.
        f.OnCloseQuery = {};
        f.OnClose = {};
        f.done(mrAbort);
    });
    guard.start(10000);
    return f.ShowModal();
}

// Sends a press and a release for each character straight to the widget and does not move the
// focus, so a caller that depends on focus must set it first. An empty string sends nothing.
void typeText(QWidget* w, const char* s) {
    for (const char* k = s; *k; ++k)
        QTest::keyClick(w, *k);
}

class FormTest : public ::testing::Test {
protected:
    // The language is shared by the whole program, so a test that chose "C" has to hand it back as
    // "E" or the next test would start in Catalan.
    void TearDown() override { setIdioma("E"); }
};

TEST_F(FormTest, TradueixFormAppliesTheSpanishHints) {
    setIdioma("E");
    TFrmProva f;
    TradueixForm(&f);
    EXPECT_EQ(f.Caption(), "Prueba de ficha");
    EXPECT_EQ(f.lblNom->Caption(), "&Nombre:");
    EXPECT_EQ(f.bbnAcceptar->Caption(), "&Aceptar");
    EXPECT_EQ(f.bbnSortir->Caption(), "&Salir");
    EXPECT_EQ(f.ChkSons->Caption(), "Sonidos");
    EXPECT_EQ(f.rgrOrdre->Caption(), "&Ordenado por");
    // Kept: a button with no hint, speed buttons, panels, radio items, edits.
    EXPECT_EQ(f.bbnAltre->Caption(), "A&ltre");
    EXPECT_EQ(f.SBtnBusca->Caption(), "...");
    EXPECT_EQ(f.pnlPeu->Caption(), "Peu");
    EXPECT_EQ(f.rgrOrdre->Items(), QStringList({"Codi", "Nom", "Poble", "NIF"}));
}

TEST_F(FormTest, CatalanKeepsTheDesignedTexts) {
    // The form still carries the Spanish hints; under "C" the translation must leave them unused.
    setIdioma("C");
    TFrmProva f;
    TradueixForm(&f);
    EXPECT_EQ(f.Caption(), "Prova de fitxa");
    EXPECT_EQ(f.lblNom->Caption(), "&Nom:");
    EXPECT_EQ(f.bbnSortir->Caption(), "&Sortir");
}

TEST_F(FormTest, OtherLayersTranslateTheirOwnComponents) {
    // A registered translator outlives the test that added it. The static flag keeps a repeated
    // run in the same process from registering it twice.
    static bool registered = false;
    if (!registered) {
        RegisterTranslation([](QObject* o, const QString& h) {
            // Returning true claims the object as translated. The name test keeps this function
            // away from the form's own controls, which TradueixForm also visits.
            if (o->objectName() != "QRLabel1") return false;
            o->setProperty("text", h);
            return true;
        });
        registered = true;
    }
    TFrmProva f;
    // A bare QObject stands for a component of another layer: it has no caption, so its text is a
    // dynamic property. The form is its parent, which makes it reachable for the translation and
    // frees it.
    auto* report = new QObject(&f);
    report->setObjectName("QRLabel1");
    report->setProperty("text", "Data");
    setHint(report, "Fecha");
    setIdioma("E");
    TradueixForm(&f);
    EXPECT_EQ(report->property("text").toString(), "Fecha");
}

TEST_F(FormTest, TypingEnterAndTheDefaultButton) {
    TFrmProva f;
    const int r = runModal(f, [&] {
        f.EditNom->setFocus();
        typeText(f.EditNom, "soler i fill"); // upper case, at most 10 characters
        EXPECT_EQ(f.EditNom->Text(), "SOLER I FI");
        // Enter in an edit goes on to the default button: its handler runs once, and its mrOk ends
        // the modal loop.
        QTest::keyClick(f.EditNom, Qt::Key_Return);
    });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(f.acceptClicks, 1);
}

TEST_F(FormTest, EnterOnAFocusedButtonClicksThatButton) {
    TFrmProva f;
    const int r = runModal(f, [&] {
        // A focused button takes Enter ahead of the default one. As it has no modal result the
        // form must still be up afterwards, so the script has to leave through bbnSortir.
        f.bbnAltre->setFocus();
        QTest::keyClick(f.bbnAltre, Qt::Key_Return);
        EXPECT_EQ(f.otherClicks, 1);
        EXPECT_EQ(f.acceptClicks, 0);
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.bbnSortir, Qt::LeftButton);
    });
    EXPECT_EQ(r, mrCancel);
}

TEST_F(FormTest, EscClicksTheCancelButtonAndTheCloseCanBeRefused) {
    TFrmProva f;
    int queries = 0;
    bool allow = false;
    // The form closes only if the flag is still true on return. The first Esc finds allow false
    // and is refused, the second finds it true, which gives two queries and mrCancel.
    f.OnCloseQuery = [&](bool& can) {
        ++queries;
        can = allow;
    };
    const int r = runModal(f, [&] {
        f.EditNom->setFocus();
        QTest::keyClick(f.EditNom, Qt::Key_Escape);
        // The checks wait 20 ms so that the event loop can finish with the first Esc. The
        // references stay valid because runModal does not return before the form closes.
        QTimer::singleShot(20, &f, [&] {
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(queries, 1);
            // A refused close must also clear the mrCancel left by the button, or the form would
            // still count as finished.
            EXPECT_EQ(f.ModalResult(), mrNone);
            allow = true;
            QTest::keyClick(f.EditNom, Qt::Key_Escape);
        });
    });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(queries, 2);
}

TEST_F(FormTest, TheWindowsCloseButtonAsksOnceAndCancels) {
    TFrmProva f;
    int queries = 0, closes = 0;
    f.OnCloseQuery = [&](bool&) { ++queries; };
    f.OnClose = [&](CloseAction&) { ++closes; };
    // This is the widget's own close, the path of the window frame's button. It must run each hook
    // once, not once for the window and again for the modal result.
    const int r = runModal(f, [&] { f.close(); });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(FormTest, EscWithoutACancelButtonDoesNothing) {
    TFrmProva f;
    f.bbnSortir->setCancel(false);
    const int r = runModal(f, [&] {
        QTest::keyClick(f.EditNom, Qt::Key_Escape);
        QTimer::singleShot(20, &f, [&] {
            EXPECT_TRUE(f.isVisible());
            // The form is ended with a result that no button carries, so a return of mrCancel
            // would show that Esc had closed it after all.
            f.setModalResult(mrIgnore);
        });
    });
    EXPECT_EQ(r, mrIgnore);
}

TEST_F(FormTest, OnCloseCanKeepTheFormOpenThroughTheModalResult) {
    TFrmProva f;
    int closes = 0;
    f.OnClose = [&](CloseAction&) {
        // Setting mrNone here withdraws the close under way. The first click gives closes = 1 and
        // the form stays; the second gives closes = 2, leaves the result alone and returns
        // mrCancel.
        if (++closes == 1) f.setModalResult(mrNone); // "No" to losing the changes
    };
    const int r = runModal(f, [&] {
        f.bbnSortir->Click();
        EXPECT_TRUE(f.isVisible());
        f.bbnSortir->Click();
    });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(closes, 2);
}

TEST_F(FormTest, AButtonWhoseHandlerRaisesStillClosesWithItsResult) {
    TFrmProva f;
    // Takes the place of the message boxes and records them; a real box would wait for an answer
    // inside the modal loop.
    ScopedMessageResponder answers;
    // The trailing "x" makes the text invalid whatever the decimal separator, so the handler
    // raises. The error becomes one message, and the button's mrOk is applied all the same.
    f.bbnAcceptar->OnClick = [] { StrToFloat("12,5x"); };
    const int r = runModal(f, [&] { f.bbnAcceptar->Click(); });
    EXPECT_EQ(r, mrOk);
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().type, MsgDlgType::mtError);
}

TEST_F(FormTest, KeyPreviewSeesKeysBeforeTheControl) {
    TFrmProva f;
    f.KeyPreview = true;
    std::vector<Word> formKeys, editKeys;
    f.OnKeyDown = [&](Word& key, TShiftState) {
        formKeys.push_back(key);
        if (key == VK_F8) key = 0; // dropped: the edit never sees it
    };
    // The character is changed by reference before the edit receives it, so typing "1.5" leaves
    // "1,5".
    f.OnKeyPress = [&](QChar& c) {
        if (c == u'.') c = u',';
    };
    f.EditCodi->OnKeyDown = [&](Word& key, TShiftState) { editKeys.push_back(key); };
    const int r = runModal(f, [&] {
        f.EditCodi->setFocus();
        QTest::keyClick(f.EditCodi, Qt::Key_F4);
        QTest::keyClick(f.EditCodi, Qt::Key_F8);
        typeText(f.EditCodi, "1.5");
        f.Close();
    });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(f.EditCodi->Text(), "1,5");
    // Only a lower bound, because the typed characters "1.5" add key-downs of their own after F4
    // and F8.
    ASSERT_GE(formKeys.size(), 2u);
    EXPECT_EQ(formKeys[0], VK_F4);
    EXPECT_EQ(formKeys[1], VK_F8);
    ASSERT_FALSE(editKeys.empty());
    EXPECT_EQ(editKeys[0], VK_F4);
    EXPECT_EQ(std::count(editKeys.begin(), editKeys.end(), Word(VK_F8)), 0);
    // Without key preview only the control sees its keys.
    f.KeyPreview = false;
    // The same form is shown a second time with its hooks still in place, so an empty list proves
    // that KeyPreview alone decides whether the form sees the keys.
    formKeys.clear();
    runModal(f, [&] {
        QTest::keyClick(f.EditCodi, Qt::Key_F4);
        f.Close();
    });
    EXPECT_TRUE(formKeys.empty());
}

TEST_F(FormTest, AKeyHandlerCanDropOrChangeTheKey) {
    TFrmProva f;
    f.EditCodi->OnKeyPress = [](QChar& c) {
        // A null character drops the key. Backspace arrives here as character 8 and must pass, or
        // nothing could be erased: "1a2b" leaves "12", and one Backspace makes it "1".
        if (!c.isDigit() && c != QChar(8)) c = QChar(); // a numeric search box
    };
    runModal(f, [&] {
        typeText(f.EditCodi, "1a2b");
        QTest::keyClick(f.EditCodi, Qt::Key_Backspace);
        f.Close();
    });
    EXPECT_EQ(f.EditCodi->Text(), "1");
}

TEST_F(FormTest, F1ShowsTheHelpOfTheControlOrTheForm) {
    TFrmProva f;
    std::vector<int> contexts;
    SetHelpResponder([&](int c, const QString&) { contexts.push_back(c); });
    runModal(f, [&] {
        QTest::keyClick(f.EditCodi, Qt::Key_F1);
        QTest::keyClick(f.EditNom, Qt::Key_F1);
        f.Close();
    });
    // The responder is global and holds a reference to the local vector, so it must be removed
    // before the test ends.
    SetHelpResponder({});
    EXPECT_EQ(contexts, (std::vector<int>{42, 3011}));
}

TEST_F(FormTest, RadioGroupAndCheckBoxEvents) {
    TFrmProva f;
    int radioClicks = 0, checkClicks = 0;
    f.rgrOrdre->OnClick = [&] { ++radioClicks; };
    f.ChkSons->OnClick = [&] { ++checkClicks; };
    runModal(f, [&] {
        const QPoint onItem(6, f.rgrOrdre->button(1)->height() / 2); // on the round mark
        QTest::mouseClick(f.rgrOrdre->button(1), Qt::LeftButton, {}, onItem);
        EXPECT_EQ(f.rgrOrdre->ItemIndex(), 1);
        QTest::mouseClick(f.rgrOrdre->button(1), Qt::LeftButton, {}, onItem); // the chosen item: no change
        f.rgrOrdre->setItemIndex(3);                                          // by code: the event runs too
        // Index -1 leaves no item chosen and counts as a change like any other.
        f.rgrOrdre->setItemIndex(-1);
        EXPECT_FALSE(f.rgrOrdre->button(3)->isChecked());
        QTest::mouseClick(f.ChkSons, Qt::LeftButton, {}, QPoint(6, f.ChkSons->height() / 2));
        EXPECT_TRUE(f.ChkSons->Checked());
        f.ChkSons->setChecked(false);
        f.Close();
    });
    // The first mouse click, setItemIndex(3) and setItemIndex(-1) make three; the click on the
    // item already chosen adds none. The check box counts one mouse click and one setChecked.
    EXPECT_EQ(radioClicks, 3);
    EXPECT_EQ(checkClicks, 2);
    // Four items in two columns: the third item starts the second column.
    EXPECT_GT(f.rgrOrdre->button(2)->x(), f.rgrOrdre->button(0)->x());
    EXPECT_EQ(f.rgrOrdre->button(2)->y(), f.rgrOrdre->button(0)->y());
    EXPECT_GT(f.rgrOrdre->button(1)->y(), f.rgrOrdre->button(0)->y());
}

TEST_F(FormTest, GeometryFontsAndAccelerators) {
    TFrmProva f;
    EXPECT_EQ(f.EditNom->geometry(), QRect(80, 8, 150, 21));
    EXPECT_EQ(f.bbnSortir->parentWidget(), f.pnlPeu);
    EXPECT_EQ(f.findChild<Edit*>("EditNom"), f.EditNom);
    EXPECT_EQ(f.font().family(), "Liberation Sans");
    EXPECT_EQ(f.font().pixelSize(), 11);
    // Windows font names are mapped to their Liberation counterparts, and a name without one, such
    // as "Wingdings", is passed through unchanged.
    EXPECT_EQ(VclFont("Times New Roman", 12, true).family(), "Liberation Serif");
    EXPECT_EQ(MapFontFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(MapFontFamily("Wingdings"), "Wingdings");
    // With a control to focus the label keeps the accelerator; without one it shows the text.
    EXPECT_EQ(f.lblNom->text(), "&Nom:");
    Label plain;
    // In the shown text a single "&" is dropped and "&&" becomes one "&", while Caption() must
    // return the string exactly as it was set.
    plain.setCaption("B&uscar && trobar");
    EXPECT_EQ(plain.text(), "Buscar & trobar");
    EXPECT_EQ(plain.Caption(), "B&uscar && trobar");
    // A main menu pushes the client area down.
    QMenuBar* menu = NewMainMenu(&f, "MainMenu1");
    QMenu* fitxers = NewMenu(menu, "Fitxers1", "&Fitxers", "&Ficheros");
    MenuItem* sortir = NewMenuItem(fitxers, "Sortir1", "&Sortir", "&Salir", QKeySequence("Ctrl+Q"));
    // The size is set again now that the menu takes part of the window: the 300 is the height
    // below the menu, so the window itself has to grow.
    f.setClientSize(400, 300);
    EXPECT_GT(f.Client()->y(), 0);
    EXPECT_EQ(f.ClientHeight(), 300);
    setIdioma("E");
    TradueixForm(&f);
    EXPECT_EQ(fitxers->title(), "&Ficheros");
    EXPECT_EQ(sortir->Caption(), "&Salir");
}

TEST_F(FormTest, MenuShortcutsRunTheirItem) {
    TFrmProva f;
    QMenuBar* menu = NewMainMenu(&f, "MainMenu1");
    QMenu* fitxers = NewMenu(menu, "Fitxers1", "&Fitxers");
    MenuItem* item = NewMenuItem(fitxers, "Gravar1", "&Gravar", "", QKeySequence(Qt::Key_F2));
    int runs = 0;
    item->OnClick = [&] { ++runs; };
    runModal(f, [&] {
        QTest::keyClick(f.EditNom, Qt::Key_F2);
        // A disabled item must not answer its shortcut, so of the two F2 presses only the first
        // counts.
        item->setEnabled(false);
        QTest::keyClick(f.EditNom, Qt::Key_F2);
        f.Close();
    });
    EXPECT_EQ(runs, 1);
}

TEST_F(FormTest, AnEditLeftWithAnIncompleteRequiredMaskKeepsTheFocus) {
    TFrmProva f;
    ScopedMessageResponder answers;
    // The mask asks for five digits, so "12" is incomplete.
    f.EditCodi->setEditMask("00000;1;_");
    runModal(f, [&] {
        f.EditCodi->setFocus();
        typeText(f.EditCodi, "12");
        f.EditNom->setFocus(); // refused: the message, and the focus comes back
        // The focus comes back through the event loop and not inside setFocus, hence the wait for
        // both the message and the focus.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !answers.requests().empty() && f.focusWidget() == f.EditCodi; }, 5000));
        EXPECT_EQ(f.focusWidget(), f.EditCodi);
        f.Close();
    });
    // Exactly one message: neither the returning focus nor the closing of the form may raise a
    // second.
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().type, MsgDlgType::mtError);
}

TEST_F(FormTest, CenteredFormsAndModalResultFromCode) {
    TFrmProva f;
    f.setPosition(FormPosition::poScreenCenter);
    int shows = 0;
    f.OnShow = [&] { ++shows; };
    const int r = runModal(f, [&] {
        const QRect screen = f.screen()->availableGeometry();
        // The tolerance absorbs integer rounding: on a screen 1920 wide QRect::center() gives 959,
        // while a form 400 wide placed at 760 has its middle at 960.
        EXPECT_NEAR(f.x() + f.width() / 2, screen.center().x(), 2);
        f.setModalResult(mrYes);
    });
    EXPECT_EQ(r, mrYes);
    EXPECT_EQ(shows, 1);
}

} // namespace
