/*
 * Turns numbers, dates and times into text and reads them back, taking separators and default
 * patterns from the shared Formats() and names from the language in use. Fixed, amount and pattern
 * output gets its digits from roundDecimal: fixedText lays them out directly, while FormatFloat
 * picks a section, has analyse count its decimals, rounds to that many and lets applySection fill
 * the placeholders. General output rounds to significant digits in generalText instead.
 * FormatDateTime walks its pattern once and calls itself for composite letters. The Try readers do
 * the parsing and report failure by result; the other readers wrap them and throw or return a
 * default.
 */
#include "ui/format.h"

#include "ui/exceptions.h"
#include "ui/idioma.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui {

// One object for the whole program, built on the first call. Callers get a reference and the
// functions below read it at the moment they format, so a changed field shows in the next text
// produced.
FormatSettings& Formats() {
    static FormatSettings s;
    return s;
}

namespace {

// The digits of |value| rounded (half away from zero) to `decimals` places, taken from its 15
// significant digits: the integer part without leading zeros ("" for 0) and exactly `decimals`
// fraction digits.
struct Rounded {
    std::string ip, fp;
    // True when no kept digit differs from 0, so that callers can leave out the minus of a value
    // such as -0.004 shown with 2 decimals.
    bool zero = true;
};

// Expects a finite value that is not negative; callers take the absolute value and deal with NaN
// and infinity first. Working on decimal text hides the binary error of a double: 1.005 is stored
// slightly below 1.005, but its 15 digits read 100500000000000, so 2 decimals give 1.01.
Rounded roundDecimal(double av, int decimals) {
    Rounded r;
    if (decimals < 0) decimals = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.14e", av);
    std::string d;
    // One digit before the point and 14 after it make the 15 significant digits; the point at
    // index 1 is skipped, so d holds digits alone.
    d += buf[0];
    d.append(buf + 2, 14);
    const char* e = std::strchr(buf, 'e');
    // The exponent counts from the first digit: 123.4 prints as 1.234e+02, so pos is 3. For 0.005
    // it is -2, which means two zeros stand between the point and the first digit.
    int pos = std::atoi(e + 1) + 1; // digits before the decimal point
    const int keep = pos + decimals;
    // Below zero, even the first significant digit lies more than one place past the last decimal
    // kept, so it cannot round up: 0.0005 at 2 decimals has keep -1 and becomes zero. With keep 0
    // the first digit still decides: 0.005 at 2 decimals becomes 0.01.
    if (keep < 0) {
        d.clear();
    } else if (keep < int(d.size())) {
        const bool up = d[size_t(keep)] >= '5';
        d.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            // The carry runs left through the nines. 999.995 at 2 decimals keeps 99999 and rounds
            // up, so all five digits turn to 0.
            while (i >= 0 && d[size_t(i)] == '9')
                d[size_t(i--)] = '0';
            if (i < 0) {
                // The carry went past the first digit, or no digit was kept at all. The new
                // leading 1 shifts the point by one place, hence ++pos: 00000 becomes 100000 with
                // pos 4, which reads 1000.00.
                d.insert(d.begin(), '1');
                ++pos;
            } else {
                ++d[size_t(i)];
            }
        }
    }
    const int len = int(d.size());
    // Places beyond the digits held are filled with 0, so numbers longer than 15 digits end in
    // zeros.
    for (int i = 0; i < pos; ++i)
        r.ip += i < len ? d[size_t(i)] : '0';
    for (int k = 0; k < decimals; ++k) {
        const int idx = pos + k;
        // A negative idx is a zero between the point and the first digit; an idx past the end is
        // padding.
        r.fp += idx >= 0 && idx < len ? d[size_t(idx)] : '0';
    }
    size_t nz = r.ip.find_first_not_of('0');
    // Zero is left as an empty string, which lets a pattern such as "#.##" show no integer digit;
    // fixedText puts the "0" back itself.
    r.ip = nz == std::string::npos ? std::string() : r.ip.substr(nz);
    r.zero = r.ip.empty() && r.fp.find_first_not_of('0') == std::string::npos;
    return r;
}

QString groupThousands(const std::string& ip) {
    QString out;
    const int n = int(ip.size());
    for (int i = 0; i < n; ++i) {
        out += QLatin1Char(ip[size_t(i)]);
        // Counts the digits still to come, so groups are formed from the right: in 1234567 a
        // separator follows the 1 (6 left) and the 4 (3 left).
        const int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += Formats().ThousandSeparator;
    }
    return out;
}

