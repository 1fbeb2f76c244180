// Engine benchmarks over an invoice-line-shaped table of 1,000,000 rows: a sequential scan summing
// an amount (ours and shapelib's DBF reader on the same file), appends, and reads by record number.
#include "dbf/table.h"

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <chrono>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <random>
#include <string>

namespace {

using dbf::FieldType;
using dbf::OpenMode;
using dbf::Table;

constexpr long kRows = 1'000'000;

const std::vector<dbf::FieldDef>& lineFields() {
    static const std::vector<dbf::FieldDef> f = {
        {"NNUMFRA", FieldType::Numeric, 7, 0},    {"NLIN", FieldType::Numeric, 4, 0},
        {"CCODIART", FieldType::Character, 7, 0}, {"CDESCRI", FieldType::Character, 40, 0},
        {"NQUANT", FieldType::Numeric, 10, 2},    {"NPREU", FieldType::Numeric, 12, 2},
        {"XDTE", FieldType::Numeric, 5, 2},       {"NIMPORT", FieldType::Numeric, 12, 2},
        {"CTIVA", FieldType::Character, 2, 0},    {"DATFRA", FieldType::Date, 8, 0},
    };
    return f;
}

// The benchmark directory, removed at exit.
struct BenchDir {
    BenchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "korveld-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

BenchDir& benchDir() {
    static BenchDir d;
    return d;
}

void appendRows(Table& t, long n) {
    const int fNum = t.fieldNo("NNUMFRA"), fLin = t.fieldNo("NLIN"), fArt = t.fieldNo("CCODIART"),
              fDes = t.fieldNo("CDESCRI"), fQty = t.fieldNo("NQUANT"), fPrice = t.fieldNo("NPREU"),
              fDte = t.fieldNo("XDTE"), fImp = t.fieldNo("NIMPORT"), fIva = t.fieldNo("CTIVA"),
              fDate = t.fieldNo("DATFRA");
    const std::string desc = "Article de prova amb descripció llarga";
    for (long i = 0; i < n; ++i) {
        const double qty = double(i % 17 + 1), price = double(i % 1000) / 4;
        t.append();
        t.setValue(fNum, i / 8 + 1);
        t.setValue(fLin, (i % 8 + 1) * 10);
        t.setValue(fArt, "A" + std::to_string(i % 100000));
        t.setValue(fDes, desc);
        t.setValue(fQty, qty);
        t.setValue(fPrice, price);
        t.setValue(fDte, 0.0);
        t.setValue(fImp, qty * price);
        t.setValue(fIva, "1");
        t.setValue(fDate, dbf::Date{2024, 1, 1}.addDays(i % 365));
        t.post();
    }
}

// The 1,000,000-row table the reads run on, built once.
const std::string& linesTable() {
    static const std::string name = [] {
        Table::createTable(benchDir().path, "FRALIN.DBF", lineFields());
        Table t;
        t.open(benchDir().path, "FRALIN.DBF", OpenMode::Exclusive);
        appendRows(t, kRows);
        return std::string("FRALIN.DBF");
    }();
    return name;
}

double expectedSum() {
    double s = 0;
    for (long i = 0; i < kRows; ++i)
        s += std::round(double(i % 17 + 1) * (double(i % 1000) / 4) * 100) / 100;
    return s;
}

void BM_ScanSum(benchmark::State& state) {
    const std::string& file = linesTable();
    Table t;
    t.open(benchDir().path, file);
    const int f = t.fieldNo("NIMPORT");
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (t.first(); !t.eof(); t.next())
            sum += t.value(f).toDouble();
        benchmark::DoNotOptimize(sum);
    }
    if (std::abs(sum - expectedSum()) > 1) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScanSum)->Unit(benchmark::kMillisecond);

// Puts the file's pages back in the system's cache as a read from disk leaves them: written out,
// dropped from the cache and read through once.
bool rereadFromDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    std::vector<char> buf(1 << 20);
    ssize_t n;
    while (ok && (n = ::read(fd, buf.data(), buf.size())) > 0) {
    }
    ::close(fd);
    return ok;
}

