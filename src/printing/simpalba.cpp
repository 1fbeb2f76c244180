#include "printing/simpalba.h"

#include "core/busca.h"
#include "core/globals.h"
#include "printing/llistats.h"

namespace printing {

TFrmSImpAlba::TFrmSImpAlba(QWidget* parent) : ui::Form(parent) {
    setObjectName("FrmSImpAlba");
    setCaption("Imprimir Albarans");
    setHint("Imprimir Albaranes");
    HelpContext = 4;
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(340, 200);
    LblDesdeFra = ui::NewLabel(this, "LblDesdeFra", {16, 19, 120, 16}, "Des de albarà:", "Desde albarán:");
    EdDesdeFra = ui::NewEdit(this, "EdDesdeFra", {140, 16, 80, 21}, 7);
    SpBiFRESD = ui::NewSpeedButton(this, "SpBiFRESD", {222, 16, 23, 21}, "...");
    LblFinsFra = ui::NewLabel(this, "LblFinsFra", {16, 51, 120, 16}, "Fins a albarà:", "Hasta albarán:");
    EdFinsFra = ui::NewEdit(this, "EdFinsFra", {140, 48, 80, 21}, 7);
    SpBFFRESFins = ui::NewSpeedButton(this, "SpBFFRESFins", {222, 48, 23, 21}, "...");
    LblCopies = ui::NewLabel(this, "LblCopies", {16, 83, 120, 16}, "Còpies:", "Copias:");
    EdNUMCOP = ui::NewEdit(this, "EdNUMCOP", {140, 80, 40, 21});
    LblFormat = ui::NewLabel(this, "LblFormat", {16, 115, 120, 16}, "Format actual:", "Formato actual:");
    LblFMT = ui::NewLabel(this, "LblFMT", {140, 115, 190, 16}, QString());
    EdDesdeFra->setText("0");
    EdFinsFra->setText("0");
    bbnLlistar = ui::NewButton(this, "bbnLlistar", {70, 150, 89, 33}, "&Imprimir", "&Imprimir");
    bbnLlistar->setDefault(true);
    bbnSortir = ui::NewButton(this, "bbnSortir", {180, 150, 89, 33}, "&Sortir", "&Salir", ui::mrCancel);
    bbnSortir->setCancel(true);

    OnShow = [this] { FormShow(); };
    bbnLlistar->OnClick = [this] { bbnLlistarClick(); };
    EdDesdeFra->OnExit = [this] { EdDesdeFraExit(); };
    for (auto [e, b] : {std::pair{EdDesdeFra, SpBiFRESD}, {EdFinsFra, SpBFFRESFins}}) {
        const auto cerca = [e] {
            BuscaNumero(e, core::TipusCerca::Albara, QStringLiteral("NNUMA"), QStringLiteral("9999999"));
        };
        b->OnClick = cerca;
        AmbCercaF4(e, cerca);
    }
}

void TFrmSImpAlba::FormShow() {
    ui::TradueixForm(this);
    EdNUMCOP->setText(QString::number(core::G().CopiesAlbara));
    LblFMT->setCaption(FormatActual(TipusFormat::Albara));
}

void TFrmSImpAlba::bbnLlistarClick() {
    ImprimeixDocuments(TipusFormat::Albara, EdDesdeFra->Text(), EdFinsFra->Text(), EdNUMCOP->Text());
}

void TFrmSImpAlba::EdDesdeFraExit() {
    OmpleFins(EdDesdeFra, EdFinsFra);
}

} // namespace printing
