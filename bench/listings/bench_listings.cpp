// The invoice listing by client, detailed, on a company of 100,000 invoices over 1,000 clients, and
// the pending collection listing over three companies of 100,000 invoices each that share one client
// file. Each run goes the whole way the dialog goes (bounds, query or work table, the report laid
// out into pages); the preview window is replaced by a hook that only keeps the pages.
#include "core/arxius.h"
#include "core/globals.h"
#include "install/dictionary.h"
#include "printing/llisfres.h"
#include "printing/lpencob.h"
#include "report/printer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace printing;

constexpr int kFactures = 100000;
constexpr int kClients = 1000;

void creaTaula(const QString& dir, const std::string& file) {
    const install::TableDef& def = install::GetTable(file);
    dbf::Table::createTable(dir.toStdString(), file, def.fieldDefs());
}

void indexa(const QString& dir, const std::string& file) {
    const install::TableDef& def = install::GetTable(file);
    dbf::Table t;
    t.open(dir.toStdString(), file, dbf::OpenMode::Exclusive);
    for (const dbf::IndexDef& tag : def.tags)
        t.addIndex(tag);
}

// 100,000 invoices of the company in `dir`; `pendents` in a hundred are still uncollected.
void omple(const QString& dir, int primera, int pendents) {
    creaTaula(dir, "FRES.DBF");
    dbf::Table fres;
    fres.open(dir.toStdString(), "FRES.DBF", dbf::OpenMode::Exclusive);
    for (int i = 0; i < kFactures; ++i) {
        const double base = 10 + i % 997;
        fres.append();
        fres.setValue("NNUMFRA", primera + i);
        fres.setValue("DATFRA", dbf::Date{2024, 1 + i % 12, 1 + i % 28});
        fres.setValue("NCODICL", 1 + (i * 7919) % kClients);
        fres.setValue("CNOMCLI", "CLIENT " + std::to_string(1 + (i * 7919) % kClients) + " SL");
        fres.setValue("NBASE1", base);
        fres.setValue("XIVA1", 21.0);
        fres.setValue("NIVA1", base * 0.21);
        fres.setValue("NTOTAL", base * 1.21);
        if (i % 100 >= pendents) fres.setValue("DATACOB", dbf::Date{2024, 6, 30});
        fres.post();
    }
    fres.close();
    indexa(dir, "FRES.DBF");
}

struct Programa {
    QTemporaryDir tmp;
    core::TFArx arx;

    Programa() {
        core::ValorsInicials();
        core::G().Idioma = "C";
        core::G().DirPrograma = tmp.path() + "/";
        core::G().DirDbgen = tmp.path() + "/DBGEN";
        core::G().EmpresaActual = "A01";
        core::G().NomEmpresa = "Empresa A01";
        core::G().DecimalsEmpresa = 2;
        core::FArx() = &arx;
        for (const char* codi : {"A01", "B02", "C03"})
            QDir().mkpath(tmp.path() + "/" + codi);
        const QString a01 = tmp.path() + "/A01";
        core::G().DirEmpresa = a01;
        core::G().DirClients = a01;
        core::G().DirArticles = a01;
        creaTaula(a01, "CLIENTS.DBF");
        indexa(a01, "CLIENTS.DBF");
        report::ReportPrinter::instance().onPreview = [](report::ReportPrinter&) {};
    }
};

Programa& programa() {
    static Programa p;
    return p;
}

void BM_InvoicesByClientDetailed(benchmark::State& state) {
    Programa& p = programa();
    static const bool fet = (omple(p.tmp.path() + "/A01", 1, 10), true);
    (void)fet;
    OpcionsLlistatDocuments o;
    o.Ordre = 1;
    o.Detall = true;
    for (auto _ : state) {
        LlistaFactures(o);
        state.counters["pages"] = report::ReportPrinter::instance().pageCount();
    }
}
BENCHMARK(BM_InvoicesByClientDetailed)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its query alone: the rows read, sorted and kept.
void BM_InvoicesByClientQueryOnly(benchmark::State& state) {
    benchmark::DoNotOptimize(programa());
    OpcionsLlistatDocuments o;
    o.Ordre = 1;
    o.Detall = true;
    for (auto _ : state) {
        TFRMLFresCli f(o);
        f.Ql.setDirectory(core::G().DirEmpresa.str().toStdString());
        f.Ql.open();
        state.counters["rows"] = double(f.Ql.recordCount());
    }
}
BENCHMARK(BM_InvoicesByClientQueryOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument: the uncollected invoices in a hundred.
void BM_PendingThreeCompanies(benchmark::State& state) {
    Programa& p = programa();
    static int pendents = -1;
    if (pendents != state.range(0)) {
        pendents = int(state.range(0));
        for (const char* codi : {"A01", "B02", "C03"}) {
            const QString dir = p.tmp.path() + "/" + codi;
            for (const QString& f : QDir(dir).entryList({"FRES.*"}, QDir::Files))
                QFile::remove(dir + "/" + f);
            omple(dir, codi[0] == 'A' ? 1 : codi[0] == 'B' ? 200001 : 400001, pendents);
        }
    }
    OpcionsPendents o;
    o.EmesesFins = "31/12/2024";
    o.PendentA = "30/12/2024";
    o.Empreses = {"A01", "B02", "C03"};
    for (auto _ : state) {
        LlistaPendents(o);
        state.counters["pages"] = report::ReportPrinter::instance().pageCount();
    }
}
BENCHMARK(BM_PendingThreeCompanies)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The gathering alone, every invoice pending: the work table made and filled from the three companies.
void BM_PendingGatherOnly(benchmark::State& state) {
    benchmark::DoNotOptimize(programa());
    for (auto _ : state) {
        TaulaTemporal tmp(QStringLiteral("XT"), kColumnesPendents);
        for (const char* codi : {"A01", "B02", "C03"})
            AgafaFres(tmp.Taula(), codi, 0, 9999999, QDate(2024, 12, 31), QDate(2024, 12, 30));
        state.counters["rows"] = double(tmp.Taula().recordCount());
    }
}
BENCHMARK(BM_PendingGatherOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
