// The invoice form: a sales invoice of "FRES.DBF" with its lines, entered (Afegir), modified,
// consulted or collected (Cobrar, as Modificar with the collection date first and the receipt after
// the save). A direct invoice has article and text lines; an invoice made from delivery notes has
// one text line per note, taken from the client's pending notes in the panel beside the lines, and
// its totals come from the notes' own bases.
#pragma once

#include "documents/document.h"

namespace core {
class TDBNum;
}

namespace documents {

class TFrmMFRES;

class TFrmDFRES : public TFrmDocument, public EditsPeuFactura {
    Q_OBJECT
public:
    explicit TFrmDFRES(TFrmMFRES* llista, QWidget* parent = nullptr);
    ~TFrmDFRES() override;

    ui::Table TableAlba; // the client's pending delivery notes
    ui::DataSource dsAlba;

    ui::DBEdit* EditNNUMFRA = nullptr;
    core::TDBNum *EditDATFRA = nullptr, *EditDATACOB = nullptr;
    ui::DBEdit *EditNCODICL = nullptr, *EditCODIG = nullptr, *EditCPOSTAL = nullptr, *EditNTARIFA = nullptr,
               *EditNCODIVEN = nullptr;
    ui::DBEdit *EditCONCEPTE1 = nullptr, *EditCONCEPTE2 = nullptr, *EditCONCEPTE3 = nullptr;
    ui::SpeedButton *SBtnCLIENTS = nullptr, *SBtnGRCLI = nullptr, *SBtnVDORS = nullptr;
    ui::DBText* DBTxtCNOMCLI = nullptr;
    ui::Label *LblNOMGRUP = nullptr, *LblCNOMVEN = nullptr;
    ui::DBCheckBox *DBChkLREQ = nullptr, *DBChkLCOMPTAB = nullptr;
    ui::CheckBox* ChkAlba = nullptr;
    ui::DBGrid* GrFRESLIN = nullptr;
    ui::Panel* PanelAlba = nullptr;
    ui::DBGrid* GrAlba = nullptr;
    ui::Button *BtUn = nullptr, *BtnTots = nullptr, *BtnTreu = nullptr;
    EditsTrams Trams; // the rows of the three VAT groups

    bool Cobrant = false;
    QString ClientAnterior;

    bool Validacions() override;
    void FocusAlPrimer() override;
    void BuscaCLIENTS();
    void AgafaCampsClient();
    void BuscaVDORS();
    void BuscaGRCLI();
    void EditNCODICLEnter();
    void EditNCODICLExit() { AgafaCampsClient(); }
    void EditDATFRAExit() { BuscaAlbaCli(); }
    void EditDATACOBExit();
    void ChkAlbaClick();
    void BuscaAlbaCli();
    void BtUnClick();
    void BtnTotsClick();
    void BtnTreuClick();
    void ImprimeixFra();
    void ImprimirReb();
    void OmpleNoms();

protected:
    void TMNewRecord() override;
    void OmpleLbl() override { OmpleNoms(); }
    void CanviaPanta() override;
    void DespresDeCarregar() override { BuscaAlbaCli(); }
    void DespresDeGravar(bool nou) override;
    bool DadesOmplertes() const override;
    bool TotalsDocument(QString& missatge) override;

private:
    bool perAlbarans() const;
};

} // namespace documents
