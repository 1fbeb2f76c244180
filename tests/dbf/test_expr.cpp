// Key expressions of index tags, evaluated on record buffers built by hand; numeric and date key
// encodings and their order.
#include "dbf/expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using dbf::FieldDef;
using dbf::FieldType;
using dbf::KeyExpression;
using dbf::KeyType;
using dbf::RecordLayout;

namespace {

// CNOM C10, CTIP C1, NNUMFRA N7, NNUMLIN N4, DATFRA D, NPREU N10.2, LACT L, MNOTES M.
RecordLayout layout() {
    RecordLayout l;
    l.fields = {{"CNOM", FieldType::Character, 10, 0}, {"CTIP", FieldType::Character, 1, 0},
                {"NNUMFRA", FieldType::Numeric, 7, 0}, {"NNUMLIN", FieldType::Numeric, 4, 0},
                {"DATFRA", FieldType::Date, 8, 0},     {"NPREU", FieldType::Numeric, 10, 2},
                {"LACT", FieldType::Logical, 1, 0},    {"MNOTES", FieldType::Memo, 10, 0}};
    // Offsets start at 1 because byte 0 of a record is the deletion flag. CNOM is at 1, CTIP at
    // 11, NNUMFRA at 12, and the record ends up 52 bytes long.
    int at = 1;
    for (const FieldDef& f : l.fields) {
        l.offsets.push_back(at);
        at += f.width;
    }
    l.recordLength = at;
    return l;
}

// A record with the given fields' stored text: texts left-aligned, numbers right-aligned, as the
// file holds them. Unnamed fields stay blank.
std::vector<std::uint8_t> record(const std::map<std::string, std::string>& values) {
    const RecordLayout l = layout();
    // Blanks also fill byte 0, which marks the record as not deleted.
    std::vector<std::uint8_t> rec(size_t(l.recordLength), ' ');
    for (size_t i = 0; i < l.fields.size(); ++i) {
        auto it = values.find(l.fields[i].name);
        if (it == values.end()) continue;
        const std::string& v = it->second;
        const int w = l.fields[i].width;
        const bool right = l.fields[i].type == FieldType::Numeric;
        // Overlong text is cut to the field width, which makes the padding zero and keeps the copy
        // inside the field. For "-12" in a width of 7 the padding is 4, so the digits end at the
        // field's right edge.
        const size_t pad = size_t(w) - std::min(v.size(), size_t(w));
        std::memcpy(rec.data() + l.offsets[i] + (right ? pad : 0), v.data(), std::min(v.size(), size_t(w)));
    }
    return rec;
}

std::string charKey(const std::string& expr, const std::map<std::string, std::string>& values) {
    const KeyExpression e = KeyExpression::compile(expr, layout(), "TEST.DBF");
    EXPECT_EQ(e.type(), KeyType::Character) << expr;
    // The key length is fixed by the compiled expression, not by the record, so the buffer can be
    // sized before the record is built. A position makeKey left unwritten would stay NUL and fail
    // the comparison with the expected blanks.
    std::string out(size_t(e.length()), '\0');
    const auto rec = record(values);
    e.makeKey(rec.data(), reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

std::string hex(const std::uint8_t* p, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

} // namespace

TEST(KeyExpression, CharacterKeysOfTheCatalogueSubset) {
    struct Case {
        const char* expr;
        std::map<std::string, std::string> values;
        std::string key;
    };
    // Keys keep their full length whatever the record holds. TRIM(CNOM)+CTIP moves the blanks of
    // CNOM behind the Z, so ABC and Z give four characters and seven blanks, 11 in total. STR
    // writes stars when the number does not fit: 12345.67 with one decimal needs seven characters,
    // not four. A value that rounds to zero loses its minus sign, as -0.25 does, and a blank
    // number is written as 0, whereas a blank date stays blank.
    const Case cases[] = {
        {"CNOM", {{"CNOM", "ABC"}}, "ABC       "},
        {"cnom", {{"CNOM", "ABC"}}, "ABC       "},
        {"CTIP+CNOM", {{"CTIP", "X"}, {"CNOM", "Garcia"}}, "XGarcia    "},
        {"UPPER(CNOM)", {{"CNOM", "pla\xE0"}}, "PLA\xC0      "}, // cp1252 a-grave
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {{"NNUMFRA", "-12"}, {"NNUMLIN", "30"}}, "    -12  30"},
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {}, "      0   0"},
        {"STR(NNUMFRA)", {{"NNUMFRA", "42"}}, "        42"},
        {"STR(NPREU,10,2)", {{"NPREU", "12.5"}}, "     12.50"},
        {"STR(NPREU,4,1)", {{"NPREU", "12345.67"}}, "****"},
        {"STR(NPREU,5)", {{"NPREU", "-0.25"}}, "    0"},
        {"DTOS(DATFRA)", {{"DATFRA", "20240229"}}, "20240229"},
        {"DTOS(DATFRA)", {}, "        "},
        {"DTOS(DATFRA+1)", {{"DATFRA", "20231231"}}, "20240101"},
        {"SUBSTR(CNOM,2,3)", {{"CNOM", "ABCDEF"}}, "BCD"},
        {"SUBSTR(CNOM,8)", {{"CNOM", "ABCDEFGHIJ"}}, "HIJ"},
        {"LEFT(CNOM,2)+CTIP", {{"CNOM", "ABCDEF"}, {"CTIP", "Z"}}, "ABZ"},
        {"RIGHT(CNOM,3)", {{"CNOM", "ABCDEFGHIJ"}}, "HIJ"},
        {"TRIM(CNOM)+CTIP", {{"CNOM", "ABC"}, {"CTIP", "Z"}}, "ABCZ       "},
        {"CNOM-CTIP", {{"CNOM", "ABC"}, {"CTIP", "Z"}}, "ABCZ       "},
        {"IIF(LACT,CTIP,'-')+CNOM", {{"LACT", "T"}, {"CTIP", "A"}, {"CNOM", "N"}}, "AN         "},
        {"IIF(LACT,CTIP,'-')+CNOM", {{"LACT", "F"}, {"CTIP", "A"}, {"CNOM", "N"}}, "-N         "},
        {"IIF(NNUMFRA<0,'N','P')", {{"NNUMFRA", "-3"}}, "N"},
        {"UPPER(SUBSTR(CNOM,1,2))+DTOS(DATFRA)", {{"CNOM", "ab"}, {"DATFRA", "19991231"}}, "AB19991231"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charKey(c.expr, c.values), c.key) << c.expr;
}

TEST(KeyExpression, FieldsInOrderOfFirstUseAndFieldKeys) {
    struct Case {
        const char* expr;
        std::vector<std::string> fields;
        bool fieldKey;
    };
    // A field used twice is listed once, at its first use, as CTIP shows. A lone field name counts
    // as a field key even with blanks around it, but a function around the field, as in
    // UPPER(CNOM), ends that.
    const Case cases[] = {
        {"NNUMFRA", {"NNUMFRA"}, true},
        {" CNOM ", {"CNOM"}, true},
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {"NNUMFRA", "NNUMLIN"}, false},
        {"CTIP+UPPER(CNOM)+CTIP", {"CTIP", "CNOM"}, false},
        {"UPPER(CNOM)", {"CNOM"}, false},
    };
    const RecordLayout l = layout();
    for (const Case& c : cases) {
        const KeyExpression e = KeyExpression::compile(c.expr, l, "T");
        std::vector<std::string> names;
        // fields() yields positions in the layout's field list, not names, so they are translated
        // before comparing.
        for (int f : e.fields())
            names.push_back(l.fields[size_t(f)].name);
        EXPECT_EQ(names, c.fields) << c.expr;
        EXPECT_EQ(e.isFieldKey(), c.fieldKey) << c.expr;
    }
}

TEST(KeyExpression, PartialKeysFixOnlyThePrefixTheirFieldsDetermine) {
    struct Case {
        const char* expr;
        std::vector<std::string> given;
        int determined;
    };
    // The count is in key bytes from the left and stops at the first part that depends on a field
    // not given. NNUMFRA alone fixes the first 7 of 11 bytes; NNUMLIN alone fixes 0, because its
    // four bytes come after an unknown part. Plain number and date fields count their encoded key
    // sizes, 12 and 8, not their widths in the record.
    const Case cases[] = {
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {"NNUMFRA", "NNUMLIN"}, 11},
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {"NNUMFRA"}, 7},
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {}, 0},
        {"STR(NNUMFRA,7)+STR(NNUMLIN,4)", {"NNUMLIN"}, 0},
        {"CTIP+CNOM", {"CTIP"}, 1},
        {"DTOS(DATFRA)+UPPER(CNOM)", {"DATFRA"}, 8},
        {"SUBSTR(CNOM,3,4)+CTIP", {"CNOM"}, 4},
        {"TRIM(CNOM)+CTIP", {"CNOM", "CTIP"}, 11},
        {"NNUMFRA", {"NNUMFRA"}, 12},
        {"NNUMFRA", {}, 0},
        {"DATFRA", {"DATFRA"}, 8},
    };
    const RecordLayout l = layout();
    const auto rec =
        record({{"CNOM", "ABCDEF"}, {"NNUMFRA", "-7"}, {"NNUMLIN", "10"}, {"DATFRA", "20240101"}});
    for (const Case& c : cases) {
        const KeyExpression e = KeyExpression::compile(c.expr, l, "T");
        // One flag per layout field, in layout order, so the names in a row have to be turned into
        // positions first.
        std::vector<bool> given(l.fields.size(), false);
        for (const std::string& g : c.given)
            for (size_t i = 0; i < l.fields.size(); ++i)
                if (l.fields[i].name == g) given[i] = true;
        std::vector<std::uint8_t> part(size_t(e.length())), whole(size_t(e.length()));
        EXPECT_EQ(e.makePartialKey(rec.data(), given, part.data()), c.determined) << c.expr;
        e.makeKey(rec.data(), whole.data());
        // Compares just the determined prefix; this test expects nothing of the bytes after it in
        // the partial key.
        EXPECT_EQ(0, std::memcmp(part.data(), whole.data(), size_t(c.determined))) << c.expr;
    }
}

