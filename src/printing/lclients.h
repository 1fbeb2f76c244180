// The printed directories of the master files: the client listing (ranges of code, group, postal
// code and salesperson, five orders) and the supplier listing (a code range, two orders). Both
// select with a query whose bounds are bound parameters.
#pragma once

#include "printing/llistat.h"
#include "sql/query.h"

namespace printing {

// The caption of the chosen order, printed after "Ordenat per ".
extern QString TitolOrdre;

class TFrmSClients : public TFrmSLlistat {
    Q_OBJECT
public:
    explicit TFrmSClients(QWidget* parent = nullptr);

    ui::Label *LblCodides, *LblCodifins, *LblGrupDes, *LblGrupFins, *LblCPDes, *LblCPFins, *LblCodiVDes,
        *LblCodiVFins;
    ui::Edit *EdCodides, *EdCodifins, *EdGrupDes, *EdGrupFins, *EdCPDes, *EdCPFins, *EdCodiVDes, *EdCodiVFins;
    ui::SpeedButton *SBCodiDes, *SBCodifins, *SBGRDes, *SBGrFins, *SBVdorDes, *SBVdorFins;
    ui::RadioGroup* RGOrdre;

    void FormShow();
    void bbnLlistarClick();
};

class TFrmSProveid : public TFrmSLlistat {
    Q_OBJECT
public:
    explicit TFrmSProveid(QWidget* parent = nullptr);

    ui::Label *LblCodides, *LblCodifins;
    ui::Edit *EdCodides, *EdCodifins;
    ui::SpeedButton *SBCodiDes, *SBCodifins;
    ui::RadioGroup* RGOrdre;

    void FormShow();
    void bbnLlistarClick();
};

// The report forms: one entry per client or supplier (code, name and further columns, then the
// address, postal code and town, phones). The ranges are the dialog's texts; a bound that is not a
// number raises ui::EConvertError before anything is read.
class TFrmLEntitats {
public:
    virtual ~TFrmLEntitats() = default;
    sql::Query QL;
    InformeLlistat Inf;
    report::Label* LnomCli = nullptr;
    virtual void QRLCliBeforePrint() = 0;
    void DetallBeforePrint();
    void Executa();

protected:
    TFrmLEntitats(const char* titolCa, const char* titolEs, QString directori);
    // The detail band; `columnes`: the first line's further fields, each with its left.
    void Munta(const char* codi, const char* postal, std::initializer_list<std::pair<const char*, int>> columnes);

private:
    QString directori_;
};

class TFrmLClients : public TFrmLEntitats {
public:
    explicit TFrmLClients(const TFrmSClients& d);
    void QRLCliBeforePrint() override;

private:
    QStringList rangs_; // the dialog's eight texts
};

class TFrmLProveid : public TFrmLEntitats {
public:
    explicit TFrmLProveid(const TFrmSProveid& d);
    void QRLCliBeforePrint() override;

private:
    QString des_, fins_;
};

} // namespace printing
