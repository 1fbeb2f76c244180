// How values are stored in the fields of a record, and read back.
#include "dbf_test_util.h"

#include <cmath>
#include <gtest/gtest.h>

using dbf::Date;
using dbf::FieldType;
using dbf::Table;
using dbf::Value;
using dbftest::field;

namespace {

// Pushes single values through a real table file and compares three things with expectations: the
// bytes in the file, the value read back and the error text. store() builds a fresh one-record
// table per call and returns these as a Stored, which the case tables for field types and code
// pages check row by row. Other tests keep their own table, to see what a refused value leaves
// behind, or overwrite the records of a finished file with hand-made bytes and read them through a
// new Table.
struct Stored {
    std::string raw;   // field bytes in the file
    Value back;        // what the field reads as
    std::string error; // non-empty: setValue throws, the message contains the table and this text
};

// Stores v in a one-field table (plus a marker field) and returns what is in the file.
Stored store(const dbf::FieldDef& def, const Value& v, std::uint8_t driver = 0x57) {
    // Declared before the table, so it is destroyed after it: the table is gone before its
    // directory is.
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "ENC.DBF", {def, field("MARK", FieldType::Character, 1)}, {driver});
    Table t;
    t.open(dir.path(), "ENC.DBF");
    t.append();
    Stored s;
    try {
        t.setValue(0, v);
    } catch (const dbf::Error& e) {
        s.error = e.what();
    }
    // Runs even when setValue above threw, so the record is still posted and the file shows what
    // the refused value left in field 0.
    t.setValue("MARK", "x");
    t.post();
    const std::string rec = dbftest::rawRecord(dir.file("ENC.DBF"), 1);
    // Byte 0 of a raw record is the deletion flag, so field 0 starts at byte 1.
    s.raw = rec.substr(1, size_t(t.fields()[0].width));
    s.back = t.value(0);
    return s;
}

struct Case {
    const char* what;
    dbf::FieldDef def;
    Value in;
    std::string raw; // expected bytes; for an error, the field is left blank
    // Not compared when error is true, so error rows may hold either Value() or "" here.
    Value back;
    bool error = false;
};

} // namespace

