#include "ui/messages.h"

#include "ui/idioma.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

MessageResponder& responder() {
    static MessageResponder r;
    return r;
}

// Buttons in the order the box shows them.
constexpr MsgDlgBtn kOrder[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll};

int resultOf(MsgDlgBtn b) {
    switch (b) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    }
    return mrNone;
}

QMessageBox::ButtonRole roleOf(MsgDlgBtn b) {
    switch (b) {
    case mbYes:
        return QMessageBox::YesRole;
    case mbNo:
        return QMessageBox::NoRole;
    case mbOK:
        return QMessageBox::AcceptRole;
    case mbCancel:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::ActionRole;
    }
}

// What Esc and the window's close answer: Cancel when there is one, else No, else OK.
int escapeResult(MsgDlgButtons buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    return mrCancel;
}

int showBox(const MessageRequest& r) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.type) {
    case MsgDlgType::mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgDlgType::mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgDlgType::mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgDlgType::mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgDlgType::mtCustom:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    std::vector<std::pair<QAbstractButton*, int>> made;
    QPushButton* escape = nullptr;
    const int esc = escapeResult(r.buttons);
    for (MsgDlgBtn b : kOrder) {
        if (!(r.buttons & b)) continue;
        QPushButton* pb = box.addButton(ButtonText(b), roleOf(b));
        made.emplace_back(pb, resultOf(b));
        if (made.size() == 1) box.setDefaultButton(pb);
        if (resultOf(b) == esc) escape = pb;
    }
    if (escape) box.setEscapeButton(escape);
    box.exec();
    for (auto& [button, result] : made)
        if (box.clickedButton() == button) return result;
    return esc;
}

} // namespace

MessageResponder SetMessageResponder(MessageResponder r) {
    return std::exchange(responder(), std::move(r));
}

QString MessageCaption(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::mtWarning:
        return TextIdioma(QStringLiteral("Avís"), QStringLiteral("Aviso"));
    case MsgDlgType::mtError:
        return QStringLiteral("Error");
    case MsgDlgType::mtInformation:
        return TextIdioma(QStringLiteral("Informació"), QStringLiteral("Información"));
    case MsgDlgType::mtConfirmation:
        return TextIdioma(QStringLiteral("Confirmació"), QStringLiteral("Confirmación"));
    case MsgDlgType::mtCustom:
        break;
    }
    return QApplication::applicationDisplayName();
}

QString ButtonText(MsgDlgBtn b) {
    switch (b) {
    case mbYes:
        return QStringLiteral("&Sí");
    case mbNo:
        return QStringLiteral("&No");
    case mbOK:
        return TextIdioma(QStringLiteral("D'&acord"), QStringLiteral("&Aceptar"));
    case mbCancel:
        return TextIdioma(QStringLiteral("&Cancel·lar"), QStringLiteral("&Cancelar"));
    case mbAbort:
        return TextIdioma(QStringLiteral("A&vortar"), QStringLiteral("A&bortar"));
    case mbRetry:
        return TextIdioma(QStringLiteral("&Reintentar"), QStringLiteral("&Reintentar"));
    case mbIgnore:
        return TextIdioma(QStringLiteral("&Ignorar"), QStringLiteral("&Ignorar"));
    case mbAll:
        return TextIdioma(QStringLiteral("&Tots"), QStringLiteral("&Todos"));
    }
    return {};
}

int MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons, int helpContext) {
    if (buttons == 0) buttons = mbOK;
    MessageRequest r{text, MessageCaption(type), type, buttons, helpContext};
    if (responder()) return responder()(r);
    return showBox(r);
}

void ShowMessage(const QString& text) {
    MessageDlg(text, MsgDlgType::mtCustom, mbOK, 0);
}

ScopedMessageResponder::ScopedMessageResponder(int defaultAnswer, std::deque<int> answers)
    : defaultAnswer_(defaultAnswer), answers_(std::move(answers)) {
    previous_ = SetMessageResponder([this](const MessageRequest& r) {
        requests_.push_back(r);
        if (onRequest) onRequest(r);
        if (answers_.empty()) return defaultAnswer_;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

ScopedMessageResponder::~ScopedMessageResponder() {
    SetMessageResponder(std::move(previous_));
}

int PreguntaGravar() {
    return MessageDlg(
        TextIdioma(QStringLiteral("Gravar les modificacions?"), QStringLiteral("Grabar las modificaciones?")),
        MsgDlgType::mtConfirmation, mbYesNo, 0);
}

int PreguntaPerdre() {
    return MessageDlg(TextIdioma(QStringLiteral("¿Perdre les modificacions?"),
                                 QStringLiteral("¿Perder las modificaciones?")),
                      MsgDlgType::mtConfirmation, mbYesNo, 0);
}

void AvisRegistreGravat(const QString& codi) {
    MessageDlg(TextIdioma(QStringLiteral("Registre Gravat amb el codi: "),
                          QStringLiteral("Registro grabado con el código: ")) +
                   codi,
               MsgDlgType::mtInformation, mbOK, 0);
}

void AvisRegistreGravat(const QString& codi, const QString& usat) {
    if (usat.isEmpty()) return AvisRegistreGravat(codi);
    MessageDlg(TextIdioma(QStringLiteral("El codi %1 ja existia. Registre Gravat amb el codi: %2"),
                          QStringLiteral("El código %1 ya existía. Registro grabado con el código: %2"))
                   .arg(usat, codi),
               MsgDlgType::mtInformation, mbOK, 0);
}

void AvisCodiExisteix(const QString& codi, const QString& nom) {
    MessageDlg(TextIdioma(QStringLiteral("El codi "), QStringLiteral("El código ")) + codi +
                   TextIdioma(QStringLiteral(" ja existeix. Correspon a "),
                              QStringLiteral(" ya existe. Corresponde a ")) +
                   nom + QLatin1Char('.'),
               MsgDlgType::mtError, mbOK, 0);
}

int PreguntaEsborrar(const QString& nom) {
    return MessageDlg(TextIdioma(QStringLiteral("Esborrar el registre corresponent a "),
                                 QStringLiteral("Borrar el registro correspondiente a ")) +
                          nom,
                      MsgDlgType::mtConfirmation, mbYesNo, 0);
}

int PreguntaImprimirFitxa() {
    return MessageDlg(
        TextIdioma(QStringLiteral("Imprimir la fitxa?: "), QStringLiteral("¿Imprimir la ficha? ")),
        MsgDlgType::mtConfirmation, mbYesNo, 0);
}

void Beep() {
    QApplication::beep();
}

} // namespace ui
