// Edit masks: the two texts of a mask, and typing into a masked edit.
#include "ui/controls.h"
#include "ui/exceptions.h"
#include "ui/mask.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace ui;

namespace {

// The mask has three parts split by semicolons. The pattern gives ten positions, eight digits and
// slashes at 2 and 5, and the leading "!" takes none of them. The 1 keeps the slashes in the text,
// and the "_" is what an empty position shows on screen.
const QString kDate = QStringLiteral("!99/99/9999;1;_");

TEST(EditMask, DateMaskBlanksAreSpacesInTheText) {
    EditMask m(kDate);
    ASSERT_EQ(m.size(), 10);
    EXPECT_EQ(m.blankEditText(), "__/__/____");
    // What a date field and the blank-date check see for an untouched date.
    EXPECT_EQ(m.textFromEditText(m.blankEditText()), "  /  /    ");
    // The two texts differ in their blanks: "_" on screen is a space in the stored text, while the
    // slashes stay. The string therefore keeps its ten characters and each digit its place.
    EXPECT_EQ(m.textFromEditText("12/__/____"), "12/  /    ");
    EXPECT_EQ(m.editTextFromText("12/05/2003"), "12/05/2003");
    EXPECT_EQ(m.editTextFromText(""), "__/__/____");
    EXPECT_EQ(m.editTextFromText("  /  /    "), "__/__/____");
    EXPECT_TRUE(m.isBlank("__/__/____"));
    EXPECT_FALSE(m.isBlank("1_/__/____"));
    EXPECT_EQ(m.firstMissing("__/__/____"), -1); // every position optional
    EXPECT_TRUE(m.isLiteral(2));
    // Position 2 is the first slash, so a search for a place to type moves past it to 3 going
    // forward and to 1 going back.
    EXPECT_EQ(m.nextEditable(2), 3);
    EXPECT_EQ(m.prevEditable(2), 1);
}

// ">" turns the letters after it to upper case, "<" to lower case and "<>" ends the conversion, so
// "Q" stays "Q" at position 1 of ">L<>l". With "><" the later marker wins. These markers take no
// position. A backslash makes the next character a literal, so position 0 of "\\A9" refuses even
// an "A".
TEST(EditMask, CharacterClassesCaseAndLiterals) {
    struct Case {
        const char* definition;
        int pos;
        char typed;
        char stored; // 0: refused
    } cases[] = {
        {"99", 0, '5', '5'},    {"99", 0, 'a', 0},    {"00", 1, ' ', 0},    {"LL", 0, 'x', 'x'},
        {"LL", 0, '1', 0},      {">LL", 1, 'q', 'Q'}, {"<LL", 0, 'Q', 'q'}, {"><LL", 0, 'Q', 'q'},
        {"AA", 0, '7', '7'},    {"AA", 0, '-', 0},    {"CC", 0, '-', '-'},  {"##", 0, '-', '-'},
        {"##", 0, '+', '+'},    {"##", 0, 'x', 0},    {"\\A9", 0, 'A', 0},  {"\\A9", 1, '3', '3'},
        {">L<>l", 1, 'Q', 'Q'},
    };
    for (const Case& c : cases) {
        EditMask m(QString::fromLatin1(c.definition));
        const QChar got = m.accept(c.pos, QLatin1Char(c.typed));
        // A null character is the refusal, so the stored value 0 has to be tested apart from a
        // real character.
        if (c.stored == 0)
            EXPECT_TRUE(got.isNull()) << c.definition << " " << c.typed;
        else
            EXPECT_EQ(got, QLatin1Char(c.stored)) << c.definition << " " << c.typed;
    }
    EXPECT_EQ(EditMask("\\A99;1;_").blankEditText(), "A__");
}

TEST(EditMask, LiteralsNotSavedAndRequiredPositions) {
    // The middle 0 leaves the literals out of the text, so "123-456" on screen is stored as
    // "123456" and the dash is put back on the way in.
    EditMask m("000-000;0;_");
    EXPECT_EQ(m.editTextFromText("123456"), "123-456");
    EXPECT_EQ(m.textFromEditText("123-456"), "123456");
    // "0" demands a digit where "9" lets it stay blank, so the empty position 2 is reported here,
    // and -1 means nothing is missing.
    EXPECT_EQ(m.firstMissing("12_-456"), 2);
    EXPECT_EQ(m.firstMissing("123-456"), -1);
    EditMask blank("99;1;*");
    EXPECT_EQ(blank.blankEditText(), "**");
    // The third part changes the blank on screen alone: with "*" an empty position still becomes a
    // space in the text.
    EXPECT_EQ(blank.textFromEditText("4*"), "4 ");
}

class MaskEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit.setEditMask(kDate);
        edit.show();
        edit.activateWindow();
        // Key events and focus need an active window. A failed assertion in SetUp also keeps the
        // test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        edit.setCursorPosition(0);
    }
    void type(const char* keys) {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(&edit, *k);
    }
    Edit edit;
};

