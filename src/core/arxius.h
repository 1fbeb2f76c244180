// The shared table holder: the tables every window uses for look-ups, and the numbering and
// stock engine of the program (NUMERA.DBF counters, ARTIEM.DBF stock).
#pragma once

#include "dbf/table.h"

#include <QString>

#include <functional>

namespace core {

class TFArx {
public:
    TFArx();
    ~TFArx();

    dbf::Table TableClients, TableGRCLI, TableVDORS;
    dbf::Table TableArtic, TableGRART, TableGREOS, TablePROVEID, TableCompoa;
    dbf::Table TableArtiem, TableTIVA, TableALBA;
    dbf::Table TableConcep;

    // Closes every table; the next use opens it on the open company's directories.
    void TancaTaules();

    // "S" when the table is numbered automatically in that directory's NUMERA.DBF; "N" otherwise.
    QString NumAuto(const QString& taula, const QString& dir);
    // Takes the next number (stored at once, never given back); empty when the table has no row.
    QString Numeracio(const QString& taula, const QString& dir);
    // Takes the next number that `usat` does not find already in use (records copied from another
    // company without its counters): the counter moves past the used ones in the same step, and the
    // first number passed over goes to `primerUsat`. Empty when the table has no row or no free
    // number turns up.
    QString NumeracioLliure(const QString& taula, const QString& dir,
                            const std::function<bool(const QString& numero)>& usat, QString* primerUsat = nullptr);

    // Moves the stock of every row (CCODIART, QUANT) of a lines table: "Resta" subtracts, any
    // other word adds. The table is left at its end.
    void OperaEstoc(dbf::Table& linies, const QString& operacio);
    void OperaEstoc2(const QString& codi, double quantitat, const QString& operacio);

    // Rebuilds ARTIEM.DBF of the open company from its articles and every movement table.
    // progress(step, maximum) is called as it goes; nothing changes when a table can't be had.
    void RecalculaEstoc(const std::function<void(long, long)>& progress = {});

    // Where a movement lands: the stock table itself, or the stock being rebuilt in memory.
    using Destinacio = std::function<void(const QString& codi, double delta)>;

private:
    void mou(const QString& codi, double quantitat, const QString& operacio, bool compostos, const Destinacio& dest);
    void sumaEstoc(const QString& codi, double delta);
};

// The one instance, created at start-up.
TFArx*& FArx();

}  // namespace core
