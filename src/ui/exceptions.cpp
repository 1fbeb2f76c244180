#include "ui/exceptions.h"

#include "ui/idioma.h"
#include "ui/messages.h"

namespace ui {

namespace {

ExceptionHandler& installed() {
    static ExceptionHandler h;
    return h;
}

} // namespace

void Abort() {
    throw EAbort();
}

ECamps::ECamps(const QString& catala, const QString& castella) : Exception(TextIdioma(catala, castella)) {}

ExceptionHandler SetApplicationExceptionHandler(ExceptionHandler handler) {
    return std::exchange(installed(), std::move(handler));
}

void ShowExceptionMessage(const QString& message) {
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.')) text += QLatin1Char('.');
    MessageDlg(text, MsgDlgType::mtError, mbOK, 0);
}

void ShowException(const std::exception& e) {
    ShowExceptionMessage(QString::fromUtf8(e.what()));
}

void HandleException(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    // The handler may itself fail (a log that cannot be written): the message still shows.
    try {
        if (installed())
            installed()(e);
        else
            ShowException(e);
    } catch (...) {
        try {
            ShowException(e);
        } catch (...) {
        }
    }
}

void HandleCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception(QStringLiteral("Unknown exception")));
    }
}

} // namespace ui
