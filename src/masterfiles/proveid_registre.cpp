/*
 * Ties the two menu names to handlers that build a fresh list form on each call and free it once
 * its modal run ends, exceptions included.
 */
#include "masterfiles/proveid_registre.h"

#include "core/ordres.h"
#include "masterfiles/mmagat.h"
#include "masterfiles/mproveid.h"

#include <memory>

namespace masterfiles {

void RegistraProveidorsMagatzem() {
    core::RegistraOrdre(QStringLiteral("Proveidors1"), [] {
        auto llista = std::make_unique<TFrmMPROVEID>();
        llista->ShowModal();
    });
    core::RegistraOrdre(QStringLiteral("Magatzem1"), [] {
        auto llista = std::make_unique<TFrmMMAGAT>();
        llista->ShowModal();
    });
}

} // namespace masterfiles
