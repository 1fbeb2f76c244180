// The table cursor: navigation, editing states, locks between cursors, whole-table operations.
#include "dbf/table_impl.h"
#include "dbf_test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using dbf::FieldType;
using dbf::OpenMode;
using dbf::State;
using dbf::Table;
using dbf::Value;
using dbftest::field;

namespace {

// A table ARTICLES of n rows: CCODI "A001".., NPREU i * 1.5, MNOTES on every third row.
class CursorTest : public ::testing::Test {
protected:
    void make(int n) {
        Table::createTable(dir.path(), "ARTICLES.DBF",
                           {field("CCODI", FieldType::Character, 7),
                            field("NPREU", FieldType::Numeric, 10, 2), field("DALTA", FieldType::Date),
                            field("MNOTES", FieldType::Memo)});
        Table t;
        t.open(dir.path(), "ARTICLES.DBF");
        for (int i = 1; i <= n; ++i) {
            t.append();
            t.setValue("CCODI", code(i));
            t.setValue("NPREU", i * 1.5);
            if (i % 3 == 0) t.setValue("MNOTES", "nota " + std::to_string(i));
            t.post();
        }
    }
    static std::string code(int i) {
        char b[8];
        std::snprintf(b, sizeof b, "A%03d", i);
        return b;
    }
    std::vector<std::string> codes(Table& t) {
        std::vector<std::string> r;
        for (t.first(); !t.eof(); t.next())
            r.push_back(t.asString("CCODI"));
        return r;
    }
    void deleteRows(std::initializer_list<long> recnos) {
        Table t;
        t.open(dir.path(), "articles.dbf");
        for (long r : recnos) {
            t.goTo(r);
            t.deleteRecord();
        }
    }
    dbftest::TempDir dir;
};

} // namespace

TEST_F(CursorTest, NavigationFlagsFollowTheClassLibrary) {
    make(3);
    Table t;
    t.open(dir.path(), "ARTICLES.DBF");
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 1);
    t.next();
    EXPECT_FALSE(t.bof());
    t.next();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_FALSE(t.eof());
    t.next(); // past the last: eof, still on the last row
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.asString("CCODI"), "A003");
    t.prior();
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 2);
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_FALSE(t.bof());
    t.first();
    t.prior(); // before the first: bof, still on the first row
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(CursorTest, EmptyTable) {
    make(0);
    Table t;
    t.open(dir.path(), "ARTICLES.DBF");
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_TRUE(t.value("CCODI").isNull());
    t.last();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_THROW(t.deleteRecord(), dbf::Error);
    // Edit on an empty table starts a new row, as the class library did.
    t.edit();
    EXPECT_EQ(t.state(), State::Insert);
    t.cancel();
    EXPECT_TRUE(t.isEmpty());
}

TEST_F(CursorTest, DeletedRowsAreSkippedEverywhere) {
    make(6);
    deleteRows({1, 3, 6});
    Table t;
    t.open(dir.path(), "ARTICLES.DBF");
    EXPECT_EQ(codes(t), (std::vector<std::string>{"A002", "A004", "A005"}));
    EXPECT_EQ(t.recordCount(), 3);
    t.last();
    EXPECT_EQ(t.recNo(), 5);
    t.prior();
    t.prior();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.bof());
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_THROW(t.goTo(3), dbf::Error);
    EXPECT_THROW(t.goTo(7), dbf::Error);
    EXPECT_THROW(t.gotoBookmark(0), dbf::Error);
    t.goTo(4);
    const auto bm = t.bookmark();
    t.first();
    t.gotoBookmark(bm);
    EXPECT_EQ(t.asString("CCODI"), "A004");
}

