// Copying rows between dBase tables through local SQL and batch moves: appending another file's rows
// into a table, and making a new table (empty, or holding what a query selects) from another one.
#pragma once

#include "dbf/table.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace core {

// Values of the named parameters of a condition (":taula"), always bound, never pasted.
using ParametresSql = std::vector<std::pair<std::string, dbf::Value>>;

struct ResultatAfegir {
    bool fet = false;   // the move ran (the source existed and some field matched)
    long afegides = 0;  // rows appended
    long problemes = 0; // rows that did not convert, kept in a problem table beside the destination
    QString taulaProblemes; // its path: "problem" + a number of this move + ".dbf"; empty when none
};

// Appends the rows of the dBase file `origen` (a path; "\" separates too) that the condition selects
// into the open table `desti`, matching fields by name. A missing source, a source with no field of
// the destination's and rows that do not convert are told in a box; the destination is refreshed.
ResultatAfegir AfegeixArxiuATaula(dbf::Table& desti, const QString& origen, const QString& condicio = {},
                                  const ParametresSql& parametres = {});

// Creates dirDesti/arxiuDesti with the fields of dirOrigen/arxiuOrigen and no rows.
void CreaCopiaBuida(const QString& dirOrigen, const QString& arxiuOrigen, const QString& dirDesti,
                    const QString& arxiuDesti);

// Creates dirDesti/arxiuDesti holding the rows of the source that the clause selects (the caller
// passes the whole clause: "where ... order by ...").
void CopiaConsultaATaula(const QString& dirOrigen, const QString& arxiuOrigen, const QString& dirDesti,
                         const QString& arxiuDesti, const QString& clausula,
                         const ParametresSql& parametres = {});

} // namespace core
