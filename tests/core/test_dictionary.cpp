// The data dictionary and the layout templates, checked without files: the faults a table layout can
// carry (a key on a missing field, a width dBase refuses, a relation to nowhere, a text the table's
// code page cannot hold) show here before any installation is laid out.
#include "install/dictionary.h"
#include "install/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>

using namespace install;

namespace {

// Folds ASCII case so that names can be compared and collected without regard to spelling. The
// tests use it where the dictionary keeps mixed case, such as "ZUMPlizp.DBF", and term() uses it
// on function names.
std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Code points of a UTF-8 text; an invalid sequence gives 0xFFFD.
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> r;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        // n is the number of continuation bytes the lead byte announces: 0 for ASCII, 1 for
        // 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx. A stray continuation byte or an impossible
        // lead gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text is refused here. With n = 0 the bound grows by
        // one, so a final ASCII byte passes; with n = 1 the lead byte must have at least one byte
        // after it.
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
            r.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for n = 1, 0x0F for n = 2, 0x07
        // for n = 3. For "à", bytes C3 A0, this leaves 3, and the loop below makes (3 << 6) | 0x20
        // = 0xE0.
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        r.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only the lead byte is skipped, so a valid character right behind it
        // is still decoded. The step is at least 1, which guarantees that the loop ends.
        i += ok ? n + 1 : 1;
    }
    return r;
}

// Whether a text can be stored in a cp1252 field of that width (one byte per character).
bool fitsCp1252(const std::string& s, int width, std::string* why) {
    // The 27 characters cp1252 places in bytes 0x80 to 0x9F, given by their Unicode values. The
    // ranges tested below cover the rest of the page, where byte and code point are equal.
    static const std::set<char32_t> extras = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                              0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                              0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    const auto cps = codePoints(s);
    for (char32_t c : cps) {
        // Control characters, 0x7F and the code points 0x80 to 0x9F are refused. So is 0xFFFD,
        // which means a text that is not valid UTF-8 fails here too instead of being measured
        // wrongly.
        const bool ok = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF) || extras.count(c);
        if (!ok) {
            *why = "\"" + s + "\" holds a character cp1252 lacks";
            return false;
        }
    }
    // The width is compared with the decoded characters and not with s.size(), because an accented
    // letter takes two bytes in UTF-8 but one in the table. "Número" is 7 bytes here and needs a
    // width of 6.
    if (int(cps.size()) > width) {
        *why = "\"" + s + "\" is " + std::to_string(cps.size()) + " characters, wider than " +
               std::to_string(width);
        return false;
    }
    return true;
}

// The rule for field and tag names alike: 1 to 10 characters, a capital letter first, then
// capitals, digits or underscores. "CONCEPTE1" passes; "1CONCEPTE" and "Concepte" do not.
bool validName(const std::string& n) {
    if (n.empty() || n.size() > 10 || !std::isupper(static_cast<unsigned char>(n[0]))) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
               c == '_';
    });
}

// The value a key expression builds, as far as dBase needs it: its type ('C', 'N', 'D') and, for a
// text, its length. Only the functions the dictionary may use are accepted.
struct KeyType {
    // An empty error means the expression was understood. On failure type stays '?', so callers
    // that test for 'C' skip their length checks. Length counts only for texts: a lone number
    // carries 0.
    char type = '?';
    int length = 0;
    std::string error;
};

KeyType ok(char type, int length) {
    return {type, length, {}};
}
KeyType fail(std::string why) {
    return {'?', 0, std::move(why)};
}

// Works out one operand of a key: a bare field or a single function call. The text is taken by
// value because the spaces are stripped first, so "STR(NCODICL, 7)" and "STR(NCODICL,7)" are read
// alike. A problem comes back in KeyType::error and not as an exception, except for a length that
// std::stoi cannot read.
KeyType term(const TableDef& t, std::string e) {
    e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
    auto fieldOf = [&](const std::string& name) { return t.field(name); };
    const auto open = e.find('(');
    if (open == std::string::npos) {
        const FieldSpec* f = fieldOf(e);
        if (!f) return fail("no field " + e);
        // A character field brings its full width, since dBase keys are padded to fixed length.
        // Memo and logical fields fall to the default branch because dBase cannot index them
        // directly.
        switch (f->def.type) {
        case dbf::FieldType::Character:
            return ok('C', f->def.width);
        case dbf::FieldType::Numeric:
        case dbf::FieldType::Float:
            return ok('N', 0);
        case dbf::FieldType::Date:
            return ok('D', 8);
        default:
            return fail("a key on the memo or logical field " + e);
        }
    }
    if (e.back() != ')') return fail("malformed " + e);
    // The argument is what lies between the first '(' and the final ')'. For "STR(NNUMFRA,7)", 14
    // characters with the bracket at position 3, substr(4, 9) gives "NNUMFRA,7".
    const std::string fn = upper(e.substr(0, open)), arg = e.substr(open + 1, e.size() - open - 2);
    if (fn == "STR") {
        const auto comma = arg.find(',');
        if (comma == std::string::npos) return fail("STR without a length: " + e);
        const FieldSpec* f = fieldOf(arg.substr(0, comma));
        if (!f || !f->def.isNumber()) return fail("STR of a non-number: " + e);
        // stoi stops at the first character that is not part of the number, so a third argument
        // giving decimals would be ignored and "7,0" would read as 7.
        const int n = std::stoi(arg.substr(comma + 1));
        // dBase fills the result of STR with asterisks when the number does not fit, and all such
        // rows would then share one key. A field 7 wide therefore needs a length of 7 or more.
        if (n < f->def.width) return fail(e + " is narrower than the field: large values would turn to *");
        return ok('C', n);
    }
    if (fn == "DTOS") {
        const FieldSpec* f = fieldOf(arg);
        if (!f || f->def.type != dbf::FieldType::Date) return fail("DTOS of a non-date: " + e);
        // DTOS gives the date as YYYYMMDD, 8 characters whose text order is also the date order.
        return ok('C', 8);
    }
    if (fn == "UPPER") {
        // The argument goes through term() again, so its text may itself be a call. Upper-casing
        // does not change the length, and the inner result is returned as it is.
        const KeyType k = term(t, arg);
        if (!k.error.empty() || k.type != 'C') return fail("UPPER of a non-text: " + e);
        return k;
    }
    return fail("function the engine need not know: " + e);
}

