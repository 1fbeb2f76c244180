// The settings file "KORVELD.ini" of the program directory: read at start, written at exit.
#pragma once

#include <QString>

namespace core {

// Fills the globals from the settings (a missing file or key gives the defaults). A real or an
// integer that does not convert, or lies outside its range, throws ui::EConvertError naming the
// file, the section and the key, before any global has changed.
void LlegeixConfiguracio();
// Writes every key of the settings, in the program's order. The file is never written through a
// symbolic link: a link in its place is removed first (and the box says so), so the settings go
// into a file of the program directory and nowhere else.
void GravaConfiguracio();

// The numbers of the settings that the preferences can change, each with the range it is kept in so
// that whatever is taken reads back at the next start: the withholding percentage 0 to 100, the
// default VAT type 0 to 99 (two digits, as VAT types are) and the euro rate, a positive number.
enum class ValorConfiguracio { IRPF, IvaCompres, Euro };
// The text converted and checked; false when it does not convert or is out of range.
bool ConverteixValor(ValorConfiguracio valor, const QString& text, double& resultat);
// "a number from 0 to 100" and the like, in the interface language.
QString TextIntervalValor(ValorConfiguracio valor);

// A symbolic link at `cami` (a file the program writes in the shared program directory) is removed,
// and a box says so; throws ui::Exception when it cannot be removed. Anything else is left alone.
void TreuEnllac(const QString& cami);

// The path of the settings file: DirPrograma + NomArxiuIni.
QString CamiConfiguracio();

// A real as its shortest decimal text, with the decimal separator in use (the settings file and
// the preferences window show reals this way). The float form is the shortest that reads back as
// the same single-precision value.
QString TextReal(double value);
QString TextReal(float value);

}  // namespace core
