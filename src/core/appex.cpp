#include "core/appex.h"

#include "core/dialegs.h"

#include <QDateTime>
#include <QFile>

namespace core {

bool TAppException::EscriuRegistre(const QString& message) const {
    if (errorLog_.isEmpty()) return false;
    QString record;
    if (!userName_.isEmpty()) record += "Usuari: " + userName_ + "\r\n";
    record += QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss") + "\r\n";
    record += message + "\r\n\r\n";
    // One write per record on a file opened for appending: stations sharing the log don't interleave.
    QFile f(errorLog_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = record.toUtf8();
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok;
}

void TAppException::GestionaExcepcio(const QString& message) {
    EscriuRegistre(message);
    if (showExcep_) MissatgeError(message);
}

void TAppException::GestionaExcepcio(const std::exception& e) { GestionaExcepcio(QString::fromUtf8(e.what())); }

}  // namespace core
