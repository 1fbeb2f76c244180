// The shared dialogs, the language choice and the application's exception hook.
#include "ui/exceptions.h"
#include "ui/idioma.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QLabel>
#include <QLocale>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace ui;

namespace {

class LanguageTest : public ::testing::Test {
protected:
    // The provider goes first, because setIdioma has no effect while one is installed. Both
    // settings are shared by the whole program and would otherwise reach the next test.
    void TearDown() override {
        setIdiomaProvider({});
        setIdioma("E");
    }
};

TEST_F(LanguageTest, EveryValueButCIsSpanish) {
    // The comparison is exact: a lower-case "c" and an empty value both give Spanish.
    for (const char* value : {"C", "E", "X", "c", ""}) {
        setIdioma(value);
        EXPECT_EQ(TextIdioma("Gravar", "Grabar"), QString(value) == "C" ? "Gravar" : "Grabar") << value;
    }
}

TEST_F(LanguageTest, AProviderIsTheOnlySource) {
    QString globals = "C";
    // The provider reads the variable by reference at each question, so the later change to "E" is
    // seen without another call. It refers to a local, so TearDown has to remove it before the
    // language is asked for again.
    setIdiomaProvider([&] { return globals; });
    setIdioma("E"); // no effect while the program keeps the language itself
    EXPECT_EQ(Idioma(), "C");
    globals = "E";
    EXPECT_EQ(TextIdioma("a", "b"), "b");
}

struct DialogCase {
    const char* idioma;
    // One signature serves questions and notices alike: the notices return nothing, so lambdas
    // wrap them and return a 0 that is not checked.
    std::function<int()> show;
    MsgDlgType type;
    MsgDlgButtons buttons;
    const char* text;
};

TEST_F(LanguageTest, TheSixSharedDialogs) {
    const DialogCase cases[] = {
        {"C", PreguntaGravar, MsgDlgType::mtConfirmation, mbYesNo, "Gravar les modificacions?"},
        {"E", PreguntaGravar, MsgDlgType::mtConfirmation, mbYesNo, "Grabar las modificaciones?"},
        {"C", PreguntaPerdre, MsgDlgType::mtConfirmation, mbYesNo, "¿Perdre les modificacions?"},
        {"E", PreguntaPerdre, MsgDlgType::mtConfirmation, mbYesNo, "¿Perder las modificaciones?"},
        {"C",
         [] {
             AvisRegistreGravat("12");
             return 0;
         },
         MsgDlgType::mtInformation, mbOK, "Registre Gravat amb el codi: 12"},
        {"E",
         [] {
             AvisRegistreGravat("12");
             return 0;
         },
         MsgDlgType::mtInformation, mbOK, "Registro grabado con el código: 12"},
        {"C",
         [] {
             AvisCodiExisteix("7", "SOLER");
             return 0;
         },
         MsgDlgType::mtError, mbOK, "El codi 7 ja existeix. Correspon a SOLER."},
        {"E",
         [] {
             AvisCodiExisteix("7", "SOLER");
             return 0;
         },
         MsgDlgType::mtError, mbOK, "El código 7 ya existe. Corresponde a SOLER."},
        {"C", [] { return PreguntaEsborrar("SOLER"); }, MsgDlgType::mtConfirmation, mbYesNo,
         "Esborrar el registre corresponent a SOLER"},
        {"E", [] { return PreguntaEsborrar("SOLER"); }, MsgDlgType::mtConfirmation, mbYesNo,
         "Borrar el registro correspondiente a SOLER"},
        {"C", PreguntaImprimirFitxa, MsgDlgType::mtConfirmation, mbYesNo, "Imprimir la fitxa?: "},
        {"E", PreguntaImprimirFitxa, MsgDlgType::mtConfirmation, mbYesNo, "¿Imprimir la ficha? "},
    };
    for (const DialogCase& c : cases) {
        setIdioma(c.idioma);
        // The responder takes the place of the box and records what was asked, so nothing waits
        // for a user. A new one for each case keeps the request count at one.
        ScopedMessageResponder answers(mrNo);
        const int result = c.show();
        ASSERT_EQ(answers.requests().size(), 1u) << c.text;
        // The expected texts hold accents and "¿" as UTF-8 bytes, so they are decoded before the
        // comparison.
        EXPECT_EQ(answers.last().text, QString::fromUtf8(c.text));
        EXPECT_EQ(answers.last().type, c.type) << c.text;
        EXPECT_EQ(answers.last().buttons, c.buttons) << c.text;
        EXPECT_EQ(answers.last().helpContext, 0);
        // A notice with one OK button has no answer to pass on. For the questions, mrNo has to
        // come back through the function unchanged.
        if (c.buttons == mbYesNo) {
            EXPECT_EQ(result, mrNo) << c.text;
        }
    }
}

TEST_F(LanguageTest, ButtonAndCaptionTexts) {
    setIdioma("C");
    // The "&" marks the shortcut letter and is part of the button's text, so it differs with the
    // language too.
    EXPECT_EQ(ButtonText(mbOK), "D'&acord");
    EXPECT_EQ(MessageCaption(MsgDlgType::mtWarning), "Avís");
    setIdioma("E");
    EXPECT_EQ(ButtonText(mbOK), "&Aceptar");
    EXPECT_EQ(ButtonText(mbCancel), "&Cancelar");
    EXPECT_EQ(MessageCaption(MsgDlgType::mtConfirmation), "Confirmación");
}

TEST_F(LanguageTest, ARealBoxIsAnsweredFromATimer) {
    setIdioma("E");
    QStringList seen;
    // MessageDlg blocks in its own event loop until the box closes, so the answer has to be queued
    // beforehand. The timer fires inside that loop, when the box is already the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The texts are gathered in a loop of their own, before the click closes the box.
        for (QAbstractButton* b : box->buttons())
            seen << b->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "&No") b->click();
    });
    EXPECT_EQ(MessageDlg("¿Seguro?", MsgDlgType::mtConfirmation, mbYesNo), mrNo);
    EXPECT_EQ(seen, QStringList({"&Sí", "&No"}));
    // Escape gives the mildest answer the box offers: mrNo for Yes and No, and mrCancel below,
    // where there is a Cancel button. The timer fires once, so each box needs its own.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("¿Seguro?", MsgDlgType::mtConfirmation, mbYesNo), mrNo);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(MessageDlg("¿Seguro?", MsgDlgType::mtWarning, mbYesNoCancel), mrCancel);
}

