// The rows of the three empty print layouts of the general directory ("FmtFres.dbf", "FmtAlba.dbf",
// "FmtReb.dbf"): each describes its document's report form as designed, band by band and control by
// control, so that the layout designer can start every new layout from it and show the Catalan and
// Spanish descriptions of bands and data fields.
#pragma once

#include "dbf/value.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace install {

// One row of a layout table; fields not used by a row kind stay empty, false or 0.
struct LayoutRow {
    std::string name;     // CNOMCTL: band or control name; "NOMFORMAT" in the signature row
    std::string band;     // CNOMBAND: the control's band; the layout kind in the signature row
    std::string cls;      // CCLASCTL: "TQRBand", "TQRLabel", "TQRDBText", "TQRShape", "TImage"
    std::string rowKind;  // CTIPCAMP: "B" band, "L" literal, "C" data field, "R" line, "G" picture
    bool visible = false; // LVISIBLE
    int left = 0, top = 0, width = 0, height = 0; // pixels at 96 per inch
    std::string descCa, descEs;                   // CDESCRIC, CDESCRIE
    std::string caption;                          // CCAPTION: literal text or picture path
    std::string font;                             // CFNAME
    int fontSize = 0;                             // NFSIZE
    std::string align;                            // CALI: "L", "R", "C"
    bool bold = false, italic = false, underline = false, strike = false;
    std::string shape;                      // CSHAPE: "Rectangle", "HorLine", "VertLine"
    int penWidth = 0;                       // NPENW
    bool autoSize = false, stretch = false; // LAUTOSIZE, LAUTOSTRE
};

// A row as the values of its table's fields, by field name.
std::vector<std::pair<std::string, dbf::Value>> LayoutRowFields(const LayoutRow& r);

// The layout kinds and the template file of each.
struct LayoutKind {
    std::string_view kind;         // "FmtFres", "FmtAlba", "FmtReb"
    std::string_view templateFile; // in the general directory
    std::string_view directory;    // of the saved layouts, under the program directory
};
const std::vector<LayoutKind>& LayoutKinds();

// The template rows of a kind (compared without regard to case), signature row first, then the
// bands in band order, then the controls; throws std::invalid_argument for an unknown kind.
std::vector<LayoutRow> LayoutTemplateRows(std::string_view kind);

} // namespace install
