// Laying out a long grouped listing, and paging its preview, which must not lay it out again.
#include "dbf/memory_dataset.h"
#include "report/preview.h"
#include "report/report.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using namespace report;

constexpr int kRowsPerGroup = 23;

// A listing of invoices grouped by client: title, column header, 18-pixel rows, a group footer
// with field sums restarting per client, a summary and a page footer with the page number.
// Bands are sized so that an A4 page holds about 50 rows and their group footers.
struct Listing {
    dbf::MemoryDataset rows{"query",
                            {{"NNUMFRA", dbf::FieldType::Numeric, 7, 0},
                             {"NCODICL", dbf::FieldType::Numeric, 7, 0},
                             {"CNOMCLI", dbf::FieldType::Character, 40, 0},
                             {"NBASE1", dbf::FieldType::Numeric, 14, 2},
                             {"NIVA1", dbf::FieldType::Numeric, 14, 2},
                             {"NTOTAL", dbf::FieldType::Numeric, 14, 2}}};
    Report r{"QRep"};
    double groupBase = 0;

    explicit Listing(int rowCount) {
        for (int i = 0; i < rowCount; ++i) {
            const double base = 10 + i % 97;
            rows.addRow({i + 1, 1 + i / kRowsPerGroup, "Client " + std::to_string(1 + i / kRowsPerGroup),
                         base, base * 0.21, base * 1.21});
        }
        rows.setOpen(true);
        r.setDataset(&rows);
        r.page.topMargin = r.page.bottomMargin = 8;
        r.formatter = [](const dbf::Value& v, const std::string& mask) {
            if (mask.empty() || v.kind() != dbf::Value::Kind::Number) return v.toString();
            char buf[48];
            std::snprintf(buf, sizeof buf, "%.2f", v.toDouble());
            return std::string(buf);
        };
        auto& titol = r.addBand(BandType::PageHeader, "Titol", 40);
        titol.addLabel("LNomEmpre", "001  Empresa de prova", 0, 0, 300, 16);
        titol.addLabel("LTitol", "Llistat de Factures per clients", 0, 18, 300, 16).font.bold = true;
        titol.addSysData("Pagina", SysData::Data::PageNumber, "Pàgina: ", 560, 0, 100, 16).alignment =
            Alignment::Right;
        titol.addSysData("Data", SysData::Data::Date, "Imprès el ", 560, 18, 100, 16).alignment =
            Alignment::Right;
        auto& capce = r.addBand(BandType::ColumnHeader, "CapceLin", 20);
        capce.addShape("L1", Shape::Type::HorLine, 0, 0, 680, 2);
        for (auto [name, x] :
             {std::pair{"Número", 0}, {"Client", 60}, {"Base", 300}, {"IVA", 400}, {"TOTAL", 500}})
            capce.addLabel(std::string("Cap") + name, name, x, 2, 90, 14);
        capce.addShape("L2", Shape::Type::HorLine, 0, 17, 680, 2);

        auto& detall = r.addBand(BandType::Detail, "Detall", 18);
        detall.addDataText("CNUMFRA", nullptr, "NNUMFRA", 0, 0, 50, 14);
        detall.addDataText("CNOMCLI", nullptr, "CNOMCLI", 60, 0, 200, 14);
        for (auto [field, x] : {std::pair{"NBASE1", 300}, {"NIVA1", 400}, {"NTOTAL", 500}}) {
            auto& t = detall.addDataText(std::string("C") + field, nullptr, field, x, 0, 90, 14);
            t.alignment = Alignment::Right;
            t.displayFormat = "#,##0.00";
        }
        detall.beforePrint = [this](Band&, bool&) { groupBase += rows.asFloat("NBASE1"); };

        auto& peuGrup = r.addBand(BandType::GroupFooter, "PeuGrup", 36);
        peuGrup.addLabel("LTotCli", "TOTALS Client:", 60, 0, 120, 14);
        auto* lbase = &peuGrup.addLabel("LTOTGBase", "", 300, 0, 90, 14);
        for (auto [field, x] : {std::pair{"NIVA1", 400}, {"NTOTAL", 500}}) {
            auto& s = peuGrup.addDataSum(std::string("S") + field, nullptr, field, x, 0, 90, 14);
            s.mask = "ffCurrency";
            s.resetAfterPrint = true;
        }
        peuGrup.beforePrint = [this, lbase](Band&, bool&) {
            lbase->caption = QString::number(groupBase, 'f', 2);
        };
        peuGrup.afterPrint = [this](Band&, bool) { groupBase = 0; };
        r.addGroup("QRGroup1", "NCODICL", nullptr, &peuGrup);

        auto& total = r.addBand(BandType::Summary, "Total", 16);
        total.addLabel("LTotals", "TOTALS:", 60, 0, 100, 14);
        total.addDataSum("STotal", nullptr, "NTOTAL", 500, 0, 90, 14).mask = "ffCurrency";
        auto& peu = r.addBand(BandType::PageFooter, "Peu", 16);
        peu.addSysData("PaginaPeu", SysData::Data::PageNumber, "", 300, 0, 60, 14);
    }
};

// 1,000 pages of 50 rows.
constexpr int kRows = 50'000;

void BM_Layout1000PageListing(benchmark::State& state) {
    Listing l(kRows);
    int pages = 0;
    for (auto _ : state) {
        auto doc = l.r.prepare();
        pages = doc->pageCount();
        benchmark::DoNotOptimize(doc);
    }
    state.counters["pages"] = pages;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Layout1000PageListing)->Unit(benchmark::kMillisecond)->MinTime(3);

// Showing any page of the prepared listing: only that page is painted.
void BM_PreviewGoToAnyPage(benchmark::State& state) {
    Listing l(kRows);
    int events = 0;
    l.r.findBand("Titol")->beforePrint = [&events](Band&, bool&) { ++events; };
    auto doc = l.r.prepare();
    const int eventsAfterLayout = events;
    PreviewWidget w;
    w.resize(900, 1000);
    w.setDocument(doc);
    w.setZoom(int(state.range(0)));
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> page(1, doc->pageCount());
    for (auto _ : state)
        w.setPageNumber(page(rng));
    if (events != eventsAfterLayout) state.SkipWithError("paging ran the report's events again");
    state.counters["pages"] = doc->pageCount();
}
BENCHMARK(BM_PreviewGoToAnyPage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
