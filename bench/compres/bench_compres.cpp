// Saving a voucher of 20 article lines with stock control, on a company that holds 100,000
// vouchers with 300,000 lines: the lines copied and numbered, the header posted, the stock added.
#include "core/arxius.h"
#include "core/globals.h"
#include "dbf/table.h"
#include "documents/dcompres.h"
#include "documents/desa.h"
#include "documents/linies.h"
#include "install/dictionary.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

// A table of the data dictionary with `rows` rows, its tags built once it is full.
void fill(const std::string& dir, const char* file, long rows,
          const std::function<void(dbf::Table&, long)>& row) {
    const install::TableDef& def = install::GetTable(file);
    dbf::Table::createTable(dir, file, def.fieldDefs());
    dbf::Table t;
    t.open(dir, file, dbf::OpenMode::Exclusive);
    for (long i = 0; i < rows; ++i) {
        t.append();
        row(t, i);
        t.post();
    }
    for (const dbf::IndexDef& tag : def.tags)
        t.addIndex(tag);
}

std::string article(long i) {
    return "A" + std::to_string(i % 500);
}

void BM_SaveVoucher(benchmark::State& state) {
    QTemporaryDir tmp;
    const std::string company = (tmp.path() + "/EMP/").toStdString();
    const std::string dbgen = (tmp.path() + "/DBGEN/").toStdString();
    QDir().mkpath(QString::fromStdString(company));
    QDir().mkpath(QString::fromStdString(dbgen));
    core::ValorsInicials();
    core::G().DirEmpresa = QString::fromStdString(company);
    core::G().DirArticles = QString::fromStdString(company);
    core::G().DirDbgen = QString::fromStdString(dbgen);
    core::G().ControlEstoc = true;
    core::G().DecimalsEmpresa = 2;
    core::TFArx arx;
    core::FArx() = &arx;

    const long vouchers = 100000;
    fill(company, "COMPRES.DBF", vouchers, [](dbf::Table& t, long i) {
        t.setValue("NNUMC", double(i + 1));
        t.setValue("NCODIPR", double(i % 300 + 1));
        t.setValue("CNOMP", "PROVEIDOR " + std::to_string(i % 300));
        t.setValue("DATFRA", dbf::Date{2020, int(i % 12) + 1, int(i % 28) + 1});
        t.setValue("LDETALL", true);
    });
    fill(company, "FRESLPRO.DBF", 3 * vouchers, [](dbf::Table& t, long i) {
        t.setValue("NNUMFRA", double(i / 3 + 1));
        t.setValue("NNUMLIN", double((i % 3 + 1) * 10));
        t.setValue("CCODIART", article(i));
        t.setValue("QUANT", double(i % 7 + 1));
        t.setValue("NTIPIVA", 4);
    });
    fill(company, "ALBA.DBF", 0, [](dbf::Table&, long) {}); // the save routine opens it for every kind
    fill(company, "ARTIC.DBF", 500, [](dbf::Table& t, long i) {
        t.setValue("CCODIART", article(i));
        t.setValue("CNOMART", "ARTICLE " + std::to_string(i));
    });
    fill(company, "ARTIEM.DBF", 500, [](dbf::Table& t, long i) {
        t.setValue("CCODIART", article(i));
        t.setValue("NSTOCAC", 100.0);
    });
    fill(dbgen, "TMPFLPRO.DBF", 20, [](dbf::Table& t, long i) {
        t.setValue("NNUMFRA", -1.0);
        t.setValue("NNUMLIN", double((i + 1) * 10));
        t.setValue("CCODIART", article(i * 7));
        t.setValue("QUANT", 2.0);
        t.setValue("NPREU", 1.5);
        t.setValue("NIMPORT", 3.0);
        t.setValue("NTIPIVA", 4);
    });

    dbf::Table temporals, capcalera;
    temporals.open(dbgen, "TMPFLPRO.DBF", dbf::OpenMode::Shared, "FRALIN");
    documents::RangLinies(temporals, -1);
    capcalera.open(company, "COMPRES.DBF", dbf::OpenMode::Shared, "NUMC");
    double numero = vouchers;
    for (auto _ : state) {
        documents::DadesDocument doc;
        doc.Numero = ++numero;
        doc.Client = 7;
        doc.Data = dbf::Date{2024, 5, 15};
        const documents::ResultatGravacio r =
            documents::GravaDocumentNou(documents::TipusCompra(), doc, temporals, [&] {
                capcalera.append();
                capcalera.setValue("NNUMC", dbf::Value(numero));
                capcalera.setValue("NCODIPR", dbf::Value(7.0));
                capcalera.setValue("DATFRA", dbf::Value(doc.Data));
                capcalera.setValue("LDETALL", dbf::Value(true));
                capcalera.post();
            });
        if (r.ErrorEstoc) state.SkipWithError("the stock did not move");
    }
    state.counters["lines"] = 20;
    arx.TancaTaules();
    core::FArx() = nullptr;
}
BENCHMARK(BM_SaveVoucher)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
