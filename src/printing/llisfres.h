// The listings of sales invoices and of purchase and expense vouchers, run from the listing pages
// of the print dialog: by number (one line per VAT group used, withholding and total on the last)
// or grouped by client or supplier (each document and a total per group, or one line per group,
// optionally only the groups above a volume).
//
// The print dialog's pages hand their options over in a struct:
//
//     OpcionsLlistatDocuments o;
//     o.Desde = "100"; o.Fins = "200"; o.ClientDes = "5"; o.ClientFins = "5";
//     LlistaFactures(o);    // previewed; a bound that is not a number raises ui::EConvertError
#pragma once

#include "dbf/table.h"
#include "printing/llistat.h"
#include "sql/query.h"

#include <QString>

#include <memory>

namespace printing {

// The options of the pages "LlisFres" and "Compres".
struct OpcionsLlistatDocuments {
    QString Desde = QStringLiteral("0"), Fins = QStringLiteral("9999999"); // document numbers
    QString ClientDes = QStringLiteral("0"), ClientFins = QStringLiteral("9999999"); // invoices only
    int Ordre = 0;       // 0 by number, 1 by client or supplier
    bool Detall = false; // grouped: every document of the group
    int Volum = 0;       // grouped, not detailed: 1 lists only groups above Superior
    QString Superior = QStringLiteral("0");
};

void LlistaFactures(const OpcionsLlistatDocuments& o);
void LlistaCompres(const OpcionsLlistatDocuments& o);

// What tells an invoice listing from a voucher listing: tables, fields, texts.
struct DocumentsLlistat;
extern const DocumentsLlistat kFactures, kCompres;

// By number: the table ranged on its number tag, one to three lines per document.
class LlistatPerNumero {
public:
    LlistatPerNumero(const DocumentsLlistat& d, const OpcionsLlistatDocuments& o);
    virtual ~LlistatPerNumero() = default;

    dbf::Table TableFRES;
    InformeLlistat Inf;
    report::Band *Detall2, *Detall3, *Total;
    report::Label *LConcepteFix, *LtotBase, *LTotIVA, *LTotRE;

    void QRFmtListFresBeforePrint();
    bool QRFmtListFresFilter() const;
    void DetallBeforePrint();
    void TotalBeforePrint();

    // Opens the table on the range and previews.
    void Executa();

private:
    const DocumentsLlistat& d_;
    OpcionsLlistatDocuments o_;
    double desde_, fins_, clides_ = 0, clifins_ = 0;
    double sumBase_ = 0, sumIva_ = 0, sumRe_ = 0;
    bool band2_ = false, band3_ = false;
    report::DataText* irpf_[3];
    report::DataText* total_[3];
    report::DataText* nom_ = nullptr;
};

class TFMTLLisFres : public LlistatPerNumero {
public:
    explicit TFMTLLisFres(const OpcionsLlistatDocuments& o) : LlistatPerNumero(kFactures, o) {}
};
class TFMTLLisComp : public LlistatPerNumero {
public:
    explicit TFMTLLisComp(const OpcionsLlistatDocuments& o) : LlistatPerNumero(kCompres, o) {}
};

// By client or supplier: a query ordered by code and number, grouped by code.
class LlistatPerEntitat {
public:
    LlistatPerEntitat(const DocumentsLlistat& d, const OpcionsLlistatDocuments& o);
    virtual ~LlistatPerEntitat() = default;

    sql::Query Ql;
    InformeLlistat Inf;
    report::Group* QRGroup1;
    report::Band *PeuGrup, *Total;
    report::Label *LbaseFra, *LNIVA, *LNRE, *LTOTGBase, *LtotGIVA, *LTOTGRE, *LDadesCli1, *LTotalsGrup;
    report::Label *LtotBase, *LTotIVA, *LTotRE;
    report::DataText *CodiGrup, *NomGrup;

    void QRepBeforePrint();
    void DetallBeforePrint(bool& printBand);
    void PeuGrupBeforePrint(bool& printBand);
    void PeuGrupAfterPrint();
    void TotalBeforePrint(bool& printBand);

    void Executa();

private:
    bool filtreVolum() const { return !o_.Detall && o_.Volum == 1; }
    int decimals() const;

    const DocumentsLlistat& d_;
    OpcionsLlistatDocuments o_;
    double superior_ = 0;
    double sumBase_ = 0, sumIva_ = 0, sumRe_ = 0;
    double grBase_ = 0, grIva_ = 0, grRe_ = 0;
};

class TFRMLFresCli : public LlistatPerEntitat {
public:
    explicit TFRMLFresCli(const OpcionsLlistatDocuments& o) : LlistatPerEntitat(kFactures, o) {}
};
class TFRMLFresPro : public LlistatPerEntitat {
public:
    explicit TFRMLFresPro(const OpcionsLlistatDocuments& o) : LlistatPerEntitat(kCompres, o) {}
};

// The company whose invoice listing prints a fixed concept instead of the client (installation
// variant 102): key "EmpresaConcepteFix" of section "Llistats" of the settings file.
QString EmpresaConcepteFix();

// The print dialog's listing pages, the menu items that open them, and the listing commands the
// dialog's print button runs.
void RegistraLlistatsDocuments();

} // namespace printing
