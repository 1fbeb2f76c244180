/*
 * Ties a menu command to a modal article list, built afresh for each call and freed afterwards.
 */
#include "masterfiles/artic_registre.h"

#include "core/ordres.h"
#include "masterfiles/martic.h"

#include <memory>

namespace masterfiles {

void RegistraArticles() {
    core::RegistraOrdre(QStringLiteral("Articles1"), [] {
        auto llista = std::make_unique<TFrmMARTIC>();
        llista->ShowModal();
    });
}

} // namespace masterfiles