TEST(KeyExpression, RefusedExpressionsNameTheExpression) {
    struct Case {
        const char* expr;
        const char* why;
    };
    // The long row is ten CNOM of 10 characters plus one CTIP, 101 in total and so one past the
    // limit of 100.
    const Case cases[] = {
        {"FOO(CNOM)", "unknown function FOO"},
        {"CNOMX", "unknown field CNOMX"},
        {"UPPER(CNOMX)+CTIP", "unknown field CNOMX"},
        {"CNOM+NNUMFRA", "text and a number"},
        {"LACT", "logical"},
        {"MNOTES", "memo"},
        {"STR(NNUMFRA,7", "expected"},
        {"STR(NNUMFRA,NNUMLIN)", "written out"},
        {"CNOM+CNOM+CNOM+CNOM+CNOM+CNOM+CNOM+CNOM+CNOM+CNOM+CTIP", "longer than 100"},
        {"   ", "empty"},
        {"'ABC'", "reads no field"},
        {"CNOM CTIP", "unexpected"},
    };
    for (const Case& c : cases) {
        try {
            // The compiled result is dropped because the exception is what counts; getting past
            // this call is recorded as a failure and the loop goes on to the next row.
            KeyExpression::compile(c.expr, layout(), "FRES.DBF");
            ADD_FAILURE() << c.expr << " was accepted";
        } catch (const dbf::Error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("FRES.DBF"), std::string::npos) << msg;
            // The expression has to be quoted exactly as passed in, so even the row made of three
            // blanks must appear between the quotes.
            EXPECT_NE(msg.find(std::string("\"") + c.expr + "\""), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.why), std::string::npos) << msg;
        }
    }
}