class HookTest : public ::testing::Test {
protected:
    // An empty handler brings back the default one. The handlers of these tests capture locals, so
    // none may stay installed after its test.
    void TearDown() override { SetApplicationExceptionHandler({}); }
};

TEST_F(HookTest, TheDefaultHandlerShowsTheStandardBox) {
    // A full stop is added when the last character has a higher code than ".". "2" and "?" lie
    // above it and get one; "!" lies below and "." is equal, so those two texts stay as they are.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Grup no existeix.", "Grup no existeix."},
        {"Valor: 12", "Valor: 12."},
        {"Error!", "Error!"},
        {"Segur?", "Segur?."}, // as the class library did: any last character above "."
    };
    for (auto& c : cases) {
        ScopedMessageResponder answers;
        // Protect returns false when the call threw, and the message has already been shown by
        // then.
        EXPECT_FALSE(Protect([&] { throw ECamps(QString::fromUtf8(c.message)); }));
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_EQ(answers.last().text, QString::fromUtf8(c.shown));
        EXPECT_EQ(answers.last().type, MsgDlgType::mtError);
        EXPECT_EQ(answers.last().buttons, mbOK);
    }
}

TEST_F(HookTest, SilentAbortReachesNobody) {
    int handled = 0;
    SetApplicationExceptionHandler([&](const std::exception&) { ++handled; });
    ScopedMessageResponder answers;
    // Abort also makes Protect return false, but its exception is dropped before the handler and
    // the box, so the caller learns that the work stopped and the user sees nothing.
    EXPECT_FALSE(Protect([] { Abort(); }));
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(answers.empty());
}

