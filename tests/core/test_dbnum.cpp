// The numeric and date edit on a real table: the typing rules of numbers, writing back, the
// negative colour, the clipboard, focus keys, blank and half-typed dates, and the calendar keys.
#include "core/dateform.h"
#include "core/dbnum.h"
#include "core/globals.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/table.h"

#include "dbf/table.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace core;

namespace {

// Keys in a short notation: "{" Home, "}" End, "<" Left, "[" Shift+Left, "\b" Backspace, "#" Delete;
// anything else is typed.
void tecleja(QWidget* w, const char* keys) {
    // keyClick delivers each key before it returns, so a key acts on the text and cursor that the
    // one before it left.
    for (const char* k = keys; *k; ++k) {
        switch (*k) {
        case '{':
            QTest::keyClick(w, Qt::Key_Home);
            break;
        case '}':
            QTest::keyClick(w, Qt::Key_End);
            break;
        case '<':
            QTest::keyClick(w, Qt::Key_Left);
            break;
        case '[':
            QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
            break;
        case '\b':
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case '#':
            QTest::keyClick(w, Qt::Key_Delete);
            break;
        default:
            QTest::keyClick(w, *k);
            break;
        }
    }
}

// A field left as nullopt is not set in the new record and stays blank, which lets a test start
// from an empty number or date.
struct Row {
    std::optional<double> import = std::nullopt;
    std::optional<double> codi = std::nullopt;
    std::optional<dbf::Date> data = std::nullopt;
};

// Puts a real table, its data source and a form with five edits together. The plain edits before
// and after give the focus somewhere to go, since leaving a bound edit is what writes its text
// back.
struct NumEdit : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<ui::Table> table;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<ui::Form> form;
    ui::Edit* before = nullptr;
    TDBNum* num = nullptr;  // NIMPORT N(12,2)
    TDBNum* codi = nullptr; // NCODI N(5,0)
    TDBNum* data = nullptr; // DDATA
    ui::Edit* after = nullptr;
    // Messages of exceptions raised inside event handlers, which do not reach the test as
    // exceptions.
    std::vector<QString> errors;
    ui::ExceptionHandler previous;

    void SetUp() override {
        ValorsInicials();
        G().Idioma = "C";
        // The handler captures this, so the previous one is kept and put back in TearDown, before
        // the fixture is gone.
        previous = ui::SetApplicationExceptionHandler(
            [this](const std::exception& e) { errors.push_back(QString::fromUtf8(e.what())); });
    }
    void TearDown() override {
        // Released from user to used: the edits on the form refer to the source, and the source to
        // the table. The handler stays in place until then, in case closing raises something.
        form.reset();
        source.reset();
        table.reset();
        ui::SetApplicationExceptionHandler(previous);
    }

    // Called by each test with its own rows. The table is filled and closed through the dbf layer
    // before the bound ui::Table opens it.
    void open(const std::vector<Row>& rows) {
        ASSERT_TRUE(dir.isValid());
        const std::string d = dir.path().toStdString();
        dbf::Table::createTable(d, "NUMS.DBF",
                                {{"NIMPORT", dbf::FieldType::Numeric, 12, 2},
                                 {"NCODI", dbf::FieldType::Numeric, 5, 0},
                                 {"DDATA", dbf::FieldType::Date, 8, 0}});
        dbf::Table t;
        t.open(d, "NUMS.DBF");
        for (const Row& r : rows) {
            t.append();
            if (r.import) t.setValue("NIMPORT", *r.import);
            if (r.codi) t.setValue("NCODI", *r.codi);
            if (r.data) t.setValue("DDATA", *r.data);
            t.post();
        }
        t.close();
        table = std::make_unique<ui::Table>();
        table->DatabaseName = dir.path();
        table->TableName = "NUMS.DBF";
        table->Open();
        source = std::make_unique<ui::DataSource>(nullptr, table.get());
        form = std::make_unique<ui::Form>();
        form->setClientSize(300, 160);
        before = ui::NewEdit(form.get(), "before", {8, 8, 100, 21});
        num = NewDBNum(form.get(), "num", {8, 36, 100, 21}, source.get(), "NIMPORT");
        // Eight characters with two decimals leave 8 - 2 - 1 = 5 places for the integer part; the
        // typing rules below rest on this sum.
        num->setMaxLength(8);
        num->setDecimals(2);
        codi = NewDBNum(form.get(), "codi", {8, 64, 100, 21}, source.get(), "NCODI");
        data = NewDBData(form.get(), "data", {8, 92, 100, 21}, source.get(), "DDATA");
        after = ui::NewEdit(form.get(), "after", {8, 120, 100, 21});
        // The window has to be exposed and active before keyboard focus can move between its
        // edits.
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }

