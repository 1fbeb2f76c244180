// The tables the SQL benchmarks run on: 1,000,000 invoice lines (KORVELD_BENCH_ROWS overrides the
// size) as our dBase table with tags on the date and the invoice number, and the same rows in a
// native SQLite table with the same indexes, built once per run in a temporary directory.
#pragma once

#include "dbf/table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace sqlbench {

namespace fs = std::filesystem;

// Both the dBase table and the native one have an index on DATAL, so this range can be answered
// from an index on either side.
inline const char* kWhere = "where DATAL between :desde and :fins";
inline const char* kOrder = "order by NCODICL, NNUMFRA";

// Owns the temporary directory and the native connection and gives both up in its destructor, so
// the benchmarks share the one instance that fixture() returns.
struct Fixture {
    fs::path dir;
    long rows = 0;
    sqlite3* native = nullptr;

    Fixture() {
        // Text that is not a number makes atol return 0. The point query takes keys modulo rows /
        // 4, so an override has to be at least 4.
        rows = std::getenv("KORVELD_BENCH_ROWS") ? std::atol(std::getenv("KORVELD_BENCH_ROWS")) : 1000000;
        std::string tmpl = (fs::temp_directory_path() / "korveld-bench-sql-XXXXXX").string();
        // mkdtemp writes the final name over the six X's in place, so it needs the string's own
        // writable buffer, and dir is taken from it afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        auto start = std::chrono::steady_clock::now();
        build();
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "built %ld lines in %.1f s in %s\n", rows, secs, dir.c_str());
    }
    ~Fixture() {
        // The connection closes before its file is removed. The error_code form keeps a failed
        // removal from throwing out of a destructor.
        sqlite3_close(native);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // 1096 is 365 + 365 + 366 days, so 1095 gives 31 December 2000 and 1096 is back at 1 January
    // 1998.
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
        // The file lasts for one run, so the build gives up rollback and crash protection for
        // speed.
        exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        exec(
            "CREATE TABLE FRESLIN(NNUMFRA NUMERIC, NNUMLIN NUMERIC, DATAL DATE, CCODIART TEXT, CDESCRI TEXT, "
            "QUANT NUMERIC, NPREU NUMERIC, NIMPORT NUMERIC, NCODICL NUMERIC)");
        // One transaction holds all the inserts; otherwise SQLite would commit each row on its
        // own.
        exec("BEGIN");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(native, "INSERT INTO FRESLIN VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);

        dbf::Table t;
        t.open(dir.string(), "FRESLIN.DBF", dbf::OpenMode::Exclusive);
        for (long i = 0; i < rows; ++i) {
            long invoice = i / 4 + 1, line = (i % 4 + 1) * 10, client = (invoice * 7919) % 5000 + 1;
            dbf::Date day = dayOf(invoice);
            // Codes run from A0 to A996. The blank after the code in the description lets a search
            // for "A99 " leave out A990 to A996.
            std::string code = std::string("A").append(std::to_string(i % 997));
            std::string descr = "Article " + code + " linia " + std::to_string(line);
            // Quarters are exact in binary, so the amounts, at most 9 * 499.25 = 4493.25, carry no
            // rounding on either side.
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
            // Year, month, day with leading zeros makes text order equal date order, which BETWEEN
            // and the index on DATAL rely on.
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
            // A stepped statement has to be reset before new values can be bound for the next row.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
        // The indexes are built over the finished rows instead of being updated at each insert,
        // and ANALYZE then gives SQLite's planner its statistics.
        exec("CREATE INDEX DATAL ON FRESLIN(DATAL)");
        exec("CREATE INDEX NNUMFRA ON FRESLIN(NNUMFRA)");
        exec("ANALYZE");
        // A failure here is reported and the run goes on. If the first tag fails, the second is
        // not tried.
        try {
            t.addIndex({"DATAL", "DATAL", false, false});
            t.addIndex({"NNUMFRA", "NNUMFRA", false, false});
        } catch (const dbf::Error& e) {
            std::fprintf(stderr, "no date tag (%s): our side scans\n", e.what());
        }
    }

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(native, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The text belongs to SQLite, so it is copied before it is freed and the exception
            // carries the copy.
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg);
        }
    }
};

// The tables are built at the first call and removed when the program exits.
inline Fixture& fixture() {
    static Fixture f;
    return f;
}

// Peak resident memory while a benchmark runs, sampled every millisecond from /proc/self/status:
// anonymous memory (heap, our copies) apart from mapped file pages (the engine maps its tables;
// those pages are the page cache, shared and given back under pressure, not copies of rows).
inline long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // With the colon, a key cannot match a longer name that starts the same way.
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::atol(line.c_str() + k.size());
    // A system that does not report the key gives -1 for the base and the peak alike, so the
    // difference stays 0.
    return -1;
}
class PeakMemory {
public:
    // Memory freed by an earlier benchmark goes back to the system first, or its reuse would hide
    // a peak.
    PeakMemory() {
        malloc_trim(0);
        // Both baselines are read before the sampler starts, so its own thread counts as growth.
        baseAnon_ = peakAnon_ = statusKb("RssAnon");
        baseFile_ = peakFile_ = statusKb("RssFile");
        sampler_ = std::thread([this] {
            while (!stop_.load()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~PeakMemory() { stopSampling(); }
    // MB above the start.
    double anonMb() { stopSampling(); return double(peakAnon_ - baseAnon_) / 1024.0; }
    // The first call of either reader ends the sampling and fixes both peaks, so it has to come
    // while the memory to be measured is still held.
    double fileMb() { stopSampling(); return double(peakFile_ - baseFile_) / 1024.0; }

private:
    // Runs on the sampler thread until that is joined and on the caller's after it, so the peaks
    // need no lock.
    void sample() {
        peakAnon_ = std::max(peakAnon_, statusKb("RssAnon"));
        peakFile_ = std::max(peakFile_, statusKb("RssFile"));
    }
    void stopSampling() {
        if (!sampler_.joinable()) return;
        stop_.store(true);
        sampler_.join();
        // One more sample catches what was allocated after the sampler's last turn.
        sample();
    }
    long baseAnon_ = 0, peakAnon_ = 0, baseFile_ = 0, peakFile_ = 0;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

// A statement of the native side, finalized on every way out.
struct NativeStatement {
    sqlite3_stmt* s = nullptr;
    NativeStatement(sqlite3* db, const std::string& text) {
        // On an error SQLite sets s to null, so the throw leaves nothing to finalize, though the
        // destructor will not run.
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~NativeStatement() { sqlite3_finalize(s); }
};

} // namespace sqlbench
