// An invoice print form in the shape the program's invoice form has: a page header with the
// document's data, a detail band per invoice that starts a new page and ranges the lines, the lines
// as a sub-detail through a detail link, and a footer with the totals that prints only on an
// invoice's last page.
#pragma once

#include "support.h"

#include <memory>

namespace testsupport {

struct InvoiceData {
    dbf::MemoryDataset headers{"FRES.DBF",
                               {numField("NNUMFRA", 7), numField("NCODICL", 7), charField("CNOMCLI", 40),
                                numField("NTOTAL", 14, 2)}};
    dbf::MemoryDataset lineRows{"FRESLIN.DBF",
                                {numField("NNUMFRA", 7), numField("NNUMLIN", 4), charField("CDESCRI", 40),
                                 numField("QUANT", 10, 3), numField("NIMPORT", 14, 2)}};
    std::unique_ptr<RangeView> lines;

    // Invoice n has `count` lines "Art n.k" of k units at 10 each.
    void addInvoice(int number, int client, const std::string& name, int count) {
        double total = 0;
        for (int k = 1; k <= count; ++k) {
            lineRows.addRow(
                {number, k, "Art " + std::to_string(number) + "." + std::to_string(k), double(k), 10.0 * k});
            total += 10.0 * k;
        }
        headers.addRow({number, client, name, total});
    }
    void open() {
        headers.setOpen(true);
        lines = std::make_unique<RangeView>(lineRows);
    }
};

struct InvoiceGeometry {
    report::PageSetup page;
    int headerHeight, documentHeight, lineHeight, footerHeight;

    // The program's invoice form on A4.
    static InvoiceGeometry a4() {
        InvoiceGeometry g{{}, 505, 14, 20, 212};
        g.page.leftMargin = 15;
        return g;
    }
    // A small sheet, so that a few lines fill a page.
    static InvoiceGeometry small() {
        InvoiceGeometry g{{}, 40, 14, 20, 40};
        g.page.paper = QPageSize::Custom;
        g.page.customSizeMm = QSizeF(100, 80);
        g.page.leftMargin = g.page.topMargin = g.page.rightMargin = g.page.bottomMargin = 5;
        return g;
    }
};

struct InvoiceReport {
    InvoiceData& d;
    report::Report r{"QRFmtFres"};
    report::Band* capcelera;
    report::Band* factura;
    report::Band* detallArtic;
    report::Band* peu;
    report::Label* lnomcli;
    report::Label* cntotal;
    int documentEvents = 0;

    InvoiceReport(InvoiceData& data, const InvoiceGeometry& g) : d(data) {
        using namespace report;
        r.page = g.page;
        r.setDataset(&d.headers);
        r.formatter = twoDecimals;

        capcelera = &r.addBand(BandType::PageHeader, "Capcelera", g.headerHeight);
        capcelera->addLabel("LNumfra", "Factura Número:", 0, 0, 106, 16).font.bold = true;
        capcelera->addDataText("CNUMFRA", nullptr, "NNUMFRA", 110, 0, 65, 17);
        lnomcli = &capcelera->addLabel("LNOMCLI", "", 180, 0, 150, 14);
        capcelera->beforePrint = [this](Band&, bool&) { lnomcli->setCaption(d.headers.asString("CNOMCLI")); };

        factura = &r.addBand(BandType::Detail, "Factura", g.documentHeight);
        factura->forceNewPage = true;
        factura->beforePrint = [this](Band&, bool&) {
            ++documentEvents;
            const double n = d.headers.asFloat("NNUMFRA");
            d.lines->setRange([n](const dbf::Values& row) { return row[0].toDouble() == n; });
            cntotal->caption = QString::fromStdString(money(d.headers.asFloat("NTOTAL")));
        };

        detallArtic = &r.addBand(BandType::SubDetail, "DetallArtic", g.lineHeight);
        auto& quant = detallArtic->addDataText("CQUANT", d.lines.get(), "QUANT", 10, 0, 61, 17);
        quant.alignment = Alignment::Right;
        detallArtic->addDataText("CCDESCRI", d.lines.get(), "CDESCRI", 99, 0, 200, 17);
        auto& import = detallArtic->addDataText("CNIMPORT", d.lines.get(), "NIMPORT", 300, 0, 60, 17);
        import.alignment = Alignment::Right;
        import.displayFormat = "###,###,###.###";
        auto& link = r.addDetailLink("QRDetailLink1", d.lines.get(), detallArtic);
        (void)link;

        peu = &r.addBand(BandType::PageFooter, "Peu", g.footerHeight);
        peu->addLabel("LTOTAL", "Total Factura", 0, 0, 100, 16);
        cntotal = &peu->addLabel("cntotal", "", 260, 0, 100, 16);
        cntotal->alignment = Alignment::Right;
        peu->addSysData("PAGINA", SysData::Data::PageNumber, "Pàgina: ", 0, 20, 100, 16);
        // The totals print only on the invoice's last page: while the lines table still holds a
        // line of the invoice being printed, the page is not its last.
        peu->beforePrint = [this](Band&, bool& print) {
            if (!d.lines->eof() && d.lines->asFloat("NNUMFRA") == d.headers.asFloat("NNUMFRA")) print = false;
        };
    }
};

} // namespace testsupport
