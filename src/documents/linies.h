// The in-memory line records of the sales and purchase documents, through which lines are copied
// from one line table to another (saved lines to the temporary table and back), and the temporary
// document number under which a new document's lines wait.
//
// Dates are held as the class library held them: a day count from 30/12/1899, 0 for no date.
#pragma once

#include "core/globals.h"
#include "dbf/table.h"

#include <cstdint>

namespace ui {
class DataSet;
}

namespace documents {

// One invoice line ("FRESLIN.DBF", "TMPFLIN.DBF").
struct LiniaFactura {
    double NNUMA = 0;
    double DATAL = 0;
    double NCODICL = 0;
    double NNUMFRA = 0;
    std::int32_t NNUMLIN = 0;
    double QUANT = 0;
    core::ShortText<7> CCODIART;
    double CODIG = 0;
    core::ShortText<40> CDESCRI;
    double NPREU = 0;
    bool LDTE = false;
    std::int32_t NTIPIVA = 0;
    double NIMPORT = 0;
    core::ShortText<1> TIPMOV;
};

// One delivery-note line ("ALBALIN.DBF", "TMPLALB.DBF").
struct LiniaAlbara {
    double NNUMA = 0;
    double DATAL = 0;
    double NCODICL = 0;
    double NNUMFRA = 0;
    std::int32_t NNUMLIN = 0;
    double QUANT = 0;
    core::ShortText<7> CCODIART;
    double CODIG = 0;
    core::ShortText<40> CDESCRI;
    double NPREU = 0;
    bool LDTE = false;
    std::int32_t NTIPIVA = 0;
    double NIMPORT = 0;
};

// One template line ("PLANLIN.DBF", "TMPPLALI.DBF"): a template has no client and no date.
struct LiniaPlantilla {
    double NNUMFRA = 0;
    std::int32_t NNUMLIN = 0;
    double QUANT = 0;
    core::ShortText<7> CCODIART;
    double CODIG = 0;
    core::ShortText<40> CDESCRI;
    double NPREU = 0;
    bool LDTE = false;
    std::int32_t NTIPIVA = 0;
    double NIMPORT = 0;
};

// One purchase line ("FRESLPRO.DBF", "TMPFLPRO.DBF"), with the purchased article's expiry date.
struct LiniaCompra {
    double NNUMA = 0;
    double DATAL = 0;
    double NCODICL = 0;
    double NNUMFRA = 0;
    std::int32_t NNUMLIN = 0;
    double QUANT = 0;
    core::ShortText<7> CCODIART;
    double CODIG = 0;
    core::ShortText<40> CDESCRI;
    double NPREU = 0;
    bool LDTE = false;
    std::int32_t NTIPIVA = 0;
    double NIMPORT = 0;
    core::ShortText<1> TIPMOV;
    double DCADUC = 0;
};

// Every number 0, every text empty, LDTE false, dates 0.
void IniciaLinia(LiniaFactura& l);
void IniciaLiniaAlbara(LiniaAlbara& l);
void IniciaLiniaPlantilla(LiniaPlantilla& l);
void IniciaLiniaCompra(LiniaCompra& l);

// Reads the current row into the record, each member from the field of its name; the row does not
// move. Texts are cut to the member's length; an empty date gives 0.
void LlegeixLinia(const dbf::Dataset& t, LiniaFactura& l);
void LlegeixLinia(const ui::DataSet& t, LiniaFactura& l);
void LlegeixLiniaAlbara(const dbf::Dataset& t, LiniaAlbara& l);
void LlegeixLiniaAlbara(const ui::DataSet& t, LiniaAlbara& l);
void LlegeixLiniaPlantilla(const dbf::Dataset& t, LiniaPlantilla& l);
void LlegeixLiniaPlantilla(const ui::DataSet& t, LiniaPlantilla& l);
void LlegeixLiniaCompra(const dbf::Dataset& t, LiniaCompra& l);
void LlegeixLiniaCompra(const ui::DataSet& t, LiniaCompra& l);

// Writes the record into the current row, which the caller has put in insert or edit state; the
// caller posts. A date of 0 clears the field (an empty date, never 30/12/1899). Through a data set
// the fields' own checks and change events run, as when the row is typed.
void EscriuLinia(dbf::Table& t, const LiniaFactura& l);
void EscriuLinia(ui::DataSet& t, const LiniaFactura& l);
void EscriuLiniaAlbara(dbf::Table& t, const LiniaAlbara& l);
void EscriuLiniaAlbara(ui::DataSet& t, const LiniaAlbara& l);
void EscriuLiniaPlantilla(dbf::Table& t, const LiniaPlantilla& l);
void EscriuLiniaPlantilla(ui::DataSet& t, const LiniaPlantilla& l);
void EscriuLiniaCompra(dbf::Table& t, const LiniaCompra& l);
void EscriuLiniaCompra(ui::DataSet& t, const LiniaCompra& l);

// The number a new document and its temporary lines carry until the save numbers it: the negative
// of the logged-in user's internal number, so that stations keep their new lines apart.
double NumeroTemporal();

// Ranges a line table (tag "FRALIN") on one document's lines: (number, 0) to (number, 9999).
void RangLinies(dbf::Table& t, double numero);
void RangLinies(ui::DataSet& t, double numero);

// A date as a day count from 30/12/1899 and back; the empty date is 0 both ways.
double DiesDeData(const dbf::Date& d);
dbf::Date DataDeDies(double dies);

} // namespace documents
