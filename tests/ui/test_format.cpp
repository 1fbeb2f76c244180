// Number and date formatting and reading with the program's regional settings.
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/idioma.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui;

namespace {

// In the pattern a comma groups thousands and a point marks the decimals, whatever the regional
// settings; the expected text has them the other way round, as 1.234,50.
struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, FormatsAsTheClassLibrary) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
        << "format \"" << c.format << "\" value " << c.value;
}

// The double nearest to 2.675 is slightly below it, so rounding the raw value would give 2,67;
// taking 15 digits first gives 2,68. An empty negative section, as in "#,##0.00;;Zero", falls back
// on the first one with a minus sign. Whole digits are not dropped when the pattern has no place
// for them: ".00" prints 12,50.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTest,
    ::testing::Values(
        FloatCase{"#,##0.00", 1234.5, "1.234,50"}, FloatCase{"#,##0.00", -1234.5, "-1.234,50"},
        FloatCase{"#,##0.00", 0, "0,00"}, FloatCase{"#,##0", 1234567, "1.234.567"},
        FloatCase{"#,##0", 999.5, "1.000"},
        // Half away from zero, on the value's 15 significant digits.
        FloatCase{"0.00", 0.125, "0,13"}, FloatCase{"0.00", 2.675, "2,68"},
        FloatCase{"0.00", -2.675, "-2,68"}, FloatCase{"0", 2.5, "3"}, FloatCase{"0", -0.5, "-1"},
        // A value that rounds to zero loses its sign and takes the zero section.
        FloatCase{"0.00", -0.001, "0,00"}, FloatCase{"0.00;-0.00;Zero", 0.001, "Zero"},
        FloatCase{"0.00;(0.00)", -0.001, "0,00"},
        // Optional and forced digits.
        FloatCase{"#.##", 0, ""}, FloatCase{"#.##", 0.5, ",5"}, FloatCase{"000", 7, "007"},
        FloatCase{"#0.0#", 3, "3,0"}, FloatCase{"#0.0#", 3.456, "3,46"}, FloatCase{"0.###", 1.5, "1,5"},
        FloatCase{"000,000", 12, "000.012"}, FloatCase{".00", 12.5, "12,50"},
        // Sections.
        FloatCase{"#,##0;(#,##0);Zero", -1234, "(1.234)"}, FloatCase{"#,##0;(#,##0);Zero", 0, "Zero"},
        FloatCase{"#,##0;(#,##0);Zero", 1234567, "1.234.567"}, FloatCase{"#,##0.00;;Zero", -5, "-5,00"},
        // Literals.
        FloatCase{"\"Total: \"#,##0.00", 1234.5, "Total: 1.234,50"}, FloatCase{"0.0 'kg'", 12.34, "12,3 kg"},
        FloatCase{"0.00 %", 12.5, "12,50 %"}, FloatCase{"'#'0", 5, "#5"},
        // Large values and the empty pattern.
        FloatCase{"0.00", 1e15, "1000000000000000,00"}, FloatCase{"", 12.5, "12,5"}));

struct FixedCase {
    double value;
    int decimals;
    const char* currency; // FormatCurrency
    const char* fixed;    // FloatToStrF ffFixed
};

