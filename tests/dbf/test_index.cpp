// The production index through the table cursor: seeks and ranges on character, numeric and date
// keys in both directions, composite keys sought by field values, tag switches, the index file's
// name and header flag, upkeep on every change by any cursor or process, pack, and the check.
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "dbf_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using dbf::Date;
using dbf::FieldType;
using dbf::IndexDef;
using dbf::OpenMode;
using dbf::Table;
using dbf::Value;
using dbf::Values;
using dbftest::field;

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<long> visit(Table& t) {
    std::vector<long> r;
    for (t.first(); !t.eof(); t.next())
        r.push_back(t.recNo());
    return r;
}

std::vector<long> visitBackwards(Table& t) {
    std::vector<long> r;
    for (t.last(); !t.bof(); t.prior())
        r.push_back(t.recNo());
    std::reverse(r.begin(), r.end());
    return r;
}

void expectConsistent(Table& t) {
    std::string report;
    EXPECT_TRUE(t.checkIndexes(&report)) << report;
}

const std::vector<IndexDef> kLineTags = {
    {"FRALIN", "STR(NNUMFRA,7)+STR(NNUMLIN,4)", false, false},
    {"NUMFRA", "NNUMFRA", true, false},
    {"NUMFRA2", "NNUMFRA", false, false},
    {"NOM", "CNOM", false, false},
    {"DATFRA", "DATFRA", false, false},
    {"CLIFRA", "STR(NCODICL,5)+STR(NNUMFRA,7)+DTOS(DATFRA)", false, false},
};

struct Row {
    int numfra, numlin;
    const char* nom;
    Date date;
    int client;
};

// Document lines of several documents, negative (temporary) numbers among them; row 15 deleted.
const Row kRows[] = {
    {5, 10, "ANNA", {2024, 1, 10}, 3},
    {5, 20, "ANNABEL", {2024, 1, 10}, 3},
    {-1, 10, "ANN", {}, 1},
    {7, 10, "ZOE", {2024, 2, 15}, 2},
    {-1, 30, "", {}, 1},
    {-10, 10, "BERTA", {2023, 12, 31}, 1},
    {5, 40, "CARLES", {2024, 1, 10}, 3},
    {-1, 20, "DIDAC", {2024, 3, 1}, 1},
    {0, 10, "EVA", {2024, 1, 5}, 3},
    {-2, 10, "FINA", {2024, 1, 31}, 2},
    {0, 10, "GINA", {2024, 2, 1}, 3},
    {-10, 20, "HUGO", {}, 1},
    {0, 20, "IU", {2024, 2, 2}, 3},
    {5, 30, "JAN", {2024, 1, 10}, 3},
    {-1, 40, "KIM", {}, 1},
};

class IndexTest : public ::testing::Test {
protected:
    void makeLines(const std::string& file = "FRESLIN.DBF") {
        Table::createTable(dir.path(), file,
                           {field("NNUMFRA", FieldType::Numeric, 7), field("NNUMLIN", FieldType::Numeric, 4),
                            field("CNOM", FieldType::Character, 10), field("DATFRA", FieldType::Date),
                            field("NCODICL", FieldType::Numeric, 5),
                            field("NIMPORT", FieldType::Numeric, 10, 2)});
        Table t;
        t.open(dir.path(), file, OpenMode::Exclusive);
        for (const IndexDef& d : kLineTags)
            t.addIndex(d);
        for (const Row& r : kRows)
            appendRow(t, r);
        t.goTo(15);
        t.deleteRecord();
    }
    static void appendRow(Table& t, const Row& r) {
        t.append();
        t.setValue("NNUMFRA", r.numfra);
        t.setValue("NNUMLIN", r.numlin);
        t.setValue("CNOM", r.nom);
        if (!r.date.isNull()) t.setValue("DATFRA", r.date);
        t.setValue("NCODICL", r.client);
        t.post();
    }
    dbftest::TempDir dir;
};

} // namespace

TEST_F(IndexTest, TagOrdersBothWays) {
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF");
    struct Case {
        const char* tag;
        std::vector<long> order;
    };
    const Case cases[] = {
        // STR() of a negative number sorts after the positive ones: " " is below "-".
        {"FRALIN", {9, 11, 13, 1, 2, 14, 7, 4, 3, 8, 5, 10, 6, 12}},
        {"NUMFRA", {4, 1, 2, 7, 14, 9, 11, 13, 3, 5, 8, 10, 6, 12}},
        {"NUMFRA2", {6, 12, 10, 3, 5, 8, 9, 11, 13, 1, 2, 7, 14, 4}},
        {"NOM", {5, 3, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 4}},
        // The empty date last, as dBase files it.
        {"DATFRA", {6, 9, 1, 2, 7, 14, 10, 11, 13, 4, 8, 3, 5, 12}},
        {"CLIFRA", {3, 5, 8, 12, 6, 4, 10, 9, 11, 13, 1, 2, 7, 14}},
    };
    for (const Case& c : cases) {
        t.setIndexName(c.tag);
        EXPECT_EQ(visit(t), c.order) << c.tag;
        EXPECT_EQ(visitBackwards(t), c.order) << c.tag;
    }
    expectConsistent(t);
}

