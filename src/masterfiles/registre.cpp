/*
 * Registers the client list, built afresh on each call and freed when its modal run ends, then has
 * the other modules of the master files register their own commands.
 */
#include "masterfiles/registre.h"

#include "core/ordres.h"
#include "masterfiles/actpreu.h"
#include "masterfiles/artic_registre.h"
#include "masterfiles/grups_registre.h"
#include "masterfiles/mclients.h"
#include "masterfiles/proveid_registre.h"

#include <memory>

namespace masterfiles {

void Registra() {
    core::RegistraOrdre(QStringLiteral("Clients1"), [] {
        auto llista = std::make_unique<TFrmMCLIENTS>();
        llista->ShowModal();
    });
    RegistraGrupsIVA();
    RegistraProveidorsMagatzem();
    RegistraArticles();
    RegistraActuPreus();
}

} // namespace masterfiles