TEST_F(CursorTest, DeleteMovesToTheNextRowOrTheLastOne) {
    make(3);
    Table t;
    t.open(dir.path(), "ARTICLES.DBF");
    t.goTo(2);
    t.deleteRecord();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_FALSE(t.eof());
    t.deleteRecord(); // the last row: the one before becomes current, at eof
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_TRUE(t.eof());
    t.deleteRecord();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(dbftest::rawRecord(dir.file("ARTICLES.DBF"), 2)[0], '*');
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_F(CursorTest, EditStatesAndTheModifiedFlag) {
    make(2);
    Table t;
    t.open(dir.path(), "ARTICLES.DBF");
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_THROW(t.setValue("CCODI", "X"), dbf::Error);
    t.edit();
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_FALSE(t.modified());
    t.setValue("ccodi", "B001");
    EXPECT_TRUE(t.modified());
    EXPECT_EQ(t.asString("CCODI"), "B001");
    t.cancel();
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t.asString("CCODI"), "A001");

    // A move posts pending changes.
    t.edit();
    t.setValue("NPREU", 9.99);
    t.next();
    EXPECT_EQ(t.state(), State::Browse);
    t.first();
    EXPECT_DOUBLE_EQ(t.asFloat("NPREU"), 9.99);

    // Insert: the new row appears at the end once posted; a cancelled one leaves nothing.
    t.goTo(1);
    t.append();
    EXPECT_EQ(t.state(), State::Insert);
    EXPECT_TRUE(t.value("CCODI") == Value(std::string()));
    t.setValue("CCODI", "C001");
    t.cancel();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.recordCount(), 2);
    t.insert();
    t.setValue("CCODI", "C002");
    t.setValue("DALTA", dbf::Date{2024, 1, 31});
    t.post();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.asDate("DALTA"), (dbf::Date{2024, 1, 31}));
    EXPECT_THROW(t.value("NOFIELD"), dbf::Error);
    try {
        t.value("NOFIELD");
    } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find("ARTICLES.DBF"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("NOFIELD"), std::string::npos);
    }
}

TEST_F(CursorTest, ASecondCursorSeesPostedRowsAtItsNextMove) {
    make(2);
    Table a, b;
    a.open(dir.path(), "ARTICLES.DBF");
    b.open(dir.path(), "ARTICLES.DBF");
    b.last();
    EXPECT_TRUE(b.eof());
    a.append();
    a.setValue("CCODI", "NEW");
    a.post();
    b.next();
    EXPECT_FALSE(b.eof());
    EXPECT_EQ(b.asString("CCODI"), "NEW");
    EXPECT_EQ(b.recordCount(), 3);

    a.goTo(1);
    a.edit();
    a.setValue("CCODI", "CHANGED");
    a.post();
    b.goTo(1);
    EXPECT_EQ(b.asString("CCODI"), "CHANGED");

    // Refresh re-reads the current row, and leaves it when another cursor deleted it.
    a.goTo(2);
    b.goTo(2);
    a.edit();
    a.setValue("NPREU", 100);
    a.post();
    b.refresh();
    EXPECT_DOUBLE_EQ(b.asFloat("NPREU"), 100);
    a.deleteRecord();
    b.refresh();
    EXPECT_EQ(b.recNo(), 3);
}

