// The totals block of the sales and purchase documents: the lines grouped into at most three VAT
// groups, the line discount taken before the prompt-payment discount, VAT and equivalence
// surcharge from the company's VAT types, the income-tax withholding and the document total.
//
// Every amount is computed exactly on the decimals the tables store (amounts, percentages and
// rates read as the decimal numbers their fields hold), rounded to whole units (halves to even)
// only when the company keeps no decimals, and written to the header once, at the end: a routine
// that fails writes none of its results. With no decimals a rounded amount must stay within
// ±2,147,483,647; any result must fit its field. The header is left in edit state in both
// outcomes and never posted.
#pragma once

#include "dbf/table.h"

#include <QString>

namespace ui {
class DataSet;
}

namespace documents {

// Recomputes the totals of a sales invoice or an invoicing template (the current row of the header)
// from its lines (the lines table ranged on the document). An invoice made from delivery notes
// (TIPFRA "A") takes its groups from the notes' own bases and leaves its discount fields alone.
// False with the reason in `Missatge` for a fourth VAT type, a VAT type missing from the company's
// VAT types, a delivery note that no longer exists or a result too large for its field.
bool RecalculaFactura(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge);
bool RecalculaFactura(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge);

// The totals of a delivery note from its lines: as an invoice's direct branch, with the group types
// kept in NTIPIVA1-NTIPIVA3, no withholding, and a VAT type missing from the VAT types giving rates 0.
// False for a fourth VAT type (`Missatge` says so; the form shows it) or a result too large.
bool TotalsAlbara(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge);
bool TotalsAlbara(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge);

// The totals of a purchase voucher with article lines: groups, discounts and rates from the lines
// (a missing VAT type keeps rates 0), then the taxes and total of CalculImpostos on those bases.
// False for a fourth VAT type or a result too large.
bool TotalsCompra(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge);
bool TotalsCompra(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge);

// The taxes and the total of a voucher from whatever bases and rates its header holds (typed on a
// voucher without detail): the surcharge switch, VAT, surcharge, withholding and total. Typed bases
// are never rounded. False only for a result too large for its field.
bool CalculImpostos(ui::DataSet& capcalera, QString& Missatge);
bool CalculImpostos(dbf::Table& capcalera, QString& Missatge);

} // namespace documents
