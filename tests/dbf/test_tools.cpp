// The dbfdump and dbfcheck tools.
#include "dbf_test_util.h"

#include <functional>
#include <gtest/gtest.h>

using dbf::FieldType;
using dbf::Table;
using dbftest::field;
using dbftest::run;

namespace {

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Table::createTable(dir.path(), "Clients.dbf",
                           {field("CNOM", FieldType::Character, 10),
                            field("NSALDO", FieldType::Numeric, 9, 2), field("DALTA", FieldType::Date),
                            field("LACTIU", FieldType::Logical), field("MNOTES", FieldType::Memo)});
        Table t;
        t.open(dir.path(), "CLIENTS");
        const char* names[] = {"Núria", "Esborrat", "Pere|Pau"};
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue("CNOM", names[i]);
            t.setValue("NSALDO", i == 2 ? dbf::Value() : dbf::Value(-12.5 + i));
            t.setValue("DALTA", dbf::Date{2024, 3, 1 + i});
            t.setValue("LACTIU", i == 0);
            t.setValue("MNOTES", i == 0 ? "dues\nlínies" : "a\\b" + std::string(600, 'x'));
            t.post();
        }
        t.goTo(2);
        t.deleteRecord();
    }
    std::string dbf() const { return dir.file("Clients.dbf"); }
    std::string check(int* rc) const { return run({DBFCHECK_PATH, dbf()}, rc); }
    void patch(size_t at, const std::string& bytes) const {
        auto b = dbftest::readBytes(dbf());
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        dbftest::writeBytes(dbf(), b);
    }
    size_t recordAt(long recno) const {
        const auto b = dbftest::readBytes(dbf());
        return dbftest::le16(b, 8) + size_t(recno - 1) * dbftest::le16(b, 10);
    }
    dbftest::TempDir dir;
};

} // namespace

TEST_F(ToolsTest, DumpPrintsFieldsThenLiveRows) {
    int rc = -1;
    const std::string out = run({DBFDUMP_PATH, dbf()}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "CNOM C 10 0\n"
                   "NSALDO N 9 2\n"
                   "DALTA D 8 0\n"
                   "LACTIU L 1 0\n"
                   "MNOTES M 10 0\n"
                   "---\n"
                   "Núria|-12.50|20240301|T|dues\\nlínies\n"
                   "Pere\\|Pau||20240303|F|a\\\\b" +
                       std::string(600, 'x') + "\n");
    EXPECT_NE(run({DBFDUMP_PATH}, &rc).find(""), std::string::npos);
    EXPECT_EQ(rc, 2);
    run({DBFDUMP_PATH, dir.file("none.dbf")}, &rc);
    EXPECT_EQ(rc, 1);
}

TEST_F(ToolsTest, CheckPassesAGoodTable) {
    int rc = -1;
    const std::string out = check(&rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("ok, 3 records (1 deleted)"), std::string::npos) << out;
}

TEST_F(ToolsTest, CheckNamesWhatIsWrong) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* message;
    } cases[] = {
        {"count beyond the file", [&] { patch(4, std::string("\x09\x00\x00\x00", 4)); },
         "record count 9 is larger"},
        {"bad number", [&] { patch(recordAt(1) + 11, "12x"); }, "record 1, field NSALDO: not a number"},
        {"bad date", [&] { patch(recordAt(3) + 20, "20241340"); }, "record 3, field DALTA: not a date"},
        {"bad flag", [&] { patch(recordAt(3), "#"); }, "record 3: bad deleted flag"},
        {"memo outside", [&] { patch(recordAt(1) + 29, "      9999"); },
         "record 1, field MNOTES: memo pointer 9999"},
        {"memos overlap", [&] { patch(recordAt(3) + 29, dbftest::rawRecord(dbf(), 2).substr(29, 10)); },
         "overlaps that of record"},
        {"memo not at a start", [&] { patch(recordAt(3) + 29, "         5"); },
         "does not point at the start"},
        {"next free inside memos",
         [&] {
             auto m = dbftest::readBytes(dir.file("Clients.dbt"));
             m[0] = 2;
             dbftest::writeBytes(dir.file("Clients.dbt"), m);
         },
         "next free block 2 lies inside"},
        {"bad header length", [&] { patch(8, std::string("\x10\x00", 2)); }, "bad header length"},
    };
    const auto goodDbf = dbftest::readBytes(dbf());
    const auto goodDbt = dbftest::readBytes(dir.file("Clients.dbt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dbftest::writeBytes(dbf(), goodDbf);
        dbftest::writeBytes(dir.file("Clients.dbt"), goodDbt);
        c.damage();
        int rc = -1;
        const std::string out = check(&rc);
        EXPECT_EQ(rc, 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST_F(ToolsTest, CheckAcceptsWhatAnInterruptedAppendLeaves) {
    // A record written past the count, as a writer killed before raising it leaves the file.
    auto b = dbftest::readBytes(dbf());
    const size_t rl = dbftest::le16(b, 10);
    b.pop_back(); // the end mark
    const std::string rec = dbftest::rawRecord(dbf(), 1);
    b.insert(b.end(), rec.begin(), rec.end());
    b.push_back(0x1A);
    dbftest::writeBytes(dbf(), b);
    ASSERT_EQ(rec.size(), rl);
    int rc = -1;
    const std::string out = check(&rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("1 complete record(s) beyond the record count"), std::string::npos) << out;
}
