#include "masterfiles/dgrcli.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "masterfiles/mgrcli.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

int& TipusGrup() {
    static int tipus = TipusGrups::Clients;
    return tipus;
}

TFrmDGRCLI::TFrmDGRCLI(TFrmMGRCLI* llista, QWidget* parent)
    : TFrmDBase(llista, parent), Tipus(masterfiles::TipusGrup()) {
    setObjectName(QStringLiteral("FrmDGRCLI"));
    constexpr int amplada = 470, alcada = 130;
    setClientSize(amplada, alcada);

    LblCODIG = ui::NewLabel(this, "LblCODIG", {8, 12, 70, 13}, "Codi:", QStringLiteral("Código:"));
    EditCODIG =
        ui::NewDBEdit(this, "EditCODIG", {80, 8, 60, 21}, &dsTM, "CODIG", 5, ui::CharCase::ecUpperCase);
    LblNOMGRUP = ui::NewLabel(this, "LblNOMGRUP", {8, 42, 70, 13}, "Grup:", "Grupo:");
    EditNOMGRUP = ui::NewDBEdit(this, "EditNOMGRUP", {80, 38, 380, 21}, &dsTM, "NOMGRUP", 50);
    LblCODIG->setFocusControl(EditCODIG);
    LblNOMGRUP->setFocusControl(EditNOMGRUP);
    CreaBotons(amplada, alcada);

    CampClau = QStringLiteral("CODIG");
    TagClau = QStringLiteral("CODIG");
    CampNomRegistre = QStringLiteral("NOMGRUP");
    EditClau = EditCODIG;
    PrimerControl = EditNOMGRUP;

    EditCODIG->OnChange = [this] { DadesObligatories(); };
    EditNOMGRUP->OnChange = [this] { DadesObligatories(); };
}

void TFrmDGRCLI::PresetsFormShow() {
    switch (Tipus) {
    case TipusGrups::Articles:
        TitolFitxa =
            TextIdioma("grups d'articles", "grupos de artículos") + " (" + G().EmpresaArticles + " )";
        DirNumeracio = G().DirArticles;
        HelpContext = 3081;
        break;
    case TipusGrups::Despeses:
        TitolFitxa = TextIdioma("grups de despeses", "grupos de Gastos") + " (" + G().EmpresaArticles + " )";
        DirNumeracio = G().DirArticles;
        HelpContext = 3101;
        break;
    default:
        TitolFitxa = TextIdioma("grups de clients", "grupos de Clientes") + " (" + G().EmpresaClients + " )";
        DirNumeracio = G().DirClients;
        HelpContext = 3091;
        break;
    }
}

bool TFrmDGRCLI::DadesOmplertes() const {
    return !EditNOMGRUP->Text().isEmpty();
}

} // namespace masterfiles
