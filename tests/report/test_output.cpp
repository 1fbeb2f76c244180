// The prepared pages on their ways out: PDF files, the printer object with copies and page ranges,
// the print dialog, and the preview control; none of them lays the report out again.
#include "invoice_report.h"

#include "report/preview.h"
#include "report/printer.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace report;
using namespace testsupport;

namespace {

// Returns the program's standard output, or an empty string when it can't start, takes longer than
// 30 seconds or exits with a nonzero code. The PDF helpers below turn that empty string into a
// value that no expected result equals.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Width and height of the first page in points.
QSizeF pdfPageSize(const QString& path) {
    // Without a match the result is an invalid QSizeF, whose sides are -1, so the near-checks on
    // width and height fail instead of passing by chance.
    const auto m =
        QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(run("pdfinfo", {path}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Answers -1 rather than 0 when the page count can't be read, which keeps a failed read apart from
// a real count.
int pdfPages(const QString& path) {
    const QString info = run("pdfinfo", {path});
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& path, int page) {
    // The same number for -f and -l limits the text to one page, and the final "-" sends it to
    // standard output, where run() picks it up.
    return run("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
}

// Two invoices that fill three small pages: the first runs over pages 1 and 2, the second stands
// on page 3. The report is built from the data after open(), and the data is declared first so
// that it is destroyed last.
struct Invoices {
    InvoiceData d;
    std::unique_ptr<InvoiceReport> inv;
    Invoices() {
        d.addInvoice(31, 7, "Ferreteria Pujol", 10);
        d.addInvoice(32, 9, "Bar Centre", 2);
        d.open();
        inv = std::make_unique<InvoiceReport>(d, InvoiceGeometry::small());
    }
};

// Runs `act` on the next modal dialog as soon as it is shown.
void onNextDialog(std::function<void(QDialog*)> act) {
    // The zero timer fires once an event loop runs, which is normally the loop of the dialog
    // itself. For that reason this must be called before the blocking call that opens the dialog.
    // The lambda holds its own copy of `act`, since it outlives this function, and queues itself
    // again until a dialog is active.
    QTimer::singleShot(0, [act] {
        // The cast gives null both when no modal widget is active and when the active one isn't a
        // QDialog, so both cases wait for another turn.
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            act(dlg);
        else
            onNextDialog(act);
    });
}

void answerNextDialog(bool accept) {
    onNextDialog([accept](QDialog* dlg) { accept ? dlg->accept() : dlg->reject(); });
}

} // namespace

TEST(PdfOutput, WrittenPagesReadBackWithTheirTextsAndSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Invoices x;
    const QString path = dir.filePath("fres.pdf");
    // An assertion rather than an expectation, because the checks that follow read this file.
    ASSERT_EQ(x.inv->r.exportPdf(path), PrintResult::Printed);
    EXPECT_EQ(pdfPages(path), 3);

    const QString p1 = pdfText(path, 1), p2 = pdfText(path, 2), p3 = pdfText(path, 3);
    EXPECT_TRUE(p1.contains("Ferreteria Pujol"));
    EXPECT_TRUE(p1.contains("Art 31.8"));
    // The total belongs to the end of the invoice, so it must be missing from the first of its two
    // pages.
    EXPECT_FALSE(p1.contains("Total Factura"));
    EXPECT_TRUE(p2.contains("Art 31.10"));
    EXPECT_TRUE(p2.contains("550.00"));
    EXPECT_TRUE(p2.contains("Pàgina: 2"));
    EXPECT_TRUE(p3.contains("Bar Centre"));
    EXPECT_TRUE(p3.contains("30.00"));

    // 100 x 80 mm in points, and the text where the layout put it: a font scaled twice, or
    // geometry in the wrong unit, moves or blows up these boxes.
    const QSizeF size = pdfPageSize(path);
    // 100 mm / 25.4 * 72 = 283.46 points, and 80 mm / 25.4 * 72 = 226.77.
    EXPECT_NEAR(size.width(), 283.46, 1.0);
    EXPECT_NEAR(size.height(), 226.77, 1.0);
    // With -bbox each word is listed with its own box, so the pattern looks for "Ferreteria" alone
    // and not for the full name. The captures are left, top, right and bottom, in that order.
    const QString bbox = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    const auto m = QRegularExpression(
                       R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Ferreteria<)re")
                       .match(bbox);
    ASSERT_TRUE(m.hasMatch()) << bbox.toStdString();
    // Layout units are 96 to the inch and points 72, so the expected left edge is 198.9 * 0.75 =
    // 149.2 points and the top 18.9 * 0.75 = 14.2.
    const double toPt = 72.0 / 96.0;
    EXPECT_NEAR(m.captured(1).toDouble(), 198.9 * toPt, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 18.9 * toPt, 3.0);
    const double height = m.captured(4).toDouble() - m.captured(2).toDouble();
    EXPECT_GT(height, 7.0); // a 10-point font
    EXPECT_LT(height, 14.0);
}

TEST(PdfOutput, LandscapePaperAndUnwritablePath) {
    Report r;
    r.page.orientation = QPageLayout::Landscape;
    r.addBand(BandType::PageHeader, "T", 20).addLabel("L", "Apaisat", 0, 0, 100, 16);
    QTemporaryDir dir;
    const QString path = dir.filePath("land.pdf");
    ASSERT_EQ(r.exportPdf(path), PrintResult::Printed);
    const QSizeF size = pdfPageSize(path);
    // A4 turned on its side: 297 mm is 841.89 points and 210 mm is 595.28.
    EXPECT_NEAR(size.width(), 841.89, 1.0);
    EXPECT_NEAR(size.height(), 595.28, 1.0);
    // The prepared document already carries the turned size, with the long side as its width.
    EXPECT_NEAR(r.document()->pageSizeUnits().width(), mmToUnits(297), 1e-6);

    // A path in a directory that doesn't exist is reported through the result, not by an
    // exception.
    EXPECT_EQ(r.exportPdf(dir.filePath("no/such/dir/x.pdf")), PrintResult::Failed);
}

TEST(PrinterObject, CopiesAndPageRanges) {
    Invoices x;
    auto doc = x.inv->r.prepare();
    // A first page of 0 starts at the beginning and a last page of 0 runs to the end. A last page
    // past the end is cut back, so 3 to 9999 prints page 3 alone. Starting at page 4 of 3, or
    // asking for 0 copies, leaves nothing to print; those rows have no text because the loop skips
    // them before using it.
    const struct {
        int copies, first, last;
        PrintResult result;
        int pages;
        const char* firstPageText;
    } cases[] = {
        {1, 0, 0, PrintResult::Printed, 3, "Art 31.1"},
        {2, 2, 3, PrintResult::Printed, 4, "Art 31.9"}, // pages 2, 3, 2, 3
        {1, 3, 9999, PrintResult::Printed, 1, "Bar Centre"},
        {1, 4, 0, PrintResult::Nothing, 0, nullptr},
        {0, 0, 0, PrintResult::Nothing, 0, nullptr},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        ReportPrinter printer;
        // The document has to be set before the copies and the range, because setting it resets
        // them, as the end of this test shows.
        printer.setDocument(doc);
        printer.setCopies(c.copies);
        printer.setFirstPage(c.first);
        printer.setLastPage(c.last);
        QPrinter qp(QPrinter::HighResolution);
        qp.setOutputFormat(QPrinter::PdfFormat);
        // Each case writes to its own file, so the check that no file exists can't be upset by an
        // earlier case.
        const QString path = dir.filePath(QString("range%1.pdf").arg(n++));
        qp.setOutputFileName(path);
        EXPECT_EQ(printer.print(qp), c.result);
        if (c.pages == 0) {
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        EXPECT_EQ(pdfPages(path), c.pages);
        EXPECT_TRUE(pdfText(path, 1).contains(c.firstPageText));
        // Copies come out as whole sets: the third sheet is page 2 again, where printing page by
        // page would give page 3.
        if (c.copies == 2) {
            EXPECT_TRUE(pdfText(path, 3).contains("Art 31.9"));
        }
    }
    // New pages start again from one copy of every page.
    ReportPrinter printer;
    // The reverse order of the loop above: the values set here are dropped by setDocument().
    printer.setCopies(3);
    printer.setFirstPage(2);
    printer.setDocument(doc);
    EXPECT_EQ(printer.copies(), 1);
    EXPECT_EQ(printer.firstPage(), 0);
    EXPECT_EQ(printer.pageCount(), 3);
}

TEST(PrinterObject, ACancelledRunIsNeverPrinted) {
    Invoices x;
    // The hook cancels while prepare() is still laying out the bands. A document comes back all
    // the same, marked as cancelled, and the printer takes its state from that mark.
    x.inv->factura->beforePrint = [&](Band&, bool&) { x.inv->r.cancel(); };
    auto doc = x.inv->r.prepare();
    ASSERT_TRUE(doc->cancelled);
    ReportPrinter printer;
    printer.setDocument(doc);
    EXPECT_TRUE(printer.cancelled());
    QTemporaryDir dir;
    QPrinter qp;
    qp.setOutputFormat(QPrinter::PdfFormat);
    qp.setOutputFileName(dir.filePath("c.pdf"));
    // Both ways out must refuse before they create a file, hence the two existence checks below.
    EXPECT_EQ(printer.print(qp), PrintResult::Cancelled);
    EXPECT_EQ(printer.exportPdf(dir.filePath("d.pdf")), PrintResult::Cancelled);
    EXPECT_FALSE(QFile::exists(dir.filePath("c.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("d.pdf")));
}

TEST(PrintDialog, CancellingPrintsNothingAcceptingPrintsTheChoice) {
    Invoices x;
    ReportPrinter printer;
    // One printer object serves both cases, so the second also shows that an earlier cancel
    // doesn't stick.
    printer.setDocument(x.inv->r.prepare());
    QTemporaryDir dir;
    const struct {
        bool accept;
        PrintResult result;
        int pages;
    } cases[] = {{false, PrintResult::Cancelled, 0}, {true, PrintResult::Printed, 3}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        QPrinter qp(QPrinter::HighResolution);
        qp.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(QString("dialog%1.pdf").arg(n++));
        qp.setOutputFileName(path);
        // Must be queued first, since printWithDialog() doesn't return until the dialog has been
        // answered.
        answerNextDialog(c.accept);
        // Passing our own QPrinter sends the accepted job to the PDF file instead of a real
        // device.
        EXPECT_EQ(printer.printWithDialog(nullptr, 1, &qp), c.result);
        EXPECT_EQ(printer.printCancelled(), !c.accept);
        if (c.pages) {
            EXPECT_EQ(pdfPages(path), c.pages);
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

TEST(PreviewControl, PagesAndZoomsWithoutLayingOutAgain) {
    Invoices x;
    int headerEvents = 0;
    // Counts header events over the whole preview. Any second layout, whether from paging, zooming
    // or printing, would push the count above one per page.
    x.inv->capcelera->beforePrint = [&](Band&, bool&) { ++headerEvents; };
    ReportPrinter printer;
    x.inv->r.setPrinter(&printer);
    int hookCalls = 0;
    // What the program's preview window does with the printer object.
    printer.onPreview = [&](ReportPrinter& p) {
        ++hookCalls;
        PreviewWidget w;
        w.resize(600, 500);
        w.setDocument(p.document());
        EXPECT_EQ(w.pageCount(), 3);
        EXPECT_EQ(w.pageNumber(), 1);
        // Page numbers out of range are clamped, not refused: 9 becomes 3, while 0 and -4 become
        // 1.
        const struct { int asked, shown; } pages[] = {{2, 2}, {3, 3}, {9, 3}, {0, 1}, {-4, 1}};
        for (auto pg : pages) {
            w.setPageNumber(pg.asked);
            EXPECT_EQ(w.pageNumber(), pg.shown);
        }
        const struct {
            int asked, shown;
        } zooms[] = {{150, 150}, {1, PreviewWidget::kMinZoom}, {5000, PreviewWidget::kMaxZoom}};
        for (auto z : zooms) {
            w.setZoom(z.asked);
            EXPECT_EQ(w.zoom(), z.shown);
        }
        // Fitting the width: the page at that zoom is as wide as the view, but no wider.
        const int zw = w.zoomToWidth();
        const double pageWidth = p.document()->pageSizeUnits().width();
        EXPECT_LE(pageWidth * zw / 100, w.maximumViewportSize().width());
        // Guards against a zoom that is needlessly small. For a view 600 units wide and a page of
        // 378, 158% gives 597 and fits, and two steps more give 605, well above the limit of 560.
        EXPECT_GT(pageWidth * (zw + 2) / 100, w.maximumViewportSize().width() - 40);
        const int zp = w.zoomToFit();
        // Fitting the whole page is bound by the height as well, so this zoom can't exceed the
        // width zoom by more than the one step allowed for rounding.
        EXPECT_LE(p.document()->pageSizeUnits().height() * zp / 100, w.maximumViewportSize().height());
        EXPECT_LE(zp, zw + 1);
        // Changing the page keeps the zoom.
        w.setPageNumber(2);
        EXPECT_EQ(w.zoom(), zp);

        QTemporaryDir dir;
        QPrinter qp;
        qp.setOutputFormat(QPrinter::PdfFormat);
        qp.setOutputFileName(dir.filePath("prev.pdf"));
        // Printing from inside the hook, while preview() is still running, uses the same prepared
        // pages.
        EXPECT_EQ(p.print(qp), PrintResult::Printed);
        EXPECT_EQ(pdfPages(dir.filePath("prev.pdf")), 3);
    };
    // The hook runs before preview() returns, so its counters can be checked straight away.
    x.inv->r.preview();
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(headerEvents, 3); // one per page, once: paging and printing ran no event
    EXPECT_EQ(printer.pageCount(), 3);
}

TEST(PreviewControl, RenderedTextHasTheSizeTheLayoutMeasured) {
    // The paper in the preview and the measurement agree: the ink of a text ends where its
    // measured width ends, at any zoom.
    Report r;
    // With no margins the label's position is also its position on the page, so the text starts at
    // x = 10.
    r.page.leftMargin = r.page.topMargin = 0;
    auto& label = r.addBand(BandType::PageHeader, "T", 40).addLabel("L", "MMMMMMMMMM", 10, 10, 400, 20);
    label.font.size = 12;
    auto doc = r.prepare();
    TextMeasurer m;
    const double width = m.measure("MMMMMMMMMM", label.font).width();
    for (double zoom : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        const QImage img = renderPage(*doc, 0, zoom);
        // Stays at -1 when no dark pixel is found, which tells an empty page from ink at column 0.
        int right = -1;
        // Scans only the label's own rows, scaled: at zoom 2 these are pixel rows 20 to 59. Pixels
        // lighter than mid-grey are ignored, so faint smoothing at the edges doesn't count as ink.
        for (int y = int(10 * zoom); y < int(30 * zoom); ++y)
            for (int xx = 0; xx < img.width() / 2; ++xx)
                if (qGray(img.pixel(xx, y)) < 128) right = std::max(right, xx);
        ASSERT_GE(right, 0) << "nothing drawn";
        // Dividing by the zoom brings the pixel column back to layout units, so one expected value
        // serves the three zooms.
        EXPECT_NEAR(right / zoom, 10 + width, 4.0);
    }
    PreviewWidget w;
    w.setDocument(doc);
    w.setZoom(100);
    // At 100% one layout unit is one device-independent pixel; using that size keeps the check
    // valid on screens with a higher pixel ratio.
    EXPECT_NEAR(w.pageImage().deviceIndependentSize().width(), doc->pageSizeUnits().width(), 1.0);
    // Taking the document away is allowed and leaves page number 0 and a null image.
    w.setDocument(nullptr);
    EXPECT_EQ(w.pageNumber(), 0);
    EXPECT_TRUE(w.pageImage().isNull());
}

TEST(PreviewControl, WithoutAHookThePlainPreviewWindowOpensAndCloses) {
    Invoices x;
    ReportPrinter printer;
    x.inv->r.setPrinter(&printer);
    int pagesShown = 0;
    bool isPreview = false;
    // Queued before preview(), which blocks in the plain window because this printer has no
    // onPreview hook. The captured locals are still alive when it runs.
    onNextDialog([&](QDialog* d) {
        auto* dlg = qobject_cast<PreviewDialog*>(d);
        isPreview = dlg != nullptr;
        if (dlg) {
            pagesShown = dlg->preview()->pageCount();
            dlg->preview()->setPageNumber(3);
        }
        // Accepts whatever dialog came up, even one of the wrong type; otherwise preview() would
        // never return and the test would hang.
        d->accept();
    });
    x.inv->r.preview();
    EXPECT_TRUE(isPreview);
    EXPECT_EQ(pagesShown, 3);
}
