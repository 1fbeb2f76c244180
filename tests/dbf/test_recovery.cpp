// Changes that touch several files, stopped at each step as a crash would stop them: the next open
// finds the old state or the new one whole, never a table with another version's memos or index.
#include "dbf/table_impl.h"
#include "dbf_test_util.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

using dbf::FieldType;
using dbf::IndexDef;
using dbf::OpenMode;
using dbf::Table;
using dbftest::field;

namespace {

const char* gStopAt = nullptr;

// Runs body in a child process that ends, as if killed, when the engine reaches step `stop`.
// Returns the child's exit status: 77 when it stopped there.
template <class F> int runStoppedAt(const char* stop, F body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        gStopAt = stop;
        dbf::gStepHook = [](const char* step) {
            if (std::strcmp(step, gStopAt) == 0) ::_exit(77);
        };
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            ::_exit(3);
        }
        ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string memoOf(int n) {
    return "memo of row " + std::to_string(n) + " " + std::string(size_t(200 * (n % 5)), char('a' + n % 26));
}

// 45 rows, each with a memo of its own text and a tag on the name; every third row deleted.
void makeNotes(const std::string& dir) {
    Table::createTable(dir, "NOTES.DBF",
                       {field("NROW", FieldType::Numeric, 4), field("CNOM", FieldType::Character, 10),
                        field("MNOTES", FieldType::Memo)});
    Table t;
    t.open(dir, "NOTES.DBF", OpenMode::Exclusive);
    t.addIndex(IndexDef{"NOM", "CNOM"});
    for (int n = 1; n <= 45; ++n) {
        t.append();
        t.setValue("NROW", n);
        t.setValue("CNOM", "row " + std::to_string(100 - n));
        t.setValue("MNOTES", memoOf(n));
        t.post();
    }
    for (int n = 3; n <= 45; n += 3) {
        t.goTo(n);
        t.deleteRecord();
    }
}

// Every live row carries its own memo and name, and the tag lists each once, in order.
void expectWhole(const std::string& dir, long wantRows) {
    Table t;
    t.open(dir, "NOTES.DBF");
    EXPECT_EQ(t.recordCount(), 30);
    std::string report;
    EXPECT_TRUE(t.checkIndexes(&report)) << report;
    long physical = 0;
    for (t.first(); !t.eof(); t.next()) {
        const int n = int(t.asFloat("NROW"));
        EXPECT_EQ(t.asString("MNOTES"), memoOf(n)) << "row " << n;
        EXPECT_EQ(t.asString("CNOM"), "row " + std::to_string(100 - n));
        physical = std::max(physical, t.recNo());
    }
    EXPECT_EQ(physical, wantRows);
    t.setIndexName("NOM");
    std::vector<int> byName;
    for (t.first(); !t.eof(); t.next())
        byName.push_back(int(t.asFloat("NROW")));
    ASSERT_EQ(byName.size(), 30u);
    EXPECT_TRUE(std::is_sorted(byName.rbegin(), byName.rend()));
}

} // namespace

