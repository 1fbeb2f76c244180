// The settings file "KORVELD.ini" of the program directory: read at start, written at exit.
#pragma once

#include <QString>

namespace core {

// Fills the globals from the settings (a missing file or key gives the defaults). A real or an
// integer that does not convert throws ui::EConvertError, before any global has changed.
void LlegeixConfiguracio();
// Writes every key of the settings, in the program's order.
void GravaConfiguracio();

// The path of the settings file: DirPrograma + NomArxiuIni.
QString CamiConfiguracio();

}  // namespace core
