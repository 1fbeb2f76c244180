// The salesperson record form: adds, modifies or consults one row of "VDORS.DBF" for the salespeople
// list. A typed code may be 0.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMVDORS;

class TFrmDVDORS : public TFrmDBase {
    Q_OBJECT
public:
    explicit TFrmDVDORS(TFrmMVDORS* llista, QWidget* parent = nullptr);

    ui::Label *LblNCODIVEN, *LblCNOMVEN;
    ui::DBEdit *EditNCODIVEN, *EditCNOMVEN;

protected:
    bool DadesOmplertes() const override;
    // Code 0 is a salesperson like any other here: only an empty code cannot be saved.
    bool CodiValid(const QString& text) const override { return !text.isEmpty(); }
    QString DirectoriNumeracio() const override;
};

} // namespace masterfiles
