// The printer object: it holds the pages of the last prepared report and prints them, and opens
// the preview through a hook that the program's preview window installs.
#pragma once

#include "page.h"

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace report {

enum class PrintResult {
    Printed,
    Cancelled, // the user cancelled the print dialog, or the pages come from a cancelled run
    Nothing,   // no page in the chosen range, or no copies
    Failed,    // the printer or the file could not be opened
};

class ReportPrinter {
public:
    ReportPrinter() = default;
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    // The program's printer object.
    static ReportPrinter& instance();

    // New pages; copies go back to 1 and the page range to all pages.
    void setDocument(std::shared_ptr<const Document> doc);
    const std::shared_ptr<const Document>& document() const { return doc_; }
    int pageCount() const { return doc_ ? doc_->pageCount() : 0; }
    // The run that made the pages was cancelled.
    bool cancelled() const { return doc_ && doc_->cancelled; }
    // The last print was cancelled in the print dialog.
    bool printCancelled() const { return printCancelled_; }

    int copies() const { return copies_; }
    void setCopies(int n) { copies_ = n; }
    // 1-based; 0 means from the first, to the last page.
    int firstPage() const { return firstPage_; }
    int lastPage() const { return lastPage_; }
    void setFirstPage(int n) { firstPage_ = n; }
    void setLastPage(int n) { lastPage_ = n; }

    // Opens the preview: the hook when one is installed, else a plain preview dialog.
    std::function<void(ReportPrinter&)> onPreview;
    void preview(QWidget* parent = nullptr);

    // Prints pages firstPage..lastPage, copies times, on `printer` (paper size and orientation are
    // the report's). Nothing is printed for a cancelled run.
    PrintResult print(QPrinter& printer);
    // The same on the system's default printer.
    PrintResult print();
    // Asks with the platform's print dialog (copies, all pages, a range up to 9999 or the
    // selection, which is `currentPage`), then prints what was chosen. `printer` may carry the
    // caller's settings; a default printer is used otherwise.
    PrintResult printWithDialog(QWidget* parent = nullptr, int currentPage = 1, QPrinter* printer = nullptr);
    // Every page, once, into a PDF file.
    PrintResult exportPdf(const QString& path) const;

private:
    std::shared_ptr<const Document> doc_;
    int copies_ = 1;
    int firstPage_ = 0, lastPage_ = 0;
    bool printCancelled_ = false;
};

} // namespace report
