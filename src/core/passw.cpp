#include "core/passw.h"

#include "core/contrasenya.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "core/taules.h"
#include "ui/platform.h"

namespace core {

std::int16_t IntentsEntrada = 0;

namespace {

constexpr const char* kUsers = "ZAX.DLL";

void marcaActiu(dbf::Table& users) {
    users.edit();
    users.setValue("CACTIU", "S");
    users.post();
}

}  // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : ui::Form(parent) {
    setObjectName("PasswordDlg");
    setCaption("Sel.lecció d'Usuari");
    setBorderStyle(ui::BorderStyle::bsDialog);
    setPosition(ui::FormPosition::poScreenCenter);
    HelpContext = 90;
    setClientSize(310, 190);
    const bool es = G().Idioma == "E";
    LblUser = ui::NewLabel(this, "LblUser", {16, 18, 110, 16}, es ? "Usuario:" : "Usuari:");
    EdUser = ui::NewEdit(this, "EdUser", {130, 14, 160, 22}, MaxContrasenya, ui::CharCase::ecUpperCase);
    LblContra = ui::NewLabel(this, "LblContra", {16, 48, 110, 16}, es ? "Contraseña:" : "Contrasenya:");
    EdPass = ui::NewEdit(this, "EdPass", {130, 44, 160, 22}, MaxContrasenya, ui::CharCase::ecUpperCase);
    LblNouPas = ui::NewLabel(this, "LblNouPas", {16, 78, 110, 16}, es ? "Nueva Contraseña:" : "Nova Contrasenya:");
    EdNouPas = ui::NewEdit(this, "EdNouPas", {130, 74, 160, 22}, MaxContrasenya, ui::CharCase::ecUpperCase);
    LblVerifi = ui::NewLabel(this, "LblVerifi", {16, 108, 110, 16}, es ? "Verificación:" : "Verificació:");
    EdVerifi = ui::NewEdit(this, "EdVerifi", {130, 104, 160, 22}, MaxContrasenya, ui::CharCase::ecUpperCase);
    for (ui::Edit* e : {EdPass, EdNouPas, EdVerifi}) e->setPasswordChar('*');
    OKBtn = ui::NewButton(this, "OKBtn", {16, 148, 86, 28}, es ? "&Aceptar" : "&Acceptar");
    OKBtn->setDefault(true);
    CancelBtn = ui::NewButton(this, "CancelBtn", {112, 148, 86, 28}, es ? "&Cancelar" : "&Cancel.lar", {},
                              ui::mrCancel);
    CancelBtn->setCancel(true);
    BBnHelp = ui::NewButton(this, "BBnHelp", {208, 148, 86, 28}, es ? "A&yuda" : "A&juda");
    OKBtn->OnClick = [this] { OKBtnClick(); };
    BBnHelp->OnClick = [] { ui::ShowHelpContext(90); };
    OnShow = [this] { FormShow(); };
}

void TPasswordDlg::FormShow() {
    const bool canvi = Tag == 1;
    if (!canvi) {
        setCaption("KORVELD: " + TextIdioma("Selecció d'usuari", "Selección de Usuario"));
        EdUser->setEnabled(true);
        EdUser->setFocusPolicy(Qt::StrongFocus);
        for (QWidget* w : {static_cast<QWidget*>(LblNouPas), static_cast<QWidget*>(EdNouPas),
                           static_cast<QWidget*>(LblVerifi), static_cast<QWidget*>(EdVerifi)})
            w->hide();
        LblContra->setVisible(G().DemanaContrasenya);
        EdPass->setVisible(G().DemanaContrasenya);
        EdUser->setFocus();
    } else {
        setCaption("KORVELD: " + TextIdioma("Canviar contrasenya", "Cambiar contraseña"));
        EdUser->setText(G().UsuariActual);
        EdUser->setEnabled(false);
        EdUser->setFocusPolicy(Qt::NoFocus);
        for (QWidget* w : {static_cast<QWidget*>(LblNouPas), static_cast<QWidget*>(EdNouPas),
                           static_cast<QWidget*>(LblVerifi), static_cast<QWidget*>(EdVerifi)})
            w->show();
        EdPass->setFocus();
    }
}

void TPasswordDlg::OKBtnClick() {
    const bool login = Tag == 0;
    if (login && ++IntentsEntrada >= 3) setModalResult(ui::mrCancel);
    dbf::Table users;
    users.open(s(G().DirDbgen), kUsers);
    if (!LocalitzaValor(users, "CUSER", EdUser->Text())) {
        Sona("serraro.wav");
        MissatgeError(TextIdioma("Usuari no existeix.", "Usuario no existe"));
        EdUser->setFocus();
        return;
    }
    if (!G().DemanaContrasenya) {
        marcaActiu(users);
        setModalResult(ui::mrOk);
        return;
    }
    const QString guardada = q(users.asString("CPASS"));
    if (!VerificaContrasenya(EdPass->Text(), guardada)) {
        EdPass->setFocus();
        MissatgeError(TextIdioma("Contrasenya incorrecte", "Contraseña incorrecta"));
        return;
    }
    if (!login) {
        canvia(users);
        return;
    }
    G().UsuariActual = EdUser->Text();
    G().NivellUsuari = std::int16_t(users.asInteger("NNIVELL"));
    G().IdUsuari = std::int16_t(users.asInteger("NIDINTERN"));
    users.edit();
    users.setValue("CACTIU", "S");
    // A plain password of older data is replaced by its hash at its first login, when the column
    // can hold it: a table still at the old width keeps the plain value rather than refuse the login.
    if (!EsHashContrasenya(guardada) && CapHashContrasenya(users))
        users.setValue("CPASS", s(HashContrasenya(EdPass->Text())));
    users.post();
    setModalResult(ui::mrOk);
}

void TPasswordDlg::canvia(dbf::Table& users) {
    if (EdNouPas->Text().isEmpty()) {
        MissatgeError(TextIdioma("Nova contrasenya esta buida.", "Nueva contraseña esta vacia."));
        EdNouPas->setFocus();
        return;
    }
    if (EdNouPas->Text() != EdVerifi->Text()) {
        MissatgeError(TextIdioma("Contrasenya Nova i verificació no coincideixen",
                                 "Contraseña nueva y verificación no coinciden"));
        EdNouPas->setFocus();
        return;
    }
    if (!CapHashContrasenya(users)) {
        MissatgeError(TextTaulaUsuarisAntiga());
        return;
    }
    users.edit();
    users.setValue("CPASS", s(HashContrasenya(EdNouPas->Text())));
    users.post();
    MissatgeInformacio(TextIdioma("Contrasenya Canviada.", "Contraseña cambiada."));
    setModalResult(ui::mrOk);
}

}  // namespace core
