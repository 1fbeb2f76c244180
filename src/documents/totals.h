// The totals block of the sales and purchase documents: the lines grouped into at most three VAT
// groups, the line discount taken before the prompt-payment discount, VAT and equivalence
// surcharge from the company's VAT types, the income-tax withholding and the document total.
//
// Amounts are rounded to whole units (halves to even) only when the company keeps no decimals;
// otherwise they are stored as computed and the screens format them.
#pragma once

#include "dbf/table.h"

#include <QString>

#include <array>
#include <cstdint>

namespace ui {
class DataSet;
}

namespace documents {

// One VAT group of a document being totalled.
struct TramIVA {
    std::int16_t Tipus = -1; // the VAT type; -1 marks a free slot
    double Base = 0;         // the group's base
    double BaseDte = 0;      // the part of the base whose lines take the line discount
    bool lliure() const { return Tipus < 0; }
};
using TramsIVA = std::array<TramIVA, 3>;

// Adds an amount to the group of its VAT type, or to the first free group, which takes the type;
// false when the three groups hold other types.
bool AfegeixATram(TramsIVA& trams, int tipus, double import, bool ambDte);

// To whole units, halves to even.
double ArrodoneixUnitats(double v);

// Recomputes the totals of a sales invoice or an invoicing template (the current row of the header)
// from its lines (the lines table ranged on the document). An invoice made from delivery notes
// (TIPFRA "A") takes its groups from the notes' own bases. The header is left in edit state in
// both outcomes and never posted. False with the reason in `Missatge` for a fourth VAT type, a VAT
// type missing from the company's VAT types or a delivery note that no longer exists; the header
// then keeps its old bases, amounts and total.
bool RecalculaFactura(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge);
bool RecalculaFactura(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge);

// The totals of a delivery note from its lines: as an invoice's direct branch, with the group types
// kept in NTIPIVA1-NTIPIVA3, no withholding, and a VAT type missing from the VAT types giving rates 0.
// False only for a fourth VAT type (`Missatge` says so; the form shows it), the header's other
// fields untouched.
bool TotalsAlbara(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge);
bool TotalsAlbara(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge);

// The totals of a purchase voucher with article lines: groups, discounts and rates from the lines
// (a missing VAT type keeps rates 0), then CalculImpostos. False only for a fourth VAT type; the
// header is then left as it was but for the rates, which were reset.
bool TotalsCompra(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge);
bool TotalsCompra(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge);

// The taxes and the total of a voucher from whatever bases and rates its header holds (typed on a
// voucher without detail): the surcharge switch, VAT, surcharge, withholding and total. Typed bases
// are never rounded.
void CalculImpostos(ui::DataSet& capcalera);
void CalculImpostos(dbf::Table& capcalera);

} // namespace documents
