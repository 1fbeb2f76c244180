#include "printer.h"

#include "preview.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace report {

namespace {

void applySetup(QPrinter& printer, const PageSetup& setup) {
    // The pages carry their own margins; print from the paper's corner.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(setup.pageSize(), setup.orientation, QMarginsF(0, 0, 0, 0)));
}

// Pages first..last (0-based), `copies` times over, collated.
PrintResult paintPages(QPagedPaintDevice& device, const Document& doc, int first, int last, int copies) {
    QPainter painter;
    if (!painter.begin(&device)) return PrintResult::Failed;
    const double scale = device.logicalDpiX() / kUnitsPerInch;
    bool firstSheet = true;
    for (int c = 0; c < copies; ++c)
        for (int i = first; i <= last; ++i) {
            if (!firstSheet && !device.newPage()) {
                painter.end();
                return PrintResult::Failed;
            }
            firstSheet = false;
            painter.save();
            painter.scale(scale, scale);
            paintPage(painter, doc, i);
            painter.restore();
        }
    return painter.end() ? PrintResult::Printed : PrintResult::Failed;
}

} // namespace

ReportPrinter& ReportPrinter::instance() {
    static ReportPrinter printer;
    return printer;
}

void ReportPrinter::setDocument(std::shared_ptr<const Document> doc) {
    doc_ = std::move(doc);
    copies_ = 1;
    firstPage_ = lastPage_ = 0;
    printCancelled_ = false;
}

void ReportPrinter::preview(QWidget* parent) {
    if (onPreview) {
        onPreview(*this);
        return;
    }
    PreviewDialog dialog(*this, parent);
    dialog.exec();
}

PrintResult ReportPrinter::print(QPrinter& printer) {
    printCancelled_ = false;
    if (!doc_ || doc_->pageCount() == 0 || copies_ < 1) return PrintResult::Nothing;
    if (doc_->cancelled) return PrintResult::Cancelled;
    const int first = firstPage_ > 0 ? firstPage_ : 1;
    const int last = lastPage_ > 0 ? std::min(lastPage_, doc_->pageCount()) : doc_->pageCount();
    if (first > last) return PrintResult::Nothing;
    applySetup(printer, doc_->setup);
    int rounds = copies_;
    // A printer that makes its own copies gets one job with a copy count; files and printers that
    // cannot get the pages over again.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies_);
        rounds = 1;
    } else {
        printer.setCopyCount(1);
    }
    return paintPages(printer, *doc_, first - 1, last - 1, rounds);
}

PrintResult ReportPrinter::print() {
    QPrinter printer(QPrinter::HighResolution);
    return print(printer);
}

PrintResult ReportPrinter::printWithDialog(QWidget* parent, int currentPage, QPrinter* given) {
    printCancelled_ = false;
    if (!doc_ || doc_->pageCount() == 0) return PrintResult::Nothing;
    if (doc_->cancelled) return PrintResult::Cancelled;
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = given;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    applySetup(*printer, doc_->setup);
    printer->setCopyCount(std::max(1, copies_));
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(1, 9999);
    if (dialog.exec() != QDialog::Accepted) {
        printCancelled_ = true;
        return PrintResult::Cancelled;
    }
    copies_ = printer->copyCount();
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::AllPages:
        firstPage_ = lastPage_ = 0;
        break;
    case QAbstractPrintDialog::PageRange:
        if (dialog.fromPage() >= 0) firstPage_ = dialog.fromPage();
        if (dialog.toPage() >= 0) lastPage_ = dialog.toPage();
        break;
    case QAbstractPrintDialog::Selection:
    case QAbstractPrintDialog::CurrentPage:
        firstPage_ = lastPage_ = std::clamp(currentPage, 1, doc_->pageCount());
        break;
    }
    return print(*printer);
}

PrintResult ReportPrinter::exportPdf(const QString& path) const {
    if (!doc_ || doc_->pageCount() == 0) return PrintResult::Nothing;
    if (doc_->cancelled) return PrintResult::Cancelled;
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("KORVELD"));
    writer.setPageLayout(QPageLayout(doc_->setup.pageSize(), doc_->setup.orientation, QMarginsF(0, 0, 0, 0)));
    return paintPages(writer, *doc_, 0, doc_->pageCount() - 1, 1);
}

} // namespace report
