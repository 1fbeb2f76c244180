// Batch moves of the 1,000,000 lines: the rows of "select * from freslin" appended to a table open in
// shared mode (as other stations keep it), and copied into a new table — from the table itself (the
// company copy of a whole table) and through a query walked once (a copy with a condition) —
// beside shapelib's writer (DBFReadTuple/DBFWriteTuple from the same file into its clone) and
// SQLite's own copy (CREATE TABLE AS SELECT). Rates in rows a second; the copy's peak memory above
// its start.
#include "fixture.h"

#include "sql/batch_move.h"
#include "sql/query.h"

#include <shapefil.h>

#include <functional>

namespace {

using sqlbench::Fixture;
using sqlbench::fixture;

void removeTable(const Fixture& f, const char* stem) {
    std::error_code ec;
    for (const char* ext : {".dbf", ".DBF", ".mdx", ".dbt"})
        std::filesystem::remove(f.dir / (std::string(stem) + ext), ec);
}

void BM_BatchAppendShared(benchmark::State& state) {
    Fixture& f = fixture();
    long moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeTable(f, "dest");
        sql::Query q(f.dir.string());
        q.setSql("select * from freslin");
        q.open();
        dbf::Table::createTable(f.dir.string(), "dest.dbf", q.fields());
        dbf::Table dest;
        dest.open(f.dir.string(), "dest.dbf", dbf::OpenMode::Shared);
        state.ResumeTiming();
        sql::BatchMove move(q, dest);
        move.execute();
        moved = move.movedCount();
    }
    state.counters["rows/s"] = benchmark::Counter(double(moved) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A copy from a dataset into a new table, timed with its peak memory; the query's opening timed apart.
void copyInto(benchmark::State& state, const std::function<std::unique_ptr<dbf::Dataset>()>& source) {
    Fixture& f = fixture();
    long moved = 0;
    double peak = 0, mapped = 0, openMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeTable(f, "copy");
        state.ResumeTiming();
        sqlbench::PeakMemory mem;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<dbf::Dataset> rows = source();
        openMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        sql::BatchMove move(*rows, f.dir.string(), "copy.dbf");
        move.execute();
        moved = move.movedCount();
        peak = std::max(peak, mem.anonMb());
        mapped = std::max(mapped, mem.fileMb());
    }
    state.counters["rows/s"] = benchmark::Counter(double(moved) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peakMB"] = peak;
    state.counters["mappedMB"] = mapped;
    state.counters["openMs"] = openMs / double(state.iterations());
}

// A company's whole table, as the company copy moves it: the table read in its stored order.
void BM_CompanyCopyOurs(benchmark::State& state) {
    copyInto(state, [] {
        auto t = std::make_unique<dbf::Table>();
        t->open(fixture().dir.string(), "FRESLIN.DBF", dbf::OpenMode::Shared);
        return t;
    });
}

// The same rows through a query walked once, as a copy with a condition reads them.
void BM_QueryCopyOurs(benchmark::State& state) {
    copyInto(state, [] {
        auto q = std::make_unique<sql::Query>(fixture().dir.string());
        q->setUniDirectional(true);
        q->setSql("select * from freslin");
        q->open();
        return q;
    });
}

void BM_ShapelibWriteTuple(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string from = (f.dir / "FRESLIN.DBF").string(), to = (f.dir / "shpcopy").string();
    long rows = 0;
    for (auto _ : state) {
        DBFHandle in = DBFOpen(from.c_str(), "rb");
        DBFHandle out = in ? DBFCloneEmpty(in, to.c_str()) : nullptr;
        if (!out) {
            if (in) DBFClose(in);
            state.SkipWithError("shapelib cannot open or clone the table");
            return;
        }
        rows = DBFGetRecordCount(in);
        for (int i = 0; i < rows; ++i)
            DBFWriteTuple(out, i, const_cast<void*>(static_cast<const void*>(DBFReadTuple(in, i))));
        DBFClose(out);
        DBFClose(in);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CompanyCopyNative(benchmark::State& state) {
    Fixture& f = fixture();
    double peak = 0, mapped = 0;
    for (auto _ : state) {
        sqlbench::PeakMemory mem;
        f.exec("CREATE TABLE COPY AS SELECT * FROM FRESLIN");
        peak = std::max(peak, mem.anonMb());
        mapped = std::max(mapped, mem.fileMb());
        state.PauseTiming();
        f.exec("DROP TABLE COPY");
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(f.rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peakMB"] = peak;
    state.counters["mappedMB"] = mapped;
}

BENCHMARK(BM_BatchAppendShared)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompanyCopyOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QueryCopyOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ShapelibWriteTuple)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompanyCopyNative)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