TEST_F(IndexTest, SeeksAndRanges) {
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF");
    enum Op { Find, Nearest, Range };
    struct Case {
        const char* tag;
        Op op;
        Values low, high;       // Find and Nearest use low
        std::vector<long> want; // Find: {} when not found; Range: the rows in order
    };
    const Case cases[] = {
        // Composite keys sought by their field values; fewer values are a partial key.
        {"FRALIN", Find, {5, 30}, {}, {14}},
        {"FRALIN", Find, {5}, {}, {1}},
        {"FRALIN", Find, {6}, {}, {}},
        {"FRALIN", Find, {-1, 40}, {}, {}}, // its row is deleted
        {"FRALIN", Nearest, {6}, {}, {4}},
        {"FRALIN", Nearest, {5, 25}, {}, {14}},
        {"FRALIN", Range, {-1, 0}, {-1, 9999}, {3, 8, 5}},
        {"FRALIN", Range, {-10, 0}, {-10, 9999}, {6, 12}},
        {"FRALIN", Range, {-2, 0}, {-2, 9999}, {10}},
        {"FRALIN", Range, {5, 0}, {5, 9999}, {1, 2, 14, 7}},
        {"FRALIN", Range, {5}, {5}, {1, 2, 14, 7}},
        {"FRALIN", Range, {-3, 0}, {-3, 9999}, {}},
        // Numeric keys, descending and ascending; range ends in either order.
        {"NUMFRA", Find, {0}, {}, {9}},
        {"NUMFRA", Nearest, {6}, {}, {1}},
        {"NUMFRA", Nearest, {-5}, {}, {6}},
        {"NUMFRA", Nearest, {-20}, {}, {12}}, // past the end: the last row
        {"NUMFRA", Range, {5}, {-1}, {1, 2, 7, 14, 9, 11, 13, 3, 5, 8}},
        {"NUMFRA", Range, {-1}, {5}, {1, 2, 7, 14, 9, 11, 13, 3, 5, 8}},
        {"NUMFRA", Range, {-1}, {-1}, {3, 5, 8}},
        {"NUMFRA2", Range, {-2}, {0}, {10, 3, 5, 8, 9, 11, 13}},
        {"NUMFRA2", Nearest, {100}, {}, {4}},
        // Blank-padded text keys: a whole field value is an exact key.
        {"NOM", Find, {"ANNA"}, {}, {1}},
        {"NOM", Find, {"ANNAB"}, {}, {}},
        {"NOM", Find, {""}, {}, {5}},
        {"NOM", Nearest, {"ANNAB"}, {}, {2}},
        {"NOM", Nearest, {"B"}, {}, {6}},
        {"NOM", Range, {"ANN"}, {"ANNA"}, {3, 1}},
        {"NOM", Range, {"J"}, {"ZZ"}, {14, 4}},
        // Dates, the empty date last and as a range end.
        {"DATFRA", Find, {Date{2024, 1, 10}}, {}, {1}},
        {"DATFRA", Find, {Value()}, {}, {3}},
        {"DATFRA", Range, {Value()}, {Date{2024, 2, 15}}, {4, 8, 3, 5, 12}},
        {"DATFRA", Range, {Value()}, {Value()}, {3, 5, 12}},
        {"DATFRA", Range, {Date{2024, 2, 1}}, {Date{2024, 12, 31}}, {11, 13, 4, 8}},
        // A client's pending notes up to a date, and a client's rows by a partial key.
        {"CLIFRA", Range, {3, 0, Value()}, {3, 0, Date{2024, 2, 1}}, {9, 11}},
        {"CLIFRA", Range, {1}, {1}, {3, 5, 8, 12, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " case " + std::to_string(&c - cases));
        t.setIndexName(c.tag);
        t.goTo(4);
        switch (c.op) {
        case Find: {
            const bool found = t.findKey(c.low);
            EXPECT_EQ(found, !c.want.empty());
            EXPECT_EQ(t.recNo(), c.want.empty() ? 4 : c.want[0]); // not found: the cursor stays
            break;
        }
        case Nearest:
            t.findNearest(c.low);
            EXPECT_EQ(t.recNo(), c.want[0]);
            EXPECT_FALSE(t.eof());
            break;
        case Range:
            t.setRange(c.low, c.high);
            EXPECT_TRUE(t.hasRange());
            EXPECT_EQ(visit(t), c.want);
            EXPECT_EQ(visitBackwards(t), c.want);
            EXPECT_EQ(t.recordCount(), long(c.want.size()));
            if (!c.want.empty()) {
                // The nearest row of an empty key is the range's first.
                t.findNearest({});
                EXPECT_EQ(t.recNo(), c.want[0]);
            }
            t.cancelRange();
            EXPECT_FALSE(t.hasRange());
            EXPECT_EQ(t.recordCount(), 14);
            break;
        }
    }
}

TEST_F(IndexTest, KeyBufferSeeksAndTheirErrors) {
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "nom");
    EXPECT_EQ(t.indexName(), "NOM");
    t.setKey();
    EXPECT_EQ(t.state(), dbf::State::SetKey);
    t.setValue("CNOM", "CAR");
    t.gotoNearest();
    EXPECT_EQ(t.state(), dbf::State::Browse);
    EXPECT_EQ(t.asString("CNOM"), "CARLES");
    t.setKey();
    t.setValue("CNOM", "CAR");
    EXPECT_FALSE(t.gotoKey());
    EXPECT_EQ(t.asString("CNOM"), "CARLES");
    t.setKey();
    t.setValue("CNOM", "GINA");
    EXPECT_TRUE(t.gotoKey());
    EXPECT_EQ(t.recNo(), 11);

    t.setIndexName("FRALIN");
    EXPECT_EQ(t.indexFields(), (std::vector<std::string>{"NNUMFRA", "NNUMLIN"}));
    t.setKey();
    t.setValue("NNUMFRA", -10);
    t.setValue("NNUMLIN", 20);
    EXPECT_TRUE(t.gotoKey());
    EXPECT_EQ(t.recNo(), 12);

    EXPECT_THROW(t.findKey({1, 2, 3}), dbf::Error); // more values than key fields
    EXPECT_THROW(t.setIndexName("NOSUCH"), dbf::Error);
    t.setIndexName("");
    EXPECT_EQ(t.indexName(), "");
    EXPECT_TRUE(t.indexFields().empty());
    EXPECT_THROW(t.findKey({1}), dbf::Error);
    EXPECT_THROW(t.setRange({1}, {2}), dbf::Error);
    EXPECT_EQ(visit(t), (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST_F(IndexTest, ATagSwitchKeepsTheCurrentRow) {
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "NOM");
    ASSERT_TRUE(t.findKey({"EVA"}));
    ASSERT_EQ(t.recNo(), 9);
    t.setIndexName("NUMFRA2");
    EXPECT_EQ(t.recNo(), 9);
    t.next();
    EXPECT_EQ(t.recNo(), 11);
    t.prior();
    t.prior();
    EXPECT_EQ(t.recNo(), 8);
    t.setIndexName("");
    EXPECT_EQ(t.recNo(), 8);
    t.next();
    EXPECT_EQ(t.recNo(), 9);
    t.setIndexName("NUMFRA");
    t.setRange({0}, {0});
    t.setIndexName("NOM"); // a switch drops the range
    EXPECT_FALSE(t.hasRange());
    EXPECT_EQ(t.recordCount(), 14);
}

TEST_F(IndexTest, EveryChangeKeepsEveryTagRight) {
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "NUMFRA2");
    // A key change moves the row, and the cursor moves with it.
    ASSERT_TRUE(t.findKey({-10}));
    ASSERT_EQ(t.recNo(), 6);
    t.edit();
    t.setValue("NNUMFRA", 6);
    t.setValue("CNOM", "ABEL");
    t.post();
    EXPECT_EQ(t.recNo(), 6);
    t.next();
    EXPECT_EQ(t.recNo(), 4); // after 6 comes 7
    expectConsistent(t);
    // An edit of a field no tag reads leaves the index alone.
    t.edit();
    t.setValue("NIMPORT", 12.5);
    t.post();
    expectConsistent(t);
    // Appends and deletes.
    appendRow(t, {-1, 50, "LAIA", {2024, 5, 5}, 1});
    EXPECT_EQ(t.recNo(), 16);
    t.setIndexName("FRALIN");
    t.setRange({-1, 0}, {-1, 9999});
    EXPECT_EQ(visit(t), (std::vector<long>{3, 8, 5, 16}));
    t.goTo(8);
    t.deleteRecord();
    EXPECT_EQ(t.recNo(), 5); // the next row of the range
    EXPECT_EQ(visit(t), (std::vector<long>{3, 5, 16}));
    t.cancelRange();
    t.setIndexName("NOM");
    EXPECT_TRUE(t.findKey({"ABEL"}));
    EXPECT_FALSE(t.findKey({"DIDAC"}));
    expectConsistent(t);
}

TEST_F(IndexTest, ACursorKeepsItsPlaceWhileAnotherChangesTheIndex) {
    makeLines();
    Table a, b;
    a.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "NUMFRA2");
    b.open(dir.path(), "FRESLIN.DBF");
    ASSERT_TRUE(a.findKey({0}));
    ASSERT_EQ(a.recNo(), 9);
    // Enough rows before a's place to split the blocks around it, one after, and its next row gone.
    for (int i = 0; i < 200; ++i)
        appendRow(b, {-5, 10 + i, "X", {}, 9});
    appendRow(b, {0, 30, "NOU", {}, 3}); // row 216
    b.goTo(11);
    b.deleteRecord();
    a.next();
    EXPECT_EQ(a.recNo(), 13);
    a.next();
    EXPECT_EQ(a.recNo(), 216);
    a.prior();
    a.prior();
    EXPECT_EQ(a.recNo(), 9);
    a.prior();
    EXPECT_EQ(a.recNo(), 8);
    // Its own row edited by the other cursor: it goes on from where it stood.
    a.next();
    ASSERT_EQ(a.recNo(), 9);
    b.goTo(9);
    b.edit();
    b.setValue("NNUMFRA", 7);
    b.post();
    a.next();
    EXPECT_EQ(a.recNo(), 13);
    expectConsistent(a);
}