TEST(FieldEncoding, TableOfCases) {
    // The width counts the sign and the point as well as the digits. N(5, 2) holds 99.99 at most,
    // so 99.995, which rounds to 100.00, needs six characters and is refused.
    const auto N = [](int w, int d) { return field("F", FieldType::Numeric, w, d); };
    // The "half up as typed" rows fail if the binary double is rounded directly: 1.005 is stored
    // slightly below 1.005 and would give 1.00. The expected 1.01 needs rounding on the decimal
    // digits as written.
    const Case cases[] = {
        {"decimals padded", N(10, 2), 12.5, "     12.50", 12.5},
        {"negative rounded", N(10, 2), -3.456, "     -3.46", -3.46},
        {"half up as typed", N(10, 2), 1.005, "      1.01", 1.01},
        {"half up as typed 2", N(10, 2), 2.675, "      2.68", 2.68},
        {"half up as typed 3", N(10, 2), 0.285, "      0.29", 0.29},
        {"half of the last place", N(12, 4), 0.00005, "      0.0001", 0.0001},
        {"carry into a new digit", N(6, 2), 9.999, " 10.00", 10.0},
        {"many digits", N(20, 2), 123456789012.345, "     123456789012.35", 123456789012.35},
        {"below the last place", N(8, 2), 1e-12, "    0.00", 0.0},
        {"no decimals rounds half away", N(5, 0), 2.5, "    3", 3.0},
        {"negative half away", N(5, 0), -2.5, "   -3", -3.0},
        {"negative zero", N(6, 2), -0.001, "  0.00", 0.0},
        {"full width", N(4, 0), 9999, "9999", 9999.0},
        {"negative full width", N(4, 0), -999, "-999", -999.0},
        {"overflow", N(4, 0), 10000, "    ", Value(), true},
        {"negative overflow", N(4, 0), -1000, "    ", Value(), true},
        {"rounding overflows", N(5, 2), 99.995, "     ", Value(), true},
        {"huge", N(20, 2), 1e300, std::string(20, ' '), Value(), true},
        {"null is blank", N(10, 2), Value(), "          ", Value()},
        {"text number", N(3, 0), "12", " 12", 12.0},
        {"bad text", N(10, 2), "abc", "          ", Value(), true},
        {"float field", field("F", FieldType::Float, 20, 4), 1234567.891, "        1234567.8910",
         1234567.891},
        {"date", field("F", FieldType::Date), Date{2024, 2, 29}, "20240229", Date{2024, 2, 29}},
        {"null date", field("F", FieldType::Date), Value(), "        ", Value()},
        {"date text", field("F", FieldType::Date), "31/12/1999", "19991231", Date{1999, 12, 31}},
        {"invalid date", field("F", FieldType::Date), Date{2023, 2, 29}, "        ", Value(), true},
        {"logical true", field("F", FieldType::Logical), true, "T", true},
        {"logical false", field("F", FieldType::Logical), false, "F", false},
        {"logical null", field("F", FieldType::Logical), Value(), " ", Value()},
        {"logical from S", field("F", FieldType::Logical), "S", "T", true},
        {"text padded", field("F", FieldType::Character, 5), "abc", "abc  ", "abc"},
        {"text trailing blanks dropped", field("F", FieldType::Character, 5), "abcde   ", "abcde", "abcde"},
        {"text too long", field("F", FieldType::Character, 5), "abcdef", "     ", "", true},
        {"leading blanks kept", field("F", FieldType::Character, 5), "  ab", "  ab ", "  ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Stored s = store(c.def, c.in);
        // Checked for error rows too: there the raw text is blanks, so a refused value must not
        // leave a partial or cut-off text in the field.
        EXPECT_EQ(s.raw, c.raw);
        if (c.error) {
            EXPECT_NE(s.error.find("ENC.DBF"), std::string::npos) << s.error;
            // The dot matters: a bare F would already be found in the table name ENC.DBF.
            EXPECT_NE(s.error.find(".F"), std::string::npos) << s.error;
        } else {
            EXPECT_EQ(s.error, "");
            if (c.back.kind() == Value::Kind::Number) {
                ASSERT_EQ(s.back.kind(), Value::Kind::Number);
                // The stored digits were compared exactly above, so this allows for floating-point
                // noise in small numbers. At 123456789012.35 neighbouring doubles lie further
                // apart than 1e-9, so that row has to match exactly.
                EXPECT_NEAR(s.back.toDouble(), c.back.toDouble(), 1e-9);
            } else {
                EXPECT_EQ(s.back, c.back);
            }
        }
    }
}

// The driver byte given to createTable selects the code page, so the same text gets different
// bytes: à is E0 under 0x57 but 85 under 0x02. A character the page lacks is stored as a question
// mark without an error, and reads back as one.
TEST(FieldEncoding, TextInTheTablesCodePage) {
    struct CpCase {
        std::uint8_t driver;
        std::string utf8;
        std::string raw;
        std::string back;
    } cases[] = {
        {0x57, "àéç€Ñ", "\xE0\xE9\xE7\x80\xD1", "àéç€Ñ"},
        {0x03, "l·l", "l\xB7l", "l·l"},
        {0x00, "ü", "\xFC", "ü"},
        {0x02, "àéçÑ", "\x85\x82\x87\xA5", "àéçÑ"},
        {0x02, "ÀÁÈ", "\xB7\xB5\xD4", "ÀÁÈ"},
        {0x01, "ñ½", "\xA4\xAB", "ñ½"},
        {0x57, "a✓b", "a?b", "a?b"}, // not in cp1252
        {0x01, "À", "?", "?"},       // not in cp437
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8 + " driver " + std::to_string(c.driver));
        const Stored s = store(field("F", FieldType::Character, 6), c.utf8, c.driver);
        // The field is six wide and blank-padded, so the comparison stops at the length of the
        // expected bytes.
        EXPECT_EQ(s.raw.substr(0, c.raw.size()), c.raw);
        EXPECT_EQ(s.back, Value(c.back));
    }
    // The width counts stored characters, not UTF-8 bytes.
    EXPECT_EQ(store(field("F", FieldType::Character, 3), "àèò").error, "");
    // àèò takes six bytes in UTF-8 but fits a width of 3; a fourth character makes it too long.
    EXPECT_NE(store(field("F", FieldType::Character, 3), "àèòù").error, "");
}

