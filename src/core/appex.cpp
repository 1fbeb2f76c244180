#include "core/appex.h"

#include "core/dialegs.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The log opened for appending, never through a symbolic link: the program directory is shared,
// and a link placed there would have every station append wherever it points. A link in its place
// is removed and a new log started (`avis` tells so); -1 when the log cannot be opened.
int obreLog(const QString& cami, QString* avis) {
    const QByteArray nom = QFile::encodeName(cami);
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(nom.constData(), flags, 0666);
    if (fd < 0 && errno == ELOOP) {
        if (::unlink(nom.constData()) != 0) return -1;
        fd = ::open(nom.constData(), flags | O_EXCL, 0666);
        if (fd >= 0 && avis)
            *avis = TextIdioma(
                "L'arxiu " + cami + " era un enllaç simbòlic: s'ha tret i s'ha començat un registre nou.",
                "El archivo " + cami +
                    " era un enlace simbólico: se ha quitado y se ha empezado un registro nuevo.");
    }
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool TAppException::EscriuRegistre(const QString& message, QString* avis) const {
    if (errorLog_.isEmpty()) return false;
    QString record;
    if (!userName_.isEmpty()) record += "Usuari: " + userName_ + "\r\n";
    record += QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss") + "\r\n";
    record += message + "\r\n\r\n";
    // One write per record on a file opened for appending: stations sharing the log don't interleave.
    const int fd = obreLog(errorLog_, avis);
    if (fd < 0) return false;
    const QByteArray bytes = record.toUtf8();
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

void TAppException::GestionaExcepcio(const QString& message) {
    QString avis;
    EscriuRegistre(message, &avis);
    if (showExcep_) MissatgeError(avis.isEmpty() ? message : message + "\n\n" + avis);
}

void TAppException::GestionaExcepcio(const std::exception& e) { GestionaExcepcio(QString::fromUtf8(e.what())); }

}  // namespace core