TEST_F(IndexTest, TwoProcessesAppendingAndDeletingKeepBothTagsRight) {
    Table::createTable(dir.path(), "LOG.DBF",
                       {field("CPROC", FieldType::Character, 4), field("NSEQ", FieldType::Numeric, 8)});
    {
        Table t;
        t.open(dir.path(), "LOG.DBF", OpenMode::Exclusive);
        t.addIndex({"PROC", "CPROC+STR(NSEQ,8)", false, false});
        t.addIndex({"SEQ", "NSEQ", true, false});
    }
    constexpr int kRows = 250;
    auto work = [&](const std::string& name) {
        Table t;
        t.open(dir.path(), "LOG.DBF", OpenMode::Shared, "PROC");
        for (int i = 0; i < kRows; ++i) {
            t.append();
            t.setValue("CPROC", name);
            t.setValue("NSEQ", i);
            t.post();
            if (i % 5 == 4) {
                // Delete one of its own earlier rows, found through the index.
                if (!t.findKey({name, i - 2})) throw std::runtime_error("own row not found");
                t.deleteRecord();
            }
        }
        return 0;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        int rc = 0;
        try {
            rc = work("KID");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 3;
        }
        ::_exit(rc);
    }
    work("DAD");
    int st = 0;
    ::waitpid(child, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);

    Table t;
    t.open(dir.path(), "LOG.DBF", OpenMode::Shared, "PROC");
    expectConsistent(t);
    const long live = 2 * (kRows - kRows / 5);
    EXPECT_EQ(t.recordCount(), live);
    EXPECT_EQ(long(visit(t).size()), live);
    t.setIndexName("SEQ");
    long prev = kRows, n = 0;
    for (t.first(); !t.eof(); t.next(), ++n) {
        EXPECT_LE(t.asInteger("NSEQ"), prev);
        prev = long(t.asInteger("NSEQ"));
    }
    EXPECT_EQ(n, live);
    t.setIndexName("PROC");
    t.setRange({"KID"}, {"KID"});
    EXPECT_EQ(t.recordCount(), live / 2);
}

