// The routines of sales invoices that the invoice form and the batch invoicing runs share: the
// defaults of a new header, the copy of the edited lines into the saved ones, the lines that stand
// for delivery notes and the marks that tie those notes to the invoice that billed them.
#pragma once

#include "dbf/table.h"

#include <QString>

namespace ui {
class DataSet;
}

namespace documents {

// The field defaults of a new invoice header (numbers, rates and totals 0, LREQ and LCOMPTAB false,
// and in variant 105 the first concept line "ALBARA NúM.:").
void InicialitzaCapFactura(ui::DataSet& capcalera);
void InicialitzaCapFactura(dbf::Table& capcalera);

// Empties the current range of a table (every row when it has none), its controls suspended.
void BuidaTaula(ui::DataSet& t);
void BuidaTaula(dbf::Table& t);

// Copies every line of `origen` (from its first row) to the end of `desti` as the lines of the
// invoice numbered `numero`: line numbers 10, 20, 30 ... by position (plus `desplacament`), the
// invoice's client and date; every other member as it was.
void CopiaLiniesAFactura(double numero, double client, const dbf::Date& data, dbf::Table& origen, dbf::Table& desti,
                         int desplacament = 0);

// Gives the delivery notes named by the lines (NNUMA not 0) the invoice number `numero` (0: sets them
// pending again), when the invoice is made from delivery notes (`tipfra` "A"); true also for any other
// kind. A note that no longer exists stops the walk there, with "Error: Albarà no existeix: " and
// its number in `Missatge`, and gives false; the notes handled before it keep their new mark.
bool MarcaAlbaransFacturats(const QString& tipfra, double numero, dbf::Table& linies, QString& Missatge);
bool DesmarcaAlbarans(const QString& tipfra, dbf::Table& linies, QString& Missatge);

// Appends to the lines being edited one text line standing for the delivery note `numero` of date
// `data` ("Albarà núm.: 12 del 03/02/1999"), unless a line already stands for it. The lines' own
// new-line and before-post rules apply.
bool AfegeixLiniaAlbara(const QString& numero, const QString& data, ui::DataSet& linies, QString& Missatge);
// The same for every row of a table of delivery notes, from its first.
bool AfegeixLiniesAlbarans(ui::DataSet& albarans, ui::DataSet& linies, QString& Missatge);

} // namespace documents