// Splits the expression at each '+' outside brackets, has term() judge the pieces and adds up
// their lengths. "STR(NNUMFRA,7)+STR(NNUMLIN,5)" gives two terms and a text key of 7 + 5 = 12
// characters. The first term that fails decides the result.
KeyType keyType(const TableDef& t, const std::string& expression) {
    std::vector<std::string> terms;
    int depth = 0;
    std::string cur;
    for (char c : expression) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '+' && depth == 0) {
            terms.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last term has no '+' behind it, so it is added after the loop. An expression without '+'
    // ends up as exactly one term.
    terms.push_back(cur);
    // A lone term may be a number or a date and keeps its own type. The rule that all must be text
    // applies only to joined keys.
    if (terms.size() == 1) return term(t, terms[0]);
    KeyType sum = ok('C', 0);
    for (const auto& p : terms) {
        const KeyType k = term(t, p);
        if (!k.error.empty()) return k;
        // dBase adds numbers and joins texts: a joined key must be text throughout.
        if (k.type != 'C') return fail("\"" + expression + "\" joins a " + k.type + " term with +");
        sum.length += k.length;
    }
    return sum;
}

bool numeric(const FieldSpec& f) {
    return f.def.isNumber();
}

} // namespace

// Checks the list in both directions: each row must be in the dictionary with these properties,
// and each dictionary table outside Location::Work must be in the list. Adding a table to the
// general or company directory therefore needs a row here as well.
TEST(Dictionary, TablesTheProgramNamesArePresent) {
    struct Case {
        const char* file;
        Location location;
        Kind kind;
        Sharing sharing;
    };
    const Case cases[] = {
        {"EMPRE.DBF", Location::General, Kind::Data, Sharing::Own},
        {"ZAX.DLL", Location::General, Kind::Data, Sharing::Own},
        {"NUMGEN.DBF", Location::General, Kind::Data, Sharing::Own},
        {"CONCEP.DBF", Location::General, Kind::Data, Sharing::Own},
        {"ZUMPlizp.DBF", Location::General, Kind::Catalogue, Sharing::Own},
        {"ZOLTlizp.DBF", Location::General, Kind::Catalogue, Sharing::Own},
        {"ZERKlizp.dbf", Location::General, Kind::Catalogue, Sharing::Own},
        {"TMPFLIN.DBF", Location::General, Kind::LineBuffer, Sharing::Own},
        {"TMPLALB.DBF", Location::General, Kind::LineBuffer, Sharing::Own},
        {"TMPPLALI.DBF", Location::General, Kind::LineBuffer, Sharing::Own},
        {"TMPFLPRO.DBF", Location::General, Kind::LineBuffer, Sharing::Own},
        {"FmtFres.dbf", Location::General, Kind::LayoutTemplate, Sharing::Own},
        {"FmtAlba.dbf", Location::General, Kind::LayoutTemplate, Sharing::Own},
        {"FmtReb.dbf", Location::General, Kind::LayoutTemplate, Sharing::Own},
        {"TmpMovAr.DBF", Location::General, Kind::WorkTemplate, Sharing::Own},
        {"TmpEMES.DBF", Location::General, Kind::WorkTemplate, Sharing::Own},
        {"ARTIEM.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"MAGAT.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"NUMERA.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"FRES.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"FRESLIN.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"COMPRES.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"FRESLPRO.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"TIVA.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"ALBA.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"ALBALIN.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"PLAN.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"PLANLIN.DBF", Location::Company, Kind::Data, Sharing::Own},
        {"CLIENTS.DBF", Location::Company, Kind::Data, Sharing::Clients},
        {"GRCLI.DBF", Location::Company, Kind::Data, Sharing::Clients},
        {"VDORS.DBF", Location::Company, Kind::Data, Sharing::Clients},
        {"ARTIC.DBF", Location::Company, Kind::Data, Sharing::Articles},
        {"COMPOA.DBF", Location::Company, Kind::Data, Sharing::Articles},
        {"GRART.DBF", Location::Company, Kind::Data, Sharing::Articles},
        {"PROVEID.DBF", Location::Company, Kind::Data, Sharing::Articles},
        {"GREOS.DBF", Location::Company, Kind::Data, Sharing::Articles},
    };
    std::set<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TableDef* t = FindTable(c.file);
        // A null pointer ends the whole test here, because the lines below read through it.
        ASSERT_NE(t, nullptr);
        // FindTable ignores case, so finding the table proves nothing about its spelling. The
        // stored name is compared separately, exactly as written.
        EXPECT_EQ(t->file, c.file) << "the file name keeps the case the program writes";
        EXPECT_EQ(t->location, c.location);
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->sharing, c.sharing);
        expected.insert(upper(c.file));
    }
    // Nothing else lives in the general or company directories.
    for (const auto& t : Tables())
        if (t.location != Location::Work) {
            EXPECT_TRUE(expected.count(upper(t.file))) << t.file << " is unexpected";
        }
}

// The comparisons are between addresses: every accepted spelling must lead to the same definition
// object that GetTable returns, not to an equal copy.
TEST(Dictionary, FindsTablesWithoutRegardToCaseOrDirectory) {
    const TableDef& fres = GetTable("FRES.DBF");
    EXPECT_EQ(FindTable("fres.dbf"), &fres);
    EXPECT_EQ(FindTable("C:\\KORVELD\\ABC\\Fres.Dbf"), &fres);
    EXPECT_EQ(FindTable("/srv/korveld/ABC/fres.DBF"), &fres);
    EXPECT_EQ(FindTable("zax.dll"), &GetTable("ZAX.DLL"));
    // The extension is part of the name, so a name without one or with a further one behind it
    // finds nothing.
    EXPECT_EQ(FindTable("FRES"), nullptr);
    EXPECT_EQ(FindTable("FRES.DBF.BAK"), nullptr);
    // The two lookups fail differently: FindTable returns null for the caller to test, while
    // GetTable throws and can be used without a test, as most tests here do.
    EXPECT_THROW(GetTable("NOSUCH.DBF"), dbf::Error);
    // Field and tag lookups ignore case too, and the definition found keeps its upper-case name.
    ASSERT_NE(fres.field("nnumfra"), nullptr);
    EXPECT_EQ(fres.field("nnumfra")->def.name, "NNUMFRA");
    EXPECT_EQ(fres.tag("numfra2")->name, "NUMFRA2");
    EXPECT_EQ(fres.field("NOSUCH"), nullptr);
}

