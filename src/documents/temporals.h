// The ranges of the temporary line tables of "DBGEN". Every station and every company shares those
// tables, so each document form claims a number of its own for the lines it edits, for as long as
// it is open: the user's temporary number (the negative of the internal number) when no other
// station holds it, otherwise the first free number from -100001 down. The claim is a write lock on
// one byte of the temporary table, far from the bytes dBase locks records with, taken on an open
// file description of its own, so a station that dies gives its number back with its lock. A new
// claim empties what a dead station left in its range.
#pragma once

#include "dbf/table.h"

#include <QString>

namespace documents {

class RangTemporal {
public:
    RangTemporal() = default;
    ~RangTemporal();
    RangTemporal(const RangTemporal&) = delete;
    RangTemporal& operator=(const RangTemporal&) = delete;

    // Claims a number on the temporary table `fitxer` of `dir` (dir/fitxer must exist); the lines
    // left under it are deleted. ui::Exception when every number is held.
    void Reserva(const QString& dir, const QString& fitxer);
    void Allibera();
    bool Reservat() const { return fd_ >= 0; }
    // The number the claimed lines carry (0 before a claim).
    double Numero() const { return numero_; }

private:
    int fd_ = -1;
    double numero_ = 0;
};

// Empties one document's range of a temporary-lines table and leaves the table ranged on it. The
// index keeps the keys of deleted rows and cursors step over them, so lines deleted where they stand
// would lie in the station's range for every later document: each line first leaves every range
// (line 99999, which no reader's range (number, 0)..(number, 9999) holds), then is deleted, in file
// order.
void BuidaLiniesTemporals(dbf::Table& t, double numero);

} // namespace documents
