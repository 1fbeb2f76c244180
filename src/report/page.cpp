#include "page.h"

#include <QPainter>

#include <cmath>
#include <cstdio>

namespace report {

QPageSize PageSetup::pageSize() const {
    if (paper == QPageSize::Custom)
        return QPageSize(customSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageSize(paper);
}

QSizeF PageSetup::sizeMm() const {
    QSizeF s = paper == QPageSize::Custom ? customSizeMm : QPageSize(paper).size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) s.transpose();
    return s;
}

QSizeF PageSetup::sizeUnits() const {
    const QSizeF mm = sizeMm();
    return {mmToUnits(mm.width()), mmToUnits(mm.height())};
}

int Document::fontIndex(const Font& f) {
    // Reports use a handful of fonts; the last ones added are the likeliest.
    for (int i = int(fonts.size()) - 1; i >= 0; --i)
        if (fonts[size_t(i)] == f) return i;
    fonts.push_back(f);
    return int(fonts.size()) - 1;
}

namespace {

std::string number(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100) / 100);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string quoted(const QString& text) {
    std::string out = "\"";
    for (char c : text.toStdString()) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

const char* kindName(PageItem::Kind k) {
    switch (k) {
    case PageItem::Kind::Text:
        return "text";
    case PageItem::Kind::Line:
        return "line";
    case PageItem::Kind::Rect:
        return "rect";
    case PageItem::Kind::Image:
        return "image";
    }
    return "?";
}

} // namespace

std::string Document::dumpPage(int index) const {
    const QSizeF size = pageSizeUnits();
    std::string out = "page " + std::to_string(index + 1) + " " + number(size.width()) + " x " +
                      number(size.height()) + "\n";
    for (const PageItem& it : pages[size_t(index)].items) {
        out += kindName(it.kind);
        out += ' ';
        out += quoted(it.text);
        for (double v : {it.rect.x(), it.rect.y(), it.rect.width(), it.rect.height()}) {
            out += ' ';
            out += number(v);
        }
        out += '\n';
    }
    return out;
}

std::string Document::dump() const {
    std::string out;
    for (int i = 0; i < pageCount(); ++i)
        out += dumpPage(i);
    return out;
}

namespace {

int textFlags(Alignment a) {
    int f = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    switch (a) {
    case Alignment::Left:
        f |= Qt::AlignLeft;
        break;
    case Alignment::Right:
        f |= Qt::AlignRight;
        break;
    case Alignment::Center:
        f |= Qt::AlignHCenter;
        break;
    }
    return f;
}

} // namespace

void paintPage(QPainter& p, const Document& doc, int index) {
    const double dpi = p.device() ? p.device()->logicalDpiY() : kUnitsPerInch;
    std::vector<QFont> qfonts(doc.fonts.size());
    std::vector<bool> made(doc.fonts.size(), false);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageItem& it : doc.pages[size_t(index)].items) {
        switch (it.kind) {
        case PageItem::Kind::Text: {
            if (it.background.isValid()) p.fillRect(it.rect, it.background);
            if (it.font >= 0 && size_t(it.font) < qfonts.size()) {
                if (!made[size_t(it.font)]) {
                    qfonts[size_t(it.font)] = toQFont(doc.fonts[size_t(it.font)], dpi);
                    made[size_t(it.font)] = true;
                }
                p.setFont(qfonts[size_t(it.font)]);
            }
            p.setPen(it.color);
            p.drawText(it.rect, textFlags(it.alignment), it.text);
            break;
        }
        case PageItem::Kind::Line:
            p.setPen(QPen(it.color, it.penWidth, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case PageItem::Kind::Rect:
            p.setPen(QPen(it.color, it.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(it.background.isValid() ? QBrush(it.background) : QBrush(Qt::NoBrush));
            p.drawRect(it.rect);
            break;
        case PageItem::Kind::Image:
            p.drawImage(it.rect, it.image, it.source);
            break;
        }
    }
    p.restore();
}

QImage renderPage(const Document& doc, int index, double scale) {
    const QSizeF size = doc.pageSizeUnits() * scale;
    QImage img(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    if (index < 0 || index >= doc.pageCount()) return img;
    QPainter p(&img);
    p.scale(scale, scale);
    paintPage(p, doc, index);
    return img;
}

} // namespace report