// Shared by the fixed, number and currency formats. Negative `digits` count as 0, because
// roundDecimal raises them.
QString fixedText(double value, int digits, bool thousands) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Rounded r = roundDecimal(std::fabs(value), digits);
    QString s;
    // The sign depends on the rounded digits, so -0.004 with 2 decimals gives "0,00" and not
    // "-0,00".
    if (value < 0 && !r.zero) s += QLatin1Char('-');
    const std::string ip = r.ip.empty() ? std::string("0") : r.ip;
    s += thousands ? groupThousands(ip) : QString::fromLatin1(ip.c_str());
    if (digits > 0) s += Formats().DecimalSeparator + QString::fromLatin1(r.fp.c_str());
    return s;
}

// Gives the shortest text within `precision` significant digits; a precision outside 1 to 15
// counts as 15. Printing in exponent form first means that the rounding, and any carry into the
// exponent, is done before the layout is chosen: 9.99 at precision 2 prints as 1.0e+01 and becomes
// "10".
QString generalText(double value, int precision) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (precision < 1 || precision > 15) precision = 15;
    if (value == 0) return QStringLiteral("0");
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    std::string d;
    d += buf[0];
    const char* e = std::strchr(buf, 'e');
    // With precision 1 the printed text has no point, as in 5e+00, and there are no further digits
    // to take.
    if (buf[1] == '.') d.append(buf + 2, size_t(e - (buf + 2)));
    const int exp = std::atoi(e + 1);
    // Trailing zeros carry no information here; the integer branch below puts back those it needs.
    // One digit must stay, since d[0] is read later.
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    QString s = value < 0 ? QStringLiteral("-") : QString();
    const QChar sep = Formats().DecimalSeparator;
    // With precision 15, 1e15 becomes "1E15" and 0.000001 becomes "1E-6", while 0.00001 is still
    // written out as "0,00001".
    if (exp >= precision || exp < -5) {
        s += QLatin1Char(d[0]);
        if (d.size() > 1) s += sep + QString::fromLatin1(d.c_str() + 1);
        s += QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(exp));
        return s;
    }
    if (exp >= 0) {
        std::string ip = d.substr(0, std::min(d.size(), size_t(exp + 1)));
        // Restores zeros stripped above that belong to the integer part: 1200 has d "12" and exp
        // 3, so two zeros are added.
        while (int(ip.size()) < exp + 1)
            ip += '0';
        s += QString::fromLatin1(ip.c_str());
        if (d.size() > size_t(exp + 1)) s += sep + QString::fromLatin1(d.c_str() + exp + 1);
    } else {
        // An exponent of -3 needs two zeros after the separator: 0.0012 has digits "12" and gives
        // "0,0012".
        s += QLatin1Char('0') + sep + QString(-exp - 1, QLatin1Char('0')) + QString::fromLatin1(d.c_str());
    }
    return s;
}

// Splits a pattern into its sections at ";" outside quotes.
QStringList sections(const QString& format) {
    // Quote marks stay in the pieces, because analyse and applySection have to recognise the
    // literals again. The result has at least one piece, so index 0 exists even without a ";". A
    // quote left open takes the rest of the pattern into its section.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// What a section asks for, counted once by analyse so that rounding and filling agree. minInt and
// minDec are the digits shown even when they are not significant; maxDec is the number of decimals
// to round to.
struct SectionInfo {
    int intPlaceholders = 0;
    int minInt = 0;
    int maxDec = 0;
    int minDec = 0;
    bool thousands = false;
    bool anyPlaceholder = false;
};

SectionInfo analyse(const QString& s) {
    SectionInfo info;
    bool inFraction = false, zeroSeen = false;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            info.anyPlaceholder = true;
            if (!inFraction) {
                ++info.intPlaceholders;
                if (c == u'0') zeroSeen = true;
                // From the first "0" on, "#" counts as required too: "#,##0" has 4 integer
                // placeholders and minInt 1, while "0##" has minInt 3.
                if (zeroSeen) ++info.minInt;
            } else {
                ++info.maxDec;
                // The last "0" sets the minimum, so a "#" before it is shown as well: "0.0#" needs
                // 1 decimal, "0.#0" needs 2.
                if (c == u'0') info.minDec = info.maxDec;
            }
        } else if (c == u',') {
            info.thousands = true;
        } else if (c == u'.') {
            inFraction = true;
        }
    }
    return info;
}

