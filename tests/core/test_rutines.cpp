/*
 * Pins down the results of the text, date and file helpers at their edges: empty and over-long
 * text, month ends, missing files. The helpers are called directly and the tests share no state,
 * so they can run in any order. Several expected values look odd but are the behaviour callers
 * get, such as a count of months that includes both ends.
 */
#include "core/rutines.h"
#include "ui/exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

TEST(TextHelpers, BlanksAndAlignment) {
    // Only trailing blanks go; leading ones stay.
    EXPECT_EQ(TreuEspais("  ab  "), "  ab");
    EXPECT_EQ(TreuEspais("   "), "");
    EXPECT_TRUE(EsBuit("   "));
    EXPECT_FALSE(EsBuit(" x"));
    EXPECT_EQ(Espais(0), "");
    EXPECT_EQ(Espais(-3), "");
    EXPECT_EQ(RepeteixCaracter('*', 3), "***");
    // Text that is too long keeps its first characters, while OmpleZeros below pads but does not
    // cut.
    EXPECT_EQ(AlineaDreta("ABCDE", 3), "ABC");
    EXPECT_EQ(AlineaDreta("AB", 5), "   AB");
    EXPECT_EQ(AlineaDreta("ABC", 3), "ABC");
    EXPECT_EQ(OmpleZeros("7", 3), "007");
    EXPECT_EQ(OmpleZeros("12345", 3), "12345");
    // The empty text counts as contained in "abc" but not in another empty text.
    EXPECT_TRUE(ConteText("", "abc"));
    EXPECT_FALSE(ConteText("", ""));
    EXPECT_TRUE(ConteText("bc", "abcd"));
    EXPECT_FALSE(ConteText("x", "abcd"));
    EXPECT_EQ(NomArxiuBase("C:\\DIR\\FRES.DBF"), "FRES");
    // The base name ends at the first dot, not the last, and both kinds of slash separate
    // directories.
    EXPECT_EQ(NomArxiuBase("/a/b/arch.tar.gz"), "arch");
    EXPECT_EQ(NomArxiuBase("NOEXT"), "NOEXT");
    EXPECT_EQ(Espais(400).size(), MaxText);
}

TEST(TextHelpers, EnterInicial) {
    struct Case { const char* text; int value; };
    for (const Case& c : {Case{"12abc", 12}, Case{"-5x", -5}, Case{"", 0}, Case{"a12", 0}, Case{" 12", 0},
                          Case{"105", 105}, Case{"007", 7}}) {
        EXPECT_EQ(EnterInicial(c.text), c.value) << c.text;
    }
    // The leading run of digits and minus signs is converted as a whole, so "-" and "1-2" throw,
    // whereas an empty run, as in "a12", gives 0.
    EXPECT_THROW(EnterInicial("-"), ui::EConvertError);
    EXPECT_THROW(EnterInicial("1-2"), ui::EConvertError);
}

TEST(TextHelpers, NomEntitat) {
    EXPECT_EQ(NomEntitat("SOLER", "JOAN", "Home", "C"), "SOLER, JOAN");
    EXPECT_EQ(NomEntitat("SOLER", "JOAN", "Home", "N"), "JOAN SOLER");
    EXPECT_EQ(NomEntitat("SOLER", "JOAN", "Entidad", "C"), "SOLER");
    EXPECT_EQ(NomEntitat("SOLER", "JOAN", "Entitat", "N"), "SOLER");
    // An empty first name still leaves its separator: the comma and blank, or the leading blank.
    EXPECT_EQ(NomEntitat("SOLER", "", "", "C"), "SOLER, ");
    EXPECT_EQ(NomEntitat("SOLER", "", "", "N"), " SOLER");
}

TEST(DateHelpers, EmptyMasks) {
    EXPECT_TRUE(DataBuida(""));
    EXPECT_TRUE(DataBuida("  /  /  "));
    EXPECT_TRUE(DataBuida("  /  /    "));
    EXPECT_FALSE(DataBuida("1 /  /    "));
    EXPECT_FALSE(DataBuida("01/01/2000"));
}

TEST(DateHelpers, LastDayOfMonth) {
    struct Case { QDate in; QDate out; };
    // The century years tell the leap rule apart: 2000 divides by 400 and has 29 February, 2100
    // does not.
    for (const Case& c : {Case{{2004, 2, 15}, {2004, 2, 29}}, Case{{2003, 4, 10}, {2003, 4, 30}},
                          Case{{2003, 2, 1}, {2003, 2, 28}}, Case{{2000, 2, 1}, {2000, 2, 29}},
                          Case{{2100, 2, 1}, {2100, 2, 28}}, Case{{1999, 12, 31}, {1999, 12, 31}}}) {
        EXPECT_EQ(UltimDiaMes(c.in), c.out) << c.in.toString().toStdString();
    }
}

TEST(DateHelpers, YearsAndMonthsBetween) {
    // Only year and month count, not the day: 10 June 2000 already gives 20 for a date of 15 June
    // 1980, but 31 May gives 19.
    EXPECT_EQ(AnysEntre({1980, 6, 15}, {2000, 6, 10}), 20);
    EXPECT_EQ(AnysEntre({1980, 6, 15}, {2000, 5, 31}), 19);
    EXPECT_EQ(AnysEntre({1980, 6, 15}, {2020, 5, 20}), 39);
    EXPECT_EQ(AnysEntre({1980, 6, 15}, {2020, 7, 20}), 40);
    EXPECT_EQ(AnysEntre({2001, 1, 1}, {2000, 12, 1}), -1);
    // Both end months are counted: November, December, January and February make 4. One month
    // backwards therefore gives 0.
    EXPECT_EQ(MesosEntre({1999, 11, 10}, {2000, 2, 5}), 4);
    EXPECT_EQ(MesosEntre({2000, 1, 31}, {2000, 3, 1}), 3);
    EXPECT_EQ(MesosEntre({2000, 6, 1}, {2000, 6, 30}), 1);
    EXPECT_EQ(MesosEntre({2000, 7, 1}, {2000, 6, 30}), 0);
}

TEST(FileHelpers, CopyKeepsBytesAndTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath("a.bin"), dst = dir.filePath("b.bin");
    QByteArray data(1999, '\0');
    // A step of 7 runs through all 256 byte values, so zeros and line ends are copied too.
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // Opened again after the data is closed, so no later write changes the time; ReadWrite
        // keeps the contents that WriteOnly would cut off.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime);
    }
    CopiaArxiu(src, dst);
    QFile f(dst);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    EXPECT_EQ(QFileInfo(dst).lastModified(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // The 1999 bytes give 1, so the size is rounded down.
    EXPECT_EQ(MidaArxiuMilers(src), 1);
    EXPECT_THROW(CopiaArxiu(dir.filePath("missing"), dst), std::runtime_error);
    EXPECT_EQ(MidaArxiuMilers(dir.filePath("missing")), 0);
}

TEST(TemporaryNames, InRange) {
    for (int i = 0; i < 200; ++i) {
        bool ok = false;
        const int n = NumTaulaTemporal().toInt(&ok);
        ASSERT_TRUE(ok);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 65534);
    }
}
