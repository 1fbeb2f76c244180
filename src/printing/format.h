// Stored print layouts: one dBase table per layout, one row per band or control of a document's
// report form (position, size, visibility, text, font size and style, alignment, line kind, picture),
// plus the texts and lines the user added. A print dialog applies the company's layout of the kind to
// a freshly built report form just before the report runs.
//
// Rows are matched with the form's components by name, exactly (letter case counts). A label or
// line row that names no component is a text or line the user added ("LUSR3", "LINIA2"): it is
// created on the band its row names.
#pragma once

#include "install/layouts.h"
#include "report/report.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace printing {

enum class TipusFormat { Factura, Albara, Rebut };

// "FmtFres", "FmtAlba", "FmtReb": the kind as the layout's signature row names it.
QString NomTipusFormat(TipusFormat t);
// The kind's empty layout in the general directory ("FmtFres.dbf", ...).
QString PlantillaFormat(TipusFormat t);
// Where the kind's layouts are kept: DirPrograma + "Format", "Format\alba" or "Format\reb".
QString DirFormat(TipusFormat t);
// The open company's layout of the kind (its program global); empty: the form as designed.
QString FormatEmpresa(TipusFormat t);
// What the print dialogs show as the current layout: the name, or "Estandard" when there is none.
QString FormatActual(TipusFormat t);

using FilaFormat = install::LayoutRow;

// A layout that cannot be applied: the file cannot be read, or a row names a band or control the
// form does not have, or a picture cannot be loaded. The text names the layout and says why, in the
// program's language.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every row of a layout file, in table order. Throws FormatError.
std::vector<FilaFormat> LlegeixFormat(const QString& directori, const QString& arxiu);

// Applies rows to a report form that has been built and translated and has not run. Rows of other
// classes than "TQRLabel", "TQRDBText", "TQRShape", "TQRBand" and "TImage" are ignored. Throws
// FormatError (naming `nom`) at the first row it cannot apply; the form is then half done and must
// be built again.
void AplicaFiles(report::Report& Form, const std::vector<FilaFormat>& files, const QString& nom);

// Reads Directory/FileName and applies it to Form. Throws FormatError.
void AplicaFormat(report::Report& Form, const QString& Directory, const QString& FileName);

// Whether some row is the signature of a layout of the kind ("NOMFORMAT", the kind in any case).
bool EsFormatDe(const std::vector<FilaFormat>& files, TipusFormat t);

// Writes a layout of the kind as directori/arxiu: a new table with the fields of the kind's template
// is filled under a temporary name and then renamed over the old file, so that a failed save leaves
// the old layout whole. The rows are written as given (the signature row included). Throws
// FormatError.
void GravaFormat(TipusFormat t, const QString& directori, const QString& arxiu,
                 const std::vector<FilaFormat>& files);

// The Spanish texts of a report form: when the language is not Catalan every label with a hint takes
// the hint as its caption (a literal's hint is its Spanish text; a data label's caption is then
// replaced by its value as it prints).
void TradueixReport(report::Report& form);

} // namespace printing
