// The reindexing run over a company with 100,000 invoices and 1,000,000 invoice lines.
#include "core/cataleg.h"
#include "core/globals.h"
#include "dbf/table.h"
#include "install/dictionary.h"
#include "install/setup.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void fill(const std::string& dir, const char* file, long rows, const std::function<void(dbf::Table&, long)>& row) {
    dbf::Table::createTable(dir, file, install::GetTable(file).fieldDefs());
    dbf::Table t;
    t.open(dir, file, dbf::OpenMode::Exclusive);
    for (long i = 0; i < rows; ++i) {
        t.append();
        row(t, i);
        t.post();
    }
}

void BM_Reindex(benchmark::State& state) {
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/";
    install::LayOutInstallation(root.toStdString(), "BENCH");
    core::ValorsInicials();
    core::G().DirPrograma = root;
    core::G().DirDbgen = root + "DBGEN";
    const std::string company = (root + "EMP").toStdString();
    QDir().mkpath(QString::fromStdString(company));
    {
        dbf::Table empre;
        empre.open((root + "DBGEN").toStdString(), "EMPRE.DBF");
        empre.append();
        empre.setValue("CODIE", "EMP");
        empre.post();
    }
    const long invoices = 100000, lines = 1000000;
    fill(company, "FRES.DBF", invoices, [](dbf::Table& t, long i) {
        t.setValue("NNUMFRA", double(i + 1));
        t.setValue("NCODICL", double(i % 5000 + 1));
        t.setValue("DATFRA", dbf::Date{2020, int(i % 12) + 1, int(i % 28) + 1});
    });
    fill(company, "FRESLIN.DBF", lines, [](dbf::Table& t, long i) {
        t.setValue("NNUMFRA", double(i / 10 + 1));
        t.setValue("NNUMLIN", double((i % 10 + 1) * 10));
        t.setValue("CCODIART", "A" + std::to_string(i % 2000));
        t.setValue("QUANT", double(i % 7 + 1));
    });
    ui::ScopedMessageResponder answers;
    for (auto _ : state) core::ReindexaTot(core::G().DirDbgen, core::G().NomCurt);
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_Reindex)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
