// A listing query over 1,000,000 invoice lines: a range on the date tag, ordered by two fields,
// every row read into a snapshot. Run on our dBase table through the SQL layer, and on a native
// SQLite table holding the same rows with an index on the date, in one run.
//
// The tables are built once in a temporary directory (KORVELD_BENCH_ROWS overrides the size).
#include "sql/query.h"
#include "sql/stats.h"

#include "dbf/table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* kWhere = "where DATAL between :desde and :fins";
const char* kOrder = "order by NCODICL, NNUMFRA";

struct Fixture {
    fs::path dir;
    long rows = 0;
    sqlite3* native = nullptr;

    Fixture() {
        rows = std::getenv("KORVELD_BENCH_ROWS") ? std::atol(std::getenv("KORVELD_BENCH_ROWS")) : 1000000;
        std::string tmpl = (fs::temp_directory_path() / "korveld-bench-sql-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        auto start = std::chrono::steady_clock::now();
        build();
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "built %ld lines in %.1f s in %s\n", rows, secs, dir.c_str());
    }
    ~Fixture() {
        sqlite3_close(native);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static dbf::Date dayOf(long i) { return dbf::Date{1998, 1, 1}.addDays(i % 1096); } // three years

    void build() {
        const std::vector<dbf::FieldDef> fields = {
            {"NNUMFRA", dbf::FieldType::Numeric, 7, 0},    {"NNUMLIN", dbf::FieldType::Numeric, 4, 0},
            {"DATAL", dbf::FieldType::Date, 8, 0},         {"CCODIART", dbf::FieldType::Character, 7, 0},
            {"CDESCRI", dbf::FieldType::Character, 40, 0}, {"QUANT", dbf::FieldType::Numeric, 10, 3},
            {"NPREU", dbf::FieldType::Numeric, 13, 3},     {"NIMPORT", dbf::FieldType::Numeric, 15, 3},
            {"NCODICL", dbf::FieldType::Numeric, 7, 0},
        };
        dbf::Table::createTable(dir.string(), "FRESLIN.DBF", fields);
        if (sqlite3_open((dir / "native.db").c_str(), &native) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
        exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        exec(
            "CREATE TABLE FRESLIN(NNUMFRA NUMERIC, NNUMLIN NUMERIC, DATAL DATE, CCODIART TEXT, CDESCRI TEXT, "
            "QUANT NUMERIC, NPREU NUMERIC, NIMPORT NUMERIC, NCODICL NUMERIC)");
        exec("BEGIN");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(native, "INSERT INTO FRESLIN VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);

        dbf::Table t;
        t.open(dir.string(), "FRESLIN.DBF", dbf::OpenMode::Exclusive);
        for (long i = 0; i < rows; ++i) {
            long invoice = i / 4 + 1, line = (i % 4 + 1) * 10, client = (invoice * 7919) % 5000 + 1;
            dbf::Date day = dayOf(invoice);
            std::string code = std::string("A").append(std::to_string(i % 997));
            std::string descr = "Article " + code + " linia " + std::to_string(line);
            double quant = double(i % 9 + 1), price = double(i % 500) + 0.25, amount = quant * price;

            t.append();
            t.setValue(0, double(invoice));
            t.setValue(1, double(line));
            t.setValue(2, day);
            t.setValue(3, code);
            t.setValue(4, descr);
            t.setValue(5, quant);
            t.setValue(6, price);
            t.setValue(7, amount);
            t.setValue(8, double(client));
            t.post();

            char iso[16];
            std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", day.y, day.m, day.d);
            sqlite3_bind_int64(ins, 1, invoice);
            sqlite3_bind_int64(ins, 2, line);
            sqlite3_bind_text(ins, 3, iso, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 5, descr.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 6, quant);
            sqlite3_bind_double(ins, 7, price);
            sqlite3_bind_double(ins, 8, amount);
            sqlite3_bind_int64(ins, 9, client);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
        exec("CREATE INDEX DATAL ON FRESLIN(DATAL)");
        exec("ANALYZE");
        try {
            t.addIndex({"DATAL", "DATAL", false, false});
        } catch (const dbf::Error& e) {
            std::fprintf(stderr, "no date tag (%s): our side scans\n", e.what());
        }
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(native, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// One month of lines, about 1/36 of the table.
const dbf::Date kFrom{1999, 3, 1}, kTo{1999, 3, 31};

void BM_ListingOurTables(benchmark::State& state) {
    Fixture& f = fixture();
    long rows = 0;
    sql::stats::resetRowsRead();
    for (auto _ : state) {
        sql::Query q(f.dir.string());
        q.addSql("select * from \"freslin.dbf\"");
        q.addSql(kWhere);
        q.addSql(kOrder);
        q.setParam("desde", kFrom);
        q.setParam("fins", kTo);
        q.open();
        rows = q.recordCount();
        double sum = 0;
        for (q.first(); !q.eof(); q.next())
            sum += q.asFloat("NIMPORT");
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    state.counters["read/iter"] = double(sql::stats::rowsRead()) / double(state.iterations());
}

void BM_ListingNativeSqlite(benchmark::State& state) {
    Fixture& f = fixture();
    long rows = 0;
    std::string text = std::string("select * from FRESLIN ") + kWhere + " " + kOrder;
    for (auto _ : state) {
        // The same work as the query object: prepare, bind, read every row into values.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(f.native, text.c_str(), -1, &s, nullptr);
        sqlite3_bind_text(s, 1, "1999-03-01", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "1999-03-31", -1, SQLITE_STATIC);
        std::vector<dbf::Values> out;
        const int n = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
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
        }
        sqlite3_finalize(s);
        rows = long(out.size());
        double sum = 0;
        for (const auto& r : out)
            sum += r[7].toDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_ListingOurTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingNativeSqlite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
