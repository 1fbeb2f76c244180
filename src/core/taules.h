// Keyed look-ups and existence tests on tables, and the copying of tables through local SQL.
#pragma once

#include "dbf/table.h"

#include <QString>

namespace core {

std::string s(const QString& q);
QString q(const std::string& s);

// True when the dataset has no rows; the current row is kept.
bool TaulaBuida(dbf::Dataset& d);

// Sequential search for the row whose field text equals the value exactly, from the first row or,
// with mode "CONT", from the row after the current one. Not found: the table goes back to where it
// was. False at once for a closed table or a field it does not have.
bool LocalitzaValor(dbf::Table& t, const QString& camp, const QString& valor, const QString& mode = {});

// Whether the value is a key of the table through the tag. With acceptaBuit, an empty text of kind
// "C" and "0" of kind "N" are true without looking. The table's tag is put back.
bool ExisteixCodi(const QString& valor, dbf::Table& t, const QString& tag, bool acceptaBuit, const QString& tipus);
// One field of the row found by key through the tag ("" when not found); the tag is put back.
QString AgafaCamp(const QString& valor, dbf::Table& t, const QString& camp, const QString& tag);

}  // namespace core