TEST_F(HookTest, TheInstalledHandlerGetsEveryException) {
    std::vector<std::string> got;
    // The text is copied into a string, because what() points into an exception that is gone once
    // the handling ends.
    SetApplicationExceptionHandler([&](const std::exception& e) { got.push_back(e.what()); });
    ScopedMessageResponder answers;
    Protect([] { throw ECamps("Camp buit", "Campo vacío"); });
    Protect([] { throw std::runtime_error("disk"); });
    // An int is no std::exception, so the handler, which takes one, is given a substitute with the
    // text "Unknown exception".
    Protect([] { throw 42; });
    // Without a throw the result is true and the handler is not called, so the list stays at
    // three.
    EXPECT_TRUE(Protect([] {}));
    setIdioma("E");
    EXPECT_EQ(got, (std::vector<std::string>{"Campo vacío", "disk", "Unknown exception"}));
    EXPECT_TRUE(answers.empty());
}

TEST_F(HookTest, AFailingHandlerStillShowsTheMessage) {
    // The handler fails while it deals with the first error. The box then shows that first message
    // and not the handler's own "log is read-only".
    SetApplicationExceptionHandler(
        [](const std::exception&) { throw std::runtime_error("log is read-only"); });
    ScopedMessageResponder answers;
    Protect([] { throw EConvertError("'x' is not a valid date"); });
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().text, "'x' is not a valid date.");
}

TEST_F(HookTest, GuardedSlotsNeverLetAnExceptionOut) {
    ScopedMessageResponder answers;
    QObject sender;
    int calls = 0;
    // Qt does not support exceptions that pass through a signal's emission, so Guarded has to stop
    // them inside the slot.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender, Guarded([&](const QString& n) {
        ++calls;
        if (n == "bad") throw ECamps("bad", "bad");
    }));
    // The signal is sent when the name changes, so two different names give two calls. The first
    // shows nothing and the second shows one box.
    sender.setObjectName("good");
    sender.setObjectName("bad");
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().text, "bad.");
}

TEST_F(HookTest, AnExceptionFromAnEventFunctionStopsAtTheApplication) {
    // The exception starts in event() itself, where no Guarded wrapper stands between it and Qt.
    // It has to be stopped at the application, through which sendEvent delivers.
    struct Thrower : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw ECamps("from an event", "from an event");
            return QObject::event(e);
        }
    } thrower;
    ScopedMessageResponder answers;
    // sendEvent does not take ownership, so the event can live on the stack; a posted event could
    // not.
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &e);
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().text, "from an event.");
}

TEST(ScopedMessageResponder, AnswersInOrderThenTheDefault) {
    // The first argument is the default answer and the list is used up in order before it: mrNo,
    // mrCancel, then mrYes for the third question.
    ScopedMessageResponder answers(mrYes, {mrNo, mrCancel});
    EXPECT_EQ(MessageDlg("1", MsgDlgType::mtConfirmation, mbYesNoCancel), mrNo);
    EXPECT_EQ(MessageDlg("2", MsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);
    EXPECT_EQ(MessageDlg("3", MsgDlgType::mtConfirmation, mbYesNoCancel), mrYes);
    {
        // The innermost responder gets the requests while it lives, and its end gives them back to
        // the outer one. Responders must therefore end in the reverse order of their creation, as
        // scopes do.
        ScopedMessageResponder inner(mrOk);
        ShowMessage("inner");
        EXPECT_EQ(inner.requests().size(), 1u);
    }
    ShowMessage("outer again");
    // Three questions and the last message make four; "inner" went to the other responder.
    EXPECT_EQ(answers.requests().size(), 4u);
    EXPECT_EQ(answers.last().text, "outer again");
}

} // namespace