// Each value goes through three calls: the currency style must match FormatCurrency, and the fixed
// style differs from them only in having no thousand separators. A value that rounds to zero, such
// as -0.004 with two decimals, loses its sign.
TEST(FormatCurrency, ThousandsDecimalsAndSign) {
    const FixedCase cases[] = {
        {1234.56, 2, "1.234,56", "1234,56"},
        {-1234.56, 2, "-1.234,56", "-1234,56"},
        {1234.5, 0, "1.235", "1235"},
        {0.005, 2, "0,01", "0,01"},
        {-0.004, 2, "0,00", "0,00"},
        {1234567.891, 3, "1.234.567,891", "1234567,891"},
        {999999.995, 2, "1.000.000,00", "1000000,00"},
        {0, 2, "0,00", "0,00"},
        {12, 0, "12", "12"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(FormatCurrency(c.value, c.decimals), QString::fromLatin1(c.currency)) << c.value;
        EXPECT_EQ(FloatToStrF(c.value, FloatFormat::ffFixed, 15, c.decimals), QString::fromLatin1(c.fixed))
            << c.value;
        EXPECT_EQ(FloatToStrF(c.value, FloatFormat::ffCurrency, 15, c.decimals),
                  QString::fromLatin1(c.currency));
    }
}

TEST(FormatCurrency, FollowsTheSeparatorsInUse) {
    // Formats() hands out the shared settings themselves, so a copy is kept and put back at the
    // end. The checks between are EXPECTs, which go on after a failure; an ASSERT would return
    // before the settings are restored.
    FormatSettings saved = Formats();
    Formats().DecimalSeparator = u'.';
    Formats().ThousandSeparator = u',';
    EXPECT_EQ(FormatCurrency(-1234.5, 2), "-1,234.50");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
    Formats() = saved;
}

// The text keeps at most 15 significant digits, which hides binary noise: 0.1 + 0.2 is
// 0.30000000000000004 as a double and prints 0,3. Very large and very small values change to an
// exponent, while 0.0001 is still written out.
TEST(FloatToStr, ShortestGeneralText) {
    const std::pair<double, const char*> cases[] = {
        {12.5, "12,5"},         {0.1 + 0.2, "0,3"},
        {100, "100"},           {-0.0, "0"},
        {1e20, "1E20"},         {1.5e-7, "1,5E-7"},
        {0.0001, "0,0001"},     {123456789012345678.0, "1,23456789012346E17"},
        {-166.386, "-166,386"},
    };
    for (auto& [v, text] : cases)
        EXPECT_EQ(FloatToStr(v), QString::fromLatin1(text)) << v;
    EXPECT_EQ(FloatToStrF(1234.5, FloatFormat::ffNumber, 15, 2), "1.234,50");
}

TEST(FormatDateTime, Tokens) {
    setIdioma("C");
    const QDateTime dt(QDate(2003, 5, 12), QTime(9, 5, 7));
    // "mm" means the month in a date but the minutes right after the hours: "dd/mm/yyyy" gives 05
    // for May and "hh:mm" gives 05 for 9:05.
    const std::pair<const char*, const char*> cases[] = {
        {"dd/mm/yyyy", "12/05/2003"},
        {"d/m/yy", "12/5/03"},
        {"hh:nn:ss", "09:05:07"},
        {"hh:mm", "09:05"},
        {"yyyymmdd", "20030512"},
        {"dddd", "dilluns"},
        {"mmmm", "maig"},
        {"\"Dia\" dd", "Dia 12"},
        {"c", "12/05/2003 09:05:07"},
        {"h:n:s", "9:5:7"},
    };
    for (auto& [f, text] : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(f), dt), QString::fromUtf8(text)) << f;
    // Day and month names follow the language in use, so the same date is read again in Spanish.
    // The test also leaves "E" set.
    setIdioma("E");
    EXPECT_EQ(FormatDateTime("dddd d 'de' mmmm", dt), "lunes 12 de mayo");
    // At exactly midnight "c" leaves the time out. A null date, on the next line, gives an empty
    // text and not an error.
    EXPECT_EQ(FormatDateTime("c", QDateTime(QDate(2003, 5, 2), QTime(0, 0))), "02/05/2003");
    EXPECT_EQ(DateToStr(QDate()), "");
    EXPECT_EQ(DateToStr(QDate(2000, 2, 29)), "29/02/2000");
    EXPECT_EQ(TimeToStr(QTime(23, 59, 1)), "23:59:01");
}

// A lone comma or point is always the decimal mark, so "166,386" is 166.386 and not a grouped
// number. Both marks together, as in "1.234,5", are refused.
TEST(StrToFloat, AcceptsCommaOrPoint) {
    const std::pair<const char*, double> good[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" -3 ", -3}, {"1e3", 1000},
        {"+4", 4},      {"5.", 5},      {",5", 0.5},  {"166,386", 166.386},
    };
    for (auto& [s, v] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromLatin1(s)), v) << s;
    for (const char* bad : {"1.234,5", "abc", "", "1,2,3", "-", "12a", "1e", " "}) {
        EXPECT_THROW(StrToFloat(QString::fromLatin1(bad)), EConvertError) << bad;
        EXPECT_DOUBLE_EQ(StrToFloatDef(QString::fromLatin1(bad), -1), -1) << bad;
    }
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        // This wording needs "E" to be the language in use when the test runs; it does not set it
        // itself.
        EXPECT_EQ(e.message(), QString::fromUtf8("'abc' no es un valor numérico válido"));
    }
}