TEST_F(CursorTest, RecordLocksKeepTwoCursorsApart) {
    make(2);
    Table a, b;
    a.open(dir.path(), "ARTICLES.DBF");
    b.open(dir.path(), "ARTICLES.DBF");
    a.goTo(1);
    b.goTo(1);
    a.edit();
    try {
        b.edit();
        FAIL() << "edit of a locked row succeeded";
    } catch (const dbf::LockError& e) {
        EXPECT_NE(std::string(e.what()).find("Record locked by another user"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("ARTICLES.DBF"), std::string::npos);
    }
    EXPECT_THROW(b.deleteRecord(), dbf::LockError);
    EXPECT_EQ(b.state(), State::Browse);
    b.goTo(2);
    b.edit(); // another row is free
    b.cancel();
    a.setValue("CCODI", "A");
    a.post();
    b.goTo(1);
    b.edit(); // released by the post; the edit re-reads the row
    EXPECT_EQ(b.asString("CCODI"), "A");
    b.cancel();
}

TEST_F(CursorTest, EditOfARowDeletedMeanwhileFails) {
    make(2);
    Table a, b;
    a.open(dir.path(), "ARTICLES.DBF");
    b.open(dir.path(), "ARTICLES.DBF");
    b.goTo(1);
    a.goTo(1);
    a.deleteRecord();
    EXPECT_THROW(b.edit(), dbf::Error);
    EXPECT_EQ(b.state(), State::Browse);
    b.goTo(2);
    b.edit();
    b.cancel();
}

TEST_F(CursorTest, ExclusiveAndSharedOpensExcludeEachOther) {
    make(1);
    {
        Table shared;
        shared.open(dir.path(), "ARTICLES.DBF");
        Table ex;
        EXPECT_THROW(ex.open(dir.path(), "ARTICLES.DBF", OpenMode::Exclusive), dbf::LockError);
        EXPECT_FALSE(ex.isOpen());
        EXPECT_THROW(Table::createTable(dir.path(), "ARTICLES.DBF", {field("X", FieldType::Logical)}),
                     dbf::LockError);
        EXPECT_THROW(shared.pack(), dbf::Error);
        EXPECT_THROW(shared.emptyTable(), dbf::Error);
    }
    Table ex;
    ex.open(dir.path(), "ARTICLES.DBF", OpenMode::Exclusive);
    Table other;
    EXPECT_THROW(other.open(dir.path(), "ARTICLES.DBF"), dbf::LockError);
    EXPECT_THROW(other.open(dir.path(), "ARTICLES.DBF", OpenMode::Exclusive), dbf::LockError);
    ex.close();
    other.open(dir.path(), "ARTICLES.DBF");
    EXPECT_TRUE(other.isOpen());
}

TEST_F(CursorTest, NamesAreLookedUpWithoutRegardToCase) {
    ::mkdir(dir.file("Format").c_str(), 0777);
    ::mkdir(dir.file("Format/alba").c_str(), 0777);
    Table::createTable(dir.file("Format/alba"), "Model1.dbf", {field("CTEXT", FieldType::Character, 10)});
    EXPECT_TRUE(Table::exists(dir.path(), "FORMAT\\ALBA\\MODEL1.DBF"));
    EXPECT_TRUE(Table::exists(dir.file("format/Alba"), "model1"));
    EXPECT_FALSE(Table::exists(dir.path(), "FORMAT\\ALBA\\MODEL2.DBF"));
    Table t;
    t.open(dir.file("FORMAT"), "alba\\MODEL1");
    EXPECT_EQ(t.path(), dir.file("Format/alba/Model1.dbf"));
    EXPECT_EQ(t.name(), "alba\\MODEL1");
    EXPECT_THROW(Table().open(dir.path(), "missing.dbf"), dbf::Error);
}

TEST_F(CursorTest, LocateByValues) {
    make(9);
    Table t;
    t.open(dir.path(), "ARTICLES.DBF");
    EXPECT_TRUE(t.locate({"NPREU"}, {Value(6.0)}));
    EXPECT_EQ(t.asString("CCODI"), "A004");
    EXPECT_TRUE(t.locate({"CCODI", "NPREU"}, {Value("A007"), Value("10.50")}));
    EXPECT_EQ(t.recNo(), 7);
    EXPECT_FALSE(t.locate({"CCODI", "NPREU"}, {Value("A007"), Value(10.0)}));
    EXPECT_EQ(t.recNo(), 7); // a failed locate stays where it was
    EXPECT_FALSE(t.locate({"CCODI"}, {Value("a008")}));
    EXPECT_TRUE(t.locate({"CCODI"}, {Value("a008")}, {.caseInsensitive = true}));
    EXPECT_EQ(t.recNo(), 8);
    EXPECT_TRUE(t.locate({"CCODI"}, {Value("A00")}, {.partialKey = true}));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_TRUE(t.locate({"MNOTES"}, {Value("nota 9")}));
    EXPECT_EQ(t.recNo(), 9);
    EXPECT_TRUE(t.locate({"DALTA"}, {Value()})); // empty dates match a null
    EXPECT_FALSE(t.locate({"NPREU"}, {Value(1e30)}));
    EXPECT_THROW(t.locate({"NOPE"}, {Value(1)}), dbf::Error);
}

TEST_F(CursorTest, PackKeepsLiveRowsAndTheirMemos) {
    make(9);
    {
        Table t;
        t.open(dir.path(), "ARTICLES.DBF");
        t.goTo(6); // a memo replaced by a longer one leaves its old blocks behind
        t.edit();
        t.setValue("MNOTES", std::string(1500, 'm'));
        t.post();
    }
    deleteRows({1, 3, 4, 8});
    const auto memoBefore = dbftest::readBytes(dir.file("ARTICLES.DBT")).size();
    Table t;
    t.open(dir.path(), "ARTICLES.DBF", OpenMode::Exclusive);
    t.pack();
    EXPECT_EQ(t.recordCount(), 5);
    std::vector<std::string> got;
    for (t.first(); !t.eof(); t.next())
        got.push_back(t.asString("CCODI") + "=" + t.asString("MNOTES").substr(0, 6));
    EXPECT_EQ(got, (std::vector<std::string>{"A002=", "A005=", "A006=mmmmmm", "A007=", "A009=nota 9"}));
    t.goTo(3);
    EXPECT_EQ(t.asString("MNOTES").size(), 1500u);
    const auto dbf = dbftest::readBytes(dir.file("ARTICLES.DBF"));
    EXPECT_EQ(dbftest::le32(dbf, 4), 5u);
    EXPECT_EQ(dbf.size(), dbftest::le16(dbf, 8) + 5u * dbftest::le16(dbf, 10) + 1);
    EXPECT_EQ(dbf.back(), 0x1A);
    EXPECT_LT(dbftest::readBytes(dir.file("ARTICLES.DBT")).size(), memoBefore);
    // The packed table is still held exclusively and writable.
    Table other;
    EXPECT_THROW(other.open(dir.path(), "ARTICLES.DBF"), dbf::LockError);
    t.append();
    t.setValue("CCODI", "Z");
    t.setValue("MNOTES", "after pack");
    t.post();
    t.close();
    other.open(dir.path(), "ARTICLES.DBF");
    other.last();
    EXPECT_EQ(other.asString("MNOTES"), "after pack");
    // No work files are left beside the table.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2);
}

TEST_F(CursorTest, EmptyTableRemovesEveryRowAndMemo) {
    make(5);
    Table t;
    t.open(dir.path(), "ARTICLES.DBF", OpenMode::Exclusive);
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(dbftest::readBytes(dir.file("ARTICLES.DBT")).size(), 512u);
    t.append();
    t.setValue("MNOTES", "again");
    t.post();
    t.first();
    EXPECT_EQ(t.asString("MNOTES"), "again");
    EXPECT_EQ(t.recNo(), 1);
}

// Every post, of a new row or of an edit, writes today into the header's last-update bytes
// (year - 1900, month, day), which other dBase programs show as the table's date.
TEST_F(CursorTest, APostWritesTodayIntoTheHeader) {
    make(2);
    struct Case {
        dbf::Date today;
        bool append;
    };
    const Case cases[] = {{{2031, 7, 9}, true}, {{1999, 12, 31}, false}, {{2000, 1, 2}, true},
                          {{2024, 2, 29}, false}};
    static dbf::Date day;
    struct Restore {
        ~Restore() { dbf::gToday = nullptr; }
    } restore;
    dbf::gToday = [] { return day; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.today.y) + "-" + std::to_string(c.today.m) + "-" + std::to_string(c.today.d));
        day = c.today;
        {
            Table t;
            t.open(dir.path(), "ARTICLES.DBF");
            if (c.append) {
                t.append();
                t.setValue("CCODI", "NEW");
            } else {
                t.goTo(1);
                t.edit();
                t.setValue("NPREU", 9.25);
            }
            t.post();
        }
        const auto h = dbftest::readBytes(dir.file("ARTICLES.DBF"));
        EXPECT_EQ(int(h[1]), c.today.y - 1900);
        EXPECT_EQ(int(h[2]), c.today.m);
        EXPECT_EQ(int(h[3]), c.today.d);
        Table t;
        t.open(dir.path(), "ARTICLES.DBF");
        EXPECT_EQ(t.lastUpdate(), c.today);
    }
}

