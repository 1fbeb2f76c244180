// Printing a range of 1,000 invoices of 10 lines to a PDF file, and applying a stored layout of 200
// rows to a freshly built invoice form.
#include "core/arxius.h"
#include "core/globals.h"
#include "install/dictionary.h"
#include "printing/format.h"
#include "printing/lfmtfres.h"
#include "report/printer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace printing;

void creaTaula(const QString& dir, const std::string& file) {
    const install::TableDef& def = install::GetTable(file);
    dbf::Table::createTable(dir.toStdString(), file, def.fieldDefs());
    dbf::Table t;
    t.open(dir.toStdString(), file, dbf::OpenMode::Exclusive);
    for (const dbf::IndexDef& tag : def.tags)
        t.addIndex(tag);
}

// A company with 1,000 invoices of 10 lines each, over 50 clients, and an invoice layout directory.
struct Empresa {
    QTemporaryDir tmp;
    core::TFArx arx;
    QString dir;

    Empresa() {
        core::ValorsInicials();
        core::G().Idioma = "C";
        core::G().DirPrograma = tmp.path() + "/";
        core::G().DirDbgen = tmp.path() + "/DBGEN";
        dir = tmp.path() + "/A01";
        QDir().mkpath(dir);
        QDir().mkpath(core::G().DirDbgen);
        QDir().mkpath(tmp.path() + "/Format");
        core::G().DirEmpresa = dir;
        core::G().DirClients = dir;
        core::G().DecimalsEmpresa = 2;
        core::G().NomFiscalEmpresa = "RECAMBIS OSONA SL";
        core::FArx() = &arx;
        for (const char* t : {"FRES.DBF", "FRESLIN.DBF", "CLIENTS.DBF"})
            creaTaula(dir, t);
        creaTaula(core::G().DirDbgen, "FmtFres.dbf");
        dbf::Table clients, fres, linies;
        clients.open(dir.toStdString(), "CLIENTS.DBF");
        for (int c = 1; c <= 50; ++c) {
            clients.append();
            clients.setValue("NCODICL", c);
            clients.setValue("CNOMFI", "CLIENT " + std::to_string(c) + " SL");
            clients.setValue("CADRECA", "C/ Major, " + std::to_string(c));
            clients.setValue("CPOSTAL", "08500");
            clients.setValue("CPOBLA", "Vic");
            clients.post();
        }
        fres.open(dir.toStdString(), "FRES.DBF");
        linies.open(dir.toStdString(), "FRESLIN.DBF");
        for (int n = 1; n <= 1000; ++n) {
            double base = 0;
            for (int k = 1; k <= 10; ++k) {
                linies.append();
                linies.setValue("NNUMFRA", n);
                linies.setValue("NNUMLIN", 10 * k);
                linies.setValue("QUANT", k);
                linies.setValue("CDESCRI", "Article " + std::to_string(k));
                linies.setValue("NPREU", 12.5);
                linies.setValue("NIMPORT", 12.5 * k);
                linies.post();
                base += 12.5 * k;
            }
            fres.append();
            fres.setValue("NNUMFRA", n);
            fres.setValue("DATFRA", dbf::Date{2024, 1 + n % 12, 1 + n % 28});
            fres.setValue("NCODICL", 1 + n % 50);
            fres.setValue("CONCEPTE1", "Subministraments");
            fres.setValue("NBASE1", base);
            fres.setValue("XIVA1", 21.0);
            fres.setValue("NIVA1", base * 0.21);
            fres.setValue("NTOTAL", base * 1.21);
            fres.post();
        }
    }
    ~Empresa() {
        arx.TancaTaules();
        core::FArx() = nullptr;
    }
};

Empresa& empresa() {
    static Empresa e;
    return e;
}

void BM_Range1000InvoicesToPdf(benchmark::State& state) {
    Empresa& e = empresa();
    const QString pdf = e.tmp.path() + "/range.pdf";
    int pages = 0;
    for (auto _ : state) {
        TFMTFres form;
        form.Obre(1, 1000);
        report::ReportPrinter printer;
        printer.setDocument(form.QRFmtFres.prepare());
        pages = printer.pageCount();
        if (printer.exportPdf(pdf) != report::PrintResult::Printed) state.SkipWithError("no PDF");
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Range1000InvoicesToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The laying out alone, without the PDF file.
void BM_Range1000InvoicesLayout(benchmark::State& state) {
    empresa();
    for (auto _ : state) {
        TFMTFres form;
        form.Obre(1, 1000);
        benchmark::DoNotOptimize(form.QRFmtFres.prepare());
    }
}
BENCHMARK(BM_Range1000InvoicesLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// A layout of 200 rows: the template's, then added texts and lines; read from its file and applied.
void BM_Apply200RowLayout(benchmark::State& state) {
    Empresa& e = empresa();
    auto rows = install::LayoutTemplateRows("FmtFres");
    for (int i = 0; rows.size() < 200; ++i) {
        FilaFormat f;
        f.name = (i % 4 == 0 ? "LINIA" : "LUSR") + std::to_string(i + 1);
        f.cls = i % 4 == 0 ? "TQRShape" : "TQRLabel";
        f.rowKind = i % 4 == 0 ? "R" : "L";
        f.band = i % 2 ? "Capcelera" : "Peu";
        f.visible = true;
        f.left = 10 + i;
        f.top = 2 * i % 200;
        f.width = 80;
        f.height = 16;
        f.caption = "Text " + std::to_string(i);
        f.fontSize = 9;
        f.align = "L";
        f.shape = "HorLine";
        f.penWidth = 1;
        rows.push_back(f);
    }
    const QString dir = e.tmp.path() + "/Format";
    GravaFormat(TipusFormat::Factura, dir, "BENCH.DBF", rows);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TFMTFres>();
        state.ResumeTiming();
        AplicaFormat(form->QRFmtFres, dir, "BENCH.DBF");
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Apply200RowLayout)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
