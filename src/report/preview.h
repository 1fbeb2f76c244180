// The preview control: shows the prepared pages one at a time, zoomed, and prints them through
// the printer object, without laying the report out again.
#pragma once

#include "page.h"

#include <QDialog>
#include <QScrollArea>

#include <memory>

namespace report {

class ReportPrinter;
enum class PrintResult;

class PreviewWidget : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 5;
    static constexpr int kMaxZoom = 800;

    explicit PreviewWidget(QWidget* parent = nullptr);
    ~PreviewWidget() override;

    void setDocument(std::shared_ptr<const Document> doc);
    const std::shared_ptr<const Document>& document() const { return doc_; }
    int pageCount() const { return doc_ ? doc_->pageCount() : 0; }

    int pageNumber() const { return page_; } // 1-based; 0 when there are no pages
    int zoom() const { return zoom_; }       // percent: 100 shows a page at its real size

    // The page rendered at the current zoom, as shown.
    QImage pageImage() const;

public slots:
    void setPageNumber(int page); // kept within 1..pageCount
    void setZoom(int percent);    // kept within kMinZoom..kMaxZoom
    int zoomToFit();              // whole page visible; returns the new zoom
    int zoomToWidth();            // page width fills the view; returns the new zoom
    void nextPage() { setPageNumber(page_ + 1); }
    void previousPage() { setPageNumber(page_ - 1); }

signals:
    void pageChanged(int page);
    void zoomChanged(int percent);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    class Canvas;
    void refresh();
    std::shared_ptr<const Document> doc_;
    Canvas* canvas_; // owned by the scroll area
    int page_ = 0;
    int zoom_ = 100;
};

// A plain window around the preview control, used when no preview hook is installed.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(ReportPrinter& printer, QWidget* parent = nullptr);
    PreviewWidget* preview() const { return preview_; }

private:
    ReportPrinter& printer_;
    PreviewWidget* preview_;
};

} // namespace report