TEST(Dictionary, NamesAreUniqueAndValid) {
    std::set<std::string> files;
    for (const auto& t : Tables()) {
        SCOPED_TRACE(t.file);
        // Names are folded before the comparison because lookups ignore case: two tables differing
        // only in case could not be told apart.
        EXPECT_TRUE(files.insert(upper(t.file)).second) << "two tables share a file name";
        EXPECT_LE(t.file.size(), 12u) << "file names are 8 + 3 characters";
        EXPECT_FALSE(t.fields.empty());
        EXPECT_LE(t.fields.size(), 255u);
        EXPECT_LE(t.tags.size(), 47u) << "a production index holds at most 47 tags";
        // Fields and tags have separate sets, renewed for each table. A tag may carry the name of
        // a field, as CODIE does in EMPRE.DBF, but not that of another tag in its table.
        std::set<std::string> fields, tags;
        for (const auto& f : t.fields) {
            EXPECT_TRUE(validName(f.def.name)) << f.def.name;
            EXPECT_TRUE(fields.insert(f.def.name).second) << "field " << f.def.name << " twice";
        }
        for (const auto& tag : t.tags) {
            EXPECT_TRUE(validName(tag.name)) << tag.name;
            EXPECT_TRUE(tags.insert(tag.name).second) << "tag " << tag.name << " twice";
        }
    }
}

// Checks each field against the limits of its type letter and adds the widths up to the record
// length. The letter is finer than the dBase type: 'I' and 'N' are both stored as Numeric, but 'I'
// is held to tighter bounds.
TEST(Dictionary, WidthsAreWithinDbaseLimits) {
    for (const auto& t : Tables()) {
        int record = 1; // the deleted flag
        for (const auto& f : t.fields) {
            SCOPED_TRACE(t.file + " " + f.def.name);
            const auto& d = f.def;
            record += d.width;
            switch (f.letter) {
            case 'C':
                EXPECT_EQ(d.type, dbf::FieldType::Character);
                EXPECT_GE(d.width, 1);
                EXPECT_LE(d.width, 254);
                EXPECT_EQ(d.decimals, 0);
                break;
            case 'N':
            case 'F':
                EXPECT_EQ(d.type, f.letter == 'N' ? dbf::FieldType::Numeric : dbf::FieldType::Float);
                EXPECT_GE(d.width, 1);
                EXPECT_LE(d.width, 20);
                EXPECT_GE(d.decimals, 0);
                if (d.decimals > 0) {
                    // The point takes one position and at least one digit must stand before it.
                    // With width 5, 3 decimals still leave "9.999", while 4 would leave no digit
                    // in front.
                    EXPECT_LE(d.decimals, d.width - 2) << "no room for the point and a digit";
                }
                break;
            case 'I':
                // A 16-bit integer: no decimals, and no more digits than 32767 has.
                EXPECT_EQ(d.type, dbf::FieldType::Numeric);
                EXPECT_EQ(d.decimals, 0);
                EXPECT_GE(d.width, 1);
                EXPECT_LE(d.width, 5);
                break;
            case 'D':
                // A date is stored as the 8 digits YYYYMMDD.
                EXPECT_EQ(d.width, 8);
                break;
            case 'L':
                EXPECT_EQ(d.width, 1);
                break;
            case 'M':
                // The record holds only a 10-character block number; the memo text itself lies in
                // a separate file.
                EXPECT_EQ(d.width, 10);
                break;
            default:
                ADD_FAILURE() << "type letter " << f.letter;
            }
        }
        EXPECT_LE(record, 4000) << t.file << ": a dBase IV record holds at most 4000 bytes";
    }
}

// Reads each tag expression in two independent ways: keyType() checks types and lengths, and
// KeyFieldNames() must name only fields the table has. A key form that keyType() does not know
// fails here, so a new function in a tag needs a branch in term() first.
TEST(Dictionary, EveryTagIsAKeyTheEngineCanBuild) {
    for (const auto& t : Tables())
        for (const auto& tag : t.tags) {
            SCOPED_TRACE(t.file + " " + tag.name + " " + tag.expression);
            const KeyType k = keyType(t, tag.expression);
            EXPECT_EQ(k.error, "");
            // Only text keys have a length to measure. For a number or a date the field's type
            // fixes the key size, and for a failed expression the type is '?'.
            if (k.type == 'C') {
                EXPECT_LE(k.length, 100) << "an MDX key holds at most 100 bytes";
            }
            EXPECT_FALSE(tag.unique) << "the catalogues have no unique flag";
            // The expression is also stored as a row of the index catalogue, so it must fit the
            // CLAU column there. The limit is read from the dictionary and follows that column if
            // its width changes.
            EXPECT_LE(tag.expression.size(), std::size_t(GetTable(kCatalegIndexs).field("CLAU")->def.width));
            for (const auto& name : KeyFieldNames(tag.expression))
                EXPECT_NE(t.field(name), nullptr) << name;
        }
}

