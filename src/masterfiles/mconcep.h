// The automatic concepts list: "CONCEP.DBF" of the general directory, shared by every company, by
// code or by text. A delete is guarded by the relation catalogue's rules for the concepts table.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMCONCEP : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMCONCEP(QWidget* parent = nullptr);

    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("CONCEP.DBF"); }
    std::vector<Ordre> Ordres() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
};

} // namespace masterfiles
