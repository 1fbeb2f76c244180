// The other query shapes of the program, each beside its native SQLite counterpart on the same rows:
// a full-table ORDER BY walked to the end (time and peak memory above the start of the run), the
// fragment search's LIKE '%x%' with case counting (native: case_sensitive_like), count(*), and a
// point query on a tagged field (the fixed cost of a query: native once on an open connection,
// once opening its database file for each query as our query opens its table files).
#include "fixture.h"

#include "sql/query.h"

namespace {

using sqlbench::Fixture;
using sqlbench::fixture;
using sqlbench::NativeStatement;

const char* kFullOrder = "select * from freslin order by NCODICL, NNUMFRA";
// About one line in a thousand; "a99 " in lower case matches none, as case counts.
const char* kFragment = "%A99 %";
const char* kLike = "select * from freslin where CDESCRI like :tros";

double walkOurs(sql::Query& q, long& rows) {
    const int amount = q.fieldNo("NIMPORT");
    double sum = 0;
    rows = 0;
    for (q.first(); !q.eof(); q.next(), ++rows)
        sum += q.value(amount).toDouble();
    return sum;
}

double walkNative(sqlite3_stmt* s, long& rows) {
    const int n = sqlite3_column_count(s);
    double sum = 0;
    rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            if (sqlite3_column_type(s, i) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_column_text(s, i));
        sum += sqlite3_column_double(s, n > 7 ? 7 : 0);
        ++rows;
    }
    return sum;
}

// Runs walk once per iteration, with the rows it walked and the peak memory above the start.
template <class Walk>
void measured(benchmark::State& state, Walk walk) {
    long rows = 0;
    double peak = 0, mapped = 0;
    for (auto _ : state) {
        sqlbench::PeakMemory mem;
        walk(rows, mem);
        peak = std::max(peak, mem.anonMb());
        mapped = std::max(mapped, mem.fileMb());
    }
    state.counters["rows"] = double(rows);
    state.counters["peakMB"] = peak;
    state.counters["mappedMB"] = mapped;
}

void BM_FullOrderByOurs(benchmark::State& state) {
    Fixture& f = fixture();
    measured(state, [&](long& rows, sqlbench::PeakMemory& mem) {
        sql::Query q(f.dir.string());
        q.setSql(kFullOrder);
        q.open();
        benchmark::DoNotOptimize(walkOurs(q, rows));
        mem.anonMb(); // before the result goes
    });
}

void BM_FullOrderByNative(benchmark::State& state) {
    Fixture& f = fixture();
    measured(state, [&](long& rows, sqlbench::PeakMemory& mem) {
        NativeStatement st(f.native, std::string(kFullOrder));
        benchmark::DoNotOptimize(walkNative(st.s, rows));
        mem.anonMb();
    });
}

void BM_LikeOurs(benchmark::State& state) {
    Fixture& f = fixture();
    long rows = 0;
    for (auto _ : state) {
        sql::Query q(f.dir.string());
        q.setSql(kLike);
        q.setParam("tros", kFragment);
        q.open();
        benchmark::DoNotOptimize(walkOurs(q, rows));
    }
    state.counters["rows"] = double(rows);
}

void BM_LikeNative(benchmark::State& state) {
    Fixture& f = fixture();
    f.exec("PRAGMA case_sensitive_like = ON");
    long rows = 0;
    for (auto _ : state) {
        NativeStatement st(f.native, kLike);
        sqlite3_bind_text(st.s, 1, kFragment, -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(walkNative(st.s, rows));
    }
    state.counters["rows"] = double(rows);
}

void BM_CountOurs(benchmark::State& state) {
    Fixture& f = fixture();
    long long n = 0;
    for (auto _ : state) {
        sql::Query q(f.dir.string());
        q.setSql("select count(*) from freslin");
        q.open();
        n = q.value(0).toInt();
    }
    state.counters["count"] = double(n);
}

void BM_CountNative(benchmark::State& state) {
    Fixture& f = fixture();
    long long n = 0;
    for (auto _ : state) {
        NativeStatement st(f.native, "select count(*) from freslin");
        if (sqlite3_step(st.s) == SQLITE_ROW) n = sqlite3_column_int64(st.s, 0);
    }
    state.counters["count"] = double(n);
}

// Invoice numbers spread over the table, four lines each.
long pointKey(long i, long rows) {
    return (i * 7919) % (rows / 4) + 1;
}

void BM_PointQueryOurs(benchmark::State& state) {
    Fixture& f = fixture();
    long i = 0, rows = 0;
    for (auto _ : state) {
        sql::Query q(f.dir.string());
        q.setSql("select * from freslin where NNUMFRA = :n");
        q.setParam("n", double(pointKey(i++, f.rows)));
        q.open();
        benchmark::DoNotOptimize(walkOurs(q, rows));
    }
    state.counters["rows"] = double(rows);
}

void pointNative(benchmark::State& state, sqlite3* db, long& i, long& rows, long tableRows) {
    NativeStatement st(db, "select * from freslin where NNUMFRA = ?");
    sqlite3_bind_int64(st.s, 1, pointKey(i++, tableRows));
    benchmark::DoNotOptimize(walkNative(st.s, rows));
    (void)state;
}

void BM_PointQueryNativeOpenConnection(benchmark::State& state) {
    Fixture& f = fixture();
    long i = 0, rows = 0;
    for (auto _ : state)
        pointNative(state, f.native, i, rows, f.rows);
    state.counters["rows"] = double(rows);
}

void BM_PointQueryNativeOpeningTheFile(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = (f.dir / "native.db").string();
    long i = 0, rows = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        pointNative(state, db, i, rows, f.rows);
        sqlite3_close(db);
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_FullOrderByOurs)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FullOrderByNative)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LikeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LikeNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountNative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointQueryOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointQueryNativeOpenConnection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointQueryNativeOpeningTheFile)->Unit(benchmark::kMicrosecond);

} // namespace
