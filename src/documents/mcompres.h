// The voucher list: "COMPRES.DBF" of the open company, newest first, by supplier or by tax number,
// from which purchase and expense vouchers are added, modified, consulted, paid and deleted. The
// "Trim." column shows the quarter and fiscal year a voucher is declared in. Deleting a voucher takes
// back the stock its lines added and deletes its lines.
#pragma once

#include "masterfiles/pattern.h"

namespace documents {

class TFrmMCOMPRES : public masterfiles::TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMCOMPRES(QWidget* parent = nullptr);
    ~TFrmMCOMPRES() override;

    ui::Button* BtnCobrar = nullptr;

    void BtnCobrarClick() { ObreFitxa(ui::ModeFitxa::Cobrar); }
    void TGCalcFields(ui::DataSet& ds);
    void ActivaBotons(bool actius) override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("COMPRES.DBF"); }
    std::vector<masterfiles::Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
    void EsborraFila() override;
};

// The menu command of the vouchers.
void RegistraCompres();

} // namespace documents
