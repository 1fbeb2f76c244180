#include "printing/lfmreb.h"

#include "printing/lfmtfres.h"
#include "ui/format.h"

namespace printing {

TFMTReb::TFMTReb() {
    ConstrueixDisseny(QRFmtRebut, TipusFormat::Rebut, {}, {{"Titol", report::BandType::PageHeader}});
    Titol = QRFmtRebut.findBand("Titol");
    QRFmtRebut.page.leftMargin = 5;
    QRFmtRebut.showPrintDialog = false;
    TradueixReport(QRFmtRebut);
}

void TFMTReb::Posa(const char* name, const QString& text) const {
    if (report::Label* l = Lbl(name)) l->caption = text;
}

QString ImportRebut(double import) {
    return ui::FormatFloat(QStringLiteral("###,###,###',-'"), import);
}

} // namespace printing
