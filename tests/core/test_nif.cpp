#include "core/globals.h"
#include "core/nif.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

// The DNI letter of a number, computed independently of the code under test.
QChar dniLetter(long n) { return QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE")[int(n % 23)]; }

struct Case {
    QString nif;
    int error;
    const char* tipus;
    QString digit;
};

}  // namespace

TEST(ComprovaNIF, Cases) {
    ValorsInicials();
    G().Idioma = "C";
    const QChar l12345678 = dniLetter(12345678);      // 'Z'
    const QChar l1234567 = dniLetter(1234567);        // 'L'
    const QChar wrong = l12345678 == 'A' ? 'B' : 'A';
    const std::vector<Case> cases = {
        {"", 9, "  ", " "},
        {"         ", 9, "  ", " "},
        {"000000000", 9, "  ", " "},
        {"12345678" + QString(l12345678), 0, "D1", QString(l12345678)},
        {"12345678" + QString(wrong), 9, "D1", QString(l12345678)},
        {"12345678 ", 1, "D1", QString(l12345678)},
        {"123456789", 9, "  ", " "},
        {"012345678", 9, "D1", QString(l12345678)},
        {"X1234567" + QString(l1234567), 0, "D2", QString(l1234567)},
        {"R1234567" + QString(l1234567), 0, "D3", QString(l1234567)},
        {"TABCDEF12", 0, "D4", " "},
        {"TAB" + QString(QChar(0xD1)) + "DEF1", 0, "D4", " "},
        {"Tabcdefgh", 9, "  ", " "},
        // A1234567: d3+d5+d7 = 12; digit sums of 2, 6, 10, 14 = 14; 26 -> control 4, letter "D"
        {"A12345674", 0, "C1", "4"},
        {"A1234567D", 0, "C2", "D"},
        {"A12345672", 9, "C1", "4"},
        {"A1234567 ", 1, "C2", "4"},
        {"S1234567D", 0, "C3", "D"},
        {"S12345674", 9, "C3", "D"},
        {"P1234567D", 0, "C4", "D"},
        {"Q12345674", 9, "C4", "D"},
        {"Z12300501", 9, "C5", "5"},  // a valid Z shape with the wrong control digit
        {"Z00000501", 9, "  ", " "},  // digits 2-4 all zero
        {"Z12310101", 9, "  ", " "},  // digits 5-6 not zero
        {"Z12300511", 9, "  ", " "},  // digits 7-8 = 51
        {"129-02-04", 0, "D5", " "},  // 29 February of a year divisible by 4
        {"129-02-03", 9, "  ", " "},
        {"129-02-00", 0, "D5", " "},  // year 00 is divisible by 4
        {"130-02-00", 9, "  ", " "},
        {"129-02-99", 9, "  ", " "},
        {"131-12-99", 0, "D5", " "},
        {"132-12-99", 9, "  ", " "},
        {"100-01-03", 9, "  ", " "},
        {"101-13-03", 9, "  ", " "},
        {"101-00-03", 9, "  ", " "},
        {"a12345671", 9, "  ", " "},
        {"I12345671", 9, "  ", " "},
        {"U12345671", 9, "  ", " "},
        {"1234567", 9, "  ", " "},    // too short for a control character
        {"TAB", 0, "D4", " "},
        {"12345678" + QString(l12345678) + "XYZ", 0, "D1", QString(l12345678)},  // only 9 characters count
    };
    for (const Case& c : cases) {
        ComprovaNIF(c.nif);
        SCOPED_TRACE(c.nif.toStdString());
        EXPECT_EQ(ErrorNIF, c.error);
        EXPECT_EQ(TipusNIF.toStdString(), c.tipus);
        EXPECT_EQ(DigitNIF, c.digit);
        EXPECT_EQ(MissatgeNIF, c.error == 9 ? QString("NIF incorrecte") : QString());
    }
}

TEST(ComprovaNIF, ZCompanyNumber) {
    // Z + 123 + 00 + 50: digits 2-4 not zero, 5-6 zero, 7-8 at most 50.
    // sum: d3+d5+d7 = 2+0+5 = 7; 2*d2=2, 2*d4=6, 2*d6=0, 2*d8=0 -> 15 -> c = 5
    ComprovaNIF("Z12300505");
    EXPECT_EQ(ErrorNIF, 0);
    EXPECT_EQ(TipusNIF, "C5");
    EXPECT_EQ(DigitNIF, "5");
    ComprovaNIF("Z1230050E");
    EXPECT_EQ(ErrorNIF, 0);
    EXPECT_EQ(DigitNIF, "E");
}

TEST(ComprovaNIF, LeapFebruaryIsDecidedPerCall) {
    ComprovaNIF("129-02-04");
    EXPECT_EQ(ErrorNIF, 0);
    ComprovaNIF("129-02-03");
    EXPECT_EQ(ErrorNIF, 9);
    ComprovaNIF("129-02-08");
    EXPECT_EQ(ErrorNIF, 0);
}

TEST(ComprovaNIF, SpanishMessage) {
    ValorsInicials();
    G().Idioma = "E";
    ComprovaNIF("123");
    EXPECT_EQ(MissatgeNIF, "NIF incorrecto");
}

TEST(TeCaracterFora, Sets) {
    EXPECT_FALSE(TeCaracterFora("", "abc"));
    EXPECT_FALSE(TeCaracterFora("abca", "abc"));
    EXPECT_TRUE(TeCaracterFora("abd", "abc"));
}
