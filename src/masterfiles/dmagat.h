// The warehouse entry record form: a date, an article, a quantity (negative leaves the stock) and a
// concept. Saving an entry moves its article's stock; changing one first takes back what the entry
// as loaded had moved. Entries have no number and no uniqueness.
#pragma once

#include "core/dbnum.h"
#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMMAGAT;

class TFrmDMAGAT : public TFrmDBase {
    Q_OBJECT
public:
    // Works for the list given (by default the open warehouse list).
    explicit TFrmDMAGAT(TFrmMMAGAT* llista = nullptr, QWidget* parent = nullptr);
    ~TFrmDMAGAT() override;

    ui::Label *LblDATAL, *LblCCODIART, *LblCNOMART, *LblQUANT, *LblCDESCRI;
    core::TDBNum* EditDATAL;
    ui::DBEdit *EditCCODIART, *EditQUANT, *EditCDESCRI;
    ui::SpeedButton* SBtnARTIC;

    // The entry as last loaded into the form: what a posted change takes back out of the stock.
    QString ArticleAnterior;
    double QuantitatAnterior = 0;

    void bbngravarClick();
    bool Validacions() override;
    void Numera() override;
    void OmpleLbl() override;
    void TMNewRecord() override;
    void EditDATALChange() { DadesObligatories(); }
    void EditCCODIARTChange() { DadesObligatories(); }
    void EditQUANTChange() { DadesObligatories(); }
    void EditCDESCRIChange();
    void SBtnARTICClick() { BuscaARTIC(); }
    void BuscaARTIC();
    void EditCCODIARTExit() { OmpleArticle(); }
    void EditCCODIARTKeyDown(ui::Word& key, ui::TShiftState shift);
    void OmpleArticle();

protected:
    bool DadesOmplertes() const override;
    QString DirectoriNumeracio() const override { return {}; }

private:
    void TMBeforePost();
    void TMAfterPost();
    void BuscaLARTIC();
    bool inserint_ = false;
    TFrmDMAGAT* anterior_ = nullptr;
};

// The warehouse record form while it is open.
TFrmDMAGAT*& FrmDMAGAT();

} // namespace masterfiles