    // With the Tab reason a line edit selects its whole text, so the keys that follow replace it
    // unless a cursor key comes first. Processing events lets work queued by the focus change
    // finish.
    void focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
};

} // namespace

// Each case types on a fresh record state and compares only the text shown; nothing is written to
// the table.
TEST_F(NumEdit, TypingRulesOfNumbers) {
    struct Case {
        const char* name;
        // The value of the record to type on; without one the first record is used, whose number
        // is blank.
        std::optional<double> start;
        // Integer places are maxLength less the decimals and the separator, or the whole of
        // maxLength when there are no decimals.
        int decimals, maxLength;
        TDisplayType display;
        // Traced for "}<[[[9" on 123,45: End and Left put the cursor before the 5, three
        // Shift+Left select "3,4", and 9 replaces them. As the separator is gone the 5 behind it
        // goes too, which leaves 129 instead of 1295.
        const char* keys;
        const char* shown;
    };
    // With 8 and 2 there are five integer places: in 123456 the 6 is swallowed and a comma appears
    // in its stead, so a further 6 becomes the first decimal. Backspace over the comma of 12345,6
    // is refused, because 123456 would need six places, while 12,5 may become 125. A comma at the
    // start of 1234 is refused, as four digits would follow it.
    const Case cases[] = {
        {"the integer part fills, then the separator comes in place of the digit",
         {},
         2,
         8,
         TDisplayType::ftFixed,
         "123456",
         "12345,"},
        {"decimals after the separator", {}, 2, 8, TDisplayType::ftFixed, "1234566", "12345,6"},
        {"a third decimal is refused", {}, 2, 8, TDisplayType::ftFixed, "123456678", "12345,67"},
        {"a second minus is refused, even at the start", {}, 2, 8, TDisplayType::ftFixed, "--5{-", "-5"},
        {"a minus after a digit is refused", {}, 2, 8, TDisplayType::ftFixed, "5-", "5"},
        {"a letter is refused", {}, 2, 8, TDisplayType::ftFixed, "1a2", "12"},
        {"no separator without decimals", {}, 0, 5, TDisplayType::ftFixed, "1,2", "12"},
        {"the length limit without decimals", {}, 0, 5, TDisplayType::ftFixed, "1234567", "12345"},
        {"a separator with too many digits after it", {}, 2, 8, TDisplayType::ftFixed, "1234{,", "1234"},
        {"a separator typed by hand", {}, 2, 8, TDisplayType::ftFixed, "12,345", "12,34"},
        {"a digit into a full integer part", {}, 2, 8, TDisplayType::ftFixed, "1234566{9", "12345,6"},
        {"backspace that would join too long a number",
         {},
         2,
         8,
         TDisplayType::ftFixed,
         "1234566<\b",
         "12345,6"},
        {"backspace that joins a short number", {}, 2, 8, TDisplayType::ftFixed, "12,5<\b", "125"},
        {"backspace in the integer part", {}, 2, 8, TDisplayType::ftFixed, "123\b", "12"},
        {"thousand separators go as soon as one types", 12345.5, 2, 9, TDisplayType::ftNumber, "}\b",
         "12345,5"},
        {"a selected separator takes the decimals with it", 123.45, 2, 8, TDisplayType::ftFixed, "}<[[[9",
         "129"},
        {"backspace over a selection removes only the selection", 123.45, 2, 8, TDisplayType::ftFixed,
         "}<<<[\b", "12,45"},
    };
    // One blank record and one for each start value used in the cases.
    open({{}, {123.45}, {12345.5}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->First();
        if (c.start) {
            // Searches by value, so a case depends on the amount and not on the position of its
            // record; running off the end stops the test.
            while (!table->Eof() && table->FieldByName("NIMPORT").AsFloat() != *c.start)
                table->Next();
            ASSERT_FALSE(table->Eof());
        }
        // Format, length and decimals are set before the edit gets the focus, so that the text
        // typed on is already in the form the case expects.
        num->setDisplayType(c.display);
        num->setMaxLength(c.maxLength);
        num->setDecimals(c.decimals);
        focus(num);
        tecleja(num, c.keys);
        EXPECT_EQ(num->EditText(), QString::fromLatin1(c.shown));
        // Cancelled before the focus moves away; otherwise leaving the edit would write the typed
        // text to the field and change the record for later cases.
        table->Cancel();
        focus(before);
    }
}

// Leaving the edit turns its text into a number in the field. The record stays in edit state, as
// posting is not the control's business.
TEST_F(NumEdit, WritingBackKeepsOnlyTheNumber) {
    struct Case {
        const char* name;
        const char* keys;
        double stored;
    };
    // The text is fully selected on entry, so a single Backspace empties it. Both an empty text
    // and a lone minus are stored as a real 0, not as a blank field.
    const Case cases[] = {
        {"whole and decimals", "1234566", 12345.6},
        {"negative", "-12,5", -12.5},
        {"a lone minus is 0", "-", 0},
        {"nothing left is 0", "\b", 0},
    };
    open({{7.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus(num);
        tecleja(num, c.keys);
        focus(after);
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(table->State(), ui::DataSetState::dsEdit);
        EXPECT_DOUBLE_EQ(table->FieldByName("NIMPORT").AsFloat(), c.stored);
        EXPECT_FALSE(table->FieldByName("NIMPORT").IsNull());
        // Brings the 7 back, so each case starts from the same record.
        table->Cancel();
    }
}

TEST_F(NumEdit, NegativeValuesShowInTheNegativeColour) {
    open({{-5.0}, {7.0}});
    const QColor positive = num->PositiveColor();
    // Changed while -5 is already on display: the new colour must show at once, without moving to
    // another record.
    num->setNegativeColor(Qt::red);
    EXPECT_DOUBLE_EQ(num->Value(), -5);
    EXPECT_EQ(num->EditText(), "-5,00");
    EXPECT_EQ(num->palette().color(QPalette::Text), QColor(Qt::red));
    // Moving the table is enough to refresh both value and colour, with no focus on the edit.
    table->Next();
    EXPECT_DOUBLE_EQ(num->Value(), 7);
    EXPECT_EQ(num->palette().color(QPalette::Text), positive);
}

TEST_F(NumEdit, PasteIsReformattedOrRefused) {
    struct Case {
        const char* clip;
        const char* shown;
    };
    // Pasted text is cleaned and then formatted: the thousands point of 1.234,5 goes, and abc
    // leaves nothing, which counts as 0. 123456789 would become 123456789,00, twelve characters
    // where eight fit.
    const Case cases[] = {
        {"12,5", "12,50"}, {"1.234,5", "1234,50"},
        {"abc", "0,00"},   {"123456789", "1,50"}, // too long once formatted: the old text stays
        {"1-2", "1,50"},                          // not a number: the old text stays
    };
    open({{1.5}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        QApplication::clipboard()->setText(QString::fromLatin1(c.clip));
        focus(num); // selects the whole text
        QTest::keyClick(num, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(num->EditText(), QString::fromLatin1(c.shown));
        // Undoes the paste before the focus leaves, so the next case again starts from 1,50.
        table->Cancel();
        focus(before);
    }
}

TEST_F(NumEdit, EscapePutsTheFieldBack) {
    open({{5.0}});
    focus(num);
    tecleja(num, "99");
    EXPECT_EQ(num->EditText(), "99");
    QTest::keyClick(num, Qt::Key_Escape);
    EXPECT_EQ(num->EditText(), "5,00");
    // Escape is used up by the edit to undo the typing; the form must not take it as a request to
    // close.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(NumEdit, WholeNumberFieldsTakeNoDecimals) {
    open({{1.0, 42.0}});
    codi->setMaxLength(5);
    // The request for two decimals gives way to the field, which is defined with none.
    codi->setDecimals(2);
    focus(codi);
    EXPECT_EQ(codi->Decimals(), 0);
    EXPECT_EQ(codi->EditText(), "42");
    // End drops the selection, so the digits are appended: 42, then 3, the comma refused, then 4
    // gives 4234.
    tecleja(codi, "}3,4");
    EXPECT_EQ(codi->EditText(), "4234");
}

TEST_F(NumEdit, ConsultingSourceRefusesTyping) {
    open({{5.0}});
    // Without AutoEdit the control may not put the table into edit state by itself, so the key is
    // refused and the table keeps browsing.
    source->AutoEdit = false;
    focus(num);
    tecleja(num, "}7");
    EXPECT_EQ(num->EditText(), "5,00");
    EXPECT_EQ(table->State(), ui::DataSetState::dsBrowse);
}

TEST_F(NumEdit, EnterAndArrowsMoveTheFocus) {
    struct Case {
        const char* name;
        int key;
        bool tabOnEnter;
        const char* focused;
    };
    // The neighbours follow from the order in which open creates the edits: before, num, codi.
    const Case cases[] = {
        {"Up goes to the previous control", Qt::Key_Up, false, "before"},
        {"Down goes to the next control", Qt::Key_Down, false, "codi"},
        {"Enter stays without TabOnEnterKey", Qt::Key_Return, false, "num"},
        {"Enter moves with TabOnEnterKey", Qt::Key_Return, true, "codi"},
    };
    open({{5.0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        num->TabOnEnterKey = c.tabOnEnter;
        // Each case starts from num again, as the previous one may have moved the focus.
        focus(num);
        QTest::keyClick(num, Qt::Key(c.key));
        QCoreApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget());
        // Compared by object name, the second argument given to the edits when they were created.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focused);
    }
}

TEST_F(NumEdit, LeavingDates) {
    struct Case {
        const char* name;
        const char* keys;
        bool error;
        QDate stored; // null: an empty date
    };
    // Digits are typed as day, month and year without separators: 15031999 is 15 March 1999. A
    // cleared date is valid and stored as empty; "12" is incomplete, so the record keeps 1 January
    // 2000.
    const Case cases[] = {
        {"a cleared date is stored empty", "#", false, {}},
        {"a whole date", "15031999", false, {1999, 3, 15}},
        {"a half-typed date raises and keeps the focus", "12", true, {2000, 1, 1}},
    };
    open({{1.0, 1.0, dbf::Date{2000, 1, 1}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        focus(data);
        tecleja(data, c.keys);
        focus(after);
        // Gives events posted during the focus change another turn before the test looks at where
        // the focus ended up.
        QCoreApplication::processEvents();
        EXPECT_EQ(!errors.empty(), c.error);
        EXPECT_EQ(QApplication::focusWidget() == data, c.error);
        EXPECT_EQ(table->FieldByName("DDATA").AsDate(), c.stored);
        // Restores the field first. With the half-typed date still in the edit, moving on to
        // before would raise the same error again.
        table->Cancel();
        focus(before);
    }
}

TEST_F(NumEdit, F4OpensTheCalendarOnlyOnDates) {
    open({{1.0, 1.0, dbf::Date{2000, 1, 1}}});
    struct Case {
        const char* name;
        TDBNum* edit;
        bool opens;
    };
    for (const Case& c : {Case{"date", data, true}, Case{"number", num, false}}) {
        SCOPED_TRACE(c.name);
        focus(c.edit);
        ASSERT_EQ(table->State(), ui::DataSetState::dsBrowse);
        bool opened = false;
        // Starts with a state the check below does not accept, so a calendar that never opened
        // cannot pass for one that did.
        ui::DataSetState inside = ui::DataSetState::dsInactive;
        // Queued before the key is sent, because a modal calendar keeps keyClick from returning.
        // The timer fires inside the calendar's own event loop; for the number no dialog opens,
        // and it fires during processEvents and finds nothing.
        QTimer::singleShot(0, form.get(), [&] {
            if (auto* d = qobject_cast<TDtForm*>(QApplication::activeModalWidget())) {
                opened = true;
                // The record is already in edit state while the calendar is open, before a day has
                // been chosen.
                inside = table->State();
                EXPECT_EQ(EditorDataActiu.data(), data);
                // Closes the calendar without taking a day, so the stored date must still be 1
                // January 2000 afterwards.
                d->BitBtn2->Click();
            }
        });
        QTest::keyClick(c.edit, Qt::Key_F4);
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(inside, ui::DataSetState::dsEdit);
        }
        EXPECT_EQ(table->FieldByName("DDATA").AsDate(), QDate(2000, 1, 1));
        table->Cancel();
    }
}

TEST_F(NumEdit, DoubleClickOnADateOpensTheCalendar) {
    open({{1.0, 1.0, dbf::Date{2000, 1, 1}}});
    int dblClicks = 0;
    // The user's own handler is still called, once, besides the opening of the calendar.
    data->OnDblClick = [&] { ++dblClicks; };
    bool opened = false;
    QTimer::singleShot(0, form.get(), [&] {
        if (auto* d = qobject_cast<TDtForm*>(QApplication::activeModalWidget())) {
            opened = true;
            // Only the day changes; month and year stay those of the field, so accepting gives 9
            // January 2000.
            d->Calendar->setDay(9);
            d->BitBtn1->Click();
        }
    });
    QTest::mouseDClick(data, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened);
    EXPECT_EQ(dblClicks, 1);
    // The accepted date is in the field as well as in the text, without the edit having lost the
    // focus.
    EXPECT_EQ(table->FieldByName("DDATA").AsDate(), QDate(2000, 1, 9));
    EXPECT_EQ(data->EditText(), "09/01/2000");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own application class takes the place of QApplication here and must exist
    // before the tests create their forms. Tests register themselves during static initialisation,
    // so the one defined after main runs too.
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}

// Typing on entry replaces the value already there, however the focus arrived. If the keys were
// inserted instead, the old digits would remain in the stored value.
TEST_F(NumEdit, AValueTheProgramFilledInIsReplacedByTypingOnEntering) {
    open({{1234.5, 12, dbf::Date{2020, 3, 4}}});
    struct Case {
        const char* name;
        // A pointer to a member of the fixture, resolved against this inside the loop.
        TDBNum* NumEdit::*edit;
        // Qt's line edit selects its text by itself for Tab but not for OtherFocusReason, so the
        // cases entered from code show that the control does the selecting.
        Qt::FocusReason reason;
        const char* typed;
        const char* field;
        dbf::Value stored;
    };
    // The dates are typed day first: 01022003 is 1 February 2003, not 2 January.
    const Case cases[] = {
        {"an amount, by Tab", &NumEdit::num, Qt::TabFocusReason, "7", "NIMPORT", dbf::Value(7.0)},
        {"an amount, from code", &NumEdit::num, Qt::OtherFocusReason, "7", "NIMPORT", dbf::Value(7.0)},
        {"a whole number, by Tab", &NumEdit::codi, Qt::TabFocusReason, "3", "NCODI", dbf::Value(3.0)},
        {"a date, by Tab", &NumEdit::data, Qt::TabFocusReason, "01022003", "DDATA",
         dbf::Value(dbf::Date{2003, 2, 1})},
        {"a date, from code", &NumEdit::data, Qt::OtherFocusReason, "01022003", "DDATA",
         dbf::Value(dbf::Date{2003, 2, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass left its value written but not posted. Cancelling puts the original
        // record back; the first pass has nothing to cancel.
        if (table->Editing()) table->Cancel();
        focus(before);
        TDBNum* e = this->*c.edit;
        e->setFocus(c.reason);
        QCoreApplication::processEvents();
        tecleja(e, c.typed);
        focus(after);
        // Values are compared as text, so one line serves for numbers and dates alike. The field
        // is read while the record is still unposted.
        EXPECT_EQ(table->FieldByName(c.field).Value().toString(), c.stored.toString()) << e->Text().toStdString();
    }
    EXPECT_TRUE(errors.empty());
}
