// The VAT types list: "TIVA.DBF" of the open company, by code or by description. A type named by an
// article of the article files in use (as sale or as supported type), or by a purchase line or an
// invoice line of the open company, cannot be deleted.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMTIVA : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMTIVA(QWidget* parent = nullptr);

    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("TIVA.DBF"); }
    std::vector<Ordre> Ordres() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
};

} // namespace masterfiles
