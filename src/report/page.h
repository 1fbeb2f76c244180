// Laid-out pages: what a report run produces once and what the preview, the printer and PDF files
// paint. Coordinates are in units of 1/96 inch from the top-left corner of the paper.
#pragma once

#include "font.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

namespace report {

struct PageSetup {
    QPageSize::PageSizeId paper = QPageSize::A4;
    QSizeF customSizeMm; // width and height in portrait, used when paper is QPageSize::Custom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10; // mm
    int columns = 1;
    double columnMargin = 0; // mm between two columns

    QPageSize pageSize() const;
    QSizeF sizeMm() const; // as printed, orientation applied
    QSizeF sizeUnits() const;
};

struct PageItem {
    enum class Kind : std::uint8_t { Text, Line, Rect, Image };

    Kind kind = Kind::Text;
    Alignment alignment = Alignment::Left;
    int font = -1; // text: index into Document::fonts
    QRectF rect;   // text, rectangle and image box; a line runs from topLeft to bottomRight
    QString text;
    QColor color;        // text colour, or the pen colour of lines and rectangles
    QColor background;   // text background or rectangle brush; invalid when none
    double penWidth = 0; // lines and rectangles
    QImage image;
    QRectF source; // part of the image drawn into rect
};

struct Page {
    std::vector<PageItem> items;
};

class Document {
public:
    PageSetup setup;
    std::vector<Font> fonts;
    std::vector<Page> pages;
    bool cancelled = false; // the run stopped before its end; the pages are incomplete

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSizeUnits() const { return setup.sizeUnits(); }
    int fontIndex(const Font& f);

    // One line per page ("page N W x H") followed by one line per item:
    //   kind "text" x y w h
    // kind is text, line, rect or image; numbers in units, at most two decimals.
    std::string dump() const;
    std::string dumpPage(int index) const;
};

// Paints page `index` (0-based) with the painter already scaled so that one unit is 1/96 inch.
void paintPage(QPainter& painter, const Document& doc, int index);

// Renders one page into an image at `scale` device pixels per unit, white paper.
QImage renderPage(const Document& doc, int index, double scale);

} // namespace report