// Fixes tag names, the order of the key fields and the direction. Order matters: a FRALIN key
// leads with the document number, so the lines of one document lie together in line order. FRES,
// ALBA and COMPRES each carry a descending and an ascending tag on their number, and neither can
// stand in for the other.
TEST(Dictionary, TagsTheProgramReliesOn) {
    struct Case {
        const char* file;
        const char* tag;
        std::vector<std::string> keyFields;
        bool descending;
    };
    const Case cases[] = {
        {"FRES.DBF", "NUMFRA", {"NNUMFRA"}, true},
        {"FRES.DBF", "NUMFRA2", {"NNUMFRA"}, false},
        {"FRES.DBF", "CODICL", {"NCODICL"}, false},
        {"ALBA.DBF", "NUMA", {"NNUMA"}, true},
        {"ALBA.DBF", "NUMA2", {"NNUMA"}, false},
        {"ALBA.DBF", "CLIFRA", {"NCODICL", "NNUMFRA", "DATFRA"}, false},
        {"ALBA.DBF", "NUMF", {"NNUMFRA"}, false},
        {"PLAN.DBF", "NUMFRA", {"NNUMFRA"}, true},
        {"COMPRES.DBF", "NUMC", {"NNUMC"}, true},
        {"COMPRES.DBF", "NUMC2", {"NNUMC"}, false},
        {"COMPRES.DBF", "CTEEOS", {"NCTEEOS"}, false},
        {"FRESLIN.DBF", "FRALIN", {"NNUMFRA", "NNUMLIN"}, false},
        {"ALBALIN.DBF", "FRALIN", {"NNUMA", "NNUMLIN"}, false},
        {"PLANLIN.DBF", "FRALIN", {"NNUMFRA", "NNUMLIN"}, false},
        {"FRESLPRO.DBF", "FRALIN", {"NNUMFRA", "NNUMLIN"}, false},
        {"TMPFLIN.DBF", "FRALIN", {"NNUMFRA", "NNUMLIN"}, false},
        {"TMPLALB.DBF", "FRALIN", {"NNUMA", "NNUMLIN"}, false},
        {"FRESLIN.DBF", "DATAL", {"DATAL"}, false},
        {"ALBALIN.DBF", "DATAL", {"DATAL"}, false},
        {"FRESLPRO.DBF", "DATAL", {"DATAL"}, false},
        {"MAGAT.DBF", "DATAL", {"DATAL"}, false},
        {"FRESLPRO.DBF", "CODIG", {"CODIG"}, false},
        {"ARTIC.DBF", "TIPIVASOP", {"NTIPIVASOP"}, false},
        {"COMPOA.DBF", "CODICOM", {"CCODICOM"}, false},
        {"CLIENTS.DBF", "NUMPLA", {"NNUMPLA"}, false},
        {"CLIENTS.DBF", "NIF", {"CNIF"}, false},
        {"PROVEID.DBF", "CTEEOS", {"NCTEEOS"}, false},
        {"EMPRE.DBF", "CODIE", {"CODIE"}, false},
        {"EMPRE.DBF", "EMPRE", {"CTIP", "EMPRE"}, false},
        {"CONCEP.DBF", "CODIC", {"NCODIC"}, false},
        {"ARTIEM.DBF", "CODIART", {"CCODIART"}, false},
        {"ZUMPlizp.DBF", "NOMDB", {"NOMDB"}, false},
        {"ZOLTlizp.DBF", "NOMDB", {"NOMDB"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.tag);
        const dbf::IndexDef* tag = GetTable(c.file).tag(c.tag);
        ASSERT_NE(tag, nullptr);
        // Only the field names are compared, so the STR lengths in an expression may change
        // without touching this list.
        EXPECT_EQ(KeyFieldNames(tag->expression), c.keyFields);
        EXPECT_EQ(tag->descending, c.descending);
    }
    // The temporary line tables have the document-lines tag only.
    for (const char* f : {"TMPFLIN.DBF", "TMPLALB.DBF", "TMPPLALI.DBF", "TMPFLPRO.DBF"})
        EXPECT_EQ(GetTable(f).tags.size(), 1u) << f;
    // Tables that are only ever scanned.
    for (const char* f : {"NUMERA.DBF", "NUMGEN.DBF", "ZERKlizp.dbf"})
        EXPECT_TRUE(GetTable(f).tags.empty()) << f;
}

// Each buffer must repeat its line table field by field, in the same position and with the same
// name, type, width and decimals. A field added to FRESLIN therefore has to be added to TMPFLIN at
// the same place.
TEST(Dictionary, LineBuffersMatchTheirLineTables) {
    const std::pair<const char*, const char*> pairs[] = {{"TMPFLIN.DBF", "FRESLIN.DBF"},
                                                         {"TMPLALB.DBF", "ALBALIN.DBF"},
                                                         {"TMPPLALI.DBF", "PLANLIN.DBF"},
                                                         {"TMPFLPRO.DBF", "FRESLPRO.DBF"}};
    for (const auto& [tmp, lines] : pairs) {
        SCOPED_TRACE(tmp);
        const TableDef &a = GetTable(tmp), &b = GetTable(lines);
        // An assertion and not an expectation, because the loop uses one index for both lists and
        // would run past the shorter one.
        ASSERT_EQ(a.fields.size(), b.fields.size());
        for (std::size_t i = 0; i < a.fields.size(); ++i) {
            EXPECT_EQ(a.fields[i].def.name, b.fields[i].def.name);
            EXPECT_EQ(a.fields[i].def.type, b.fields[i].def.type);
            EXPECT_EQ(a.fields[i].def.width, b.fields[i].def.width);
            EXPECT_EQ(a.fields[i].def.decimals, b.fields[i].def.decimals);
            // This is the one intended difference: CCODIART in FRESLIN has a relation of kind 1,
            // while in TMPFLIN its kind must be 0.
            EXPECT_EQ(a.fields[i].relation.kind, 0) << "a line being edited guards nothing";
        }
        // The buffer's first tag is compared by its whole expression, STR lengths included, so
        // both tables sort their lines identically.
        EXPECT_EQ(a.tags.at(0).expression, b.tag("FRALIN")->expression);
    }
}

TEST(Dictionary, WidthsTheProgramFixes) {
    struct Case {
        const char* file;
        const char* field;
        char letter;
        int width;
    };
    const Case cases[] = {
        {"EMPRE.DBF", "CODIE", 'C', 3},        {"EMPRE.DBF", "EMPRE", 'C', 50},
        {"EMPRE.DBF", "CFMTFRES", 'C', 12},    {"EMPRE.DBF", "HCANVI", 'C', 8},
        {"EMPRE.DBF", "NNUMDEC", 'I', 1},      {"ZAX.DLL", "CUSER", 'C', 10},
        {"ZAX.DLL", "CNOMUS", 'C', 45},        {"ZAX.DLL", "CACTIU", 'C', 1},
        {"ZAX.DLL", "NIDINTERN", 'F', 5},      {"NUMERA.DBF", "CTAULA", 'C', 11},
        {"NUMERA.DBF", "CARXIU", 'C', 20},     {"NUMERA.DBF", "NULTIM", 'F', 10},
        {"NUMGEN.DBF", "CTAULA", 'C', 11},     {"ARTIEM.DBF", "CCODIART", 'C', 7},
        {"ARTIEM.DBF", "NSTOCAC", 'F', 13},    {"CONCEP.DBF", "CONCEPTE", 'C', 40},
        {"CONCEP.DBF", "NCODIC", 'I', 3},      {"CLIENTS.DBF", "CNOM", 'C', 50},
        {"CLIENTS.DBF", "CGENERE", 'C', 7},    {"CLIENTS.DBF", "MNOTES", 'M', 10},
        {"CLIENTS.DBF", "NTARIFA", 'I', 1},    {"PROVEID.DBF", "CCPOSTAL", 'C', 5},
        {"TIVA.DBF", "CNOMIVA", 'C', 30},      {"ARTIC.DBF", "CNOMART", 'C', 40},
        {"ARTIC.DBF", "NTIPIVASOP", 'I', 2},   {"COMPOA.DBF", "XCOMPO", 'F', 7},
        {"MAGAT.DBF", "CDESCRI", 'C', 40},     {"FRES.DBF", "CONCEPTE1", 'C', 95},
        {"FRES.DBF", "NOTAPEU", 'C', 70},      {"FRES.DBF", "CNOMCLI", 'C', 50},
        {"ALBA.DBF", "NTIPIVA3", 'I', 2},      {"COMPRES.DBF", "CNIF", 'C', 9},
        {"COMPRES.DBF", "NANYFIS", 'I', 4},    {"FRESLIN.DBF", "TIPMOV", 'C', 1},
        {"FRESLPRO.DBF", "DCADUC", 'D', 8},    {"TmpMovAr.DBF", "CTIPMOV", 'C', 10},
        {"TmpEMES.DBF", "CPERIODE", 'C', 7},   {"ZUMPlizp.DBF", "NOMDB", 'C', 12},
        {"ZOLTlizp.DBF", "CDESCEND", 'C', 1},  {"ZERKlizp.dbf", "NOMCAMP", 'C', 10},
        {"ZERKlizp.dbf", "UNOMCAMP", 'C', 75}, {"ZERKlizp.dbf", "TIPUS", 'C', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field);
        const FieldSpec* f = GetTable(c.file).field(c.field);
        ASSERT_NE(f, nullptr);
        // The letter is compared and not just the dBase type, which would not tell an 'I' field
        // from an 'N' field.
        EXPECT_EQ(f->letter, c.letter);
        EXPECT_EQ(f->def.width, c.width);
    }
    // Whatever else changes, the users table must hold libsodium's password text (STRBYTES 128
    // with its terminating zero).
    EXPECT_GE(GetTable("ZAX.DLL").field("CPASS")->def.width, 127);
}

// Counts the digits before the point that each value needs, plus a place for a minus sign, and
// compares them with what the field offers. A temporary number -32767 needs 5 + 1 = 6 places, so a
// document number field 5 wide would fail although it holds every user number as a positive value.
TEST(Dictionary, NumbersFitTheirFields) {
    struct Case {
        const char* file;
        const char* field;
        double value;
    };
    // Largest values the program writes, and the temporary number -IdUsuari (a 16-bit user number).
    const Case cases[] = {
        {"FRES.DBF", "NNUMFRA", 9999999},      {"FRES.DBF", "NNUMFRA", -32767},
        {"ALBA.DBF", "NNUMA", -32767},         {"PLAN.DBF", "NNUMFRA", -32767},
        {"COMPRES.DBF", "NNUMC", -32767},      {"TMPFLIN.DBF", "NNUMFRA", -32767},
        {"TMPLALB.DBF", "NNUMA", -32767},      {"TMPFLPRO.DBF", "NNUMFRA", -32767},
        {"FRESLIN.DBF", "NNUMLIN", 10000},     {"CLIENTS.DBF", "NCODICL", 9999999},
        {"PROVEID.DBF", "NCODIPR", 9999999},   {"CLIENTS.DBF", "CODIG", 99999},
        {"VDORS.DBF", "NCODIVEN", 99999},      {"GREOS.DBF", "CODIG", 99999},
        {"TIVA.DBF", "NTIPIVA", 99},           {"CONCEP.DBF", "NCODIC", 999},
        {"NUMERA.DBF", "NULTIM", 9999999999},  {"ZAX.DLL", "NIDINTERN", 32767},
        {"ARTIC.DBF", "NSTOCMIN", 9999999999}, {"COMPOA.DBF", "XCOMPO", 100},
        {"COMPRES.DBF", "NANYFIS", 2099},      {"EMPRE.DBF", "NUMCOPF", 99},
        {"FRES.DBF", "NTOTAL", -9999999999},   {"FRES.DBF", "XIVA1", 100},
        {"CLIENTS.DBF", "XDTECL", -100},       {"ARTIEM.DBF", "NSTOCAC", -99999999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.field);
        const FieldSpec* f = GetTable(c.file).field(c.field);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(numeric(*f));
        // Decimals cost their own digits and the point: a field of width 13 with 2 decimals has 13
        // - 3 = 10 places left for the whole part and the sign.
        const int intDigits = f->def.width - (f->def.decimals ? f->def.decimals + 1 : 0);
        const double magnitude = std::fabs(c.value);
        int digits = 1;
        // The comparison includes equality so that exact powers of ten count correctly: for 10000
        // the loop goes on past 10^4 and stops at 5 digits. For 9999999 it stops at 7, and a value
        // below 10 keeps the initial 1.
        while (std::pow(10.0, digits) <= magnitude)
            ++digits;
        EXPECT_LE(digits + (c.value < 0 ? 1 : 0), intDigits);
    }
}

// Follows each relation from the child field to the parent table and its key, then checks the tag
// the lookup would use. Kind 0 merely records the link; kind 1 is the one that is enforced and has
// to meet the stricter rules at the end of the loop.
TEST(Dictionary, RelationsLeadToKeysThatExist) {
    // Where a parent's rows live, the child must be at hand for the relation check to open it there.
    auto presentWith = [](const TableDef& child, const TableDef& parent) {
        // Both tables must have the same location. Within it the child either shares its rows in
        // the same way as the parent or belongs to one company alone: FRES (Own) may point to
        // CLIENTS (Clients), but a child shared as Clients may not point to a parent that is Own.
        if (child.location != parent.location) return false;
        return child.sharing == parent.sharing || child.sharing == Sharing::Own;
    };
    int checkedRelations = 0;
    for (const auto& t : Tables())
        for (const auto& f : t.fields) {
            SCOPED_TRACE(t.file + " " + f.def.name);
            const Relation& r = f.relation;
            EXPECT_TRUE(r.kind == 0 || r.kind == 1);
            // A field without a parent must leave the rest of its relation blank and have kind 0,
            // so a half-filled relation is caught here.
            if (r.parent.empty()) {
                EXPECT_TRUE(r.tag.empty() && r.parentField.empty());
                EXPECT_EQ(r.kind, 0);
                continue;
            }
            EXPECT_TRUE(t.catalogued());
            const TableDef* parent = FindTable(r.parent);
            ASSERT_NE(parent, nullptr) << r.parent;
            EXPECT_TRUE(parent->catalogued());
            // FindTable has accepted any spelling, so the stored parent name is compared
            // separately with the upper-case catalogue name.
            EXPECT_EQ(r.parent, parent->catalogueName()) << "the check compares the name exactly";
            // An empty parentField means that the parent's key has the same name as the child
            // field.
            const FieldSpec* key = parent->field(r.parentField.empty() ? f.def.name : r.parentField);
            ASSERT_NE(key, nullptr) << "no key field in " << r.parent;
            EXPECT_NE(r.parentField, f.def.name) << "C3 is left empty when the names are equal";
            EXPECT_EQ(numeric(*key), numeric(f));
            // Text keys must have equal widths, or a padded value from one table would not match
            // the key of the other. Numbers are compared by value, so their widths may differ.
            if (!numeric(f)) {
                EXPECT_EQ(key->def.width, f.def.width);
            }
            if (!r.tag.empty()) {
                const dbf::IndexDef* tag = t.tag(r.tag);
                ASSERT_NE(tag, nullptr) << "no tag " << r.tag;
                const auto names = KeyFieldNames(tag->expression);
                // A relation of kind 0 may use a tag in which the field is just one part of a
                // joined key.
                EXPECT_NE(std::find(names.begin(), names.end(), f.def.name), names.end());
            }
            if (r.kind == 1) {
                ++checkedRelations;
                ASSERT_FALSE(r.tag.empty());
                // The value is looked up by itself, so a joined key such as the one of FRALIN
                // cannot serve a relation of kind 1.
                EXPECT_EQ(t.tag(r.tag)->expression, f.def.name) << "the field alone must be the whole key";
                EXPECT_TRUE(presentWith(t, *parent));
            }
        }
    // Without this count the test would also pass if no relation had kind 1, with the strict
    // checks never run.
    EXPECT_GT(checkedRelations, 0);
}

// Pins which references stop a parent row from being deleted (kind 1) and which do not (kind 0).
// The same parent can appear with both: a TIVA row is held by an invoice line in FRESLIN but not
// by a line in ALBALIN. Changing a kind changes what users may delete.
TEST(Dictionary, RelationsMirrorTheDeleteGuards) {
    struct Case {
        const char* child;
        const char* field;
        const char* parent;
        int kind;
    };
    const Case cases[] = {
        {"CLIENTS.DBF", "CODIG", "GRCLI.DBF", 1},
        {"CLIENTS.DBF", "NCODIVEN", "VDORS.DBF", 1},
        {"FRES.DBF", "NCODICL", "CLIENTS.DBF", 1},
        {"FRES.DBF", "CODIG", "GRCLI.DBF", 1},
        {"FRESLIN.DBF", "CCODIART", "ARTIC.DBF", 1},
        {"FRESLPRO.DBF", "CCODIART", "ARTIC.DBF", 1},
        {"MAGAT.DBF", "CCODIART", "ARTIC.DBF", 1},
        {"FRESLIN.DBF", "NTIPIVA", "TIVA.DBF", 1},
        {"FRESLPRO.DBF", "CODIG", "GRART.DBF", 1},
        {"COMPRES.DBF", "NCTEEOS", "GREOS.DBF", 1},
        {"PROVEID.DBF", "NCTEEOS", "GREOS.DBF", 1},
        {"ARTIC.DBF", "NCODIPR", "PROVEID.DBF", 1},
        {"COMPOA.DBF", "CCODICOM", "ARTIC.DBF", 1},
        // A VAT type used only by a delivery-note line may go; so may an article in one.
        {"ALBALIN.DBF", "NTIPIVA", "TIVA.DBF", 0},
        {"ALBALIN.DBF", "CCODIART", "ARTIC.DBF", 0},
        // Deleted with their parent rather than keeping it.
        {"ARTIEM.DBF", "CCODIART", "ARTIC.DBF", 0},
        {"COMPOA.DBF", "CCODIART", "ARTIC.DBF", 0},
        {"FRESLIN.DBF", "NNUMFRA", "FRES.DBF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.child) + " " + c.field);
        const FieldSpec* f = GetTable(c.child).field(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->relation.parent, c.parent);
        EXPECT_EQ(f->relation.kind, c.kind);
    }
    // Nothing holds an automatic concept's code, so deleting a concept is never refused.
    for (const auto& t : Tables())
        for (const auto& f : t.fields)
            EXPECT_NE(f.relation.parent, "CONCEP.DBF") << t.file << " " << f.def.name;
}

// Table and field descriptions become rows of the catalogues, so the limits are read from the
// catalogue definitions. Narrowing UNOM or UNOMCAMP shows up here as texts that no longer fit.
TEST(Dictionary, TextsFitTheCataloguesInTheirCodePage) {
    const TableDef& tables = GetTable(kCatalegTaules);
    const TableDef& fields = GetTable(kCatalegRelacions);
    const int nameWidth = tables.field("UNOM")->def.width;
    const int descWidth = fields.field("UNOMCAMP")->def.width;
    // One string serves all the checks. It is written only when a check fails and printed only for
    // that failure, so an older message never appears.
    std::string why;
    for (const auto& t : Tables()) {
        EXPECT_TRUE(fitsCp1252(t.nameCa, nameWidth, &why)) << why;
        EXPECT_TRUE(fitsCp1252(t.nameEs, nameWidth, &why)) << why;
        EXPECT_FALSE(t.nameCa.empty() || t.nameEs.empty()) << t.file;
        EXPECT_TRUE(fitsCp1252(t.catalogueName(), tables.field("NOMDB")->def.width, &why)) << why;
        for (const auto& f : t.fields) {
            EXPECT_FALSE(f.descCa.empty() || f.descEs.empty()) << t.file << " " << f.def.name;
            EXPECT_TRUE(fitsCp1252(f.descCa, descWidth, &why)) << why;
            EXPECT_TRUE(fitsCp1252(f.descEs, descWidth, &why)) << why;
        }
    }
}

TEST(Dictionary, CataloguesListEveryTableButThemselves) {
    for (const auto& t : Tables()) {
        SCOPED_TRACE(t.file);
        // States the rule as an equivalence: work tables and the catalogues themselves are left
        // out, and everything else is in, including templates and line buffers. The single cases
        // below spell out the ones that are easily missed.
        EXPECT_EQ(t.catalogued(), t.location != Location::Work && t.kind != Kind::Catalogue);
    }
    EXPECT_FALSE(GetTable("ZUMPlizp.DBF").catalogued()) << "the reindexing would pack it while reading it";
    EXPECT_TRUE(GetTable("ZAX.DLL").catalogued());
    EXPECT_TRUE(GetTable("TMPFLIN.DBF").catalogued()) << "its tag is rebuilt with the others";
    EXPECT_EQ(GetTable("FmtFres.dbf").catalogueName(), "FMTFRES.DBF");
}

TEST(Dictionary, IndexFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"ZAX.DLL", "ZAX.DLX"},           {"FRES.DBF", "FRES.MDX"}, {"FmtFres.dbf", "FmtFres.mdx"},
        {"ZERKlizp.dbf", "ZERKlizp.mdx"}, {"xyz.dll", "xyz.dlx"},   {"TmpMovAr.DBF", "TmpMovAr.MDX"},
    };
    for (const auto& [file, index] : cases) {
        // Only the file name is set, so the index name must follow from it alone. DBF gives MDX
        // and DLL gives DLX, with the extension keeping its case and the part before the point
        // unchanged.
        TableDef t;
        t.file = file;
        EXPECT_EQ(t.indexFileName(), index) << file;
    }
    EXPECT_EQ(GetTable("ZAX.DLL").indexFileName(), "ZAX.DLX");
}

