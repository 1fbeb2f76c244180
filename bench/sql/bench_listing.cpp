// A listing query over 1,000,000 invoice lines: a range on the date tag, ordered by two fields,
// every row walked. Run on our dBase table through the SQL layer and, in the same run, on the
// native SQLite table with an index on the date: once as a plain C loop over sqlite3_step (what a
// native program does), once copying every row into the project's values (what the query object
// did before it kept its rows packed).
#include "fixture.h"

#include "sql/query.h"
#include "sql/stats.h"

#include <vector>

namespace {

using sqlbench::Fixture;
using sqlbench::fixture;
using sqlbench::NativeStatement;

// One month of lines, about 1/36 of the table.
const dbf::Date kFrom{1999, 3, 1}, kTo{1999, 3, 31};

void BM_ListingOurTables(benchmark::State& state) {
    Fixture& f = fixture();
    long rows = 0;
    sql::stats::resetRowsRead();
    for (auto _ : state) {
        sql::Query q(f.dir.string());
        q.addSql("select * from \"freslin.dbf\"");
        q.addSql(sqlbench::kWhere);
        q.addSql(sqlbench::kOrder);
        q.setParam("desde", kFrom);
        q.setParam("fins", kTo);
        q.open();
        rows = q.recordCount();
        const int amount = q.fieldNo("NIMPORT");
        double sum = 0;
        for (q.first(); !q.eof(); q.next())
            sum += q.value(amount).toDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    state.counters["read/iter"] = double(sql::stats::rowsRead()) / double(state.iterations());
}

// The native listing once per iteration; onRow(statement, columns) for every row, then done().
template <class OnRow, class Done>
void nativeListing(benchmark::State& state, OnRow onRow, Done done) {
    Fixture& f = fixture();
    const std::string text = std::string("select * from FRESLIN ") + sqlbench::kWhere + " " + sqlbench::kOrder;
    long rows = 0;
    for (auto _ : state) {
        NativeStatement st(f.native, text);
        sqlite3_bind_text(st.s, 1, "1999-03-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(st.s, 2, "1999-03-31", -1, SQLITE_STATIC);
        const int n = sqlite3_column_count(st.s);
        for (rows = 0; sqlite3_step(st.s) == SQLITE_ROW; ++rows)
            onRow(st.s, n);
        done();
    }
    state.counters["rows"] = double(rows);
}

void BM_ListingNativePlainLoop(benchmark::State& state) {
    double sum = 0;
    nativeListing(
        state,
        [&](sqlite3_stmt* s, int n) {
            // Every column is read, as a listing prints them.
            for (int i = 0; i < n; ++i)
                if (sqlite3_column_type(s, i) == SQLITE_TEXT) benchmark::DoNotOptimize(sqlite3_column_text(s, i));
            sum += sqlite3_column_double(s, 7);
        },
        [&] {
            benchmark::DoNotOptimize(sum);
            sum = 0;
        });
}

void BM_ListingNativeIntoValues(benchmark::State& state) {
    std::vector<dbf::Values> out;
    nativeListing(
        state,
        [&](sqlite3_stmt* s, int n) {
            dbf::Values row;
            row.reserve(size_t(n));
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(s, i));
                    break;
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                default:
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i))));
                }
            }
            out.push_back(std::move(row));
        },
        [&] {
            double sum = 0;
            for (const auto& r : out)
                sum += r[7].toDouble();
            benchmark::DoNotOptimize(sum);
            out.clear();
        });
}

BENCHMARK(BM_ListingOurTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingNativePlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingNativeIntoValues)->Unit(benchmark::kMillisecond);

} // namespace
