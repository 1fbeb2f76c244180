// Files read and written by an independent dBase implementation: Perl's XBase module (dbf_dump).
#include "dbf_test_util.h"

#include <gtest/gtest.h>

using dbf::Date;
using dbf::FieldType;
using dbf::OpenMode;
using dbf::Table;
using dbftest::field;
using dbftest::run;

namespace {

// Loads the module into a Perl program that does nothing. Perl exits with an error when -M finds
// no such module, and rc starts at -1, so an exit code that is not filled in also counts as
// absent.
bool haveXBase() {
    int rc = -1;
    run({"perl", "-MXBase", "-e", "1"}, &rc);
    return rc == 0;
}

// dbf_dump of a table: one string per live row, fields separated by "|"; texts as stored (cp1252).
std::vector<std::string> xbaseRows(const std::string& path) {
    int rc = -1;
    // The record separator is more than a newline because a memo can itself hold CR LF. Splitting
    // at line ends would cut such a row in two.
    const std::string out = run({"dbf_dump", "--fs", "|", "--rs", "<EOR>\n", path}, &rc);
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. A failed dump is
    // reported here and its output is still split.
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> rows;
    size_t at = 0;
    // The 6 is the length of the separator: five characters and the newline. Each separator closes
    // one row, so text after the last one is not returned.
    for (size_t e; (e = out.find("<EOR>\n", at)) != std::string::npos; at = e + 6)
        rows.push_back(out.substr(at, e - at));
    return rows;
}

class XBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without the
        // module shows a failed test, not a passed or skipped one.
        ASSERT_TRUE(haveXBase()) << "Perl XBase (Debian libdbd-xbase-perl, which scripts/deps.sh installs) is missing: the independent reader this test needs";
    }
    dbftest::TempDir dir;
};

} // namespace

TEST_F(XBaseTest, ItReadsOurTablesAndMemos) {
    Table::createTable(dir.path(), "FRES.DBF",
                       {field("CNOM", FieldType::Character, 12), field("NIMP", FieldType::Numeric, 10, 2),
                        field("DATFRA", FieldType::Date), field("LCOB", FieldType::Logical),
                        field("MNOTES", FieldType::Memo), field("NLIN", FieldType::Numeric, 4, 0)});
    // The text is 1219 characters long and has a line break and accented letters, so length, CR LF
    // and the conversion to cp1252 are tested together.
    const std::string longMemo = "Línia u\r\nLínia dos " + std::string(1200, 'z');
    {
        Table t;
        t.open(dir.path(), "FRES.DBF");
        // Adds and posts one row. With an empty memo text MNOTES is not set at all, so that row
        // shows how a memo left alone is dumped.
        auto add = [&](const char* nom, dbf::Value imp, dbf::Value date, dbf::Value cob,
                       const std::string& memo, int lin) {
            t.append();
            t.setValue("CNOM", nom);
            t.setValue("NIMP", imp);
            t.setValue("DATFRA", date);
            t.setValue("LCOB", cob);
            if (!memo.empty()) t.setValue("MNOTES", memo);
            t.setValue("NLIN", lin);
            t.post();
        };
        add("Cafè Núria", 1234.567, Date{2024, 2, 29}, true, longMemo, 10);
        add("Esborrat", 1.0, Date{2024, 1, 1}, false, "gone", 20);
        add("Buit", dbf::Value(), dbf::Value(), dbf::Value(), "", -30);
        add("Negatiu", -0.5, Date{1999, 12, 31}, false, "curt", 40);
        // Record numbers start at 1 and still count the deleted row: 2 is "Esborrat", and after
        // its deletion "Negatiu" is still 4.
        t.goTo(2);
        t.deleteRecord();
        t.goTo(4);
        t.edit();
        t.setValue("MNOTES", "substituït");
        t.post();
    }
    // The dump gives the stored bytes, so the expected text has one byte, ED, where the literal
    // given to setValue has the letter í.
    const std::string memo1252 = "L\xEDnia u\r\nL\xEDnia dos " + std::string(1200, 'z');
    // 1234.567 comes back as 1234.57 because NIMP has two decimals. The deleted row is absent, and
    // the null number, date, logical and the unset memo of "Buit" are empty between their
    // separators.
    const std::vector<std::string> expected = {
        "Caf\xE8 N\xFAria|1234.57|20240229|1|" + memo1252 + "|10",
        "Buit||||| -30",
        "Negatiu|-0.50|19991231|0|substitu\xEFt|40",
    };
    // Used on both sides of the comparison. Columns 1 and 5 are the numeric ones: "10" becomes
    // "10.00" and " -30" becomes "-30.00", as stod skips leading blanks. An empty field stays
    // empty, since stod would throw on it.
    auto normalise = [](std::vector<std::string> rows) {
        // dbf_dump prints numbers as Perl reads them; compare them as numbers.
        for (auto& r : rows) {
            std::vector<std::string> f;
            size_t at = 0;
            for (size_t e; (e = r.find('|', at)) != std::string::npos; at = e + 1)
                f.push_back(r.substr(at, e - at));
            // No separator follows the last field, so the loop above leaves it over. Without this
            // line NLIN would not be compared.
            f.push_back(r.substr(at));
            for (size_t i : {size_t(1), size_t(5)})
                if (i < f.size() && !f[i].empty()) {
                    char b[32];
                    std::snprintf(b, sizeof b, "%.2f", std::stod(f[i]));
                    f[i] = b;
                }
            r.clear();
            for (size_t i = 0; i < f.size(); ++i)
                r += (i ? "|" : "") + f[i];
        }
        return rows;
    };
    EXPECT_EQ(normalise(xbaseRows(dir.file("FRES.DBF"))), normalise(expected));

    // After a pack the memos have moved; XBase still finds them.
    {
        Table t;
        t.open(dir.path(), "FRES.DBF", OpenMode::Exclusive);
        t.pack();
    }
    // The expected rows are the same as before the pack, because the dump had already left out the
    // deleted record.
    EXPECT_EQ(normalise(xbaseRows(dir.file("FRES.DBF"))), normalise(expected));
}

