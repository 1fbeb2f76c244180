// Bands, groups and detail links.
#pragma once

#include "elements.h"

namespace report {

enum class BandType {
    Title,        // once, at the top of the first page
    PageHeader,   // at the top of every page
    ColumnHeader, // under the page header, at the top of every column
    Detail,       // once per row of the report's dataset
    SubDetail,    // once per row of a detail link's dataset
    GroupHeader,
    GroupFooter,
    Summary,    // once, after the last row
    PageFooter, // at the bottom of every page
};

class Band : public Component {
public:
    Band(Report* r, std::string name, BandType type, int height)
        : Component(r, std::move(name)), type_(type), height_(height) {}
    std::string_view className() const override { return "TQRBand"; }

    BandType type() const { return type_; }
    int height() const { return height_; }
    void setHeight(int h) { height_ = h; }
    // Bands stack on the page: only the height decides where the next one goes; the rest is kept
    // for the layout designer.
    int left = 0, top = 0, width = 0;
    void setGeometry(int l, int t, int w, int h) { left = l, top = t, width = w, height_ = h; }

    bool visible = true;
    bool forceNewPage = false; // starts a new page, unless nothing but headers is on this one yet

    // Runs before the band is placed; clearing printBand leaves it out.
    std::function<void(Band&, bool& printBand)> beforePrint;
    // Runs after the band's turn, whether it was printed or left out.
    std::function<void(Band&, bool printed)> afterPrint;

    const std::vector<Element*>& elements() const { return elements_; }

    Label& addLabel(std::string name, std::string_view caption, int l, int t, int w, int h);
    DataText& addDataText(std::string name, dbf::Dataset* ds, std::string field, int l, int t, int w, int h);
    DataSum& addDataSum(std::string name, dbf::Dataset* ds, std::string field, int l, int t, int w, int h);
    SysData& addSysData(std::string name, SysData::Data data, std::string_view caption, int l, int t, int w,
                        int h);
    Shape& addShape(std::string name, Shape::Type type, int l, int t, int w, int h);
    Image& addImage(std::string name, int l, int t, int w, int h);

private:
    friend class Element;
    BandType type_;
    int height_;
    std::vector<Element*> elements_;
};

// Rows with the same key belong together: the header prints before the first row of each run of
// equal keys, the footer after its last row (with the dataset back on that row).
class Group : public Component {
public:
    Group(Report* r, std::string name) : Component(r, std::move(name)) {}
    std::string_view className() const override { return "TQRGroup"; }

    std::string field;                       // the key is this field's text
    std::function<std::string()> expression; // or this, when set
    Band* header = nullptr;
    Band* footer = nullptr;
};

// A second dataset walked once per row of its master (the report, or another link): for example
// the lines of the invoice being printed.
class DetailLink : public Component {
public:
    DetailLink(Report* r, std::string name) : Component(r, std::move(name)) {}
    std::string_view className() const override { return "TQRDetailLink"; }

    dbf::Dataset* dataset = nullptr;
    DetailLink* master = nullptr; // nullptr: the report's dataset
    Band* detailBand = nullptr;   // printed once per detail row
    bool printBefore = false;     // walk before the master's detail bands rather than after
    // Positions or ranges the detail dataset on the current master row; the walk then starts
    // from its first row.
    std::function<void(DetailLink&)> onMasterRow;
};

} // namespace report