// A reader in another process walks the tags while rows come and go: every walk is in order and
// ends, however the blocks it had cached changed meanwhile.
TEST_F(IndexTest, AReaderInAnotherProcessSeesOrderedTagsWhileOneWrites) {
    Table::createTable(dir.path(), "LOG.DBF",
                       {field("CPROC", FieldType::Character, 4), field("NSEQ", FieldType::Numeric, 8)});
    {
        Table t;
        t.open(dir.path(), "LOG.DBF", OpenMode::Exclusive);
        t.addIndex({"SEQ", "NSEQ", true, false});
        t.addIndex({"NAME", "CPROC+STR(NSEQ,8)", false, false});
    }
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    ::fcntl(done[0], F_SETFL, O_NONBLOCK);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(done[1]);
        int rc = 0;
        try {
            Table t;
            t.open(dir.path(), "LOG.DBF", OpenMode::Shared, "SEQ");
            if (::write(ready[1], "r", 1) != 1) throw std::runtime_error("pipe");
            for (int walk = 0;; ++walk) {
                t.setIndexName(walk % 2 ? "SEQ" : "NAME");
                long long prev = walk % 2 ? 1LL << 40 : -1;
                for (t.first(); !t.eof(); t.next()) {
                    const long long v = t.asInteger("NSEQ");
                    // NAME holds one name only, so both tags order by NSEQ.
                    if (walk % 2 ? v > prev : v < prev) throw std::runtime_error("walk out of order");
                    prev = v;
                }
                char c;
                if (walk > 20 && ::read(done[0], &c, 1) == 0) break; // the writer has finished
            }
            // Once the writer is done, this process's tags show every row it left.
            for (const char* tag : {"SEQ", "NAME"}) {
                t.setIndexName(tag);
                long n = 0;
                for (t.first(); !t.eof(); t.next())
                    ++n;
                if (n != t.recordCount()) throw std::runtime_error(std::string("stale tag ") + tag);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reader: %s\n", e.what());
            rc = 3;
        }
        ::_exit(rc);
    }
    ::close(done[0]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1); // the reader is open before the first row comes
    {
        Table t;
        t.open(dir.path(), "LOG.DBF");
        for (int i = 0; i < 600; ++i) {
            t.append();
            t.setValue("CPROC", "W");
            t.setValue("NSEQ", (i * 7919) % 1000);
            t.post();
            if (i % 3 == 2) {
                t.goTo(i);
                t.deleteRecord();
            }
        }
    }
    ::close(done[1]);
    int st = 0;
    ::waitpid(child, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    Table t;
    t.open(dir.path(), "LOG.DBF");
    expectConsistent(t);
}

TEST_F(IndexTest, TableOfAnotherExtensionKeepsItsTagsInItsOwnFile) {
    Table::createTable(dir.path(), "ZAX.DLL", {field("CUSER", FieldType::Character, 5)});
    {
        Table t;
        t.open(dir.path(), "ZAX.DLL", OpenMode::Exclusive);
        t.addIndex({"USER", "CUSER", false, false});
        for (const char* u : {"ADM01", "ANA", "BOB"}) {
            t.append();
            t.setValue("CUSER", u);
            t.post();
        }
    }
    EXPECT_TRUE(exists(dir.file("ZAX.DLX")));
    EXPECT_FALSE(exists(dir.file("ZAX.mdx")));
    EXPECT_FALSE(exists(dir.file("ZAX.MDX")));
    auto header = dbftest::readBytes(dir.file("ZAX.DLL"));
    EXPECT_EQ(header[28], 1);
    EXPECT_EQ(header[32 + 31], 1); // the field has a tag of its own
    {
        Table t;
        t.open(dir.path(), "ZAX.DLL", OpenMode::Shared, "USER");
        EXPECT_TRUE(t.findKey({"BOB"}));
        EXPECT_EQ(t.recNo(), 3);
    }
    {
        Table t;
        t.open(dir.path(), "ZAX.DLL", OpenMode::Exclusive);
        EXPECT_THROW(t.setIndexName("NOPE"), dbf::Error);
        t.deleteIndexFile();
        EXPECT_TRUE(t.indexDefs().empty());
        EXPECT_THROW(t.setIndexName("USER"), dbf::Error);
    }
    EXPECT_FALSE(exists(dir.file("ZAX.DLX")));
    header = dbftest::readBytes(dir.file("ZAX.DLL"));
    EXPECT_EQ(header[28], 0);
    EXPECT_EQ(header[32 + 31], 0);
    Table t;
    t.open(dir.path(), "ZAX.DLL");
    EXPECT_EQ(visit(t), (std::vector<long>{1, 2, 3}));
}

// A new index takes the case of the table's extension; an index already there, whatever its case,
// is the one used and kept.
TEST_F(IndexTest, ANewIndexIsNamedInTheCaseOfTheTablesExtension) {
    auto files = [](const std::string& path) {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.insert(e.path().filename().string());
        return out;
    };
    const std::pair<const char*, const char*> cases[] = {
        {"LINES.DBF", "LINES.MDX"}, {"lines.dbf", "lines.mdx"}, {"ZAX.DLL", "ZAX.DLX"}, {"zax.dll", "zax.dlx"}};
    for (const auto& [table, index] : cases) {
        SCOPED_TRACE(table);
        EXPECT_EQ(dbf::newProductionIndexName(table), index);
        dbftest::TempDir d;
        Table::createTable(d.path(), table, {field("CNOM", FieldType::Character, 5)});
        Table t;
        t.open(d.path(), table, OpenMode::Exclusive);
        t.addIndex({"NOM", "CNOM", false, false});
        t.close();
        EXPECT_EQ(files(d.path()), (std::set<std::string>{table, index}));
    }
    // An older index in lower case beside a .DBF: found, changed, packed and rebuilt under its name.
    Table::createTable(dir.path(), "OLD.DBF", {field("CNOM", FieldType::Character, 5)});
    {
        Table t;
        t.open(dir.path(), "OLD.DBF", OpenMode::Exclusive);
        t.addIndex({"NOM", "CNOM", false, false});
    }
    ASSERT_EQ(::rename(dir.file("OLD.MDX").c_str(), dir.file("old.mdx").c_str()), 0);
    {
        Table t;
        t.open(dir.path(), "OLD.DBF", OpenMode::Exclusive, "NOM");
        t.append();
        t.setValue("CNOM", "B");
        t.post();
        t.addIndex({"NOM2", "CNOM", true, false});
        t.deleteRecord();
        t.pack();
        t.emptyTable();
        t.append();
        t.setValue("CNOM", "A");
        t.post();
    }
    EXPECT_EQ(files(dir.path()), (std::set<std::string>{"OLD.DBF", "old.mdx"}));
    Table t;
    t.open(dir.path(), "OLD.DBF", OpenMode::Shared, "NOM2");
    EXPECT_TRUE(t.findKey({"A"}));
    expectConsistent(t);
}

TEST_F(IndexTest, AddingTagsIsCheckedAndNeedsAnExclusiveTable) {
    makeLines("FRES.DBF");
    {
        Table t;
        t.open(dir.path(), "FRES.DBF");
        EXPECT_THROW(t.addIndex({"X", "CNOM", false, false}), dbf::Error);
        EXPECT_THROW(t.deleteIndexFile(), dbf::Error);
    }
    Table t;
    t.open(dir.path(), "FRES.DBF", OpenMode::Exclusive);
    try {
        t.addIndex({"BAD", "STR(NNUMFRA,7)+FOO(CNOM)", false, false});
        ADD_FAILURE() << "an unknown function was accepted";
    } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find("STR(NNUMFRA,7)+FOO(CNOM)"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("FOO"), std::string::npos) << e.what();
    }
    EXPECT_THROW(t.addIndex({"NOM", "CNOM", false, false}), dbf::Error);         // exists
    EXPECT_THROW(t.addIndex({"TOOLONGNAME", "CNOM", false, false}), dbf::Error); // 11 characters
    EXPECT_THROW(t.addIndex({"1ST", "CNOM", false, false}), dbf::Error);
    EXPECT_EQ(t.indexDefs().size(), kLineTags.size());
    // Up to 47 tags.
    for (size_t i = kLineTags.size(); i < 47; ++i)
        t.addIndex({"T" + std::to_string(i), "CNOM", i % 2 == 1, false});
    EXPECT_THROW(t.addIndex({"T47", "CNOM", false, false}), dbf::Error);
    const auto defs = t.indexDefs();
    ASSERT_EQ(defs.size(), 47u);
    EXPECT_EQ(defs[1].name, "NUMFRA");
    EXPECT_TRUE(defs[1].descending);
    EXPECT_EQ(defs[0].expression, "STR(NNUMFRA,7)+STR(NNUMLIN,4)");
    t.setIndexName("T45");
    EXPECT_EQ(visit(t).front(), 4); // descending on the name: ZOE first
    expectConsistent(t);
}

