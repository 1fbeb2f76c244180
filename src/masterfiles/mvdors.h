// The salespeople list: "VDORS.DBF" of the client files in use, by code or by name. A salesperson
// named by a client of the company that owns the client files, or by an invoice of that company or
// of any company that uses its client files, cannot be deleted.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMVDORS : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMVDORS(QWidget* parent = nullptr);

    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("VDORS.DBF"); }
    std::vector<Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
};

} // namespace masterfiles