// The first scan of a new process (a station that has just started): the table's pages are in
// the system's cache, but none is mapped into the process yet. A child process opens the table and
// scans it twice; the time is the first scan's (open included), "warmMs" the second's and
// "firstToWarm" their ratio, both taken in the same process. Arg 0: the pages as the writer of the
// table left them (appended a row at a time by this process); arg 1: as a read from disk leaves them.
// The cost of a first scan is mostly the kernel mapping the pages, a few large ones after a read
// from disk, many small ones after small writes.
void BM_ScanSumFirstInNewProcess(benchmark::State& state) {
    const std::string& file = linesTable();
    if (state.range(0) == 1 && !rereadFromDisk((std::filesystem::path(benchDir().path) / file).string())) {
        state.SkipWithError("cannot read the table back from disk");
        return;
    }
    double warm = 0, ratio = 0;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            double secs[2] = {-1, -1};
            auto t0 = std::chrono::steady_clock::now();
            {
                Table t;
                t.open(benchDir().path, file);
                const int f = t.fieldNo("NIMPORT");
                for (double& out : secs) {
                    double sum = 0;
                    for (t.first(); !t.eof(); t.next())
                        sum += t.value(f).toDouble();
                    const auto t1 = std::chrono::steady_clock::now();
                    out = std::abs(sum - expectedSum()) > 1 ? -1 : std::chrono::duration<double>(t1 - t0).count();
                    t0 = t1;
                }
            }
            (void)!::write(fds[1], secs, sizeof secs);
            ::_exit(0);
        }
        double secs[2] = {-1, -1};
        (void)!::read(fds[0], secs, sizeof secs);
        ::close(fds[0]);
        ::close(fds[1]);
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (secs[0] < 0 || secs[1] <= 0) {
            state.SkipWithError("the child's scan failed");
            return;
        }
        state.SetIterationTime(secs[0]);
        warm += secs[1] * 1000;
        ratio += secs[0] / secs[1];
    }
    state.counters["warmMs"] = warm / double(state.iterations());
    state.counters["firstToWarm"] = ratio / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScanSumFirstInNewProcess)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanSumShapelib(benchmark::State& state) {
    const std::string path = benchDir().path + "/" + linesTable();
    DBFHandle h = DBFOpen(path.c_str(), "rb");
    if (!h) {
        state.SkipWithError("shapelib cannot open the table");
        return;
    }
    const int f = DBFGetFieldIndex(h, "NIMPORT");
    const int n = DBFGetRecordCount(h);
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (int i = 0; i < n; ++i)
            sum += DBFReadDoubleAttribute(h, i, f);
        benchmark::DoNotOptimize(sum);
    }
    DBFClose(h);
    if (std::abs(sum - expectedSum()) > 1) state.SkipWithError("wrong sum");
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScanSumShapelib)->Unit(benchmark::kMillisecond);

// Appends of 1,000,000 rows to a new table; Arg 0 shared (with the append lock), 1 exclusive.
void BM_Append(benchmark::State& state) {
    const bool exclusive = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        Table::createTable(benchDir().path, "APPEND.DBF", lineFields());
        Table t;
        t.open(benchDir().path, "APPEND.DBF", exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        state.ResumeTiming();
        appendRows(t, kRows);
        state.PauseTiming();
        if (t.recordCount() != kRows) state.SkipWithError("rows lost");
        t.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RandomRead(benchmark::State& state) {
    const std::string& file = linesTable();
    Table t;
    t.open(benchDir().path, file);
    const int fImp = t.fieldNo("NIMPORT"), fDes = t.fieldNo("CDESCRI");
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> pick(1, kRows);
    double sum = 0;
    for (auto _ : state) {
        t.goTo(pick(rng));
        sum += t.value(fImp).toDouble();
        benchmark::DoNotOptimize(t.value(fDes));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomRead);

} // namespace

BENCHMARK_MAIN();