TEST_F(IndexTest, PackAndEmptyRegenerateEveryTagFromItsStoredExpression) {
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF", OpenMode::Exclusive, "FRALIN");
    for (long r : {2, 9, 12}) {
        t.goTo(r);
        t.deleteRecord();
    }
    const auto defsBefore = t.indexDefs();
    t.pack();
    EXPECT_EQ(t.recordCount(), 11);
    EXPECT_EQ(t.indexName(), "FRALIN");
    ASSERT_EQ(t.indexDefs().size(), defsBefore.size());
    for (size_t i = 0; i < defsBefore.size(); ++i) {
        EXPECT_EQ(t.indexDefs()[i].name, defsBefore[i].name);
        EXPECT_EQ(t.indexDefs()[i].expression, defsBefore[i].expression);
        EXPECT_EQ(t.indexDefs()[i].descending, defsBefore[i].descending);
    }
    expectConsistent(t);
    t.setRange({5, 0}, {5, 9999});
    std::vector<long long> lines;
    for (t.first(); !t.eof(); t.next())
        lines.push_back(t.asInteger("NNUMLIN"));
    EXPECT_EQ(lines, (std::vector<long long>{10, 30, 40}));
    t.cancelRange();
    t.emptyTable();
    EXPECT_EQ(t.indexDefs().size(), defsBefore.size());
    EXPECT_TRUE(visit(t).empty());
    appendRow(t, {3, 10, "NOU", {}, 1});
    t.setIndexName("NOM");
    EXPECT_TRUE(t.findKey({"NOU"}));
    expectConsistent(t);
}

TEST_F(IndexTest, TheCheckFindsRowsTheIndexDoesNotKnow) {
    makeLines();
    {
        Table t;
        t.open(dir.path(), "FRESLIN.DBF");
        expectConsistent(t);
    }
    // A name changed in the file behind the index's back, and a row appended the same way.
    auto bytes = dbftest::readBytes(dir.file("FRESLIN.DBF"));
    const size_t hl = dbftest::le16(bytes, 8), rl = dbftest::le16(bytes, 10);
    const size_t nom = hl + 3 * rl + 1 + 7 + 4; // record 4's CNOM
    std::memcpy(bytes.data() + nom, "AAAA", 4);
    dbftest::writeBytes(dir.file("FRESLIN.DBF"), bytes);
    Table t;
    t.open(dir.path(), "FRESLIN.DBF");
    std::string report;
    EXPECT_FALSE(t.checkIndexes(&report));
    EXPECT_NE(report.find("tag NOM: record 4 is filed under another key"), std::string::npos) << report;
    EXPECT_EQ(report.find("tag FRALIN"), std::string::npos) << report;
}

