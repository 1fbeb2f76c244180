// The invoicing-template list: "PLAN.DBF" of the open company, by number or by description, from
// which templates are added, modified, consulted and deleted (with their lines; the clients that
// name a deleted template keep its number). The template search's "Manteniment" opens it too.
#pragma once

#include "masterfiles/pattern.h"

namespace documents {

class TFrmMPLAN : public masterfiles::TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMPLAN(QWidget* parent = nullptr);
    ~TFrmMPLAN() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("PLAN.DBF"); }
    std::vector<masterfiles::Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
    void EsborraFila() override;
};

// The command of the menu item "Plantilles1" (and of the template search's "Manteniment").
void RegistraPlantilles();

} // namespace documents
