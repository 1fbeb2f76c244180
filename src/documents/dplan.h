// The invoicing-template form: a template of "PLAN.DBF", a ready-made invoice without client or
// date (description, salesperson, tariff, concept lines, article and text lines, discounts and
// withholding), entered (Afegir), modified or consulted. Its totals are an invoice's; it moves no
// stock and prints nothing after a save. The three switches say which values the template run takes
// from each client instead.
#pragma once

#include "documents/dalba.h"
#include "documents/document.h"

namespace core {
class TDBNum;
}

namespace documents {

class TFrmMPLAN;

// The templates: their tables, line copy and totals; no stock.
const TipusDocument& TipusPlantilla();

class TFrmDPLAN : public TFrmDocument, public EditsPeuFactura {
    Q_OBJECT
public:
    explicit TFrmDPLAN(TFrmMPLAN* llista, QWidget* parent = nullptr);

    ui::DBEdit *EditNNUMFRA = nullptr, *EditCNOMCLI = nullptr, *EditNCODIVEN = nullptr, *EditNTARIFA = nullptr;
    ui::DBEdit *EditCONCEPTE1 = nullptr, *EditCONCEPTE2 = nullptr, *EditCONCEPTE3 = nullptr;
    ui::SpeedButton* SBtnVDORS = nullptr;
    ui::Label* LblCNOMVEN = nullptr;
    ui::DBCheckBox *ChkLVENCLI = nullptr, *ChkLTARCLI = nullptr, *CHkLDTECLI = nullptr;
    ui::DBGrid* GrFRESLIN = nullptr;
    EditsTrams Trams;

    bool Validacions() override;
    void BuscaVDORS();

protected:
    void TMNewRecord() override;
    void OmpleLbl() override;
    bool DadesOmplertes() const override { return true; }
    bool TotalsDocument(QString& missatge) override;
    // A template is named by its description in the duplicate message.
    QString NomRegistreExistent(dbf::Table& capcalera) const override;
};

} // namespace documents