// Perl's XBase module reads the index we keep: the tags, and the rows of each in our order.
TEST_F(IndexTest, XBaseReadsTheTagsWeKeep) {
    int rc = -1;
    dbftest::run({"perl", "-MXBase::Index", "-e", "1"}, &rc);
    ASSERT_EQ(rc, 0) << "Perl XBase (Debian libdbd-xbase-perl, which scripts/deps.sh installs) is missing: the independent reader this test needs";
    makeLines();
    Table t;
    t.open(dir.path(), "FRESLIN.DBF");
    t.goTo(1);
    t.edit();
    t.setValue("CNOM", "ZACARIES");
    t.post();
    const std::string mdx = dir.file("FRESLIN.MDX");
    ASSERT_TRUE(exists(mdx));
    EXPECT_EQ(dbftest::run({"index_dump", mdx}, &rc), "CLIFRA\nDATFRA\nFRALIN\nNOM\nNUMFRA\nNUMFRA2\n");
    // (Date keys are doubles, whose bytes may hold a line end; their order is the engine's own test.)
    for (const char* tag : {"FRALIN", "NOM", "NUMFRA", "NUMFRA2", "CLIFRA"}) {
        t.setIndexName(tag);
        std::vector<long> ours = visit(t);
        // index_dump prints "key recno" per line; the record number ends each line.
        const std::string out = dbftest::run({"index_dump", mdx, tag}, &rc);
        EXPECT_EQ(rc, 0);
        std::vector<long> theirs;
        size_t at = 0;
        for (size_t e; (e = out.find('\n', at)) != std::string::npos; at = e + 1) {
            const std::string line = out.substr(at, e - at);
            theirs.push_back(std::stol(line.substr(line.rfind(' ') + 1)));
        }
        // The deleted row 15 keeps its entries, as in dBase; the cursor skips it.
        EXPECT_EQ(std::count(theirs.begin(), theirs.end(), 15), 1) << tag;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), 15), theirs.end());
        EXPECT_EQ(theirs, ours) << tag;
        if (std::string(tag) == "NOM") {
            EXPECT_EQ(out.substr(0, out.find('\n')), "           5"); // the blank name first
            EXPECT_NE(out.find("ZACARIES   1\n"), std::string::npos) << out;
        }
    }
}

namespace {

// The record numbers of one tag as the file holds them, deleted rows' entries included.
std::vector<std::uint32_t> entries(const std::string& mdx, int tag) {
    dbf::MdxFile f;
    f.open(mdx, false, "T");
    std::vector<std::uint32_t> out;
    dbf::MdxFile::Position p;
    for (bool ok = f.first(tag, p); ok; ok = f.next(p))
        out.push_back(p.recno);
    return out;
}

constexpr int kNomTag = 3, kDateTag = 4; // positions in kLineTags

} // namespace

TEST_F(IndexTest, DeletedRowsKeepTheirKeysAndAreSkipped) {
    makeLines(); // row 15, KIM, is deleted
    const std::string mdx = dir.file("FRESLIN.MDX");
    auto nom = entries(mdx, kNomTag);
    EXPECT_NE(std::find(nom.begin(), nom.end(), 15u), nom.end());
    {
        Table t;
        t.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "NOM");
        EXPECT_FALSE(t.findKey({"KIM"}));
        EXPECT_EQ(visit(t).size(), 14u);
        expectConsistent(t);
    }
    // Another program recalls the row: every tag finds it again without a reindex.
    auto b = dbftest::readBytes(dir.file("FRESLIN.DBF"));
    const size_t at = dbftest::le16(b, 8) + 14 * size_t(dbftest::le16(b, 10));
    b[at] = ' ';
    dbftest::writeBytes(dir.file("FRESLIN.DBF"), b);
    {
        Table t;
        t.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "NOM");
        EXPECT_TRUE(t.findKey({"KIM"}));
        EXPECT_EQ(t.recNo(), 15);
        t.setIndexName("DATFRA");
        EXPECT_EQ(visit(t).back(), 15);
        expectConsistent(t);
        t.goTo(15);
        t.deleteRecord();
    }
    // An index from a program that takes deleted rows out reads and checks as well.
    {
        dbf::MdxFile f;
        f.open(mdx, true, "T");
        dbf::MdxFile::Writer w(f);
        const std::uint8_t any[dbf::kMaxKeyLength] = {};
        for (int tag = 0; tag < int(kLineTags.size()); ++tag)
            EXPECT_TRUE(w.erase(tag, any, 15));
        w.commit();
    }
    Table t;
    t.open(dir.path(), "FRESLIN.DBF", OpenMode::Shared, "NOM");
    EXPECT_EQ(visit(t).size(), 14u);
    expectConsistent(t);
}

