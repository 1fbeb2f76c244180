// The delivery-note form: a note of "ALBA.DBF" with its lines, entered (Afegir), modified or
// consulted. A note is a direct document for one client; its totals keep the VAT type of each
// group in NTIPIVA1-NTIPIVA3, which an invoice made from delivery notes groups by. A note billed by
// an invoice (NNUMFRA not 0) is only shown: it cannot be changed, whichever way the form reached it.
#pragma once

#include "documents/document.h"

namespace core {
class TDBNum;
}

namespace documents {

class TFrmMALBA;

// The delivery notes: their tables, line copy, stock ("Resta" on a saved note) and totals.
const TipusDocument& TipusAlbara();

// Whether the stored note of that number has been billed (its NNUMFRA is not 0); false when there is
// no such note.
bool AlbaraFacturat(double numa);
// "Error: Albarà esta facturat.", as the refusal to modify a billed note says it.
QString TextAlbaraFacturat();

class TFrmDalba : public TFrmDocument {
    Q_OBJECT
public:
    explicit TFrmDalba(TFrmMALBA* llista, QWidget* parent = nullptr);

    ui::DBEdit* EditNNUMA = nullptr;
    core::TDBNum* EditDATFRA = nullptr;
    ui::DBEdit *EditNCODICL = nullptr, *EditNTARIFA = nullptr, *EditNNUMF = nullptr, *EditNOTAPEU = nullptr;
    ui::DBEdit *EditCONCEPTE1 = nullptr, *EditCONCEPTE2 = nullptr, *EditCONCEPTE3 = nullptr;
    ui::SpeedButton* SBtnCLIENTS = nullptr;
    ui::DBText* DBTxtCNOMCLI = nullptr;
    ui::DBCheckBox* DBChkLREQ = nullptr;
    ui::DBGrid* GrFRESLIN = nullptr;
    core::TDBNum *EditXDTE = nullptr, *EditNIMPDTE = nullptr, *EditNTOTAL = nullptr;
    EditsTrams Trams;

    QString ClientAnterior;

    bool Validacions() override;
    void BuscaCLIENTS();
    void AgafaCampsClient();
    void EditNCODICLEnter() { ClientAnterior = EditNCODICL->Text(); }
    void EditNCODICLExit() { AgafaCampsClient(); }
    void ImprimeixFra();
    // The note shown has been billed: the form only shows it.
    bool Facturat() const;

protected:
    void TMNewRecord() override;
    void DespresDeCarregar() override;
    void DespresDeGravar(bool nou) override;
    bool DadesOmplertes() const override;
    bool TotalsDocument(QString& missatge) override;
};

} // namespace documents
