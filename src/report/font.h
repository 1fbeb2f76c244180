// Fonts and units of the report layer. Geometry is in units of 1/96 inch (the pixels of a report
// form), so that a page laid out once looks the same on screen, in a PDF and on paper.
#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace report {

constexpr double kUnitsPerInch = 96.0;
constexpr double mmToUnits(double mm) {
    return mm * kUnitsPerInch / 25.4;
}
constexpr double unitsToMm(double units) {
    return units * 25.4 / kUnitsPerInch;
}

enum class Alignment { Left, Right, Center };

struct Font {
    std::string family = "Arial";
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;

    // Forms often give a font by its character height in pixels rather than in points.
    void setPixelHeight(double px) { size = px * 72.0 / kUnitsPerInch; }
    double pixelHeight() const { return size * kUnitsPerInch / 72.0; }

    bool operator==(const Font&) const = default;
};

// The installed family that stands for a family the forms name: the forms were drawn in Windows
// fonts, which Debian replaces by the metric-compatible Liberation fonts.
QString mapFontFamily(std::string_view family);

// A QFont whose text, drawn by a painter whose device has logicalDpi dots per inch, comes out
// at the font's size measured in 1/96-inch units. Pass the device's logical dpi when the painter
// is scaled to report units.
QFont toQFont(const Font& font, double logicalDpi = kUnitsPerInch);

// Measures text on a fixed 96-dpi basis, whatever the screen; needs a QGuiApplication.
class TextMeasurer {
public:
    TextMeasurer();
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

    // Advance width and line height in units.
    QSizeF measure(const QString& text, const Font& font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace report
