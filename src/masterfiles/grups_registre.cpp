#include "masterfiles/grups_registre.h"

#include "core/ordres.h"
#include "masterfiles/mconcep.h"
#include "masterfiles/mgrcli.h"
#include "masterfiles/mtiva.h"
#include "masterfiles/mvdors.h"

#include <memory>

namespace masterfiles {

namespace {

template <class T> void obre(int tag = 0) {
    auto llista = std::make_unique<T>();
    if (tag) llista->Tag = tag;
    llista->ShowModal();
}

} // namespace

void RegistraGrupsIVA() {
    core::RegistraOrdre(QStringLiteral("Venedors1"), [] { obre<TFrmMVDORS>(); });
    core::RegistraOrdre(QStringLiteral("GrupsClients"), [] { obre<TFrmMGRCLI>(TipusGrups::Clients); });
    core::RegistraOrdre(QStringLiteral("GrupsArticles"), [] { obre<TFrmMGRCLI>(TipusGrups::Articles); });
    core::RegistraOrdre(QStringLiteral("GrupsDespeses"), [] { obre<TFrmMGRCLI>(TipusGrups::Despeses); });
    core::RegistraOrdre(QStringLiteral("TipusIVA1"), [] { obre<TFrmMTIVA>(); });
    core::RegistraOrdre(QStringLiteral("Concepautom1"), [] { obre<TFrmMCONCEP>(); });
}

} // namespace masterfiles
