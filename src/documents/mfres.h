// The invoice list: "FRES.DBF" of the open company, newest first, by date or by client, from which
// invoices are added, modified, consulted, collected and deleted. Deleting an invoice gives back the
// stock of its lines, sets its delivery notes pending again and deletes its lines.
#pragma once

#include "masterfiles/pattern.h"

namespace documents {

class TFrmMFRES : public masterfiles::TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMFRES(QWidget* parent = nullptr);
    ~TFrmMFRES() override;

    ui::Button* bbnCobrar = nullptr;

    void bbnCobrarClick() { ObreFitxa(ui::ModeFitxa::Cobrar); }
    void ActivaBotons(bool actius) override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("FRES.DBF"); }
    std::vector<masterfiles::Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
    void EsborraFila() override;
};

// The commands of the documents' menu items.
void Registra();

} // namespace documents
