// The supplier list: "PROVEID.DBF" of the article files in use, by code, name or tax number. A
// supplier cannot be deleted while an article names it as its usual supplier, or while a purchase
// voucher of the company that owns the article files, or of any company that uses them, names it.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMPROVEID : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMPROVEID(QWidget* parent = nullptr);
    ~TFrmMPROVEID() override;

    void TGCalcFields(ui::DataSet& ds);
    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("PROVEID.DBF"); }
    std::vector<Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;

private:
    TFrmMPROVEID* anterior_;
};

// The supplier list while it is open (its record form reaches it here).
TFrmMPROVEID*& FrmMPROVEID();

} // namespace masterfiles