TEST(NumericKey, BytesOfTheDBaseFormat) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    // Different spellings of one number must give identical bytes, or a lookup would miss the key.
    // The rows hold zero, a blank field and -0.00 to one key, and likewise 10 and 1e1, so records
    // with an empty number are filed together with zero.
    const Case cases[] = {
        {"0", "34 01 00 00 00 00 00 00 00 00 00 00"},
        {"      ", "34 01 00 00 00 00 00 00 00 00 00 00"},
        {"-0.00", "34 01 00 00 00 00 00 00 00 00 00 00"},
        {"1", "35 05 10 00 00 00 00 00 00 00 00 00"},
        {"10", "36 09 10 00 00 00 00 00 00 00 00 00"},
        {"1e1", "36 09 10 00 00 00 00 00 00 00 00 00"},
        {"  -12.50", "36 8D 12 50 00 00 00 00 00 00 00 00"},
        {"0.05", "33 05 50 00 00 00 00 00 00 00 00 00"},
        {"123.450", "37 15 12 34 50 00 00 00 00 00 00 00"},
        {"9999999", "3B 1D 99 99 99 90 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        std::uint8_t k[12];
        dbf::encodeNumericKey(std::string_view(c.text), k);
        EXPECT_EQ(hex(k, 12), c.bytes) << c.text;
    }
    // A number computed by an expression gets the same bytes as the same number typed in a field.
    std::uint8_t a[12], b[12];
    // In doubles 0.1 + 0.2 is 0.30000000000000004, so the encoder has to drop the noise in the
    // last digits to arrive at the key of 0.3.
    dbf::encodeNumericKey(0.1 + 0.2, a);
    dbf::encodeNumericKey(std::string_view("0.3"), b);
    EXPECT_EQ(hex(a, 12), hex(b, 12));
}