TEST(StrToInt, DecimalAndHexadecimal) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -7 "), -7);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x10"), 16);
    // 2147483648 is one more than a 32-bit int holds and is refused instead of wrapping round; "$"
    // has the hexadecimal prefix but no digits.
    for (const char* bad : {"12a", "2147483648", "", "1,0", "$"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    EXPECT_EQ(StrToIntDef("x", 9), 9);
}

// A fixed "today" for the date reading, put back on every way out.
class FixedToday {
public:
    // The day is static so that the lambda can read it without capturing anything.
    explicit FixedToday(QDate d) {
        day_ = d;
        ui::gToday = [] { return day_; };
    }
    // Clears the hook instead of putting back an earlier one, so only one of these should be alive
    // at a time.
    ~FixedToday() { ui::gToday = nullptr; }

private:
    static inline QDate day_;
};

TEST(StrToDate, DayMonthYear) {
    FixedToday today(QDate(2026, 3, 15));
    EXPECT_EQ(StrToDate("12/05/2003"), QDate(2003, 5, 12));
    EXPECT_EQ(StrToDate("1/2/03"), QDate(2003, 2, 1));
    EXPECT_EQ(StrToDate("12-05-2003"), QDate(2003, 5, 12));
    EXPECT_EQ(StrToDate("29/02/2000"), QDate(2000, 2, 29));
    EXPECT_EQ(StrToDate("3/4"), QDate(2026, 4, 3));
    // 2100 is divisible by 100 but not by 400, so it has no 29 February. A blank mask is refused
    // here as well: this function has no notion of an empty date.
    for (const char* bad :
         {"29/02/2100", "31/04/2003", "12/  /    ", "  /  /    ", "", "12/05/2003x", "aa/bb/cccc"})
        EXPECT_THROW(StrToDate(bad), EConvertError) << bad;
    try {
        StrToDate("12/  /    ");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'12/  /    ' no es una fecha válida"));
    }
}

// Two-digit years take the century of today; two numbers take today's year.
TEST(StrToDate, TwoDigitYearsTakeTodaysCentury) {
    struct Case {
        QDate today;
        const char* text;
        QDate want; // null: refused
    };
    // The two digits are simply added to the century of today, with no sliding window: in 2026
    // "99" is 2099, and in 1999 "00" is 1900. The leap-year check comes after that, so "29/02/00"
    // is valid in 2026 and refused in 2100.
    const Case cases[] = {
        {QDate(2026, 3, 15), "1/2/00", QDate(2000, 2, 1)},
        {QDate(2026, 3, 15), "31/12/99", QDate(2099, 12, 31)},
        {QDate(2026, 3, 15), "29/02/00", QDate(2000, 2, 29)},
        {QDate(1999, 12, 31), "1/2/00", QDate(1900, 2, 1)},
        {QDate(1999, 12, 31), "31/12/99", QDate(1999, 12, 31)},
        {QDate(2100, 1, 1), "1/2/00", QDate(2100, 2, 1)},
        {QDate(2100, 1, 1), "29/02/00", QDate()}, // 2100 is no leap year
        {QDate(2100, 1, 1), "29/2", QDate()},
        {QDate(2024, 12, 31), "29/2", QDate(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " " + c.text);
        FixedToday today(c.today);
        QDate got;
        // A refusal comes back as false here, not as an exception, and the date is compared only
        // after a success.
        EXPECT_EQ(TryStrToDate(c.text, got), c.want.isValid());
        if (c.want.isValid()) {
            EXPECT_EQ(got, c.want);
        }
    }
}

TEST(RoundHalfEven, WholeUnits) {
    // Halves go to the even neighbour, so 0.5 gives 0 and 1.5 gives 2, unlike the formatting
    // above, where 2.5 prints as 3. The -0.0 expected for -0.4 compares equal to 0.0, so its sign
    // is not checked.
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2},     {-2.5, -2},    {3.5, 4},
                                               {2.4, 2}, {2.6, 3}, {-0.4, -0.0}, {1234.5, 1234}};
    for (auto& [v, r] : cases)
        EXPECT_EQ(RoundHalfEven(v), r) << v;
}

} // namespace
