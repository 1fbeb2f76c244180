/*
 * Turns failures raised in handlers into one message box or one call to the program's own handler.
 * An exception caught by Protect() enters through HandleCurrentException, which rethrows it to
 * recover its type and passes it to HandleException. There an abort is dropped, an engine
 * conversion error is reworded in the program's language, and the rest goes to the installed
 * handler or, without one, to ShowException. The installed handler is the one piece of shared
 * state.
 */
#include "ui/exceptions.h"

#include "ui/idioma.h"
#include "ui/messages.h"

namespace ui {

namespace {

// Built on first call, so a handler can be set even during static initialisation. It starts empty,
// which HandleException takes as "use the default box".
ExceptionHandler& installed() {
    static ExceptionHandler h;
    return h;
}

} // namespace

void Abort() {
    throw EAbort();
}

ECamps::ECamps(const QString& catala, const QString& castella) : Exception(TextIdioma(catala, castella)) {}

// Text is static because it runs for the base class, before the members exist. Keeping the three
// parts lets WithField rebuild the message later with a field name.
EConvertError::EConvertError(Kind kind, const QString& value, const QString& field)
    : Exception(Text(kind, value, field)), kind_(kind), value_(value), field_(field) {}

EConvertError::EConvertError(const dbf::ValueError& e)
    : EConvertError(e.kind, QString::fromStdString(e.text), QString::fromStdString(e.field)) {}

QString EConvertError::Text(Kind kind, const QString& value, const QString& field) {
    const bool camp = !field.isEmpty();
    QString t;
    switch (kind) {
    case Kind::Number:
        t = camp ? TextIdioma(QStringLiteral("'%1' no és un valor numèric vàlid per al camp %2"),
                              QStringLiteral("'%1' no es un valor numérico válido para el campo %2"))
                 : TextIdioma(QStringLiteral("'%1' no és un valor numèric vàlid"),
                              QStringLiteral("'%1' no es un valor numérico válido"));
        break;
    case Kind::Integer:
        t = camp ? TextIdioma(QStringLiteral("'%1' no és un valor enter vàlid per al camp %2"),
                              QStringLiteral("'%1' no es un valor entero válido para el campo %2"))
                 : TextIdioma(QStringLiteral("'%1' no és un valor enter vàlid"),
                              QStringLiteral("'%1' no es un valor entero válido"));
        break;
    case Kind::Date:
        t = camp ? TextIdioma(QStringLiteral("'%1' no és una data vàlida per al camp %2"),
                              QStringLiteral("'%1' no es una fecha válida para el campo %2"))
                 : TextIdioma(QStringLiteral("'%1' no és una data vàlida"), QStringLiteral("'%1' no es una fecha válida"));
        break;
    case Kind::Logical:
        t = camp ? TextIdioma(QStringLiteral("'%1' no és un valor lògic vàlid per al camp %2"),
                              QStringLiteral("'%1' no es un valor lógico válido para el campo %2"))
                 : TextIdioma(QStringLiteral("'%1' no és un valor lògic vàlid"),
                              QStringLiteral("'%1' no es un valor lógico válido"));
        break;
    case Kind::NumberTooWide:
        t = camp ? TextIdioma(QStringLiteral("El valor %1 no cap al camp %2"), QStringLiteral("El valor %1 no cabe en el campo %2"))
                 : TextIdioma(QStringLiteral("El valor %1 no cap al camp"), QStringLiteral("El valor %1 no cabe en el campo"));
        break;
    case Kind::TextTooLong:
        t = camp ? TextIdioma(QStringLiteral("El text '%1' és massa llarg per al camp %2"),
                              QStringLiteral("El texto '%1' es demasiado largo para el campo %2"))
                 : TextIdioma(QStringLiteral("El text '%1' és massa llarg"), QStringLiteral("El texto '%1' es demasiado largo"));
        break;
    }
    // The two-argument arg() fills both places in one pass, so a typed value containing "%2" stays
    // as typed. Number with "12a" and field "PREU" gives "'12a' no és un valor numèric vàlid per
    // al camp PREU" in Catalan.
    return camp ? t.arg(value, field) : t.arg(value);
}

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
    // The engine words a value that does not convert in English: the user reads it in the language.
    if (auto* v = dynamic_cast<const dbf::ValueError*>(&e)) return HandleException(EConvertError(*v));
    // The handler may itself fail (a log that cannot be written): the message still shows.
    try {
        if (installed())
            installed()(e);
        else
            ShowException(e);
    } catch (...) {
        // A second failure is swallowed because Protect() is noexcept: an exception escaping here
        // would end the program.
        try {
            ShowException(e);
        } catch (...) {
        }
    }
}

void HandleCurrentException() {
    try {
        // Valid only while an exception is being handled; a bare throw outside a catch block calls
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(Exception(QStringLiteral("Unknown exception")));
    }
}

} // namespace ui