TEST_F(IndexTest, BlankDatesAreFiledAsDBaseFilesThemAndFoundInEitherForm) {
    makeLines(); // rows 3, 5, 12 and the deleted 15 have no date
    {
        const std::string mdx = dir.file("FRESLIN.MDX");
        dbf::MdxFile f;
        f.open(mdx, false, "T");
        dbf::MdxFile::Position p;
        ASSERT_TRUE(f.last(kDateTag, p));
        double d = 0;
        std::memcpy(&d, p.key.data(), 8);
        EXPECT_EQ(d, 21474835648.0);
    }
    // Files whose blank dates are filed under 0.0 (older files of ours) or dBase's number.
    for (const double form : {0.0, 21474835648.0}) {
        SCOPED_TRACE(form);
        const std::string file = form == 0.0 ? "OLDFORM.DBF" : "DBFORM.DBF";
        makeLines(file);
        const std::string mdx = dir.file(file.substr(0, file.size() - 3) + "MDX");
        {
            dbf::MdxFile f;
            f.open(mdx, true, "T");
            dbf::MdxFile::Writer w(f);
            std::uint8_t key[8], any[8] = {};
            std::memcpy(key, &form, 8);
            for (std::uint32_t r : {3u, 5u, 12u, 15u}) {
                EXPECT_TRUE(w.erase(kDateTag, any, r));
                w.insert(kDateTag, key, r);
            }
            w.commit();
        }
        Table t;
        t.open(dir.path(), file, OpenMode::Shared, "DATFRA");
        expectConsistent(t);
        t.goTo(1);
        EXPECT_TRUE(t.findKey({Value()}));
        EXPECT_EQ(t.recNo(), 3);
        t.setKey();
        t.setValue("DATFRA", Value());
        EXPECT_TRUE(t.gotoKey());
        EXPECT_EQ(t.recNo(), 3);
        // Rows with either form change and leave as usual.
        t.goTo(5);
        t.edit();
        t.setValue("DATFRA", Date{2030, 1, 1});
        t.post();
        t.goTo(12);
        t.deleteRecord();
        appendRow(t, {9, 9, "NOU", {}, 9});
        const long added = t.recNo();
        expectConsistent(t);
        t.goTo(5);
        t.edit();
        t.clearField("DATFRA");
        t.post();
        t.goTo(added);
        t.deleteRecord();
        expectConsistent(t);
    }
}

// A date tag whose blank dates are filed under 0.0 (older files of ours), alone or beside rows filed
// under dBase's number: the cursor takes both as one blank date, after every date.
TEST_F(IndexTest, RangesAndWalksTakeBlankDatesInEitherForm) {
    const Date jan{2024, 1, 10}, feb{2024, 2, 1}, mar{2024, 3, 1};
    // Rows 2, 4, 6 and 8 have no date.
    const Date dates[] = {jan, {}, {2023, 5, 1}, {}, mar, {}, jan, {}};
    const std::vector<IndexDef> tags = {
        {"DATA", "DATA", false, false}, {"DATAD", "DATA", true, false}, {"DATAU", "DATA", false, true}};
    const std::set<long> blanks = {2, 4, 6, 8}, dated = {1, 3, 5, 7};
    struct Form {
        const char* file;
        std::vector<std::uint32_t> zeroRows; // filed under 0.0 in every tag that holds them
    };
    for (const Form& form : {Form{"MIXED.DBF", {2, 6}}, Form{"OLD.DBF", {2, 4, 6, 8}}}) {
        SCOPED_TRACE(form.file);
        Table::createTable(dir.path(), form.file,
                           {field("NNUM", FieldType::Numeric, 4), field("DATA", FieldType::Date)});
        {
            Table t;
            t.open(dir.path(), form.file, OpenMode::Exclusive);
            for (const IndexDef& d : tags)
                t.addIndex(d);
            for (int i = 0; i < 8; ++i) {
                t.append();
                t.setValue("NNUM", i + 1);
                if (!dates[i].isNull()) t.setValue("DATA", dates[i]);
                t.post();
            }
        }
        {
            const std::string name = form.file;
            dbf::MdxFile f;
            f.open(dir.file(name.substr(0, name.size() - 3) + "MDX"), true, "T");
            dbf::MdxFile::Writer w(f);
            const std::uint8_t any[8] = {}, zero[8] = {};
            for (int tag = 0; tag < int(tags.size()); ++tag)
                for (std::uint32_t r : form.zeroRows)
                    if (w.erase(tag, any, r)) w.insert(tag, zero, r); // the unique tag holds row 2 only
            w.commit();
        }
        Table t;
        t.open(dir.path(), form.file);
        expectConsistent(t);
        for (const char* tag : {"DATA", "DATAD"}) {
            SCOPED_TRACE(tag);
            const bool descending = std::string(tag) == "DATAD";
            t.setIndexName(tag);
            // The dated rows in order, the blank ones after them (before them descending).
            const std::vector<long> walk = visit(t);
            ASSERT_EQ(walk.size(), 8u);
            EXPECT_EQ(visitBackwards(t), walk);
            const std::vector<long> datedOrder = descending ? std::vector<long>{5, 1, 7, 3}
                                                            : std::vector<long>{3, 1, 7, 5};
            const auto datedAt = descending ? walk.begin() + 4 : walk.begin();
            EXPECT_EQ(std::vector<long>(datedAt, datedAt + 4), datedOrder);
            const auto blankAt = descending ? walk.begin() : walk.begin() + 4;
            EXPECT_EQ(std::set<long>(blankAt, blankAt + 4), blanks);
            // Each row's neighbours, reached from the row alone (after a tag switch, as a program does).
            for (size_t i = 0; i < walk.size(); ++i) {
                t.goTo(walk[i]);
                t.setIndexName(tag);
                t.next();
                EXPECT_EQ(t.eof() ? 0 : t.recNo(), i + 1 < walk.size() ? walk[i + 1] : 0) << "after " << walk[i];
                t.goTo(walk[i]);
                t.setIndexName(tag);
                t.prior();
                EXPECT_EQ(t.bof() ? 0 : t.recNo(), i > 0 ? walk[i - 1] : 0) << "before " << walk[i];
            }
            struct Case {
                Value low, high;
                std::set<long> rows;
            };
            const Case cases[] = {
                {Value(), Value(), blanks},
                {Value(feb), Value(), {2, 4, 5, 6, 8}},
                {Value(), Value(feb), {2, 4, 5, 6, 8}}, // ends in either order
                {Value(jan), Value(jan), {1, 7}},
                {Value(Date{1, 1, 1}), Value(Date{9999, 12, 31}), dated}, // every date, no blank one
                {Value(Date{2025, 1, 1}), Value(Date{2026, 1, 1}), {}},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.low.toString() + " - " + c.high.toString());
                t.setRange({c.low}, {c.high});
                const std::vector<long> rows = visit(t);
                EXPECT_EQ(std::set<long>(rows.begin(), rows.end()), c.rows);
                EXPECT_EQ(rows.size(), c.rows.size());
                EXPECT_EQ(visitBackwards(t), rows);
                EXPECT_EQ(t.recordCount(), long(c.rows.size()));
                // A stretch of the tag's own order.
                if (!rows.empty()) {
                    EXPECT_NE(std::search(walk.begin(), walk.end(), rows.begin(), rows.end()), walk.end());
                }
                // Seeks inside the range find its blank rows too.
                EXPECT_EQ(t.findKey({Value()}), c.rows.count(2) == 1);
                if (c.rows.count(2)) {
                    EXPECT_EQ(blanks.count(t.recNo()), 1u);
                }
                t.cancelRange();
            }
            // Sought past every date: the first blank row ascending, the latest date descending.
            t.findNearest({Value(Date{2030, 1, 1})});
            EXPECT_EQ(t.recNo(), descending ? 5 : walk[4]);
        }
        // A unique tag whose blank date is filed under 0.0 keeps one row of it through appends and
        // deletes.
        t.setIndexName("DATAU");
        t.append();
        t.setValue("NNUM", 9);
        t.post();
        expectConsistent(t);
        t.goTo(2);
        t.deleteRecord();
        expectConsistent(t);
        EXPECT_TRUE(t.findKey({Value()}));
        EXPECT_EQ((std::set<long>{4, 6, 8, 9}).count(t.recNo()), 1u);
    }
}

