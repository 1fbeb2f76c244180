#include "masterfiles/dconcep.h"

#include "core/dialegs.h"
#include "masterfiles/mconcep.h"

namespace masterfiles {

using core::TextIdioma;

TFrmDCONCEP::TFrmDCONCEP(TFrmMCONCEP* llista, QWidget* parent) : TFrmDBase(llista, parent) {
    setObjectName(QStringLiteral("FrmDCONCEP"));
    constexpr int amplada = 470, alcada = 130;
    setClientSize(amplada, alcada);

    LblNCODIC = ui::NewLabel(this, "LblNCODIC", {8, 12, 70, 13}, "Codi:", QStringLiteral("Código:"));
    EditNCODIC =
        ui::NewDBEdit(this, "EditNCODIC", {80, 8, 40, 21}, &dsTM, "NCODIC", 3, ui::CharCase::ecUpperCase);
    LblCONCEPTE = ui::NewLabel(this, "LblCONCEPTE", {8, 42, 70, 13}, "Concepte:", "Concepto:");
    EditCONCEPTE = ui::NewDBEdit(this, "EditCONCEPTE", {80, 38, 380, 21}, &dsTM, "CONCEPTE", 40);
    LblNCODIC->setFocusControl(EditNCODIC);
    LblCONCEPTE->setFocusControl(EditCONCEPTE);
    CreaBotons(amplada, alcada);
    bbnSortir->setCaption(TextIdioma("&Sortir", "&Salir"));

    CampClau = QStringLiteral("NCODIC");
    TitolFitxa = TextIdioma("Conceptes automàtics", "Conceptos automáticos");
    TagClau = QStringLiteral("CODIC");
    CampNomRegistre = QStringLiteral("CONCEPTE");
    EditClau = EditNCODIC;
    PrimerControl = EditCONCEPTE;

    EditNCODIC->OnChange = [this] { DadesObligatories(); };
    EditCONCEPTE->OnChange = [this] { DadesObligatories(); };
    OnShow = [this] {
        FormShow();
        // Consulting shows the save button, disabled, under the name it has when modifying.
        if (Mode() == ui::ModeFitxa::Consultar) bbnGravar->setCaption(TextIdioma("&Gravar", "&Grabar"));
    };
}

void TFrmDCONCEP::TMNewRecord() {
    TM.FieldByName(QStringLiteral("NCODIC")).setAsFloat(0);
}

bool TFrmDCONCEP::DadesOmplertes() const {
    return !EditCONCEPTE->Text().isEmpty();
}

} // namespace masterfiles
