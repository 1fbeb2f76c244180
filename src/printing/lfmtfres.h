// The invoice and delivery-note print forms. Both have one design: a page header with the company,
// the client and the document's number, date and concepts (on every page); a band per document that
// starts a new page and ranges the document's lines; the lines through a detail link; and a page
// footer with the VAT groups and totals, printed only on each document's last page.
//
// Bands and controls carry the names the stored layouts refer to; the design is the one the
// layout templates of the installation describe. Use:
//
//     TFMTFres f;                   // built and translated
//     AplicaFormat(f.QRFmtFres, DirFormat(TipusFormat::Factura), G().FormatFactura);
//     f.Obre(125, 125);             // tables of DirEmpresa, ranged on the numbers
//     f.QRFmtFres.preview();
#pragma once

#include "dbf/memory_dataset.h"
#include "dbf/table.h"
#include "printing/format.h"
#include "report/report.h"

#include <QString>

#include <map>
#include <string>

namespace printing {

// The text of a footer amount: empty for 0, else the currency format with the company's decimals.
QString FmTNoCero(double x);

class TFMTDocument {
public:
    TFMTDocument(const TFMTDocument&) = delete;
    TFMTDocument& operator=(const TFMTDocument&) = delete;
    virtual ~TFMTDocument() = default;

    TipusFormat Tipus() const { return tipus_; }

    dbf::Table TableFres;    // "FRES.DBF" by "NUMFRA2" / "ALBA.DBF" by "NUMA2"
    dbf::Table TableFRESLIN; // "FRESLIN.DBF" / "ALBALIN.DBF" by "FRALIN"
    report::Report QRFmtFres{"QRFmtFres"};
    report::Band *Capcelera, *Factura, *DetallArtic, *Peu;
    report::DetailLink* QRDetailLink1;

    // Opens both tables in DirEmpresa and ranges the headers from `desde` to `fins`; a first number
    // above the last ranges nothing.
    void Obre(double desde, double fins);

    void CapceleraBeforePrint(report::Band& band, bool& printBand);
    void FacturaBeforePrint(report::Band& band, bool& printBand);
    void PeuBeforePrint(report::Band& band, bool& printBand);

    // A control of the form by name (nullptr when it has none), as a label filled in by code.
    report::Label* Lbl(const char* name) const;

protected:
    explicit TFMTDocument(TipusFormat tipus);

private:
    double numero() const; // the document number of the current header
    void rangLinies();
    void posa(const char* label, const QString& text) const;

    TipusFormat tipus_;
    std::string campNumero_;                 // NNUMFRA or NNUMA
    double linies_ = -1;                     // the document whose lines are ranged
    dbf::MemoryDataset cap_{"FRES.DBF", {}}; // the rows of a range from a number above the last
};

class TFMTFres : public TFMTDocument {
public:
    TFMTFres() : TFMTDocument(TipusFormat::Factura) {}
};

class TFMTAlba : public TFMTDocument {
public:
    TFMTAlba() : TFMTDocument(TipusFormat::Albara) {}
};

// Builds the report components a layout template describes (bands in order, then controls), as a
// form designed to it: literals with their Catalan caption and Spanish hint, data fields bound when
// `camps` names their field (dataset, field) and labels filled in by code otherwise (Tag 2).
struct CampDades {
    dbf::Dataset* dataset;
    std::string field;
    std::string displayFormat;
};
void ConstrueixDisseny(report::Report& r, TipusFormat tipus, const std::map<std::string, CampDades>& camps,
                       const std::map<std::string, report::BandType>& bandes);

} // namespace printing
