#include "preview.h"

#include "printer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {
constexpr int kPaperMargin = 12; // grey border around the paper, logical pixels
}

// The paper on its grey background.
class PreviewWidget::Canvas : public QWidget {
public:
    explicit Canvas(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setImage(QImage image) {
        image_ = std::move(image);
        const QSizeF s = image_.isNull() ? QSizeF(0, 0) : image_.deviceIndependentSize();
        setFixedSize(int(std::ceil(s.width())) + 2 * kPaperMargin,
                     int(std::ceil(s.height())) + 2 * kPaperMargin);
        update();
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (image_.isNull()) return;
        const QSizeF s = image_.deviceIndependentSize();
        p.fillRect(QRectF(kPaperMargin + 3, kPaperMargin + 3, s.width(), s.height()), QColor(0, 0, 0, 90));
        p.drawImage(QPointF(kPaperMargin, kPaperMargin), image_);
    }

private:
    QImage image_;
};

PreviewWidget::PreviewWidget(QWidget* parent) : QScrollArea(parent), canvas_(new Canvas(this)) {
    setWidget(canvas_);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
}

PreviewWidget::~PreviewWidget() = default;

void PreviewWidget::setDocument(std::shared_ptr<const Document> doc) {
    doc_ = std::move(doc);
    page_ = pageCount() > 0 ? 1 : 0;
    refresh();
    emit pageChanged(page_);
}

QImage PreviewWidget::pageImage() const {
    return canvas_->image();
}

void PreviewWidget::refresh() {
    if (!doc_ || page_ < 1) {
        canvas_->setImage(QImage());
        return;
    }
    const double dpr = devicePixelRatioF();
    QImage img = renderPage(*doc_, page_ - 1, zoom_ / 100.0 * dpr);
    img.setDevicePixelRatio(dpr);
    canvas_->setImage(std::move(img));
}

void PreviewWidget::setPageNumber(int page) {
    const int n = pageCount();
    page = n == 0 ? 0 : std::clamp(page, 1, n);
    if (page == page_) return;
    page_ = page;
    refresh();
    verticalScrollBar()->setValue(0);
    emit pageChanged(page_);
}

void PreviewWidget::setZoom(int percent) {
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == zoom_) return;
    zoom_ = percent;
    refresh();
    emit zoomChanged(zoom_);
}

int PreviewWidget::zoomToWidth() {
    if (!doc_) return zoom_;
    const QSizeF page = doc_->pageSizeUnits();
    const QSize view = maximumViewportSize();
    double width = view.width() - 2 * kPaperMargin;
    // When the page at that zoom is taller than the view a vertical scroll bar takes some width.
    if ((page.height() * width / page.width()) + 2 * kPaperMargin > view.height())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setZoom(int(std::floor(std::max(1.0, width) * 100 / page.width())));
    return zoom_;
}

int PreviewWidget::zoomToFit() {
    if (!doc_) return zoom_;
    const QSizeF page = doc_->pageSizeUnits();
    const QSize view = maximumViewportSize();
    const double fx = (view.width() - 2 * kPaperMargin) / page.width();
    const double fy = (view.height() - 2 * kPaperMargin) / page.height();
    setZoom(int(std::floor(std::max(0.01, std::min(fx, fy)) * 100)));
    return zoom_;
}

void PreviewWidget::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier)
            setPageNumber(1);
        else
            QScrollArea::keyPressEvent(e);
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier)
            setPageNumber(pageCount());
        else
            QScrollArea::keyPressEvent(e);
        break;
    default:
        QScrollArea::keyPressEvent(e);
    }
}

PreviewDialog::PreviewDialog(ReportPrinter& printer, QWidget* parent)
    : QDialog(parent), printer_(printer), preview_(new PreviewWidget(this)) {
    setWindowTitle(QStringLiteral("Visualitzar Llistat"));
    auto* page = new QSpinBox(this);
    auto* total = new QLabel(this);
    auto* zoom = new QSpinBox(this);
    zoom->setRange(10, 300);
    zoom->setSingleStep(10);
    zoom->setSuffix(QStringLiteral(" %"));
    auto* fitPage = new QPushButton(QStringLiteral("Pàgina sencera"), this);
    auto* fitWidth = new QPushButton(QStringLiteral("Amplada"), this);
    auto* print = new QPushButton(QStringLiteral("&Imprimir"), this);
    auto* close = new QPushButton(QStringLiteral("&Sortir"), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Pàgina:"), this));
    bar->addWidget(page);
    bar->addWidget(total);
    bar->addSpacing(12);
    bar->addWidget(zoom);
    bar->addWidget(fitPage);
    bar->addWidget(fitWidth);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(preview_, 1);

    preview_->setDocument(printer_.document());
    page->setRange(std::min(1, printer_.pageCount()), printer_.pageCount());
    page->setValue(preview_->pageNumber());
    total->setText(QStringLiteral("de %1").arg(printer_.pageCount()));
    zoom->setValue(preview_->zoom());

    connect(page, &QSpinBox::valueChanged, preview_, &PreviewWidget::setPageNumber);
    connect(preview_, &PreviewWidget::pageChanged, page, &QSpinBox::setValue);
    connect(zoom, &QSpinBox::valueChanged, preview_, &PreviewWidget::setZoom);
    connect(preview_, &PreviewWidget::zoomChanged, zoom, &QSpinBox::setValue);
    connect(fitPage, &QPushButton::clicked, preview_, &PreviewWidget::zoomToFit);
    connect(fitWidth, &QPushButton::clicked, preview_, &PreviewWidget::zoomToWidth);
    connect(print, &QPushButton::clicked, this,
            [this] { printer_.printWithDialog(this, preview_->pageNumber()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 700);
}

} // namespace report
