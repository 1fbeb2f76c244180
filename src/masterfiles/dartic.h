// The article record form: adds, modifies or consults one row of "ARTIC.DBF" for the article list,
// with its ten sale tariffs, purchase price, VAT types, group, usual supplier and the stock it has in
// the open company. In a company with composite articles it also keeps the weight and, in a grid
// stored row by row in "COMPOA.DBF", the articles it is made of with their percentages, which must
// add up to 100 when the article is saved.
//
// A new article carries CodiArticleTemporal() until it is saved, and so do the composition rows
// entered for it: the save hands its final code to both, a cancelled add deletes those rows.
#pragma once

#include "masterfiles/pattern.h"

#include <array>

namespace masterfiles {

class TFrmMARTIC;

class TFrmDARTIC : public TFrmDBase {
    Q_OBJECT
public:
    // Works for the list given (by default the open article list).
    explicit TFrmDARTIC(TFrmMARTIC* llista = nullptr, QWidget* parent = nullptr);
    ~TFrmDARTIC() override;

    // The composition of the shown article, and its stock row in the open company.
    ui::Table TableCOMPOA;
    ui::DataSource dsCOMPOA;
    ui::Table TableARTIEM;
    ui::DataSource dsARTIEM;

    ui::Label *LblCCODIART, *LblCNOMART, *LblCODIG, *LblNOMGRUP, *LblNTIPIVA, *LblNTIPIVASOP, *LblNSTOCMIN,
        *LblNSTOCAC, *LblNCODIPR, *LblCNOMPROV, *LblNPCOM, *LblNCDAHAB, *LblNPES;
    std::array<ui::Label*, 10> LblNPV{};
    ui::DBEdit* EditCCODIART;
    ui::Edit* EdCodiTMP;
    ui::DBEdit *EditCNOMART, *EditCODIG, *EditNTIPIVA, *EditNTIPIVASOP, *EditNSTOCMIN, *EditNCODIPR,
        *EditNPCOM, *EditNCDAHAB, *EditNPES;
    // EditNPV[0] is the control named "EditNPVO".
    std::array<ui::DBEdit*, 10> EditNPV{};
    ui::DBCheckBox* DBChkLDTE;
    ui::DBText* DBTxtNSTOCAC;
    ui::SpeedButton *SBtnGRART, *SBtnTIVA, *SBtnTIVAREP, *SBtnPROVEID;
    ui::DBGrid* GridCompo;

    void bbngravarClick();
    bool Validacions() override;
    void Numera() override;
    void OmpleLbl() override;
    void TMNewRecord() override;
    void TMBeforeCancel();
    void TableCOMPOANewRecord();
    void TableCOMPOAXCOMPOValidate(ui::Field& f, const dbf::Value& valor);
    void GridCompoKeyPress(QChar& key);
    void GridCompoKeyDown(ui::Word& key, ui::TShiftState shift);
    void BuscaGRART();
    void BuscaPROVEID();
    void BuscaTIVA();
    void BuscaTIVASOP();
    void SBtnGRARTClick() { BuscaGRART(); }
    void SBtnPROVEIDClick() { BuscaPROVEID(); }
    void SBtnTIVAClick() { BuscaTIVA(); }
    void SBtnTIVASOPClick() { BuscaTIVASOP(); }
    void EditCODIGKeyDown(ui::Word& key, ui::TShiftState shift);
    void EditNCODIPRKeyDown(ui::Word& key, ui::TShiftState shift);
    void EditNTIPIVAKeyDown(ui::Word& key, ui::TShiftState shift);
    void EditNTIPIVASOPKeyDown(ui::Word& key, ui::TShiftState shift);
    void EditCODIGExit() { OmpleGrup(); }
    void EditNCODIPRExit() { OmpleProveidor(); }
    void EditCCODIARTChange() { DadesObligatories(); }
    void EditCNOMARTChange() { DadesObligatories(); }
    void EditCODIGChange() { DadesObligatories(); }
    void EditNTIPIVAChange() { DadesObligatories(); }
    void EdCodiTMPChange() { DadesObligatories(); }

    // The code the composition rows are linked by: the shown article's (the temporary code while
    // a new article is pending).
    QString CodiEnllac() const;

protected:
    bool DadesOmplertes() const override;
    void PresetsFormShow() override;

private:
    void FormClose(ui::CloseAction& action);
    void OmpleGrup();
    void OmpleProveidor();
    // Follows the shown article with the composition and the stock row.
    void Enllaca();
    // Posts a composition row still open in the grid (an untouched new one is dropped).
    void TancaFilaComposicio();
    // Hands the composition rows linked by one code to another.
    void CanviaCodiComposicio(const QString& de, const QString& a);
    bool numeracioAutomatica() const { return NumeracioAutomatica != QLatin1String("N"); }
    TFrmDARTIC* anterior_ = nullptr;
};

// The article record form while it is open.
TFrmDARTIC*& FrmDARTIC();

} // namespace masterfiles