TEST(FieldEncoding, FailedValueLeavesTheRecordAsItWas) {
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "T",
                       {field("N", FieldType::Numeric, 4, 0), field("C", FieldType::Character, 3)});
    Table t;
    t.open(dir.path(), "T");
    t.append();
    t.setValue("N", 12);
    t.setValue("C", "abc");
    // Both refused values are too wide for their fields. The checks below need the earlier 12 and
    // abc to remain in the unposted record, and post() to work after the failures.
    EXPECT_THROW(t.setValue("N", 123456), dbf::Error);
    EXPECT_THROW(t.setValue("C", "abcd"), dbf::Error);
    EXPECT_EQ(t.asInteger("N"), 12);
    EXPECT_EQ(t.asString("C"), "abc");
    t.post();
    // The first blank is the deletion flag, followed by 12 right-aligned in four characters and
    // then the text.
    EXPECT_EQ(dbftest::rawRecord(dir.file("T.DBF"), 1), "   12abc");
}

TEST(FieldEncoding, ReadingDamagedOrForeignFieldBytes) {
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "R",
                       {field("N", FieldType::Numeric, 5, 0), field("D", FieldType::Date),
                        field("L", FieldType::Logical), field("C", FieldType::Character, 4)});
    {
        // This block ends the table's lifetime before its file is read and rewritten below.
        Table t;
        t.open(dir.path(), "R");
        for (int i = 0; i < 6; ++i) {
            t.append();
            t.setValue("N", i);
            t.post();
        }
    }
    // Field bytes other writers leave: overflow stars, zero dates, '?' logicals, NUL padding.
    struct Raw {
        // The NUL-padded text is built with an explicit length, because a plain literal would end
        // at the first NUL.
        std::string n, d, l, c;
    } rows[] = {
        {"*****", "00000000", "?", std::string("ab\0\0", 4)},
        {"   +7", "        ", "y", "AB  "},
        {"-1   ", "        ", "n", "    "},
        {"  1.5", "2024022 ", "f", std::string(4, '\0')},
        {"     ", "20240230", " ", "    "},
        {"   12", "abcdefgh", "x", "abcd"},
    };
    auto bytes = dbftest::readBytes(dir.file("R.DBF"));
    // The header holds its own length at byte 8 and the record length at byte 10, both
    // little-endian.
    const size_t hl = dbftest::le16(bytes, 8), rl = dbftest::le16(bytes, 10);
    // One flag byte plus widths 5, 8, 1 and 4 make 19. Stopping here on a mismatch keeps the copy
    // below from landing across record boundaries.
    ASSERT_EQ(rl, 19u);
    for (size_t r = 0; r < 6; ++r) {
        const std::string rec = " " + rows[r].n + rows[r].d + rows[r].l + rows[r].c;
        ASSERT_EQ(rec.size(), rl);
        std::copy(rec.begin(), rec.end(), bytes.begin() + long(hl + r * rl));
    }
    dbftest::writeBytes(dir.file("R.DBF"), bytes);

    Table t;
    t.open(dir.path(), "R");
    // Unreadable bytes read as null rather than throwing: stars, impossible dates such as 30
    // February, and logicals like ? or x. The text 1.5 reads as 1.5 although N declares no
    // decimals.
    struct Expect {
        Value n, d, l, c;
    } expect[] = {
        {Value(), Value(), Value(), "ab"}, {7.0, Value(), true, "AB"},      {-1.0, Value(), false, ""},
        {1.5, Value(), false, ""},         {Value(), Value(), Value(), ""}, {12.0, Value(), Value(), "abcd"},
    };
    int i = 0;
    for (t.first(); !t.eof(); t.next(), ++i) {
        SCOPED_TRACE(i);
        // Keeps expect[] from being read past its end if the table yields too many records; the
        // count after the loop catches too few.
        ASSERT_LT(i, 6);
        EXPECT_EQ(t.value("N"), expect[i].n);
        EXPECT_EQ(t.value("D"), expect[i].d);
        EXPECT_EQ(t.value("L"), expect[i].l);
        EXPECT_EQ(t.value("C"), expect[i].c);
    }
    EXPECT_EQ(i, 6);
}

TEST(FieldEncoding, SmallNumberFieldReadsAsInteger) {
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "I", {field("NLIN", FieldType::Numeric, 6, 0)});
    Table t;
    t.open(dir.path(), "I");
    t.append();
    // Fills the six characters exactly, sign included.
    t.setValue("NLIN", -32768);
    t.post();
    // The lower-case name checks that field lookup ignores case.
    EXPECT_EQ(t.asInteger("nlin"), -32768);
    EXPECT_EQ(t.value("NLIN").kind(), Value::Kind::Number);
}
