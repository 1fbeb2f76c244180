// Invoices on a company with 100,000 invoices and 1,000,000 invoice lines: saving a new invoice of
// 20 lines with stock control, opening one of 50 lines for modification (the real invoice form, and
// the engine copy it makes), opening the invoice list on the newest invoice, and both batch
// invoicing runs. The company is built once per process with the engine, in a temporary directory.
#include "core/arxius.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "dbf/table.h"
#include "documents/desa.h"
#include "documents/dfres.h"
#include "documents/facturacio.h"
#include "documents/factures.h"
#include "documents/linies.h"
#include "documents/mfres.h"
#include "documents/temporals.h"
#include "documents/totals.h"
#include "install/dictionary.h"
#include "install/setup.h"
#include "ui/application.h"
#include "ui/format.h"
#include "ui/messages.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using core::G;

constexpr long kFactures = 100000;
constexpr int kLiniesFactura = 10;
constexpr int kClients = 2000;
constexpr int kArticles = 200;
constexpr double kFactura50 = kFactures + 1; // the invoice of 50 lines that is opened for modification

std::string article(long i) {
    char b[8];
    std::snprintf(b, sizeof b, "A%04ld", i % kArticles + 1);
    return b;
}

// A table of the dictionary refilled with `rows` rows, its tags built once at the end.
void omple(const std::string& dir, const char* file, long rows,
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

void afegeix(const std::string& dir, const char* file, const std::function<void(dbf::Table&)>& row) {
    dbf::Table t;
    t.open(dir, file);
    t.append();
    row(t);
    t.post();
}

struct Empresa {
    QTemporaryDir tmp;
    core::TFArx arx;
    std::string dir;

    Empresa() {
        const QString root = tmp.path() + "/prog";
        install::LayOutInstallation(root.toStdString(), "BENCH");
        core::ValorsInicials();
        G().Idioma = "C";
        G().DirPrograma = root + "/";
        G().DirDbgen = root + "/DBGEN";
        core::FArx() = &arx;
        {
            core::ArxiusEmpresaNova nova("A01", "", "");
            nova.Construeix();
            nova.Instal_la();
            nova.Conserva();
        }
        afegeix((root + "/DBGEN").toStdString(), "EMPRE.DBF", [](dbf::Table& t) {
            t.setValue("CODIE", "A01");
            t.setValue("EMPRE", "Empresa A01");
            t.setValue("NNUMDEC", 2);
            t.setValue("LCTLSTOC", true);
        });
        core::ObreEmpresa("A01");
        G().AvisEstoc = false;
        G().ImprimirFacturaAlta = false;
        G().ImprimirFacturaModificar = false;
        dir = G().DirEmpresa.str().toStdString();

        omple(dir, "TIVA.DBF", 2, [](dbf::Table& t, long i) {
            t.setValue("NTIPIVA", i == 0 ? 4 : 7);
            t.setValue("XIVA", i == 0 ? 16.0 : 7.0);
            t.setValue("XREQ", i == 0 ? 4.0 : 1.0);
        });
        omple(dir, "ARTIC.DBF", kArticles, [](dbf::Table& t, long i) {
            t.setValue("CCODIART", article(i));
            t.setValue("CNOMART", "ARTICLE " + article(i));
            t.setValue("NPV0", 10.0 + double(i));
            t.setValue("NTIPIVA", i % 2 ? 4 : 7);
            t.setValue("LDTE", true);
        });
        omple(dir, "ARTIEM.DBF", kArticles, [](dbf::Table& t, long i) {
            t.setValue("CCODIART", article(i));
            t.setValue("NSTOCAC", 1e6);
        });
        omple(dir, "CLIENTS.DBF", kClients, [](dbf::Table& t, long i) {
            t.setValue("NCODICL", double(i + 1));
            t.setValue("CNOM", "CLIENT " + std::to_string(i + 1));
            t.setValue("CGENERE", "Entitat");
            t.setValue("NNUMPLA", 5.0);
            t.setValue("XDTECL", double(i % 5));
            t.setValue("LREQ", i % 3 == 0);
        });
        omple(dir, "FRES.DBF", kFactures, [](dbf::Table& t, long i) {
            t.setValue("NNUMFRA", double(i + 1));
            t.setValue("DATFRA", dbf::Date{2020, int(i % 12) + 1, int(i % 28) + 1});
            t.setValue("NCODICL", double(i % kClients + 1));
            t.setValue("CNOMCLI", "CLIENT " + std::to_string(i % kClients + 1));
            t.setValue("TIPFRA", "D");
            t.setValue("NBASE1", 100.0);
            t.setValue("NTOTAL", 116.0);
        });
        omple(dir, "FRESLIN.DBF", kFactures * kLiniesFactura, [](dbf::Table& t, long i) {
            t.setValue("NNUMFRA", double(i / kLiniesFactura + 1));
            t.setValue("NNUMLIN", double((i % kLiniesFactura + 1) * 10));
            t.setValue("CCODIART", article(i));
            t.setValue("CDESCRI", "ARTICLE " + article(i));
            t.setValue("QUANT", double(i % 7 + 1));
            t.setValue("NPREU", 10.0);
            t.setValue("NIMPORT", 10.0 * double(i % 7 + 1));
            t.setValue("NTIPIVA", 4);
            t.setValue("LDTE", true);
        });
        // The invoice of 50 lines.
        afegeix(dir, "FRES.DBF", [](dbf::Table& t) {
            t.setValue("NNUMFRA", kFactura50);
            t.setValue("DATFRA", dbf::Date{2021, 1, 1});
            t.setValue("NCODICL", 1.0);
            t.setValue("TIPFRA", "D");
        });
        {
            dbf::Table t;
            t.open(dir, "FRESLIN.DBF");
            for (int k = 1; k <= 50; ++k) {
                t.append();
                t.setValue("NNUMFRA", kFactura50);
                t.setValue("NNUMLIN", 10 * k);
                t.setValue("CCODIART", article(k));
                t.setValue("QUANT", 1.0);
                t.setValue("NPREU", 10.0);
                t.setValue("NIMPORT", 10.0);
                t.setValue("NTIPIVA", 4);
                t.post();
            }
        }
        // The invoicing template: 10 article lines.
        afegeix(dir, "PLAN.DBF", [](dbf::Table& t) {
            t.setValue("NNUMFRA", 5.0);
            t.setValue("CNOMCLI", "QUOTA");
            t.setValue("TIPFRA", "D");
            t.setValue("XDTE", 5.0);
        });
        {
            dbf::Table t;
            t.open(dir, "PLANLIN.DBF");
            for (int k = 1; k <= 10; ++k) {
                t.append();
                t.setValue("NNUMFRA", 5.0);
                t.setValue("NNUMLIN", 10 * k);
                t.setValue("CCODIART", article(k));
                t.setValue("CDESCRI", "ARTICLE " + article(k));
                t.setValue("QUANT", 2.0);
                t.setValue("NPREU", 10.0);
                t.setValue("NIMPORT", 20.0);
                t.setValue("NTIPIVA", k % 2 ? 4 : 7);
                t.setValue("LDTE", true);
                t.post();
            }
        }
        dbf::Table numera;
        numera.open(dir, "NUMERA.DBF");
        for (numera.first(); !numera.eof(); numera.next())
            if (numera.asString("CTAULA") == "FRES.DBF") {
                numera.edit();
                numera.setValue("CAUTO", "S");
                numera.setValue("NULTIM", kFactura50);
                numera.post();
            }
    }

    static Empresa& Una() {
        static Empresa e;
        return e;
    }
};

// The clients 1..n take the template, the others another one.
void clientsAmbPlantilla(long n) {
    dbf::Table t;
    t.open(Empresa::Una().dir, "CLIENTS.DBF");
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.setValue("NNUMPLA", t.asFloat("NCODICL") <= double(n) ? 5.0 : 6.0);
        t.post();
    }
}

