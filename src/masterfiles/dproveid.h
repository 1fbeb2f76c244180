// The supplier record form: adds, modifies or consults one row of "PROVEID.DBF" for the supplier
// list. A person has surnames and a first name, an entity a name only. The tax number is checked,
// the expense group is only looked up for its label, and the notes open in their own window.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMPROVEID;

class TFrmDPROVEID : public TFrmDBase {
    Q_OBJECT
public:
    // Works for the list given (by default the open supplier list).
    explicit TFrmDPROVEID(TFrmMPROVEID* llista = nullptr, QWidget* parent = nullptr);
    ~TFrmDPROVEID() override;

    ui::Label *LblNCODIPR, *LblCGENERE, *LblCNOM, *LblCNOMPROPI, *LblCCONTACTE, *LblCNIF, *LblCADRECA,
        *LblCCPOSTAL, *LblCPOBLA, *LblCCOMARCA, *LblCTELF1, *LblCFAX, *LblCEMAIL, *LblCOMPTE, *LblNCTEEOS,
        *LblNOMGRUP;
    ui::DBEdit *EditNCODIPR, *EditCNOM, *EditCNOMPROPI, *EditCCONTACTE, *EditCNIF, *EditCADRECA,
        *EditCCPOSTAL, *EditCPOBLA, *EditCCOMARCA, *EditCTELF1, *EditCTELF2, *EditCFAX, *EditCEMAIL,
        *EditCOMPTE, *EditNCTEEOS;
    DBComboBoxFitxa* DBCboCGENERE;
    ui::DBCheckBox *DBChkLCOMPTAB, *DBChkLREQ, *DBChkLIRPF;
    ui::SpeedButton* SBtnGREOS;
    ui::Button* BbnNotes;

    bool Validacions() override;
    void OmpleLbl() override;
    void TMNewRecord() override;
    void Genere();
    void DBCboCGENEREChange();
    void EditCNIFExit();
    void BuscaGREOS();
    void OmpleGrup();
    void BbnNotesClick();

protected:
    bool DadesOmplertes() const override;
    void PresetsFormShow() override;

private:
    TFrmDPROVEID* anterior_ = nullptr;
};

// The supplier record form while it is open.
TFrmDPROVEID*& FrmDPROVEID();

} // namespace masterfiles
