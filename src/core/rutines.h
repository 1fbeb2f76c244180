// Plain text, file and date helpers that every window calls. They keep no state between calls;
// texts are cut to 255 characters as the original length-prefixed texts were.
#pragma once

#include <QDate>
#include <QString>

namespace core {

constexpr int MaxText = 255;

QString TreuEspais(const QString& s);         // without trailing blanks
bool EsBuit(const QString& s);                // blank or empty
QString Espais(int count);
QString RepeteixCaracter(QChar c, int count);
QString AlineaDreta(const QString& s, int width);  // cut to width, or blanks on the left
QString OmpleZeros(const QString& s, int width);   // "0" on the left up to width
bool ConteText(const QString& part, const QString& text);
// The leading run of digits and "-" as an integer; 0 when there is none. A run that is not an
// integer ("-", "1-2") throws std::invalid_argument, the class library's conversion error.
int EnterInicial(const QString& s);
QString NomArxiuBase(const QString& path);    // file name before its first "."

// Display name of a client or supplier: kind "Entitat"/"Entidad" gives the name alone; mode "C"
// gives "NAME, FIRST", any other mode "FIRST NAME".
QString NomEntitat(const QString& nom, const QString& nomPropi, const QString& genere, const QString& mode);

// Copies a file byte for byte with the source's modification time; throws std::runtime_error
// naming the file when the source is missing or the copy fails (the destination is then untouched).
void CopiaArxiu(const QString& source, const QString& destination);
qint64 MidaArxiuMilers(const QString& path);  // size in bytes / 1000, truncated; 0 when missing

// A random whole number 0..65534 as text, for work table names.
QString NumTaulaTemporal();

// Date helpers.
bool DataBuida(const QString& maskText);       // "", "  /  /  " or "  /  /    "
QDate UltimDiaMes(const QDate& d);             // last day of the date's month (Gregorian leap years)
int AnysEntre(const QDate& from, const QDate& to);   // whole years by year and month; -1 when from is later
int MesosEntre(const QDate& from, const QDate& to);  // months from..to both counted; 0 when from is later

}  // namespace core
