// Several stations on one table: processes appending and editing at once, a writer killed mid-append,
// locks seen across processes.
#include "dbf_test_util.h"

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <thread>

using dbf::FieldType;
using dbf::OpenMode;
using dbf::Table;
using dbftest::field;

namespace {

// Runs body in a child process; returns its pid. The child never returns into the test.
template <class F> pid_t spawn(F body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 3;
        }
        ::_exit(rc);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Edits with retry while another station holds the row.
template <class F> void editRetrying(Table& t, long recno, F change) {
    for (;;) {
        try {
            t.goTo(recno);
            t.edit();
            break;
        } catch (const dbf::LockError&) {
            std::this_thread::yield();
        }
    }
    change();
    t.post();
}

void makeLog(const std::string& dir) {
    Table::createTable(dir, "LOG.DBF",
                       {field("CPROC", FieldType::Character, 2), field("NSEQ", FieldType::Numeric, 8, 0),
                        field("NCOUNT", FieldType::Numeric, 8, 0), field("MTEXT", FieldType::Memo)});
}

} // namespace

TEST(MultiProcess, AppendingAndEditingAtOnceLosesNothing) {
    dbftest::TempDir dir;
    makeLog(dir.path());
    {
        Table t;
        t.open(dir.path(), "LOG.DBF");
        t.append();
        t.setValue("CPROC", "C");
        t.setValue("NCOUNT", 0);
        t.post();
    }
    constexpr int kProcs = 3, kRows = 150;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        kids.push_back(spawn([&, p] {
            Table t;
            t.open(dir.path(), "LOG.DBF");
            for (int i = 0; i < kRows; ++i) {
                t.append();
                t.setValue("CPROC", std::to_string(p));
                t.setValue("NSEQ", i);
                // Memos of several sizes, so that block allocations race too.
                t.setValue("MTEXT", std::to_string(p) + ":" + std::to_string(i) +
                                        std::string(size_t(i % 7) * 150, 'x'));
                t.post();
                editRetrying(t, 1, [&] { t.setValue("NCOUNT", t.asInteger("NCOUNT") + 1); });
            }
            return 0;
        }));
    }
    for (pid_t k : kids)
        ASSERT_EQ(waitExit(k), 0);

    Table t;
    t.open(dir.path(), "LOG.DBF");
    EXPECT_EQ(t.recordCount(), 1 + kProcs * kRows);
    t.first();
    EXPECT_EQ(t.asInteger("NCOUNT"), kProcs * kRows);
    std::set<std::pair<std::string, long long>> seen;
    for (t.next(); !t.eof(); t.next()) {
        const std::string p = t.asString("CPROC");
        const long long i = t.asInteger("NSEQ");
        EXPECT_TRUE(seen.insert({p, i}).second) << "duplicate " << p << ":" << i;
        EXPECT_EQ(t.asString("MTEXT"), p + ":" + std::to_string(i) + std::string(size_t(i % 7) * 150, 'x'));
    }
    EXPECT_EQ(seen.size(), size_t(kProcs * kRows));
}

TEST(MultiProcess, WriterKilledMidAppendLeavesAConsistentTable) {
    dbftest::TempDir dir;
    makeLog(dir.path());
    long expectedNext = 1;
    std::mt19937 rng(42);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t kid = spawn([&] {
            Table t;
            t.open(dir.path(), "LOG.DBF");
            // The only writer: row n holds n.
            for (long n = t.recordCount() + 1;; ++n) {
                t.append();
                t.setValue("NSEQ", n);
                t.setValue("MTEXT", "row " + std::to_string(n));
                t.post();
            }
            return 0;
        });
        // Let it write a while, then kill it wherever it is: a random pause after the file has
        // grown, so that the kill does not always land just after a record was written.
        const auto target = long(std::filesystem::file_size(dir.file("LOG.DBF"))) + 2000;
        while (long(std::filesystem::file_size(dir.file("LOG.DBF"))) < target)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(kid, SIGKILL);
        EXPECT_EQ(waitExit(kid), -1);

        Table t;
        t.open(dir.path(), "LOG.DBF");
        const auto bytes = dbftest::readBytes(dir.file("LOG.DBF"));
        const long count = long(dbftest::le32(bytes, 4));
        EXPECT_GE(bytes.size(), dbftest::le16(bytes, 8) + size_t(count) * dbftest::le16(bytes, 10));
        EXPECT_EQ(t.recordCount(), count);
        long n = 0;
        for (t.first(); !t.eof(); t.next()) {
            ++n;
            ASSERT_EQ(t.asInteger("NSEQ"), n);
            ASSERT_EQ(t.asString("MTEXT"), "row " + std::to_string(n));
        }
        EXPECT_EQ(n, count);
        EXPECT_GE(n, expectedNext);
        expectedNext = n + 1;
        // The table takes new rows after the crash.
        t.append();
        t.setValue("NSEQ", n + 1);
        t.setValue("MTEXT", "row " + std::to_string(n + 1));
        t.post();
        t.last();
        EXPECT_EQ(t.recNo(), n + 1);
        EXPECT_EQ(t.asString("MTEXT"), "row " + std::to_string(n + 1));
    }
}

TEST(MultiProcess, LocksAreSeenByOtherProcesses) {
    dbftest::TempDir dir;
    makeLog(dir.path());
    {
        Table t;
        t.open(dir.path(), "LOG.DBF");
        t.append();
        t.setValue("NSEQ", 1);
        t.post();
    }
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t kid = spawn([&] {
        Table t;
        t.open(dir.path(), "LOG.DBF");
        t.edit(); // holds the row's lock
        char c = 'r';
        if (::write(toParent[1], &c, 1) != 1) return 4;
        if (::read(toChild[0], &c, 1) != 1) return 5;
        t.setValue("NSEQ", 2);
        t.post();
        if (::write(toParent[1], &c, 1) != 1) return 6;
        if (::read(toChild[0], &c, 1) != 1) return 7;
        return 0;
    });
    char c;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    Table t;
    t.open(dir.path(), "LOG.DBF");
    EXPECT_THROW(t.edit(), dbf::LockError);
    Table ex;
    EXPECT_THROW(ex.open(dir.path(), "LOG.DBF", OpenMode::Exclusive), dbf::LockError);
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    t.edit(); // free now, and re-read: the other station's value
    EXPECT_EQ(t.asInteger("NSEQ"), 2);
    t.cancel();
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    EXPECT_EQ(waitExit(kid), 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}
