#include "masterfiles/edtnotes.h"

#include "ui/messages.h"

namespace masterfiles {

TFrmNotes::TFrmNotes(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("FrmNotes"));
    setCaption(QStringLiteral("Notes"));
    setHint(QStringLiteral("Notas"));
    setPosition(ui::FormPosition::poScreenCenter);
    setClientSize(460, 330);
    LblNomNotes = ui::NewLabel(this, "LblNomNotes", {8, 8, 444, 13}, QString());
    DBMNOTES = ui::NewDBMemo(this, "DBMNOTES", {8, 28, 444, 252}, nullptr, QStringLiteral("MNOTES"));
    DBMNOTES->setScrollBars(ui::ScrollStyle::ssVertical);
    bbnImprimir = ui::NewButton(this, "bbnImprimir", {266, 290, 89, 33}, "&Imprimir", "&Imprimir");
    bbnSortir = ui::NewButton(this, "bbnSortir", {363, 290, 89, 33}, "&Sortir", "&Salir", ui::mrCancel);
    bbnSortir->setCancel(true);
    bbnImprimir->OnClick = [this] { bbnImprimirClick(); };
    OnShow = [this] { FormShow(); };
}

void TFrmNotes::FormShow() {
    ui::TradueixForm(this);
    DBMNOTES->setFocus(Qt::OtherFocusReason);
}

void TFrmNotes::bbnImprimirClick() {
    if (ui::PreguntaImprimirFitxa() == ui::mrYes) Print();
}

} // namespace masterfiles
