// The pending collection listing: the sales invoices issued up to a date and still uncollected at a
// second date, for a range of clients, in the open company and in the companies chosen that share
// its client files; grouped by client, with a total per client and a grand total.
//
// The invoices of every company are copied into a work table first; a company that cannot be
// read stops the listing with a message naming it, and nothing is previewed.
#pragma once

#include "printing/llistat.h"
#include "sql/query.h"

namespace printing {

// The inputs of the listing, as the dialog's edits hold them.
struct OpcionsPendents {
    QString ClientDes = QStringLiteral("0"), ClientFins = QStringLiteral("9999999");
    QString EmesesFins; // "dd/mm/yyyy"
    QString PendentA;
    QStringList Empreses; // the open company first, then the companies added
};

void LlistaPendents(const OpcionsPendents& o);

class TFrmSPenCob : public TFrmSLlistat {
    Q_OBJECT
public:
    explicit TFrmSPenCob(QWidget* parent = nullptr);

    ui::Label *LblDes, *LblFins, *LblEmiFins, *LblDatPen;
    ui::Edit *EdNCODICLDes, *EdNCODICLFins, *MaskEmiFins, *MaskDatPen;
    ui::SpeedButton *SBNCODICLDes, *SBNCODICLFins;

    void FormCreate() {}
    void FormShow();
    void bbnLlistarClick();
};

// The columns of the work table, in the order of a create-table statement.
extern const char* const kColumnesPendents;

class TFrmLPenCob {
public:
    // Reads the rows of the work table's file `taula` (in the program directory).
    TFrmLPenCob(const OpcionsPendents& o, const QString& taula);

    sql::Query QL;
    InformeLlistat Inf;
    report::Group* QRGroup1;
    report::Band *SubTotal, *QRBand1;

    void QRLPenCobBeforePrint();
    void DetallBeforePrint() {}

    void Executa();

private:
    OpcionsPendents o_;
};

// Appends to the work table the qualifying invoices of one company (its directory under the program
// directory), ranged on the client code. A company whose invoices cannot be read raises
// ui::Exception naming it.
void AgafaFres(dbf::Table& tmp, const QString& codi, double clientDes, double clientFins, const QDate& emesesFins,
               const QDate& pendentA);

} // namespace printing