// The names come back in upper case and in order of appearance. Function names, also with a space
// before the bracket, numbers and quoted texts are left out: IIF(LREQ,"S",'N')+SUBSTR(CNOM,1,3)
// leaves LREQ and CNOM. An empty expression gives an empty list and no error.
TEST(Dictionary, KeyFieldNames) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"NNUMFRA", {"NNUMFRA"}},
        {"cnomcli", {"CNOMCLI"}},
        {"STR(NNUMFRA,7)+STR(NNUMLIN,5)", {"NNUMFRA", "NNUMLIN"}},
        {"CTIP+EMPRE", {"CTIP", "EMPRE"}},
        {"STR(NCODICL, 7) + STR(NNUMFRA, 7) + DTOS(DATFRA)", {"NCODICL", "NNUMFRA", "DATFRA"}},
        {"UPPER (CNOM)", {"CNOM"}},
        {"IIF(LREQ,\"S\",'N')+SUBSTR(CNOM,1,3)", {"LREQ", "CNOM"}},
        {"", {}},
    };
    for (const auto& [expression, names] : cases)
        EXPECT_EQ(KeyFieldNames(expression), names) << expression;
}

// Checks the rows that fill NUMGEN: one per numbered company table, with its texts in both
// languages. Each text is measured against the column it goes into. CTAULA is 11 wide, which
// "COMPRES.DBF" and "CLIENTS.DBF" fill completely.
TEST(Dictionary, NumberingModelRows) {
    const TableDef& numgen = GetTable("NUMGEN.DBF");
    std::set<std::string> tables;
    std::string why;
    for (const auto& n : NumberingRows()) {
        SCOPED_TRACE(n.table);
        EXPECT_TRUE(tables.insert(n.table).second);
        const TableDef* t = FindTable(n.table);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->location, Location::Company);
        EXPECT_EQ(n.table, t->catalogueName()) << "the counters are found by the upper-case name";
        EXPECT_TRUE(n.automatic == "S" || n.automatic == "N");
        // Pairs each text with its NUMGEN column. Pointers are used so that the loop reads the
        // row's own strings without copying them.
        const std::pair<const std::string*, const char*> texts[] = {{&n.table, "CTAULA"},
                                                                    {&n.fileCa, "CARXIU"},
                                                                    {&n.fieldCa, "CDESCAMP"},
                                                                    {&n.fileEs, "CARXIUES"},
                                                                    {&n.fieldEs, "CDESCAMPE"}};
        for (const auto& [text, field] : texts) {
            EXPECT_FALSE(text->empty()) << field;
            EXPECT_TRUE(fitsCp1252(*text, numgen.field(field)->def.width, &why)) << why;
        }
    }
    const std::set<std::string> expected = {"FRES.DBF",  "COMPRES.DBF", "TIVA.DBF",    "PLAN.DBF",
                                            "ALBA.DBF",  "CLIENTS.DBF", "GRCLI.DBF",   "VDORS.DBF",
                                            "ARTIC.DBF", "GRART.DBF",   "PROVEID.DBF", "GREOS.DBF"};
    // Comparing whole sets reports a missing table as well as an extra one, so a newly numbered
    // table must be added to the list above.
    EXPECT_EQ(tables, expected);
}