// `notes` delivery notes of 5 lines, pending, spread over the first `clients` clients.
void albaransPendents(long clients, long notes) {
    const std::string& dir = Empresa::Una().dir;
    core::FArx()->TancaTaules(); // the shared holder reads the notes too
    omple(dir, "ALBA.DBF", notes, [clients](dbf::Table& t, long i) {
        t.setValue("NNUMA", double(i + 1));
        t.setValue("NCODICL", double(i % clients + 1));
        t.setValue("DATFRA", dbf::Date{1999, 1, int(i % 28) + 1});
        t.setValue("NNUMFRA", 0.0);
        t.setValue("NBASE1", 100.0);
        t.setValue("NTIPIVA1", 4);
        t.setValue("NBASE2", 20.0);
        t.setValue("NTIPIVA2", 7);
    });
    omple(dir, "ALBALIN.DBF", notes * 5, [](dbf::Table& t, long i) {
        t.setValue("NNUMA", double(i / 5 + 1));
        t.setValue("NNUMLIN", double((i % 5 + 1) * 10));
        t.setValue("CCODIART", article(i));
        t.setValue("QUANT", 1.0);
        t.setValue("NPREU", 24.0);
        t.setValue("NIMPORT", 24.0);
        t.setValue("NTIPIVA", 4);
    });
}

