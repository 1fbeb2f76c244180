// The article and service list: "ARTIC.DBF" of the article files in use, by code, name or group.
// An article cannot be deleted while an invoice line, a purchase line or a warehouse entry of the
// company that owns the article files, or of any company that uses them, names it, nor while it is a
// component of another article. Deleting it also removes its stock rows in those companies and its
// own composition.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMARTIC : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMARTIC(QWidget* parent = nullptr);
    ~TFrmMARTIC() override;

    ui::Button* BBtnBuscal = nullptr;

    void TgBeforeDelete() override;
    void BBtnBuscalClick();

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("ARTIC.DBF"); }
    std::vector<Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;

private:
    void TgAfterDelete();
    TFrmMARTIC* anterior_;
    // The article being deleted: its stock rows and composition go once its row is gone.
    QString articleEsborrat_;
    bool esborrant_ = false;
};

// The article list while it is open (its record form reaches it here).
TFrmMARTIC*& FrmMARTIC();

// The code a new article carries until it is saved: "**" and the first five characters of the user.
QString CodiArticleTemporal();

// Deletes the composition rows of an article (the rows that name it as the composite article).
void EsborraComposicio(const QString& article);

} // namespace masterfiles