// Walks the rows of each layout in the order they must have: a heading row, then the bands, then
// the controls that refer to them. All layouts are measured against the columns of FmtFres.dbf.
TEST(LayoutTemplates, RowsDescribeTheReportForms) {
    const TableDef& layout = GetTable("FmtFres.dbf");
    auto width = [&](const char* f) { return layout.field(f)->def.width; };
    for (const auto& k : LayoutKinds()) {
        SCOPED_TRACE(std::string(k.kind));
        const auto rows = LayoutTemplateRows(k.kind);
        ASSERT_FALSE(rows.empty());
        // Row 0 is no report element. It is named NOMFORMAT, carries the layout kind in the band
        // column and has no class, which is why the loop below starts at 1.
        EXPECT_EQ(rows[0].name, "NOMFORMAT");
        EXPECT_EQ(rows[0].band, k.kind);
        EXPECT_EQ(rows[0].cls, "");
        ASSERT_NE(FindTable(k.templateFile), nullptr);
        EXPECT_EQ(FindTable(k.templateFile)->kind, Kind::LayoutTemplate);

        // The pointers lead into rows, which lives through the whole pass and is not changed, so
        // they stay valid.
        std::map<std::string, const LayoutRow*> bands;
        std::set<std::string> names;
        bool controlsStarted = false;
        std::string why;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const LayoutRow& r = rows[i];
            SCOPED_TRACE(r.name);
            EXPECT_TRUE(names.insert(r.name).second) << "names match report elements one to one";
            const std::map<std::string, std::string> kinds = {
                {"TQRBand", "B"}, {"TQRLabel", "L"}, {"TQRDBText", "C"}, {"TQRShape", "R"}, {"TImage", "G"}};
            // Stops at an unknown class, because kinds.at() on the next line would throw for it.
            ASSERT_TRUE(kinds.count(r.cls)) << r.cls;
            EXPECT_EQ(r.rowKind, kinds.at(r.cls));
            for (const auto& [text, field] : {std::pair{&r.name, "CNOMCTL"},
                                              {&r.band, "CNOMBAND"},
                                              {&r.cls, "CCLASCTL"},
                                              {&r.descCa, "CDESCRIC"},
                                              {&r.descEs, "CDESCRIE"},
                                              {&r.caption, "CCAPTION"},
                                              {&r.font, "CFNAME"},
                                              {&r.shape, "CSHAPE"}})
                EXPECT_TRUE(fitsCp1252(*text, width(field), &why)) << why;
            if (r.cls == "TQRBand") {
                EXPECT_FALSE(controlsStarted) << "band rows come before the controls";
                EXPECT_TRUE(r.band.empty());
                EXPECT_FALSE(r.descCa.empty() || r.descEs.empty());
                bands[r.name] = &r;
                continue;
            }
            controlsStarted = true;
            // Bands are recorded as they are met, so a control can only name a band listed before
            // it. The assertion also protects the bands.at() call further down.
            ASSERT_TRUE(bands.count(r.band)) << "on no band: " << r.band;
            if (r.cls == "TQRLabel") {
                EXPECT_FALSE(r.caption.empty() || r.descEs.empty());
            }
            if (r.cls == "TQRDBText") {
                EXPECT_FALSE(r.descCa.empty() || r.descEs.empty());
            }
            if (r.cls == "TQRShape") {
                EXPECT_TRUE(r.shape == "Rectangle" || r.shape == "HorLine" || r.shape == "VertLine");
            }
            if (r.cls == "TQRLabel" || r.cls == "TQRDBText") {
                EXPECT_TRUE(r.align == "L" || r.align == "R" || r.align == "C");
                EXPECT_GT(r.fontSize, 0);
            }
            EXPECT_GT(r.width, 0);
            EXPECT_GT(r.height, 0);
            // Positions are relative to the band. On a band 700 wide, a control at left 600 may be
            // at most 100 wide. Hidden controls may reach outside, since they are not drawn.
            if (r.visible) {
                const LayoutRow& b = *bands.at(r.band);
                EXPECT_LE(r.left + r.width, b.width) << "beyond the right edge of " << r.band;
                EXPECT_LE(r.top + r.height, b.height) << "below the bottom of " << r.band;
            }
        }
        EXPECT_LE(bands.size(), 6u) << "the designer shows six bands";
    }
}