// Fills one section with digits already rounded to info.maxDec decimals; `info` must come from the
// same section, since the placeholder positions rely on its counts. `minus` goes in front of
// everything, literals included.
QString applySection(const QString& s, const SectionInfo& info, const Rounded& r, bool minus) {
    std::string ip = r.ip;
    while (int(ip.size()) < info.minInt)
        ip.insert(ip.begin(), '0');
    std::string fp = r.fp;
    // Drops zeros that only "#" places would show: with "0.0#", 2.50 gives "2,5" and 2 gives
    // "2,0".
    while (int(fp.size()) > info.minDec && fp.back() == '0')
        fp.pop_back();

    QString out;
    if (minus) out += QLatin1Char('-');
    const int len = int(ip.size());
    const int n = info.intPlaceholders;
    // Grouping depends on the digit's place in the number, not in the pattern, so separators fall
    // correctly wherever the "," was written.
    auto emitDigit = [&](int idx) {
        out += QLatin1Char(ip[size_t(idx)]);
        const int left = len - 1 - idx;
        if (info.thousands && left > 0 && left % 3 == 0) out += Formats().ThousandSeparator;
    };
    bool inFraction = false, pointDone = false;
    int j = 0, k = 0;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (!inFraction) {
                // Digits beyond the number of placeholders come out at the first one, so no
                // integer digit is lost: 12345 in "00-00" gives "123-45".
                if (j == 0)
                    for (int idx = 0; idx < len - n; ++idx)
                        emitDigit(idx);
                const int idx = len - n + j;
                // A negative idx means the number is shorter than the pattern and this "#" has no
                // digit: for 7 in "#,##0" only the fourth placeholder writes.
                if (idx >= 0) emitDigit(idx);
                ++j;
            } else {
                if (k < int(fp.size())) out += QLatin1Char(fp[size_t(k)]);
                ++k;
            }
        } else if (c == u',') {
        } else if (c == u'.') {
            if (pointDone) continue;
            pointDone = inFraction = true;
            // With no integer placeholder before the point, the integer digits are written here:
            // 12.5 in ".00" gives "12,50".
            if (n == 0)
                for (int idx = 0; idx < len; ++idx)
                    emitDigit(idx);
            // The separator goes away with the last decimal, so 3 in "0.##" gives "3" and not
            // "3,".
            if (!fp.empty()) out += Formats().DecimalSeparator;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void convertError(const QString& s, EConvertError::Kind kind) {
    throw EConvertError(kind, s);
}

// Day names start at Sunday and month names at January. The Catalan and Spanish tables must keep
// the same order, as pick uses one index for both. The text is read as UTF-8.
const char* const kDiesC[] = {"diumenge", "dilluns",   "dimarts", "dimecres",
                              "dijous",   "divendres", "dissabte"};
const char* const kDiesCurtsC[] = {"dg.", "dl.", "dt.", "dc.", "dj.", "dv.", "ds."};
const char* const kDiesE[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
const char* const kDiesCurtsE[] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
const char* const kMesosC[] = {"gener",  "febrer", "març",     "abril",   "maig",     "juny",
                               "juliol", "agost",  "setembre", "octubre", "novembre", "desembre"};
const char* const kMesosCurtsC[] = {"gen", "feb", "març", "abr", "maig", "juny",
                                    "jul", "ag.", "set",  "oct", "nov",  "des"};
const char* const kMesosE[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                               "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
const char* const kMesosCurtsE[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                    "jul", "ago", "sep", "oct", "nov", "dic"};

// `i` is not checked against the table length; callers derive it from a valid date.
QString pick(const char* const* cat, const char* const* cas, int i) {
    return QString::fromUtf8(EsCatala() ? cat[i] : cas[i]);
}

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// `precision` matters to the general and exponent formats and `digits` to the other three. NaN and
// infinity are worded by generalText and fixedText.
QString FloatToStrF(double value, FloatFormat format, int precision, int digits) {
    switch (format) {
    case FloatFormat::ffGeneral:
        return generalText(value, precision);
    case FloatFormat::ffExponent: {
        if (precision < 1 || precision > 15) precision = 15;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", precision - 1, value);
        QString s = QString::fromLatin1(buf);
        // Only the decimal point is adapted; the exponent keeps its sign and at least two digits,
        // so 1234 at precision 3 gives "1,23E+03", unlike the "1,23E3" of the general format.
        s.replace(QLatin1Char('.'), Formats().DecimalSeparator);
        return s;
    }
    case FloatFormat::ffFixed:
        return fixedText(value, digits, false);
    case FloatFormat::ffNumber:
        return fixedText(value, digits, true);
    case FloatFormat::ffCurrency: {
        QString s = fixedText(value, digits, true);
        if (Formats().CurrencyString.isEmpty()) return s;
        return s.startsWith(QLatin1Char('-'))
                   ? QStringLiteral("-") + s.mid(1) + QLatin1Char(' ') + Formats().CurrencyString
                   : s + QLatin1Char(' ') + Formats().CurrencyString;
    }
    }
    return {};
}

QString FloatToStr(double value) {
    return generalText(value, 15);
}

// Goes straight to fixedText, so a currency string set in Formats() does not appear here.
QString FormatCurrency(double value, int decimals) {
    return fixedText(value, decimals < 0 ? 0 : decimals, true);
}

QString FormatFloat(const QString& format, double value) {
    if (format.isEmpty()) return FloatToStr(value);
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const QStringList secs = sections(format);
    // A section that is missing or empty is not usable, and the value falls back to the first one.
    // Sections after the third are not looked at.
    auto usable = [&](int i) { return i < secs.size() && !secs[i].isEmpty(); };
    int sec = 0;
    if (value < 0 && usable(1))
        sec = 1;
    else if (value == 0 && usable(2))
        sec = 2;
    SectionInfo info = analyse(secs[sec]);
    Rounded r = roundDecimal(std::fabs(value), info.maxDec);
    // The section was chosen by sign before rounding, so the choice is made again here: -0.004 in
    // "0.00;(0.00)" gives "0,00" and not "(0,00)".
    if (r.zero && value != 0 && sec != 2) {
        // A value too small for the section shows as zero, without a sign.
        sec = usable(2) ? 2 : 0;
        info = analyse(secs[sec]);
        // The digits are made again from 0, because the zero section may have more decimals: 0.3
        // in "0;-0;0.00" must give "0,00", not "0,30".
        r = roundDecimal(0, info.maxDec);
    }
    // A negative section writes its own sign, so the minus is added for the first section alone:
    // -2.5 in "0.00;(0.00)" gives "(2,50)".
    const bool minus = value < 0 && sec == 0 && !r.zero;
    return applySection(secs[sec], info, r, minus);
}

// Reads the pattern in runs of one repeated letter, upper or lower case. A date letter met without
// a valid date empties the whole result, including text already written.
QString FormatDateTime(const QString& format, const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time().isValid() ? dt.time() : QTime(0, 0);
    if (!d.isValid() && dt.date().isNull() && !dt.time().isValid()) return {};
    QString out;
    const int n = int(format.size());
    // Makes "m" mean minutes after an hour. Separators and literals leave it set, so "hh:mm"
    // works; any other letter handled below clears it, so the second "mm" in "hh:mm mm" is the
    // month.
    bool afterHour = false;
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            int j = i + 1;
            while (j < n && format[j] != c)
                out += format[j++];
            // Steps over the closing quote. With none, j is n and the loop ends after copying the
            // rest.
            i = j + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < n && format[i + run].toLower() == lc)
            ++run;
        if (lc == u'd') {
            // The cap limits what is consumed as well, because i advances by `run`: a seventh "d"
            // starts a new run.
            run = std::min(run, 6);
            if (!d.isValid()) return {};
            // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0, the first entry
            // of the name tables.
            const int dow = d.dayOfWeek() % 7; // 0 = Sunday
            switch (run) {
            case 1:
                out += QString::number(d.day());
                break;
            case 2:
                out += two(d.day());
                break;
            case 3:
                out += pick(kDiesCurtsC, kDiesCurtsE, dow);
                break;
            case 4:
                out += pick(kDiesC, kDiesE, dow);
                break;
            case 5:
                // The short date pattern is expanded by this same function, so it must not itself
                // contain "ddddd" or "c", or the calls would not end. The time patterns likewise
                // must not contain "t".
                out += FormatDateTime(Formats().ShortDateFormat, QDateTime(d, QTime(0, 0)));
                break;
            default:
                // "de" is quoted because its "d" would otherwise be read as the day.
                out += FormatDateTime(EsCatala() ? QStringLiteral("dddd, d 'de' mmmm 'de' yyyy")
                                                 : QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"),
                                      QDateTime(d, QTime(0, 0)));
            }
            afterHour = false;
        } else if (lc == u'm') {
            run = std::min(run, 4);
            // Only one or two letters can be minutes; "mmm" and "mmmm" give a month name even
            // after an hour.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : two(t.minute());
            } else {
                if (!d.isValid()) return {};
                switch (run) {
                case 1:
                    out += QString::number(d.month());
                    break;
                case 2:
                    out += two(d.month());
                    break;
                case 3:
                    out += pick(kMesosCurtsC, kMesosCurtsE, d.month() - 1);
                    break;
                default:
                    out += pick(kMesosC, kMesosE, d.month() - 1);
                }
            }
            afterHour = false;
        } else if (lc == u'y') {
            if (!d.isValid()) return {};
            // Here the run is not capped: one or two letters give two digits, three or more give a
            // single four-digit year.
            out +=
                run <= 2 ? two(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (lc == u'h') {
            run = std::min(run, 2);
            out += run == 1 ? QString::number(t.hour()) : two(t.hour());
            afterHour = true;
        } else if (lc == u'n') {
            run = std::min(run, 2);
            out += run == 1 ? QString::number(t.minute()) : two(t.minute());
            afterHour = false;
        } else if (lc == u's') {
            run = std::min(run, 2);
            out += run == 1 ? QString::number(t.second()) : two(t.second());
            afterHour = false;
        } else if (lc == u'z') {
            run = run >= 3 ? 3 : 1;
            out += run == 1 ? QString::number(t.msec())
                            : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (lc == u't') {
            run = std::min(run, 2);
            // The fixed date merely carries the time, so the time pattern works whatever date `dt`
            // has.
            out += FormatDateTime(run == 1 ? Formats().ShortTimeFormat : Formats().LongTimeFormat,
                                  QDateTime(QDate(2000, 1, 1), t));
            afterHour = false;
        } else if (lc == u'c') {
            run = 1;
            out += FormatDateTime(Formats().ShortDateFormat, QDateTime(d, QTime(0, 0)));
            // Midnight is taken as a date without a time, and then only the date is written.
            if (t != QTime(0, 0))
                out += QLatin1Char(' ') +
                       FormatDateTime(Formats().LongTimeFormat, QDateTime(QDate(2000, 1, 1), t));
            afterHour = false;
        } else if (c == u'/') {
            run = 1;
            out += Formats().DateSeparator;
        } else if (c == u':') {
            run = 1;
            out += Formats().TimeSeparator;
        } else {
            // One character is copied per pass, so `run` must go back to 1; otherwise "--" would
            // lose its second dash.
            run = 1;
            out += c;
        }
        i += run;
    }
    return out;
}

QString FormatDateTime(const QString& format, const QDate& d) {
    if (!d.isValid()) return {};
    return FormatDateTime(format, QDateTime(d, QTime(0, 0)));
}

QString DateToStr(const QDate& d) {
    return d.isValid() ? FormatDateTime(Formats().ShortDateFormat, d) : QString();
}

QString TimeToStr(const QTime& t) {
    return t.isValid() ? FormatDateTime(Formats().LongTimeFormat, QDateTime(QDate(2000, 1, 1), t))
                       : QString();
}

// Leaves `out` untouched on failure. There is no thousand separator in input: "1.234" reads as
// 1.234, and "1.234,56" is refused because it has two separators.
bool TryStrToFloat(const QString& s, double& out) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    std::string a;
    int separators = 0;
    for (QChar c : t) {
        if (c == u',' || c == u'.') {
            ++separators;
            // Both separators become the point that the conversion below expects.
            a += '.';
        } else if (c.unicode() < 128 && (c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E')) {
            a += char(c.unicode());
        } else {
            return false;
        }
    }
    if (separators > 1) return false;
    // The grammar: sign, digits with one optional point, optional exponent with sign and digits.
    size_t i = 0;
    if (i < a.size() && (a[i] == '+' || a[i] == '-')) ++i;
    size_t digits = 0;
    while (i < a.size() && (std::isdigit((unsigned char)a[i]) || a[i] == '.')) {
        if (a[i] != '.') ++digits;
        ++i;
    }
    // Refuses a lone sign or separator, while ",5" and "5," are accepted.
    if (digits == 0) return false;
    if (i < a.size() && (a[i] == 'e' || a[i] == 'E')) {
        ++i;
        if (i < a.size() && (a[i] == '+' || a[i] == '-')) ++i;
        size_t ed = 0;
        while (i < a.size() && std::isdigit((unsigned char)a[i]))
            ++i, ++ed;
        if (ed == 0) return false;
    }
    // Whatever the grammar did not consume makes the text invalid, such as the decimals in
    // "1e2,5".
    if (i != a.size()) return false;
    char* end = nullptr;
    const double v = std::strtod(a.c_str(), &end);
    // An exponent too large, as in "1e999", converts to infinity and is refused.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

double StrToFloat(const QString& s) {
    double v = 0;
    if (!TryStrToFloat(s, v)) convertError(s, EConvertError::Kind::Number);
    return v;
}

// Empty text gives `def` too, just like text that is not a number.
double StrToFloatDef(const QString& s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

// The sign comes before the hexadecimal prefix, so "-$10" gives -16. `out` is set on success
// alone.
bool TryStrToInt(const QString& s, int& out) {
    QString t = s.trimmed();
    if (t.isEmpty()) return false;
    bool neg = false;
    if (t[0] == u'+' || t[0] == u'-') {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    // Checked by hand because the conversion would take a second sign, as in "+-5". Digits of
    // other scripts are refused as well.
    for (QChar c : t)
        if (!(c.unicode() < 128 && (base == 16 ? std::isxdigit(int(c.unicode())) : c.isDigit())))
            return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok) return false;
    const qlonglong sv = neg ? -v : v;
    // The sign is applied in 64 bits, so "-2147483648" is accepted though its positive counterpart
    // is not. "$FFFFFFFF" is out of range rather than -1.
    if (sv < INT32_MIN || sv > INT32_MAX) return false;
    out = int(sv);
    return true;
}

int StrToInt(const QString& s) {
    int v = 0;
    if (!TryStrToInt(s, v)) convertError(s, EConvertError::Kind::Integer);
    return v;
}

int StrToIntDef(const QString& s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToDate(const QString& s, QDate& out) {
    // Order of day, month and year from the short date format.
    QString order;
    // Keeps the first appearance of each letter: "dd/mm/yyyy" gives "dmy". A pattern without all
    // three falls back to that order below.
    for (QChar c : Formats().ShortDateFormat.toLower())
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c)) order += c;
    if (order.size() != 3) order = QStringLiteral("dmy");
    QList<int> parts;
    QString cur;
    bool digitsSeen = false;
    // Closes the number collected so far. An empty piece fails, so doubled, leading or trailing
    // separators make the date invalid; blanks around a number are allowed.
    auto flush = [&]() -> bool {
        const QString p = cur.trimmed();
        cur.clear();
        if (p.isEmpty()) return false;
        for (QChar c : p)
            if (!c.isDigit() || c.unicode() >= 128) return false;
        parts << p.toInt();
        return true;
    };
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    for (QChar c : t) {
        if (c == Formats().DateSeparator || c == u'-' || c == u'.') {
            if (!flush()) return false;
        } else {
            if (c.isDigit()) digitsSeen = true;
            cur += c;
        }
    }
    if (!digitsSeen || !flush()) return false;
    if (parts.size() < 2 || parts.size() > 3) return false;
    const QDate today = Today(); // read once: both uses see the same day
    int day = 0, month = 0, year = today.year();
    int idx = 0;
    for (QChar o : order) {
        // With two numbers the year's turn is skipped without using one up, so "5/3" is day 5,
        // month 3 in the order "dmy", and month 5, day 3 in the order "ymd".
        if (o == u'y' && parts.size() == 2) continue;
        if (idx >= parts.size()) return false;
        const int v = parts[idx++];
        if (o == u'd')
            day = v;
        else if (o == u'm')
            month = v;
        else {
            year = v;
            // The century is that of today, with no sliding window: during the years 2000 to 2099,
            // "99" reads as 2099.
            if (year <= 99) year += today.year() / 100 * 100;
        }
    }
    const QDate d(year, month, day);
    // Catches days and months that do not exist, such as 31/2, which the steps above let through.
    if (!d.isValid()) return false;
    out = d;
    return true;
}

QDate (*gToday)() = nullptr;

QDate Today() {
    return gToday ? gToday() : QDate::currentDate();
}

QDate StrToDate(const QString& s) {
    QDate d;
    if (!TryStrToDate(s, d)) convertError(s, EConvertError::Kind::Date);
    return d;
}

// Follows the floating-point rounding mode, which is half to even by default. The formatting
// functions round halves away from zero, so 2.5 gives 2 here but "3" through FormatFloat with "0";
// amounts that need this rule must be rounded before they are formatted.
double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

} // namespace ui
