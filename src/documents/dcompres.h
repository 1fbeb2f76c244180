// The voucher form: an invoice received from a supplier ("COMPRES.DBF"), a purchase of articles or
// an expense, entered (Afegir), modified, consulted or paid (Pagar: Modificar with the payment date
// first). A voucher with article detail has lines like a sales invoice, its totals come from them
// and saving it adds their quantities to the stock; a voucher without detail has no lines: up to
// three bases and their rates are typed and the taxes and total are computed from them. Either way
// it carries the supplier's name and tax number, an expense group and the quarter and fiscal year it
// is declared in.
#pragma once

#include "documents/document.h"

namespace core {
class TDBNum;
}

namespace documents {

class TFrmMCOMPRES;

// The vouchers: their tables, line copy (supplier and date on each line, the expiry date carried),
// the stock their lines add and their totals (from the lines with detail, from the typed bases
// without).
const TipusDocument& TipusCompra();

class TFrmDCOMPRES : public TFrmDocument {
    Q_OBJECT
public:
    explicit TFrmDCOMPRES(TFrmMCOMPRES* llista, QWidget* parent = nullptr);

    ui::DBEdit *EditNNUMC = nullptr, *EditNUMTRIM = nullptr, *EditNANYFIS = nullptr;
    core::TDBNum *EditDATFRA = nullptr, *EditDATAPAG = nullptr;
    ui::DBEdit *EditNCODIPR = nullptr, *EditCNOMP = nullptr, *EditCNIF = nullptr, *EditNCTEEOS = nullptr;
    ui::SpeedButton *SBtnPROVEID = nullptr, *SBtnGREOS = nullptr;
    ui::Label* LblNOMGRUP = nullptr;
    ui::DBCheckBox *DBChkLREQ = nullptr, *DBChkLCOMPTAB = nullptr, *ChkLDETALL = nullptr;
    ui::DBGrid* GrFRESLIN = nullptr;
    ui::Label *LblDTE = nullptr, *LblDTEPP = nullptr;
    core::TDBNum *EditXDTE = nullptr, *EditNIMPDTE = nullptr, *EditXDTEPP = nullptr, *EditNIMPDTPP = nullptr,
                 *EditXIRPF = nullptr, *EditNIRPF = nullptr, *EditNTOTAL = nullptr;
    core::TDBNum *EditNBASE[3] = {}, *EditXIVA[3] = {}, *EditNIVA[3] = {}, *EditXREQ[3] = {},
                 *EditNREQ[3] = {};

    bool Cobrant = false;
    QString ProveidorAnterior;

    bool Validacions() override;
    void FocusAlPrimer() override;
    void EditDATFRAExit();
    void EditNCODIPREnter() { ProveidorAnterior = EditNCODIPR->Text(); }
    void EditNCODIPRExit() { AgafaCampsProve(); }
    void SBtnPROVEIDClick();
    void BuscaPROVEID();
    void AgafaCampsProve();
    void BuscaGREOS();
    void EditNCTEEOSExit() { OmpleGrup(); }
    void EditDATAPAGExit();
    void ChkLDETALLClick();
    // The exit of a rate, base, amount or withholding edit: the taxes and total again.
    void CalImp();
    // Leaving the first base of a voucher without detail gives it the default purchase VAT.
    void EditNBASE1Exit();
    void OmpleGrup();
    // The voucher has article lines ("Detall Articles").
    bool AmbDetall() const;

protected:
    void TMNewRecord() override;
    void OmpleLbl() override;
    void CanviaPanta() override;
    bool DadesOmplertes() const override;
    bool TotalsDocument(QString& missatge) override;
    DadesDocument Dades() const override;
    void PosaPreuArticle(dbf::Table& artic) override;
    std::string CampIVAArticle() const override { return "NTIPIVASOP"; }
    bool AvisEstocMinim() const override { return false; }
    void AbansDeDesar() override;
    QString NomRegistreExistent(dbf::Table& capcalera) const override;
};

} // namespace documents
