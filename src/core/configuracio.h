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

// A real as its shortest decimal text, with the decimal separator in use (the settings file and
// the preferences window show reals this way). The float form is the shortest that reads back as
// the same single-precision value.
QString TextReal(double value);
QString TextReal(float value);

}  // namespace core
