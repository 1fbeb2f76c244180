// The receipt of a collected invoice: one page header band with the frame, the place, date and
// amount, the concept and the client block. It has no data of its own: its dialog fills the labels.
#pragma once

#include "report/report.h"

namespace printing {

class TFMTReb {
public:
    TFMTReb(); // built and translated
    TFMTReb(const TFMTReb&) = delete;
    TFMTReb& operator=(const TFMTReb&) = delete;

    report::Report QRFmtRebut{"QRFmtRebut"};
    report::Band* Titol;

    // A label of the form by name (nullptr when it has none).
    report::Label* Lbl(const char* name) const { return QRFmtRebut.find<report::Label>(name); }
    // Sets the text of a label when the form has it.
    void Posa(const char* name, const QString& text) const;
};

// The receipt's amount: whole units with thousands separators, then ",-" ("1.234.567,-").
QString ImportRebut(double import);

} // namespace printing
