// The notes window: the free notes of a client or a supplier in a memo bound to the caller's record.
// The caller sets the title and the memo's data source; the notes are stored by the record's save.
#pragma once

#include "ui/dbcontrols.h"
#include "ui/form.h"

namespace masterfiles {

class TFrmNotes : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmNotes(QWidget* parent = nullptr);

    ui::Label* LblNomNotes;
    ui::DBMemo* DBMNOTES;
    ui::Button* bbnSortir;
    ui::Button* bbnImprimir;

    void FormShow();
    void bbnImprimirClick();
};

} // namespace masterfiles
