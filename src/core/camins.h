// Paths of the installation. Stored names use "\" and any letter case ("DBGEN" and "dbgen",
// "Format" and "FORMAT"); on disk each part of a path is looked up without regard to case.
#pragma once

#include <QString>

namespace core {

// dir joined with a relative name whose parts are separated by "\" or "/". Each part that exists
// with another case is taken as it is on disk; parts that don't exist keep the case given.
QString Cami(const QString& dir, const QString& name);

// The program directory: KORVELD_DIR when set, else the executable's directory; ends with "/".
QString DirectoriPrograma();

}  // namespace core