// Checks the element names letter for letter, since the comparison is case-sensitive: FmtFres has
// "Logo1" but FmtReb has "LOGO1". The kind itself may be written in any case, as "fmtreb" shows.
// Rows with present = false make sure that an element of one form has not slipped into another.
TEST(LayoutTemplates, NamesOfTheReportForms) {
    struct Case {
        const char* kind;
        const char* name;
        const char* cls;
        bool present;
    };
    const Case cases[] = {
        {"FmtFres", "Capcelera", "TQRBand", true}, {"FmtFres", "DetallArtic", "TQRBand", true},
        {"FmtFres", "Logo1", "TImage", true},      {"FmtFres", "CNUMFRA", "TQRDBText", true},
        {"FmtFres", "LNumfra", "TQRLabel", true},  {"FmtFres", "cnbase2", "TQRDBText", true},
        {"FmtFres", "cxirpf", "TQRDBText", true},  {"FmtFres", "ldtepp", "TQRLabel", true},
        {"FmtAlba", "Peu", "TQRBand", true},       {"FmtAlba", "cntotal", "TQRDBText", true},
        {"FmtAlba", "cxirpf", "", false},          {"FmtAlba", "ldtepp", "", false},
        {"fmtreb", "Titol", "TQRBand", true},      {"FmtReb", "LIN4", "TQRShape", true},
        {"FmtReb", "LOGO1", "TImage", true},       {"FmtReb", "LblNIF", "TQRDBText", true},
        {"FmtReb", "Capcelera", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        // The rows are kept in a local variable because the iterator found below points into them.
        const auto rows = LayoutTemplateRows(c.kind);
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const LayoutRow& r) { return r.name == c.name; });
        // Covers both outcomes in one comparison and ends the test on a mismatch, so the iterator
        // is read only when it points to a row.
        ASSERT_EQ(it != rows.end(), c.present);
        if (c.present) {
            EXPECT_EQ(it->cls, c.cls);
        }
    }
    const auto alba = LayoutTemplateRows("FmtAlba");
    const auto numero =
        std::find_if(alba.begin(), alba.end(), [](const LayoutRow& r) { return r.name == "LNumfra"; });
    ASSERT_NE(numero, alba.end());
    // The accented letters make sure that the caption comes through as UTF-8 without damage.
    EXPECT_EQ(numero->caption, "Albarà Número:");
    // An unknown layout kind throws std::invalid_argument instead of giving an empty list, and not
    // the dbf::Error that GetTable uses for an unknown table.
    EXPECT_THROW(LayoutTemplateRows("FmtPres"), std::invalid_argument);
}