TEST(Recovery, APackStoppedAtAnyStepLeavesTheOldTableOrThePackedOne) {
    struct Case {
        const char* step;
        long rows; // the highest record number afterwards: 44 for the old table, 30 packed
    };
    const Case cases[] = {
        {"pack-files-written", 44},
        {"pack-journal-written", 30},
        {"pack-renamed-1", 30}, // memo in place, table and index not yet
        {"pack-renamed-2", 30},
        {"pack-renamed-3", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        dbftest::TempDir dir;
        makeNotes(dir.path());
        const int rc = runStoppedAt(c.step, [&] {
            Table t;
            t.open(dir.path(), "NOTES.DBF", OpenMode::Exclusive);
            t.pack();
        });
        ASSERT_EQ(rc, 77);
        expectWhole(dir.path(), c.rows);
        // The journal is gone once the pack was finished, and a pack now runs as usual.
        EXPECT_FALSE(std::filesystem::exists(dir.file(".NOTES.DBF.pack")));
        {
            Table t;
            t.open(dir.path(), "NOTES.DBF", OpenMode::Exclusive);
            t.pack();
        }
        expectWhole(dir.path(), 30);
    }
}

TEST(Recovery, AJournalNamingFilesElsewhereIsRefused) {
    dbftest::TempDir dir;
    makeNotes(dir.path());
    ASSERT_EQ(runStoppedAt("pack-journal-written",
                           [&] {
                               Table t;
                               t.open(dir.path(), "NOTES.DBF", OpenMode::Exclusive);
                               t.pack();
                           }),
              77);
    // A journal naming a file outside the directory is refused, not followed.
    const std::string journal = dir.file(".NOTES.DBF.pack");
    const auto good = dbftest::readBytes(journal);
    dbftest::writeBytes(journal, std::vector<std::uint8_t>(
                                     {'K', 'O', 'R', 'V', 'E', 'L', 'D', ' ', 'P', 'A', 'C', 'K', ' ', '1', '\n',
                                      '.', '.', '/', 'x', '\t', 'y', '\n', 'E', 'N', 'D', '\n'}));
    Table t;
    EXPECT_THROW(t.open(dir.path(), "NOTES.DBF"), dbf::Error);
    dbftest::writeBytes(journal, good);
    expectWhole(dir.path(), 30);
}

TEST(Recovery, AMemoEditStoppedHalfwayLeavesTheRowWithItsOwnText) {
    struct Case {
        const char* step;
        bool newText;
    };
    // The new text fits the old blocks: it is still written elsewhere.
    for (const Case& c : {Case{"memo-written", false}, Case{"row-written", true}}) {
        SCOPED_TRACE(c.step);
        dbftest::TempDir dir;
        makeNotes(dir.path());
        const std::string before = memoOf(4);
        const std::string after = "edited " + std::string(300, 'e');
        ASSERT_EQ(runStoppedAt(c.step,
                               [&] {
                                   Table t;
                                   t.open(dir.path(), "NOTES.DBF");
                                   t.goTo(4);
                                   t.edit();
                                   t.setValue("MNOTES", after);
                                   t.post();
                               }),
                  77);
        Table t;
        t.open(dir.path(), "NOTES.DBF");
        t.goTo(4);
        EXPECT_EQ(t.asString("MNOTES"), c.newText ? after : before);
        for (int n : {1, 2, 5, 44}) {
            t.goTo(n);
            EXPECT_EQ(t.asString("MNOTES"), memoOf(n));
        }
    }
}

TEST(Recovery, AReaderHoldingTheOldRowStillReadsItsOldMemo) {
    dbftest::TempDir dir;
    makeNotes(dir.path());
    Table reader, writer;
    reader.open(dir.path(), "NOTES.DBF");
    writer.open(dir.path(), "NOTES.DBF");
    reader.goTo(4);
    writer.goTo(4);
    writer.edit();
    writer.setValue("MNOTES", "short");
    writer.post();
    // The reader has not moved: its row points at the old blocks, which still hold the old text.
    EXPECT_EQ(reader.asString("MNOTES"), memoOf(4));
    reader.refresh();
    EXPECT_EQ(reader.asString("MNOTES"), "short");
}

// New index, memo and work files take the table's permission bits, whatever the umask.
TEST(Recovery, RewrittenFilesKeepTheTablesPermissions) {
    dbftest::TempDir dir;
    makeNotes(dir.path());
    const mode_t oldMask = ::umask(077);
    for (const char* f : {"NOTES.DBF", "NOTES.DBT", "NOTES.MDX"})
        ASSERT_EQ(::chmod(dir.file(f).c_str(), 0664), 0) << f;
    auto modeOf = [&](const char* f) {
        struct stat st;
        return ::stat(dir.file(f).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    {
        Table t;
        t.open(dir.path(), "NOTES.DBF", OpenMode::Exclusive);
        t.pack();
        for (const char* f : {"NOTES.DBF", "NOTES.DBT", "NOTES.MDX"})
            EXPECT_EQ(modeOf(f), 0664u) << "after a pack: " << f;
        t.emptyTable(); // rebuilds the index file
        EXPECT_EQ(modeOf("NOTES.MDX"), 0664u);
        t.deleteIndexFile();
        t.addIndex(IndexDef{"NOM", "CNOM"}); // a new index file
        EXPECT_EQ(modeOf("NOTES.MDX"), 0664u);
    }
    ::umask(oldMask);
}
