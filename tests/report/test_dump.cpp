// Whole pages compared with expected dumps: every item's kind, text, position and size.
#include "invoice_report.h"

using namespace report;
using namespace testsupport;

TEST(PageDump, InvoiceOverTwoPagesThenTheNextInvoice) {
    InvoiceData d;
    d.addInvoice(31, 7, "Ferreteria Pujol", 10);
    d.addInvoice(32, 9, "Bar Centre", 2);
    d.open();
    InvoiceReport inv(d, InvoiceGeometry::small());
    auto doc = inv.r.prepare();
    expectDump(*doc, "invoice_small.dump");
}

namespace {

// A small listing: title and date on every page, a column header between two lines, a group per
// client with its sum, a summary, and the page number in the footer.
struct SmallListing {
    dbf::MemoryDataset rows{"query",
                            {numField("NNUMFRA", 7), numField("NCODICL", 7), charField("CNOMCLI", 40),
                             numField("NTOTAL", 14, 2)}};
    Report r{"QRep"};

    SmallListing() {
        const struct {
            int num, client;
            const char* name;
            double total;
        } data[] = {{1, 5, "Alfa", 10.5}, {2, 5, "Alfa", 4.5}, {3, 6, "Beta", 100},
                    {4, 7, "Gamma", 1},   {5, 7, "Gamma", 2},  {6, 7, "Gamma", 3}};
        for (auto& x : data)
            rows.addRow({x.num, x.client, x.name, x.total});
        rows.setOpen(true);

        r.page.paper = QPageSize::Custom;
        r.page.customSizeMm = QSizeF(80, 60);
        r.page.leftMargin = r.page.topMargin = r.page.rightMargin = r.page.bottomMargin = 4;
        r.setDataset(&rows);
        r.formatter = twoDecimals;
        r.clock = [] { return QDateTime(QDate(2003, 11, 4), QTime(10, 0)); };

        auto& titol = r.addBand(BandType::PageHeader, "Titol", 20);
        titol.addLabel("LTitol", "Llistat de factures", 0, 0, 150, 14).font.bold = true;
        auto& date = titol.addSysData("Data", SysData::Data::Date, "Imprès el ", 150, 0, 120, 14);
        date.alignment = Alignment::Right;
        auto& capce = r.addBand(BandType::ColumnHeader, "CapceLin", 18);
        capce.addShape("Linia1", Shape::Type::HorLine, 0, 0, 270, 2);
        capce.addLabel("LNum", "Número", 0, 2, 50, 14);
        capce.addLabel("LCli", "Client", 60, 2, 100, 14);
        auto& tot = capce.addLabel("LTot", "TOTAL", 200, 2, 70, 14);
        tot.alignment = Alignment::Right;
        capce.addShape("Linia2", Shape::Type::HorLine, 0, 16, 270, 2);

        auto& detall = r.addBand(BandType::Detail, "Detall", 14);
        detall.addDataText("CNUMFRA", nullptr, "NNUMFRA", 0, 0, 50, 14);
        detall.addDataText("CNOMCLI", nullptr, "CNOMCLI", 60, 0, 100, 14);
        auto& amount = detall.addDataText("CTOTAL", nullptr, "NTOTAL", 200, 0, 70, 14);
        amount.alignment = Alignment::Right;
        amount.displayFormat = "#,##0.00";

        auto& peuGrup = r.addBand(BandType::GroupFooter, "PeuGrup", 16);
        peuGrup.addLabel("LTotCli", "TOTALS Client:", 60, 0, 100, 14);
        auto& gsum = peuGrup.addDataSum("SumGrup", nullptr, "NTOTAL", 200, 0, 70, 14);
        gsum.alignment = Alignment::Right;
        gsum.mask = "ffCurrency";
        gsum.resetAfterPrint = true;
        peuGrup.addShape("Marc", Shape::Type::Rectangle, 196, 0, 78, 15);
        r.addGroup("QRGroup1", "NCODICL", nullptr, &peuGrup);

        auto& total = r.addBand(BandType::Summary, "Total", 16);
        total.addLabel("LTotals", "TOTALS:", 60, 0, 100, 14);
        auto& sum = total.addDataSum("SumTot", nullptr, "NTOTAL", 200, 0, 70, 14);
        sum.alignment = Alignment::Right;
        sum.mask = "ffCurrency";

        auto& peu = r.addBand(BandType::PageFooter, "Peu", 14);
        peu.addSysData("Pagina", SysData::Data::PageNumber, "Pàgina: ", 200, 0, 70, 14).alignment =
            Alignment::Right;
    }
};

} // namespace

TEST(PageDump, GroupedListingOverTwoPages) {
    SmallListing l;
    expectDump(*l.r.prepare(), "listing_small.dump");
}
