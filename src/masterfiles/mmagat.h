// The warehouse entries of the open company ("MAGAT.DBF"), by date or by article. An entry is never
// refused a delete; deleting it takes its quantity back out of its article's stock.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMMAGAT : public TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMMAGAT(QWidget* parent = nullptr);
    ~TFrmMMAGAT() override;

    void TGCalcFields(ui::DataSet& ds);
    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("MAGAT.DBF"); }
    std::vector<Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;

private:
    void TgAfterDelete();
    TFrmMMAGAT* anterior_;
    // The entry being deleted, whose quantity leaves the stock once the row is gone.
    QString articleEsborrat_;
    double quantitatEsborrada_ = 0;
    bool esborrant_ = false;
};

// The warehouse list while it is open (its record form reaches it here).
TFrmMMAGAT*& FrmMMAGAT();

// Moves an article's own stock in the open company, never its components', whatever the company's
// setting for composite articles (which is back as it was afterwards, also after an error).
void MouEstocArticle(const QString& article, double quantitat, const QString& operacio);

} // namespace masterfiles
