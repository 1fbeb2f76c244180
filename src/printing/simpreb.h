// The receipt print dialog of an invoice just collected: collection date, amount, concept and place
// of issue, taken from the invoice and changeable before the receipt is previewed.
#pragma once

#include "documents/impressio.h"
#include "ui/form.h"

namespace printing {

class TFrmSImpReb : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmSImpReb(const documents::CapcaleraRebut& capcalera, QWidget* parent = nullptr);

    ui::Label *LblData, *LblTotal, *LblConcepte, *LblLocal, *LblFormat, *LblFMT;
    ui::Edit *EdData, *EdTotal, *EdConcepte, *EdLocal;
    ui::Button *bbnLlistar, *bbnSortir;

    void FormShow();
    void bbnLlistarClick();

private:
    documents::CapcaleraRebut capcalera_;
};

} // namespace printing
