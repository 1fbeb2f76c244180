// The VAT type record form: adds, modifies or consults one row of "TIVA.DBF" for the VAT types
// list: a description and the VAT and equivalence-surcharge percents, all three required.
#pragma once

#include "core/dbnum.h"
#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMTIVA;

class TFrmDTIVA : public TFrmDBase {
    Q_OBJECT
public:
    explicit TFrmDTIVA(TFrmMTIVA* llista, QWidget* parent = nullptr);

    ui::Label *LblNTIPIVA, *LblCNOMIVA, *LblXIVA, *LblXREQ;
    ui::DBEdit *EditNTIPIVA, *EditCNOMIVA;
    core::TDBNum *EditXIVA, *EditXREQ;

    void TMNewRecord() override;

protected:
    QString DirectoriNumeracio() const override;
    bool DadesOmplertes() const override;
};

} // namespace masterfiles
