// Number and date formatting and reading with the class library's rules, in the program's regional
// settings (Catalan/Spanish: "." thousands, "," decimals, "dd/mm/yyyy", "hh:nn:ss", no currency
// sign). Every text the program formats itself goes through here.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace ui {

struct FormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString CurrencyString; // the program formats amounts with no currency sign
    int CurrencyDecimals = 2;
};

// The settings in use for the whole run (start-up may change them).
FormatSettings& Formats();

// FormatFloat: a pattern of up to three sections "positive;negative;zero". In a section "0" is a
// digit always shown, "#" a digit shown when significant, "." the place of the decimal separator,
// "," anywhere turns on thousand separators, text in '...' or "..." and any other character is
// copied. One section: negatives get a leading "-". An empty negative or zero section uses the
// first. A value that rounds to zero in its section is formatted as zero. Rounding is half away
// from zero on the value's 15 significant digits. An empty pattern formats as FloatToStr.
QString FormatFloat(const QString& format, double value);

enum class FloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// ffGeneral: the shortest text of at most `precision` significant digits (scientific when the
// exponent is at least `precision` or below -5); ffFixed: `digits` decimals; ffNumber: also
// thousand separators; ffCurrency: as ffNumber with the currency string (none) and "-" before.
QString FloatToStrF(double value, FloatFormat format, int precision, int digits);
QString FloatToStr(double value); // ffGeneral, 15 digits

// An amount with no currency sign and `decimals` decimals: "1.234,56", "-1.234,56".
QString FormatCurrency(double value, int decimals);

// FormatDateTime: "d", "dd", "ddd", "dddd", "ddddd" (short date), "m", "mm", "mmm", "mmmm", "yy",
// "yyyy", "h", "hh", "n", "nn" (and "m"/"mm" right after an hour), "s", "ss", "z", "zzz", "t" (short
// time), "tt" (long time), "c" (short date and long time), "/" and ":" (the separators), quoted
// literals. Day and month names follow the program's language. An invalid date formats as "".
QString FormatDateTime(const QString& format, const QDateTime& dt);
QString FormatDateTime(const QString& format, const QDate& d);
QString DateToStr(const QDate& d); // ShortDateFormat; "" for a null date
QString TimeToStr(const QTime& t); // LongTimeFormat

// Reading. A number accepts "," or "." as its decimal separator (one of them, once), an optional sign
// and exponent, blanks around. Each throws EConvertError, worded in the program's language.
double StrToFloat(const QString& s);
bool TryStrToFloat(const QString& s, double& out);
double StrToFloatDef(const QString& s, double def);
int StrToInt(const QString& s); // also "$1F" hexadecimal
bool TryStrToInt(const QString& s, int& out);
int StrToIntDef(const QString& s, int def);
// Today's date as the date reading takes it (a missing year, a two-digit year's century); tests
// set a fixed day. Null: the system clock.
extern QDate (*gToday)();
QDate Today();
// Day, month and year in the order of ShortDateFormat, separated by the date separator ("-" and "."
// also accepted); two numbers take the current year; a two-digit year the current century.
QDate StrToDate(const QString& s);
bool TryStrToDate(const QString& s, QDate& out);

// Rounds to whole units, half to even (2.5 gives 2, 3.5 gives 4): amounts of companies that keep
// 0 decimals.
double RoundHalfEven(double value);

} // namespace ui