namespace {

// The engine's errors of a value reach the user in the program's language, naming the field the
// engine names; a field of the forms layer names itself.
TEST_F(HookTest, TheEnginesValueErrorsAreShownInTheLanguage) {
    using K = dbf::ValueError::Kind;
    struct Case {
        const char* idioma;
        K kind;
        const char* value;
        // An empty field name selects the wording without a field, as in "'1e30' no es un valor
        // entero válido."
        const char* field;
        const char* shown;
    };
    // The kind chooses the sentence, and the value is repeated as it was entered. A number too
    // wide for its field is shown without quotes, the other kinds with them.
    const Case cases[] = {
        {"C", K::Number, "à", "NPREU", "'à' no és un valor numèric vàlid per al camp NPREU."},
        {"E", K::Number, "à", "NPREU", "'à' no es un valor numérico válido para el campo NPREU."},
        {"C", K::Date, "31/02/2020", "DATFRA", "'31/02/2020' no és una data vàlida per al camp DATFRA."},
        {"E", K::Date, "31/02/2020", "DATFRA", "'31/02/2020' no es una fecha válida para el campo DATFRA."},
        {"C", K::NumberTooWide, "123456789", "NCODICL", "El valor 123456789 no cap al camp NCODICL."},
        {"E", K::TextTooLong, "PUIG I FILLS", "", "El texto 'PUIG I FILLS' es demasiado largo."},
        {"E", K::Integer, "1e30", "", "'1e30' no es un valor entero válido."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        setIdioma(c.idioma);
        ScopedMessageResponder answers;
        // "engine words" is the error's own text. It must not reach the user, as the message is
        // built anew from kind, value and field.
        EXPECT_FALSE(Protect([&] { throw dbf::ValueError(c.kind, c.value, "engine words", c.field); }));
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_EQ(answers.last().text, QString::fromUtf8(c.shown));
    }
    // The fixture's TearDown resets the handler and not the language, so Spanish is put back here
    // for the tests that follow.
    setIdioma("E");
}

TEST_F(LanguageTest, QtsOwnDialogsSpeakTheLanguage) {
    struct Case {
        const char* idioma;
        QLocale::Language locale;
    };
    const Case cases[] = {{"C", QLocale::Catalan}, {"E", QLocale::Spanish}};
    const QString english = QStringLiteral("&Basic colors");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        // The language is loaded before the dialog is built, because its widgets take their texts
        // when they are created. A missing translation makes the load fail and ends the test here.
        ASSERT_TRUE(LoadQtTranslations(c.idioma));
        EXPECT_EQ(QLocale().language(), c.locale);
        // A real colour dialog, Qt's own widgets: its texts come translated.
        QColorDialog d;
        // A native dialog has no Qt labels or buttons to search, so Qt's own version is asked for.
        d.setOption(QColorDialog::DontUseNativeDialog);
        QStringList texts;
        for (QLabel* l : d.findChildren<QLabel*>())
            texts << l->text();
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            texts << b->text();
        // The absence of the English texts is not enough, since an empty list would pass too. The
        // translated label is therefore looked for below.
        EXPECT_FALSE(texts.contains(english)) << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("Cancel"))) << texts.join('|').toStdString();
        const QString basic = QCoreApplication::translate("QColorDialog", "&Basic colors");
        // If no translation were found, translate would return the source text and the search
        // after it would compare English with English.
        EXPECT_NE(basic, english);
        EXPECT_TRUE(texts.contains(basic)) << texts.join('|').toStdString();
    }
    // Switching back replaces what was loaded.
    ASSERT_TRUE(LoadQtTranslations("C"));
    const QString ca = QCoreApplication::translate("QColorDialog", "&Basic colors");
    ASSERT_TRUE(LoadQtTranslations("E"));
    // The same source text has to give another result after the second load, which it would not do
    // if the Catalan texts still answered first.
    EXPECT_NE(QCoreApplication::translate("QColorDialog", "&Basic colors"), ca);
}

} // namespace
