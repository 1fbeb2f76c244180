// Printing a document the forms have just saved. The print dialogs live in the printing layer,
// above this one: it registers them here when the program starts, and the document forms call
// them through these routines. A routine that nobody registered tells the user the function is not
// available and gives false.
#pragma once

#include "dbf/value.h"

#include <functional>

namespace documents {

// What the receipt dialog reads of the invoice just collected.
struct CapcaleraRebut {
    double NNUMFRA = 0;
    dbf::Date DATFRA;
    dbf::Date DATACOB;
    double NTOTAL = 0;
};

struct Impressions {
    // Prints the saved invoice of that number through the invoice dialog without showing it (the
    // company's copies and layout).
    std::function<void(double numero)> Factura;
    // The same for a delivery note, through the delivery-note dialog.
    std::function<void(double numero)> Albara;
    // Shows the receipt dialog of a collected invoice.
    std::function<void(const CapcaleraRebut&)> Rebut;
};

void RegistraImpressions(Impressions impressions);

bool ImprimeixFactura(double numero);
bool ImprimeixAlbara(double numero);
bool ImprimeixRebut(const CapcaleraRebut& capcalera);

} // namespace documents
