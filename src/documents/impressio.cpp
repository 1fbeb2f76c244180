#include "documents/impressio.h"

#include "core/dialegs.h"

namespace documents {

namespace {

Impressions& registrades() {
    static Impressions i;
    return i;
}

bool noDisponible() {
    core::MissatgeInformacio(core::TextIdioma("Aquesta funció encara no està disponible.",
                                              "Esta función todavía no está disponible."));
    return false;
}

} // namespace

void RegistraImpressions(Impressions impressions) {
    registrades() = std::move(impressions);
}

bool ImprimeixFactura(double numero) {
    if (!registrades().Factura) return noDisponible();
    registrades().Factura(numero);
    return true;
}

bool ImprimeixAlbara(double numero) {
    if (!registrades().Albara) return noDisponible();
    registrades().Albara(numero);
    return true;
}

bool ImprimeixRebut(const CapcaleraRebut& capcalera) {
    if (!registrades().Rebut) return noDisponible();
    registrades().Rebut(capcalera);
    return true;
}

} // namespace documents
