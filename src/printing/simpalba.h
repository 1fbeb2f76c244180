// The delivery-note print dialog: a range of delivery notes, the copies and the company's layout.
// The delivery-note forms run it without showing it after a save, as the invoice dialog is run.
#pragma once

#include "ui/form.h"

namespace printing {

class TFrmSImpAlba : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmSImpAlba(QWidget* parent = nullptr);

    ui::Label *LblDesdeFra, *LblFinsFra, *LblCopies, *LblFormat, *LblFMT;
    ui::Edit *EdDesdeFra, *EdFinsFra, *EdNUMCOP;
    ui::SpeedButton *SpBiFRESD, *SpBFFRESFins;
    ui::Button *bbnLlistar, *bbnSortir;

    void FormShow();
    void bbnLlistarClick();
    void EdDesdeFraExit();
};

} // namespace printing
