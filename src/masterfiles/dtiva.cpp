#include "masterfiles/dtiva.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "masterfiles/mtiva.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

TFrmDTIVA::TFrmDTIVA(TFrmMTIVA* llista, QWidget* parent) : TFrmDBase(llista, parent) {
    setObjectName(QStringLiteral("FrmDTIVA"));
    HelpContext = 3121;
    constexpr int amplada = 470, alcada = 180;
    setClientSize(amplada, alcada);
    constexpr auto Maj = ui::CharCase::ecUpperCase;

    auto percent = [this](const char* nom, ui::Rect r, const char* camp) {
        core::TDBNum* e = core::NewDBNum(this, nom, r, &dsTM, QString::fromLatin1(camp));
        e->setDecimals(2);
        e->setMaxLength(6);
        e->setCharCase(ui::CharCase::ecUpperCase);
        return e;
    };
    LblNTIPIVA = ui::NewLabel(this, "LblNTIPIVA", {8, 12, 120, 13}, "Codi:", QStringLiteral("Código:"));
    EditNTIPIVA = ui::NewDBEdit(this, "EditNTIPIVA", {130, 8, 30, 21}, &dsTM, "NTIPIVA", 2, Maj);
    LblCNOMIVA = ui::NewLabel(this, "LblCNOMIVA", {8, 42, 120, 13}, QString::fromUtf8("Descripció:"),
                              QString::fromUtf8("Descripción:"));
    EditCNOMIVA = ui::NewDBEdit(this, "EditCNOMIVA", {130, 38, 230, 21}, &dsTM, "CNOMIVA", 30, Maj);
    LblXIVA = ui::NewLabel(this, "LblXIVA", {8, 72, 120, 13}, "% IVA:");
    EditXIVA = percent("EditXIVA", {130, 68, 60, 21}, "XIVA");
    LblXREQ = ui::NewLabel(this, "LblXREQ", {8, 102, 120, 13}, QString::fromUtf8("%  R.Equivalència:"),
                           QStringLiteral("% R. Equivalencia:"));
    EditXREQ = percent("EditXREQ", {130, 98, 60, 21}, "XREQ");
    LblNTIPIVA->setFocusControl(EditNTIPIVA);
    LblCNOMIVA->setFocusControl(EditCNOMIVA);
    LblXIVA->setFocusControl(EditXIVA);
    LblXREQ->setFocusControl(EditXREQ);
    CreaBotons(amplada, alcada);

    CampClau = QStringLiteral("NTIPIVA");
    TitolFitxa = TextIdioma("Tipus IVA", "Tipos IVA") + " (" + G().EmpresaActual + " )";
    TagClau = QStringLiteral("TIPIVA");
    CampNomRegistre = QStringLiteral("CNOMIVA");
    EditClau = EditNTIPIVA;
    PrimerControl = EditCNOMIVA;

    for (ui::DBEdit* e :
         {EditNTIPIVA, EditCNOMIVA, static_cast<ui::DBEdit*>(EditXIVA), static_cast<ui::DBEdit*>(EditXREQ)})
        e->OnChange = [this] { DadesObligatories(); };
}

QString TFrmDTIVA::DirectoriNumeracio() const {
    return G().DirEmpresa;
}

void TFrmDTIVA::TMNewRecord() {
    for (const char* camp : {"NTIPIVA", "XIVA", "XREQ"})
        TM.FieldByName(QString::fromLatin1(camp)).setAsFloat(0);
}

bool TFrmDTIVA::DadesOmplertes() const {
    return !EditCNOMIVA->Text().isEmpty() && !EditXIVA->Text().isEmpty() && !EditXREQ->Text().isEmpty();
}

} // namespace masterfiles
