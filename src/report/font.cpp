#include "font.h"

#include <QFontMetricsF>
#include <QImage>

#include <vector>

namespace report {

QString mapFontFamily(std::string_view family) {
    const QString f = QString::fromUtf8(family.data(), qsizetype(family.size()));
    const QString key = f.trimmed().toLower();
    if (key.isEmpty() || key == "arial" || key == "ms sans serif" || key == "helvetica" || key == "system" ||
        key == "small fonts")
        return QStringLiteral("Liberation Sans");
    if (key == "times new roman" || key == "times" || key == "ms serif")
        return QStringLiteral("Liberation Serif");
    if (key == "courier new" || key == "courier") return QStringLiteral("Liberation Mono");
    return f;
}

QFont toQFont(const Font& font, double logicalDpi) {
    QFont q(mapFontFamily(font.family));
    // Qt turns points into device pixels with the device's dpi; scale so that the result is the
    // font's height in report units whatever the device.
    q.setPointSizeF(std::max(0.1, font.size * kUnitsPerInch / logicalDpi));
    q.setBold(font.bold);
    q.setItalic(font.italic);
    q.setUnderline(font.underline);
    q.setStrikeOut(font.strikeOut);
    // Unhinted outlines keep widths independent of the device's resolution.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferOutline);
    return q;
}

struct TextMeasurer::Impl {
    QImage device;
    std::vector<std::pair<Font, QFontMetricsF>> cache;

    Impl() : device(1, 1, QImage::Format_ARGB32_Premultiplied) {
        // 96 dpi expressed in dots per metre; Qt rounds it back to exactly 96.
        device.setDotsPerMeterX(3780);
        device.setDotsPerMeterY(3780);
    }

    const QFontMetricsF& metrics(const Font& font) {
        for (auto& [f, m] : cache)
            if (f == font) return m;
        cache.emplace_back(font, QFontMetricsF(toQFont(font, device.logicalDpiY()), &device));
        return cache.back().second;
    }
};

TextMeasurer::TextMeasurer() : impl_(std::make_unique<Impl>()) {}
TextMeasurer::~TextMeasurer() = default;

QSizeF TextMeasurer::measure(const QString& text, const Font& font) {
    const QFontMetricsF& m = impl_->metrics(font);
    return {m.horizontalAdvance(text), m.height()};
}

} // namespace report