TEST_F(MaskEditTest, TypingFillsPositionsAndSkipsLiterals) {
    EXPECT_EQ(edit.EditText(), "__/__/____");
    // "12" fills positions 0 and 1, the slash at 2 is passed over, and "05" lands on 3 and 4.
    type("1205");
    EXPECT_EQ(edit.EditText(), "12/05/____");
    EXPECT_EQ(edit.Text(), "12/05/    ");
    type("x"); // refused by a digit position
    EXPECT_EQ(edit.EditText(), "12/05/____");
    type("2003");
    EXPECT_EQ(edit.Text(), "12/05/2003");
    type("9"); // past the end: nothing changes
    EXPECT_EQ(edit.Text(), "12/05/2003");
    EXPECT_TRUE(edit.Modified());
}

TEST_F(MaskEditTest, TypingALiteralStepsOverIt) {
    // After the "1" the cursor is on a digit position, where "/" is refused, so the text stays as
    // it was.
    type("1/");
    EXPECT_EQ(edit.EditText(), "1_/__/____");
    // Position 2 holds the slash itself, so typing "/" moves on to 3 and the "3" lands there.
    edit.setCursorPosition(2);
    type("/3");
    EXPECT_EQ(edit.EditText(), "1_/3_/____");
}

TEST_F(MaskEditTest, BackspaceAndDeleteBlankPositions) {
    edit.setText("12/05/2003");
    edit.setCursorPosition(6); // after the second literal
    // The character before the cursor is the slash at 5, which can't be removed, so the digit
    // before it, the "5" at position 4, is blanked instead.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.EditText(), "12/0_/2003");
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.EditText(), "_2/0_/2003");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.EditText(), "__/__/____");
    EXPECT_EQ(edit.Text(), "  /  /    ");
}

TEST_F(MaskEditTest, TypingOverASelectionReplacesIt) {
    edit.setText("12/05/2003");
    // The selection covers "12/05". Its digits are blanked first and the slash is kept, then the
    // "3" goes into position 0; the year lies outside and stays.
    edit.setSelection(0, 5);
    type("3");
    EXPECT_EQ(edit.EditText(), "3_/__/2003");
}

TEST_F(MaskEditTest, EscapeRestoresTheTextItHadOnEntry) {
    // The text to restore is the one held when the focus arrives, so it has to be set while the
    // edit is without focus.
    edit.clearFocus();
    edit.setText("01/01/2001");
    edit.setFocus();
    ASSERT_TRUE(edit.hasFocus());
    edit.setCursorPosition(0);
    type("99");
    EXPECT_EQ(edit.Text(), "99/01/2001");
    // The edit claims Escape while there is typing to undo and gives it up once the old text is
    // back.
    EXPECT_TRUE(edit.WantsSpecialKey(Qt::Key_Escape));
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(edit.Text(), "01/01/2001");
    EXPECT_FALSE(edit.WantsSpecialKey(Qt::Key_Escape));
}

TEST(MaskEdit, ValidateRefusesARequiredBlank) {
    Edit e;
    e.setEditMask("00/00/0000;1;_");
    // Eight characters leave the last two year positions blank. ValidateEdit throws and puts the
    // cursor on the first of them, position 8.
    e.setText("12/05/20");
    EXPECT_THROW(e.ValidateEdit(), EMaskError);
    EXPECT_EQ(e.cursorPosition(), 8);
    e.setText("12/05/2003");
    EXPECT_NO_THROW(e.ValidateEdit());
}

TEST(MaskEdit, ChangingTheMaskKeepsTheText) {
    Edit e;
    e.setText("12/05/2003");
    e.setEditMask(kDate);
    EXPECT_EQ(e.EditText(), "12/05/2003");
    // An empty mask takes the masking away but leaves the text, slashes included.
    e.setEditMask({});
    EXPECT_EQ(e.Text(), "12/05/2003");
    EXPECT_FALSE(e.IsMasked());
}

} // namespace
