// Opening a grid on a 100,000-row table in its tag order and scrolling to the end: what a list
// form does when the user opens it and presses Ctrl+End.
#include "dbf/table.h"
#include "ui/application.h"
#include "ui/dbgrid.h"
#include "ui/table.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr long kRows = 100000;

// The fixture table, built once: CLIENTS.DBF with a numeric tag in an order unlike the physical one.
QString tableDir() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        const std::string d = dir.path().toStdString();
        dbf::Table::createTable(d, "CLIENTS.DBF",
                                {{"NCODICL", dbf::FieldType::Numeric, 7, 0},
                                 {"CNOM", dbf::FieldType::Character, 30, 0},
                                 {"CPOBLA", dbf::FieldType::Character, 20, 0}});
        dbf::Table t;
        t.open(d, "CLIENTS.DBF", dbf::OpenMode::Exclusive);
        for (long i = 0; i < kRows; ++i) {
            t.append();
            t.setValue(0, dbf::Value(double((i * 7919) % kRows + 1)));
            t.setValue(1, dbf::Value("CLIENT " + std::to_string(i)));
            t.setValue(2, dbf::Value("LLEIDA"));
            t.post();
        }
        t.addIndex({"CODICL", "NCODICL", false, false});
        t.close();
        made = true;
    }
    return dir.path();
}

void BM_OpenGridAndScrollToEnd(benchmark::State& state) {
    const QString dir = tableDir();
    for (auto _ : state) {
        ui::Table table;
        table.DatabaseName = dir;
        table.TableName = "CLIENTS.DBF";
        table.setIndexName(state.range(0) ? "CODICL" : "");
        table.Open();
        ui::DataSource source(nullptr, &table);
        ui::DBGrid grid;
        grid.resize(640, 480);
        grid.setDataSource(&source);
        auto* m = grid.model();
        // The first screen, then the last one as Ctrl+End shows it.
        for (int r = 0; r < 30; ++r)
            benchmark::DoNotOptimize(m->index(r, 1).data());
        grid.setCurrentIndex(m->index(m->rowCount() - 1, 0));
        for (int r = m->rowCount() - 30; r < m->rowCount(); ++r)
            benchmark::DoNotOptimize(m->index(r, 1).data());
        if (table.FieldByName("NCODICL").AsInteger() !=
            (state.range(0) ? kRows : (kRows - 1) * 7919 % kRows + 1))
            state.SkipWithError("the data set is not on the last row");
    }
    state.SetLabel(state.range(0) ? "tag order" : "physical order");
}
BENCHMARK(BM_OpenGridAndScrollToEnd)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