TEST_F(IndexTest, AUniqueTagKeepsALiveRowOfEveryKey) {
    Table::createTable(dir.path(), "CODIS.DBF", {field("CCODI", FieldType::Character, 4)});
    Table t;
    t.open(dir.path(), "CODIS.DBF", OpenMode::Exclusive);
    t.addIndex(IndexDef{"CODI", "CCODI", false, true});
    t.close();
    t.open(dir.path(), "CODIS.DBF", OpenMode::Shared, "CODI");
    for (const char* k : {"A", "A", "B", "A"}) {
        t.append();
        t.setValue("CCODI", k);
        t.post();
    }
    auto setKey = [&](long recno, const char* k) {
        t.goTo(recno);
        t.edit();
        t.setValue("CCODI", k);
        t.post();
    };
    auto remove = [&](long recno) {
        t.goTo(recno);
        t.deleteRecord();
    };
    struct Step {
        std::function<void()> change;
        long foundA; // the row findKey("A") reaches, 0 for none
        std::vector<long> walk;
    };
    const Step steps[] = {
        {[] {}, 1, {1, 3}},
        {[&] { remove(1); }, 2, {2, 3}},         // the next live A takes the deleted row's place
        {[&] { setKey(2, "C"); }, 4, {4, 3, 2}}, // and the next one when the key changes
        {[&] { setKey(4, "B"); }, 0, {3, 2}},    // only the deleted row 1 is left with A
        {[&] { remove(3); }, 0, {4, 2}},
        {[&] {
             t.append();
             t.setValue("CCODI", "A");
             t.post();
         },
         5,
         {5, 4, 2}}, // a live row takes A from the deleted one
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(&s - steps);
        s.change();
        EXPECT_EQ(t.findKey({"A"}), s.foundA != 0);
        if (s.foundA) EXPECT_EQ(t.recNo(), s.foundA);
        EXPECT_EQ(visit(t), s.walk);
        expectConsistent(t);
    }
}

TEST_F(IndexTest, AWalkStopsAtABlockReachedTwice) {
    Table::createTable(dir.path(), "MANY.DBF", {field("CNOM", FieldType::Character, 10)});
    {
        Table t;
        t.open(dir.path(), "MANY.DBF", OpenMode::Exclusive);
        t.addIndex(IndexDef{"NOM", "CNOM"});
        for (int i = 0; i < 300; ++i) {
            t.append();
            t.setValue("CNOM", "N" + std::to_string(1000 + i));
            t.post();
        }
        t.pack(); // a tree of full leaves under one inner block
    }
    // The inner block's last child pointer points back at the block itself.
    auto b = dbftest::readBytes(dir.file("MANY.MDX"));
    const std::uint32_t header = dbftest::le32(b, 544);
    const std::uint32_t root = dbftest::le32(b, header * 512);
    const size_t item = dbftest::le16(b, header * 512 + 18);
    const std::uint32_t n = dbftest::le32(b, root * 512);
    ASSERT_GT(n, 0u);
    const size_t at = root * 512 + 8 + n * item;
    ASSERT_NE(dbftest::le32(b, at), 0u); // an inner block
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = std::uint8_t(root >> (8 * i));
    dbftest::writeBytes(dir.file("MANY.MDX"), b);

    Table t;
    t.open(dir.path(), "MANY.DBF", OpenMode::Shared, "NOM");
    long rows = 0;
    EXPECT_THROW(
        {
            for (t.first(); !t.eof() && rows < 100000; t.next())
                ++rows;
        },
        dbf::Error);
    EXPECT_LE(rows, 300);
    std::string report;
    EXPECT_FALSE(t.checkIndexes(&report));
    EXPECT_NE(report.find("reached twice"), std::string::npos) << report;
}