TEST(NumericKey, OrderAndValueSurviveTheEncoding) {
    // The values must stay in ascending order without duplicates, because the loops below derive
    // the expected order from the positions alone.
    const double values[] = {-1e6, -1000, -12.5, -12,  -1, -0.5, -0.05, 0,
                             0.05, 0.5,   1,     9.99, 10, 12.5, 100,   9999999};
    const size_t n = std::size(values);
    std::vector<std::array<std::uint8_t, 12>> keys(n);
    for (size_t i = 0; i < n; ++i) {
        dbf::encodeNumericKey(values[i], keys[i].data());
        EXPECT_DOUBLE_EQ(dbf::decodeNumericKey(keys[i].data()), values[i]);
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // The result is compared with exactly -1, 0 or 1, so a comparison returning some other
            // negative or positive number fails here.
            const int want = i < j ? -1 : (i > j ? 1 : 0);
            // Numeric keys cannot be ordered as plain bytes. The table in the test above gives
            // -12.50 a key starting 36 8D and 10 one starting 36 09, so a byte comparison would
            // put -12.5 after 10. Testing both orders of every pair also shows that swapping the
            // arguments flips the sign.
            EXPECT_EQ(dbf::compareKeys(KeyType::Numeric, keys[i].data(), keys[j].data(), 12), want)
                << values[i] << " vs " << values[j];
        }
}

TEST(DateKey, JulianDayNumbersWithTheEmptyDateLast) {
    EXPECT_EQ(dbf::julianOf(dbf::Date{2000, 1, 1}), 2451545.0);
    // julianOf gives 0 for the empty date, but its key below holds a different, very large number.
    // The substitution therefore belongs to building the key, and code that builds date keys from
    // julianOf alone would file empty dates first.
    EXPECT_EQ(dbf::julianOf(dbf::Date{}), 0.0);
    const KeyExpression e = KeyExpression::compile("DATFRA", layout(), "T");
    // The buffers below are 8 bytes, the size of a date key; a 12-byte numeric key would overrun
    // them, so the test stops here if the type is wrong.
    ASSERT_EQ(e.type(), KeyType::Date);
    std::uint8_t empty[8], leap[8], next[8];
    auto r1 = record({});
    auto r2 = record({{"DATFRA", "20240229"}});
    auto r3 = record({{"DATFRA", "20240301"}});
    e.makeKey(r1.data(), empty);
    e.makeKey(r2.data(), leap);
    e.makeKey(r3.data(), next);
    double d;
    // The key bytes are a double in the machine's own byte order. Copying them out avoids reading
    // a double through a byte array that may not be aligned for it.
    std::memcpy(&d, leap, 8);
    EXPECT_EQ(d, dbf::julianOf(dbf::Date{2024, 2, 29}));
    // The empty date is filed after every date, under the number dBase gives it.
    std::memcpy(&d, empty, 8);
    EXPECT_EQ(d, 21474835648.0);
    EXPECT_GT(dbf::compareKeys(KeyType::Date, empty, next, 8), 0);
    // 29 February and 1 March 2024 are consecutive days, so their keys differ by just one and must
    // still compare in date order.
    EXPECT_LT(dbf::compareKeys(KeyType::Date, leap, next, 8), 0);
}
