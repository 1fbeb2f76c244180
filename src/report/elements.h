// The named parts of a report: bands, groups, detail links and the elements on the bands.
#pragma once

#include "font.h"

#include "dbf/dataset.h"

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

class Band;
class Report;

// Turns a field value into its printed text; `mask` is the element's display format or print mask.
using Formatter = std::function<std::string(const dbf::Value& value, const std::string& mask)>;

// What an element needs from the run that places it; implemented by the layout.
class RenderContext {
public:
    virtual ~RenderContext() = default;
    virtual int pageNumber() const = 0;
    virtual const QDateTime& now() const = 0;
    virtual const QString& dateFormat() const = 0;
    virtual const QString& timeFormat() const = 0;
    virtual QString format(const dbf::Value& v, const std::string& mask, const Formatter& own) const = 0;
    virtual QSizeF measure(const QString& text, const Font& font) = 0;
    virtual dbf::Dataset* reportDataset() const = 0;

    virtual void addText(const QRectF& r, const QString& text, const Font& f, Alignment a,
                         const QColor& background) = 0;
    virtual void addLine(QPointF from, QPointF to, double pen, const QColor& color) = 0;
    virtual void addRect(const QRectF& r, double pen, const QColor& color, const QColor& brush) = 0;
    virtual void addImage(const QRectF& target, const QImage& image, const QRectF& source) = 0;
};

// Anything of a report that has a name: the report itself, bands, groups, links and elements.
// `tag` and `hint` are kept for the forms, which mark and describe their parts with them.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // The class name stored print layouts give ("TQRLabel", "TQRBand", ...).
    virtual std::string_view className() const = 0;
    Report& report() const { return *report_; }

    int tag = 0;
    std::string hint;

protected:
    Component(Report* r, std::string name) : report_(r), name_(std::move(name)) {}

private:
    Report* report_;
    std::string name_;
};

class Element : public Component {
public:
    enum class Kind { Label, DataText, DataSum, SysData, Shape, Image };

    ~Element() override;
    virtual Kind kind() const = 0;

    Band* band() const { return band_; }
    // Moves the element to another band (nullptr: on none, so it never prints).
    void setBand(Band* band);

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setLeft(int v) { left_ = v; }
    void setTop(int v) { top_ = v; }
    void setWidth(int v) { width_ = v; }
    void setHeight(int v) { height_ = v; }
    void setGeometry(int l, int t, int w, int h) { left_ = l, top_ = t, width_ = w, height_ = h; }

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // Places the element on the page, its band's top-left corner being at `origin`.
    virtual void render(RenderContext& ctx, QPointF origin) const = 0;

protected:
    Element(Report* r, std::string name, Band* band);

private:
    friend class Band;
    friend class Report;
    Band* band_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 65, height_ = 17;
    bool visible_ = true;
};

// Elements that print one line of text.
class TextElement : public Element {
public:
    Font font;
    Alignment alignment = Alignment::Left;
    bool autoSize = false;    // the box takes the size of its text; the aligned edge stays put
    bool transparent = false; // otherwise the box is filled with `color` under the text
    QColor color = Qt::white;

    virtual QString text(RenderContext& ctx) const = 0;
    void render(RenderContext& ctx, QPointF origin) const override;

protected:
    using Element::Element;
};

class Label : public TextElement {
public:
    Label(Report* r, std::string name, Band* band) : TextElement(r, std::move(name), band) {}
    Kind kind() const override { return Kind::Label; }
    std::string_view className() const override { return "TQRLabel"; }
    QString text(RenderContext&) const override { return caption; }

    QString caption;
    void setCaption(std::string_view s) { caption = QString::fromUtf8(s.data(), qsizetype(s.size())); }
};

// A field of a dataset (the report's own when none is given).
class DataText : public TextElement {
public:
    DataText(Report* r, std::string name, Band* band) : TextElement(r, std::move(name), band) {}
    Kind kind() const override { return Kind::DataText; }
    std::string_view className() const override { return "TQRDBText"; }
    QString text(RenderContext& ctx) const override;

    dbf::Dataset* dataset = nullptr;
    std::string field;
    std::string displayFormat;
    Formatter formatter; // overrides the report's formatter

    // The value printed now; Null when the dataset is closed or empty.
    dbf::Value value(RenderContext& ctx) const;

private:
    mutable const dbf::Dataset* fieldOf_ = nullptr;
    mutable int fieldIndex_ = -1;
};

// A running sum of a field over the rows of a dataset that the report prints.
class DataSum : public TextElement {
public:
    DataSum(Report* r, std::string name, Band* band) : TextElement(r, std::move(name), band) {}
    Kind kind() const override { return Kind::DataSum; }
    std::string_view className() const override { return "TQRDBCalc"; }
    QString text(RenderContext& ctx) const override;

    dbf::Dataset* dataset = nullptr; // the report's dataset when none
    std::string field;
    std::function<double()> expression; // summed instead of the field when set
    std::string mask;
    Formatter formatter;
    // Back to 0 after its band prints, and after a group footer that an event left out.
    bool resetAfterPrint = false;

    double value() const { return sum_; }
    void reset() { sum_ = 0; }
    void add(dbf::Dataset& ds);

private:
    double sum_ = 0;
    const dbf::Dataset* fieldOf_ = nullptr;
    int fieldIndex_ = -1;
};

class SysData : public TextElement {
public:
    enum class Data { PageNumber, Date, Time, DateTime };

    SysData(Report* r, std::string name, Band* band) : TextElement(r, std::move(name), band) {}
    Kind kind() const override { return Kind::SysData; }
    std::string_view className() const override { return "TQRSysData"; }
    QString text(RenderContext& ctx) const override;

    Data data = Data::PageNumber;
    QString caption; // printed before the data ("Pàgina: ")
    void setCaption(std::string_view s) { caption = QString::fromUtf8(s.data(), qsizetype(s.size())); }
};

class Shape : public Element {
public:
    enum class Type { Rectangle, HorLine, VertLine };

    Shape(Report* r, std::string name, Band* band) : Element(r, std::move(name), band) {}
    Kind kind() const override { return Kind::Shape; }
    std::string_view className() const override { return "TQRShape"; }
    void render(RenderContext& ctx, QPointF origin) const override;

    Type shape = Type::Rectangle;
    int penWidth = 1;
    QColor penColor = Qt::black;
    QColor brush; // invalid: outline only
};

class Image : public Element {
public:
    Image(Report* r, std::string name, Band* band) : Element(r, std::move(name), band) {}
    Kind kind() const override { return Kind::Image; }
    std::string_view className() const override { return "TImage"; }
    void render(RenderContext& ctx, QPointF origin) const override;

    QImage picture;
    bool autoSize = false; // the box takes the picture's size in pixels
    bool stretch = false;  // the picture fills the box; otherwise drawn at its size, cut at the box
    bool load(const QString& path) { return picture.load(path); }
};

} // namespace report
