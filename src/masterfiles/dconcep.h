// The automatic concept record form: adds, modifies or consults one row of "CONCEP.DBF". Concept
// codes are always typed: this table is never numbered.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMCONCEP;

class TFrmDCONCEP : public TFrmDBase {
    Q_OBJECT
public:
    explicit TFrmDCONCEP(TFrmMCONCEP* llista, QWidget* parent = nullptr);

    ui::Label *LblNCODIC, *LblCONCEPTE;
    ui::DBEdit *EditNCODIC, *EditCONCEPTE;

    void TMNewRecord() override;

protected:
    // No numbering table: Numera finds typed codes without reading one.
    QString DirectoriNumeracio() const override { return {}; }
    bool DadesOmplertes() const override;
};

} // namespace masterfiles
