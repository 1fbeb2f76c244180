// Dates and value conversions.
#include "dbf/value.h"

#include <gtest/gtest.h>

using dbf::Date;
using dbf::Value;

TEST(Date, GregorianLeapYears) {
    struct Case {
        int year;
        bool leap;
    } cases[] = {{1900, false}, {1996, true},  {2000, true}, {2023, false},
                 {2024, true},  {2100, false}, {2400, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(Date::isLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(Date::daysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
        EXPECT_EQ((Date{c.year, 2, 29}.isValid()), c.leap) << c.year;
    }
    EXPECT_EQ(Date::daysInMonth(2023, 4), 30);
    EXPECT_EQ(Date::daysInMonth(2023, 13), 0);
}

TEST(Date, DayNumbersRoundTripAndStepAcrossYearEnds) {
    EXPECT_EQ((Date{1, 1, 1}.toDays()), 1);
    // The class library's day 0 is 1899-12-30.
    EXPECT_EQ((Date{1899, 12, 30}.toDays()), 693594);
    EXPECT_EQ(Date{}.toDays(), 0);
    EXPECT_TRUE(Date::fromDays(0).isNull());
    for (long n = 693594; n < 693594 + 200 * 366; n += 37)
        EXPECT_EQ(Date::fromDays(n).toDays(), n);
    EXPECT_EQ((Date{2100, 2, 28}.addDays(1)), (Date{2100, 3, 1}));
    EXPECT_EQ((Date{2000, 2, 28}.addDays(1)), (Date{2000, 2, 29}));
    EXPECT_EQ((Date{2023, 12, 31}.addDays(1)), (Date{2024, 1, 1}));
    EXPECT_EQ((Date{2024, 3, 1}.addDays(-1)), (Date{2024, 2, 29}));
}

TEST(Date, StoredForm) {
    EXPECT_EQ((Date{2024, 2, 9}.toDtos()), "20240209");
    EXPECT_EQ(Date{}.toDtos(), "        ");
    EXPECT_EQ(Date::fromDtos("20240209"), (Date{2024, 2, 9}));
    EXPECT_TRUE(Date::fromDtos("        ").isNull());
    for (const char* bad : {"20230229", "2024021", "2024-2-9", "abcdefgh", "20241301"})
        EXPECT_THROW(Date::fromDtos(bad), dbf::Error) << bad;
}

TEST(Value, Conversions) {
    EXPECT_EQ(Value().toString(), "");
    EXPECT_EQ(Value().toDouble(), 0);
    EXPECT_TRUE(Value().toDate().isNull());
    EXPECT_FALSE(Value().toBool());

    EXPECT_EQ(Value(12.5).toString(), "12.5");
    EXPECT_EQ(Value(3.0).toString(), "3");
    EXPECT_EQ(Value(-0.0).toString(), "0");
    EXPECT_EQ(Value(0.1 + 0.2).toString(), "0.3");
    EXPECT_EQ(Value(-1234567.891).toString(), "-1234567.891");
    EXPECT_EQ(Value(Date{2024, 2, 9}).toString(), "09/02/2024");
    EXPECT_EQ(Value(true).toString(), "True");

    EXPECT_DOUBLE_EQ(Value(" 12.50 ").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Value("12,5").toDouble(), 12.5);
    EXPECT_EQ(Value("").toDouble(), 0);
    EXPECT_THROW(Value("12a").toDouble(), dbf::Error);
    EXPECT_EQ(Value(2.5).toInt(), 3);
    EXPECT_EQ(Value(-2.5).toInt(), -3);
    EXPECT_EQ(Value("42").toInt(), 42);

    EXPECT_EQ(Value("09/02/2024").toDate(), (Date{2024, 2, 9}));
    EXPECT_EQ(Value("9/2/24").toDate(), (Date{2024, 2, 9}));
    EXPECT_TRUE(Value("  /  /    ").toDate().isNull());
    EXPECT_THROW(Value("31/02/2024").toDate(), dbf::Error);
    EXPECT_EQ(Value(0.0).toDate(), (Date{1899, 12, 30}));
    EXPECT_DOUBLE_EQ(Value(Date{1900, 1, 1}).toDouble(), 2);

    for (const char* yes : {"S", "s", "T", "Y", "True"})
        EXPECT_TRUE(Value(yes).toBool()) << yes;
    for (const char* no : {"N", "F", "", "x"})
        EXPECT_FALSE(Value(no).toBool()) << no;
}

TEST(Value, NamesCompareWithoutCase) {
    EXPECT_EQ(dbf::upperAscii("cCodi_1"), "CCODI_1");
    EXPECT_TRUE(dbf::equalsNoCase("nPreu", "NPREU"));
    EXPECT_FALSE(dbf::equalsNoCase("NPREU", "NPREUS"));
}
