/*
 * Claims a number by locking one byte of the temporary table, then empties the lines stored under
 * its negative. The lock comes before the clean-up, so rows are deleted under a number that no
 * other holder can be using. The open descriptor is the claim itself: closing it gives the number
 * back.
 */
#include "documents/temporals.h"

#include "core/camins.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "documents/factures.h"
#include "documents/linies.h"
#include "ui/exceptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace documents {

namespace {

// The claim bytes lie well below dBase's record locks (counted down from 0xEFFFFFFE) and below the
// engine's open-mode byte (above those).
constexpr off_t kBaseReserva = 0x40000000;
// The pool starts above the user numbers that Reserva accepts (1 to 100000), so the two kinds of
// slot never meet.
constexpr long kPrimerLliure = 100001;
constexpr long kUltim = 999999; // document numbers hold 7 characters, the sign included

// Does not wait: false means another holder has the byte, and any other failure throws. Locks of
// this kind also conflict between two descriptions in one process, so two forms of the same
// program get different numbers.
bool bloqueja(int fd, long slot) {
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kBaseReserva + off_t(slot);
    l.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &l) == 0) return true;
    if (errno == EACCES || errno == EAGAIN) return false;
    throw ui::Exception(QStringLiteral("Cannot lock the temporary lines: ") + QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

RangTemporal::~RangTemporal() {
    Allibera();
}

void RangTemporal::Reserva(const QString& dir, const QString& fitxer) {
    // An earlier claim goes first; its lock would otherwise conflict with the new descriptor. User
    // 12 gets slot 12 and number -12; if that is taken, the search starts at -100001.
    Allibera();
    const QString cami = core::Cami(dir, fitxer);
    // A write lock needs a descriptor open for writing, and close-on-exec keeps a child program
    // from holding the lock alive.
    const int fd = ::open(cami.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw ui::Exception(core::TextIdioma("No es pot obrir la taula temporal ", "No se puede abrir la tabla temporal ") +
                            cami + ": " + QString::fromLocal8Bit(strerror(errno)));
    long slot = 0;
    try {
        const long propi = core::G().IdUsuari;
        if (propi > 0 && propi < kPrimerLliure && bloqueja(fd, propi)) slot = propi;
        for (long s = kPrimerLliure; slot == 0 && s <= kUltim; ++s)
            if (bloqueja(fd, s)) slot = s;
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (slot == 0) {
        ::close(fd);
        throw ui::Exception(core::TextIdioma("Totes les línies temporals estan ocupades.",
                                             "Todas las líneas temporales están ocupadas."));
    }
    // From here the object owns the descriptor, so if the clean-up below throws, Allibera or the
    // destructor still releases it.
    fd_ = fd;
    numero_ = -double(slot);
    // What a station that died left under this number belongs to nobody now.
    dbf::Table t;
    t.open(dir.toStdString(), fitxer.toStdString(), dbf::OpenMode::Shared, "FRALIN");
    BuidaLiniesTemporals(t, numero_);
}

void RangTemporal::Allibera() {
    if (fd_ < 0) return;
    ::close(fd_); // closing this description releases its lock, and only its lock
    fd_ = -1;
    numero_ = 0;
}

void BuidaLiniesTemporals(dbf::Table& t, double numero) {
    constexpr int kLiniaFora = 99999;
    RangLinies(t, numero);
    // Record numbers are collected first, because changing NNUMLIN moves a row in the index being
    // walked.
    std::vector<long> files;
    for (t.first(); !t.eof(); t.next())
        files.push_back(t.recNo());
    t.cancelRange();
    // With no range and no index, goTo reaches a record by number and the new key cannot shift the
    // cursor.
    t.setIndexName("");
    try {
        for (long recno : files) {
            t.goTo(recno);
            t.edit();
            t.setValue("NNUMLIN", dbf::Value(kLiniaFora));
            t.post();
            t.deleteRecord();
        }
    } catch (...) {
        // A failed post can leave the edit pending; it is dropped before the range is set again
        // and the error passed on.
        if (t.state() != dbf::State::Browse) t.cancel();
        RangLinies(t, numero);
        throw;
    }
    RangLinies(t, numero);
}

} // namespace documents
