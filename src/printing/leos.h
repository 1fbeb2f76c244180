// The expense listing by group: the purchase and expense vouchers whose declaration quarter lies in
// a range of quarters, grouped by expense group with a base total per group and for the listing.
// Both windows are in Catalan only.
#pragma once

#include "printing/llistat.h"
#include "sql/query.h"

namespace printing {

class TFrmSEOS : public TFrmSLlistat {
    Q_OBJECT
public:
    explicit TFrmSEOS(QWidget* parent = nullptr);

    ui::Label *Label1, *Label2, *Label3, *Label4;
    ui::Edit *EdMesdes, *EdAnyDes, *EdMesfins, *EdAnyFins;

    // Today's quarter as the start, the end empty.
    void FormShow(const QDate& avui = QDate::currentDate());
    void EdAnyDesExit();
    void bbnLlistarClick();
};

class TFRMleos {
public:
    // The bounds: the year's text followed by the quarter's, as one whole number.
    TFRMleos(const QString& mesDes, const QString& anyDes, const QString& mesFins, const QString& anyFins);

    sql::Query Ql;
    InformeLlistat Inf;
    report::Group* QRGroup1;
    report::Band *Capcegrup, *PeuGrup, *Total;
    report::Label *LbaseFra, *LNomGrup, *LTOTGBase, *LtotBase;

    void QRLEOSBeforePrint();
    void CapcegrupBeforePrint();
    void DetallBeforePrint();
    void PeuGrupBeforePrint();
    void PeuGrupAfterPrint();
    void TotalBeforePrint();

    void Executa();

private:
    QString rang_;
    double total_ = 0, grup_ = 0;
};

} // namespace printing