// (a) A new invoice of 20 lines: totals, number, duplicate test, header, lines and stock, then
// the temporary lines emptied, as the invoice form saves it.
void BM_GravaFacturaNova(benchmark::State& state) {
    Empresa::Una();
    ui::ScopedMessageResponder answers;
    documents::RangTemporal rang;
    rang.Reserva(G().DirDbgen, QStringLiteral("TMPFLIN.DBF"));
    dbf::Table temporals, TM, fres2;
    temporals.open(G().DirDbgen.str().toStdString(), "TMPFLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
    documents::RangLinies(temporals, rang.Numero());
    TM.open(Empresa::Una().dir, "FRES.DBF");
    fres2.open(Empresa::Una().dir, "FRES.DBF", dbf::OpenMode::Shared, "NUMFRA");
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 1; k <= 20; ++k) {
            temporals.append();
            temporals.setValue("NNUMFRA", rang.Numero());
            temporals.setValue("NNUMLIN", 10 * k);
            temporals.setValue("CCODIART", article(k));
            temporals.setValue("QUANT", 2.0);
            temporals.setValue("NPREU", 10.0);
            temporals.setValue("NIMPORT", 20.0);
            temporals.setValue("NTIPIVA", 4);
            temporals.setValue("LDTE", true);
            temporals.post();
        }
        state.ResumeTiming();
        TM.append();
        TM.setValue("NNUMFRA", rang.Numero());
        TM.setValue("TIPFRA", "D");
        TM.setValue("DATFRA", dbf::Date{2024, 5, 1});
        documents::InicialitzaCapFactura(TM);
        TM.setValue("NCODICL", 7.0);
        QString missatge;
        if (!documents::RecalculaFactura(TM, temporals, missatge)) state.SkipWithError("totals");
        const double numero =
            ui::StrToFloat(core::FArx()->Numeracio(QStringLiteral("FRES.DBF"), G().DirEmpresa));
        if (fres2.findKey({dbf::Value(numero)})) state.SkipWithError("duplicate");
        documents::DadesDocument doc;
        doc.Numero = numero;
        doc.Client = 7;
        doc.Data = dbf::Date{2024, 5, 1};
        doc.Tipus = "D";
        documents::GravaDocumentNou(documents::TipusFactura(), doc, temporals, [&] {
            TM.setValue("NNUMFRA", numero);
            TM.post();
        });
        documents::BuidaTaula(temporals);
    }
}

// The invoice list shown once for the forms that need it; gone before the application object.
std::unique_ptr<documents::TFrmMFRES> gLlista;
documents::TFrmMFRES& llista() {
    if (!gLlista) {
        gLlista = std::make_unique<documents::TFrmMFRES>();
        gLlista->show();
    }
    return *gLlista;
}

