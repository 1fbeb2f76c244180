#include "printing/lregistre.h"

#include "core/ordres.h"
#include "printing/lclients.h"
#include "printing/leos.h"
#include "printing/llisfres.h"
#include "printing/lpencob.h"

namespace printing {

namespace {

template <class Dialeg> void obre() {
    Dialeg d;
    d.ShowModal();
}

} // namespace

void RegistraLlistats() {
    RegistraLlistatsDocuments();
    core::RegistraOrdre(QStringLiteral("PerGrupdedespeses1"), [] { obre<TFrmSEOS>(); });
    core::RegistraOrdre(QStringLiteral("PendentdeCobrament1"), [] { obre<TFrmSPenCob>(); });
    core::RegistraOrdre(QStringLiteral("LlisClients"), [] { obre<TFrmSClients>(); });
    core::RegistraOrdre(QStringLiteral("LlisProveidors"), [] { obre<TFrmSProveid>(); });
}

} // namespace printing
