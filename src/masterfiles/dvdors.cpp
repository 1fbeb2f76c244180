#include "masterfiles/dvdors.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "masterfiles/mvdors.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

TFrmDVDORS::TFrmDVDORS(TFrmMVDORS* llista, QWidget* parent) : TFrmDBase(llista, parent) {
    setObjectName(QStringLiteral("FrmDVDORS"));
    HelpContext = 3071;
    constexpr int amplada = 470, alcada = 130;
    setClientSize(amplada, alcada);

    LblNCODIVEN = ui::NewLabel(this, "LblNCODIVEN", {8, 12, 70, 13}, "Codi:", QStringLiteral("Código:"));
    EditNCODIVEN =
        ui::NewDBEdit(this, "EditNCODIVEN", {80, 8, 60, 21}, &dsTM, "NCODIVEN", 5, ui::CharCase::ecUpperCase);
    LblCNOMVEN = ui::NewLabel(this, "LblCNOMVEN", {8, 42, 70, 13}, "Venedor:", "Vendedor:");
    EditCNOMVEN = ui::NewDBEdit(this, "EditCNOMVEN", {80, 38, 380, 21}, &dsTM, "CNOMVEN", 50);
    LblNCODIVEN->setFocusControl(EditNCODIVEN);
    LblCNOMVEN->setFocusControl(EditCNOMVEN);
    CreaBotons(amplada, alcada);

    CampClau = QStringLiteral("NCODIVEN");
    TitolFitxa = TextIdioma("Venedors", "Vendedores");
    TagClau = QStringLiteral("CODIVEN");
    CampNomRegistre = QStringLiteral("CNOMVEN");
    EditClau = EditNCODIVEN;
    PrimerControl = EditCNOMVEN;

    EditNCODIVEN->OnChange = [this] { DadesObligatories(); };
    EditCNOMVEN->OnChange = [this] { DadesObligatories(); };
}

QString TFrmDVDORS::DirectoriNumeracio() const {
    return G().DirClients;
}

bool TFrmDVDORS::DadesOmplertes() const {
    return !EditCNOMVEN->Text().isEmpty();
}

} // namespace masterfiles