// (b) The invoice form opened in Modificar on an invoice of 50 lines, as the list's "Modificar"
// opens it: the form built, its tables opened, the temporary lines claimed and the saved lines
// copied into them, up to the first turn of its event loop.
void BM_ObreFacturaModificar(benchmark::State& state) {
    Empresa::Una();
    ui::ScopedMessageResponder answers;
    documents::TFrmMFRES& l = llista();
    for (auto _ : state) {
        l.TG.FindKey({dbf::Value(kFactura50)});
        const auto t0 = std::chrono::steady_clock::now();
        auto f = std::make_unique<documents::TFrmDFRES>(&l);
        f->Tag = ui::ModeFitxa::Modificar;
        double segons = 0;
        long linies = 0;
        QTimer::singleShot(0, f.get(), [&] {
            segons = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            linies = f->TableTMP.RecordCount();
            f->Close();
        });
        f->ShowModal();
        state.SetIterationTime(segons);
        if (linies != 50) state.SkipWithError("not 50 lines");
    }
}
BENCHMARK(BM_ObreFacturaModificar)
    ->Name("BM_ObreFacturaModificar/primera")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ObreFacturaModificar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
// Run after the openings, so that the first opening meets a temporary table as a station finds it.
BENCHMARK(BM_GravaFacturaNova)->Unit(benchmark::kMillisecond)->Iterations(200);

// (b') The copy alone: 50 saved lines into the temporary table, through the engine.
void BM_CopiaLiniesATemporals(benchmark::State& state) {
    Empresa::Una();
    documents::RangTemporal rang;
    rang.Reserva(G().DirDbgen, QStringLiteral("TMPFLIN.DBF"));
    dbf::Table origen, desti;
    origen.open(Empresa::Una().dir, "FRESLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
    desti.open(G().DirDbgen.str().toStdString(), "TMPFLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
    for (auto _ : state) {
        documents::RangLinies(origen, kFactura50);
        for (origen.first(); !origen.eof(); origen.next()) {
            desti.append();
            for (size_t i = 0; i < origen.fields().size(); ++i)
                desti.setValue(int(i), origen.value(int(i)));
            desti.setValue("NNUMFRA", rang.Numero());
            desti.post();
        }
        state.PauseTiming();
        documents::RangLinies(desti, rang.Numero());
        documents::BuidaTaula(desti);
        desti.cancelRange();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopiaLiniesATemporals)->Unit(benchmark::kMillisecond)->Iterations(200);

// (c) The invoice list opened (newest first) and painted on its first rows.
void BM_LlistaFactures(benchmark::State& state) {
    Empresa::Una();
    for (auto _ : state) {
        auto l = std::make_unique<documents::TFrmMFRES>();
        l->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (l->TG.FieldByName(QStringLiteral("NNUMFRA")).AsFloat() < kFactura50)
            state.SkipWithError("not the newest");
        l->close();
        l.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LlistaFactures)->Unit(benchmark::kMillisecond)->Iterations(50);

// (d) The template run: one invoice of 10 article lines (stock moved) per client.
void BM_FacturacioPlantilla(benchmark::State& state) {
    Empresa::Una();
    ui::ScopedMessageResponder answers;
    for (auto _ : state) {
        state.PauseTiming();
        clientsAmbPlantilla(state.range(0));
        state.ResumeTiming();
        const documents::ResultatLot r = documents::FacturaPlantilla(5, QDate(2024, 6, 30));
        if (r.Fetes != state.range(0)) state.SkipWithError(r.Error.toStdString().c_str());
    }
    state.counters["invoices"] = double(state.range(0));
}
BENCHMARK(BM_FacturacioPlantilla)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// (d) The delivery-note run: `range(1)` pending notes billed into one invoice per client.
void BM_FacturacioAlbarans(benchmark::State& state) {
    Empresa::Una();
    ui::ScopedMessageResponder answers;
    for (auto _ : state) {
        state.PauseTiming();
        albaransPendents(state.range(0), state.range(1));
        state.ResumeTiming();
        const documents::ResultatLot r = documents::FacturaAlbarans(QDate(1999, 1, 31), QDate(1999, 1, 31));
        if (r.Fetes != state.range(0)) state.SkipWithError(r.Error.toStdString().c_str());
    }
    state.counters["invoices"] = double(state.range(0));
    state.counters["notes"] = double(state.range(1));
}
BENCHMARK(BM_FacturacioAlbarans)
    ->Args({1000, 5000})
    ->Args({2000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gLlista.reset();
    benchmark::Shutdown();
    return 0;
}
