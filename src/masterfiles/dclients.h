// The client record form: adds, modifies or consults one row of "CLIENTS.DBF" for the client list.
// A person has surnames, a first name and a birth date; an entity a name only. The tax number is
// checked, the group and the salesperson must exist (0 is none), and the notes open in their own
// window.
#pragma once

#include "core/dbnum.h"
#include "masterfiles/pattern.h"

#include "dbf/table.h"

namespace masterfiles {

class TFrmMCLIENTS;

class TFrmDCLIENTS : public TFrmDBase {
    Q_OBJECT
public:
    // Works for the list given (by default the open client list).
    explicit TFrmDCLIENTS(TFrmMCLIENTS* llista = nullptr, QWidget* parent = nullptr);
    ~TFrmDCLIENTS() override;

    ui::Label *LblNCODICL, *LblCGENERE, *LblCNOM, *LblCNOMPROPI, *LblCNOMFI, *LblCCONTACTE, *LblCADRECA,
        *LblCPOSTAL, *LblCPOBLA, *LblCCOMARCA, *LblCTELF1, *LblCFAX, *LblCEMAIL, *LblCNIF, *LblDNEIX,
        *LblEdat, *LblCODIG, *LblNOMGRUP, *LblCIDIOMA, *LblNCODIVEN, *LblCNOMVEN, *LblXDTECL, *LblNTARIFA,
        *LblXDTEPP, *LblNNUMPLA, *LblPLAN_CNOMCLI, *LblCOMPTE;
    ui::DBEdit *EditNCODICL, *EditCNOM, *EditCNOMPROPI, *EditCNOMFI, *EditCCONTACTE, *EditCADRECA,
        *EditCPOSTAL, *EditCPOBLA, *EditCCOMARCA, *EditCTELF1, *EditCTELF2, *EditCFAX, *EditCEMAIL, *EditCNIF,
        *EditCODIG, *EditNCODIVEN, *EditNNUMPLA, *EditCOMPTE;
    core::TDBNum *EditDNEIX, *EditXDTECL, *EditNTARIFA, *EditXDTEPP;
    DBComboBoxFitxa *DBCboCGENERE, *DBCboCIDIOMA;
    ui::DBCheckBox *DBChkLREQ, *DBChkLIRPF, *ChkLCOMPTAB;
    ui::SpeedButton *SBtnGRCLI, *SBtnVDORS, *SBtnPLAN;
    ui::Button* BbnNotes;

    // The templates table, for the template's label.
    dbf::Table TablePlan;

    bool Validacions() override;
    void OmpleLbl() override;
    void TMNewRecord() override;
    void Genere();
    void DBCboCGENEREChange();
    void EditDNEIXExit();
    void EditCNOMFIEnter();
    void EditCNIFExit();
    void BuscaGRCLI();
    void BuscaVDORS();
    void BuscaPLAN();
    void OmpleGrup();
    void OmpleVenedor();
    void OmplePlantilla();
    void BbnNotesClick();

protected:
    bool DadesOmplertes() const override;
    void PresetsFormShow() override;

private:
    void posaEdat();
    TFrmDCLIENTS* anterior_ = nullptr;
};

// The client record form while it is open.
TFrmDCLIENTS*& FrmDCLIENTS();

} // namespace masterfiles