TEST_F(CursorTest, CreateTableChecksItsFields) {
    struct Bad {
        const char* what;
        std::vector<dbf::FieldDef> fields;
    } bad[] = {
        {"no fields", {}},
        {"long name", {field("ABCDEFGHIJK", FieldType::Character, 1)}},
        {"digit first", {field("1A", FieldType::Character, 1)}},
        {"bad character", {field("A-B", FieldType::Character, 1)}},
        {"twice", {field("A", FieldType::Character, 1), field("a", FieldType::Logical)}},
        {"zero width", {field("A", FieldType::Character, 0)}},
        {"too wide", {field("A", FieldType::Character, 255)}},
        {"decimals", {field("A", FieldType::Numeric, 4, 3)}},
    };
    for (const auto& b : bad)
        EXPECT_THROW(Table::createTable(dir.path(), "X", b.fields), dbf::Error) << b.what;
    EXPECT_FALSE(Table::exists(dir.path(), "X"));

    Table::createTable(dir.path(), "clients",
                       {field("cnom", FieldType::Character, 30), field("d", FieldType::Date, 3)});
    EXPECT_TRUE(std::filesystem::exists(dir.file("clients.dbf")));
    Table t;
    t.open(dir.path(), "CLIENTS");
    EXPECT_EQ(t.fields()[0].name, "CNOM");
    EXPECT_EQ(t.fields()[1].width, 8);
    EXPECT_EQ(t.languageDriver(), 0x57);
    const auto h = dbftest::readBytes(dir.file("clients.dbf"));
    EXPECT_EQ(h[0], 0x03);
    EXPECT_EQ(h.size(), 32u + 2 * 32 + 1 + 1);
    EXPECT_EQ(h[32 + 2 * 32], 0x0D);
    EXPECT_EQ(t.lastUpdate().y >= 2024, true);
}