TEST_F(XBaseTest, WeReadItsTablesAndItReadsOurChanges) {
    // dBase III (0x83, memos ended by 1A 1A) and dBase IV (0x8B, memo block headers).
    for (const char* version : {"3", "0x8B"}) {
        SCOPED_TRACE(version);
        const std::string path = dir.file(std::string("px") + (version[0] == '3' ? "3" : "4") + ".dbf");
        // Perl's oct turns "3" into 3 and "0x8B" into 139, so both versions go through one script.
        // The doubled backslashes leave \xe9 for Perl to expand into one byte. Records count from
        // 0 here, so delete_record(1) removes 'Dos'.
        const std::string script =
            "my ($path, $v) = @ARGV;"
            "my $t = XBase->create(name => $path, version => oct($v) || $v, codepage => 0x57,"
            " field_names => ['CNOM','NPREU','DATA','LACT','MNOTES'], field_types => ['C','N','D','L','M'],"
            " field_lengths => [10,8,8,1,10], field_decimals => [undef,2,undef,undef,undef]) or die "
            "XBase->errstr;"
            "$t->set_record(0, \"Caf\\xe9\", 12.5, '20240229', 1, \"memo \\xe9\" . ('y' x 700)) or die "
            "$t->errstr;"
            "$t->set_record(1, 'Dos', -3.25, '20240101', 0, 'x') or die $t->errstr;"
            "$t->set_record(2, 'Tres', 7, '19991231', undef, 'short') or die $t->errstr;"
            "$t->delete_record(1); $t->close;";
        int rc = -1;
        run({"perl", "-MXBase", "-e", script, path, version}, &rc);
        ASSERT_EQ(rc, 0);

        const std::string name = path.substr(path.rfind('/') + 1);
        {
            Table t;
            t.open(dir.path(), name);
            // Three records were written and one deleted; the count leaves out the deleted one,
            // and next() below steps over it.
            EXPECT_EQ(t.recordCount(), 2);
            t.first();
            EXPECT_EQ(t.asString("CNOM"), "Café");
            EXPECT_DOUBLE_EQ(t.asFloat("NPREU"), 12.5);
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(t.asDate("DATA"), (Date{2024, 2, 29}));
            EXPECT_TRUE(t.asBoolean("LACT"));
            EXPECT_EQ(t.asString("MNOTES"), "memo é" + std::string(700, 'y'));
            t.next();
            EXPECT_EQ(t.asString("CNOM"), "Tres");
            // An undefined logical must read as null, which differs from the 0 written for 'Dos'.
            EXPECT_TRUE(t.value("LACT").isNull());
            EXPECT_EQ(t.asString("MNOTES"), "short");
            // Our changes to its file: a longer memo, a new row.
            t.edit();
            // 603 bytes replace five, more than one 512-byte block of a dBase III memo file can
            // hold.
            t.setValue("MNOTES", std::string(600, 'w') + " fi");
            t.post();
            t.append();
            t.setValue("CNOM", "Quatre");
            t.setValue("NPREU", 4);
            t.setValue("MNOTES", "nou");
            t.post();
        }
        // The table has gone out of scope by now, so the dump reads the file after our side has
        // let go of it.
        const auto rows = xbaseRows(path);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], "Caf\xE9|12.5|20240229|1|memo \xE9" + std::string(700, 'y'));
        EXPECT_EQ(rows[1], "Tres|7|19991231||" + std::string(600, 'w') + " fi");
        // DATA and LACT were not set in the new row and must be empty in the dump, not zero or
        // false.
        EXPECT_EQ(rows[2], "Quatre|4|||nou");
    }
}

// XBase writes a dBase IV table with memos as version 0x84 (dBase itself writes 0x8B).
TEST_F(XBaseTest, ItsDBaseIVTablesWithMemosAreRead) {
    const std::string path = dir.file("px84.dbf");
    int rc = -1;
    run({"perl", "-MXBase", "-e",
         "my $t = XBase->create(name => $ARGV[0], version => 4, field_names => ['CNOM','MNOTES'],"
         " field_types => ['C','M'], field_lengths => [10,10], field_decimals => [undef,undef]) or die;"
         "$t->set_record(0, 'u', 'memo one') or die; $t->set_record(1, 'dos', 'memo two') or die; $t->close;",
         path},
        &rc);
    ASSERT_EQ(rc, 0);
    // Byte 0 of a table is its version. Checking it first makes sure that the rest of the test
    // really runs on the 0x84 variant.
    ASSERT_EQ(dbftest::readBytes(path)[0], 0x84);
    {
        Table t;
        t.open(dir.path(), "px84.dbf");
        // No first() comes before this, so the check also relies on open() leaving the cursor on
        // the first record.
        EXPECT_EQ(t.asString("MNOTES"), "memo one");
        t.edit();
        t.setValue("MNOTES", "canviat");
        t.post();
        t.next();
        EXPECT_EQ(t.asString("MNOTES"), "memo two");
    }
    {
        Table t;
        t.open(dir.path(), "px84.dbf", OpenMode::Exclusive);
        t.pack();
    }
    // Neither the edit nor the pack may turn the version byte into another dBase IV value, and the
    // module must still find both memos afterwards.
    EXPECT_EQ(dbftest::readBytes(path)[0], 0x84);
    EXPECT_EQ(xbaseRows(path), (std::vector<std::string>{"u|canviat", "dos|memo two"}));
}
