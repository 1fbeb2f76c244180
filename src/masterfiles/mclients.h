// The client list: "CLIENTS.DBF" of the client files in use, in six orders, with a search by a fragment
// of the address. A client named by an invoice of the company that owns the client files, or of any
// company that uses them, cannot be deleted.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMCLIENTS : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMCLIENTS(QWidget* parent = nullptr);
    ~TFrmMCLIENTS() override;

    ui::Button* BtnAdre = nullptr;

    void TGCalcFields(ui::DataSet& ds);
    void BtnAdreClick();
    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("CLIENTS.DBF"); }
    std::vector<Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
    void DespresDeConfirmar() override;

private:
    TFrmMCLIENTS* anterior_;
};

// The client list while it is open (the record form and the search dialogs reach it here).
TFrmMCLIENTS*& FrmMCLIENTS();

} // namespace masterfiles
