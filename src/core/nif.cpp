#include "core/nif.h"

#include "core/dialegs.h"

namespace core {

std::int16_t ErrorNIF = 9;
QString MissatgeNIF;
QString DigitNIF = QStringLiteral(" ");
QString TipusNIF = QStringLiteral("  ");

namespace {

const QString LletresDNI = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
const QString LletresCIF = QStringLiteral("JABCDEFGHIJ");
const QString Digits = QStringLiteral("0123456789");
constexpr int DiesMes[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The 1-based characters i..j of the number, shorter where the number is.
struct Nif {
    QString n;
    QChar at(int i) const { return i <= n.size() ? n[i - 1] : QChar(); }
    QString piece(int i, int j) const { return n.mid(i - 1, j - i + 1); }
    bool allDigits(int i, int j) const { return !TeCaracterFora(piece(i, j), Digits); }
    // The piece's value as a whole number; -1 when it is not one.
    long number(int i, int j) const {
        const QString p = piece(i, j);
        if (p.isEmpty() || TeCaracterFora(p, Digits)) return -1;
        return p.toLong();
    }
};

bool dataValida(const Nif& n) {
    if (n.at(7) != QLatin1Char('-')) return false;
    const long mes = n.number(5, 6);
    if (mes < 1 || mes > 12) return false;
    int dies = DiesMes[mes - 1];
    const long any = n.number(8, 9);
    if (mes == 2 && any >= 0 && any % 4 == 0) dies = 29;
    if (n.piece(2, 3) == QLatin1String("00")) return false;
    const long dia = n.number(2, 3);
    return dia >= 1 && dia <= dies;
}

// Sets the kind and control character; false when the number is invalid whatever its 9th character.
bool classifica(const Nif& n) {
    const QChar c1 = n.at(1), c9 = n.at(9);
    if (isDigit(c1)) {
        if (n.at(4) == QLatin1Char('-')) {
            if (!dataValida(n)) return false;
            TipusNIF = QStringLiteral("D5");
            return true;
        }
        if (isDigit(c9)) {
            if (c1 != QLatin1Char('0') || !n.allDigits(2, 9)) return false;
            TipusNIF = QStringLiteral("D1");
            DigitNIF = LletresDNI[int(n.number(2, 9) % 23)];
            return true;
        }
        if (c9.isNull() || (c9 != QLatin1Char(' ') && !LletresDNI.contains(c9)) || !n.allDigits(1, 8)) return false;
        TipusNIF = QStringLiteral("D1");
        DigitNIF = LletresDNI[int(n.number(1, 8) % 23)];
        return true;
    }
    if (QStringLiteral("JKLMNXR").contains(c1) && !c1.isNull()) {
        if (!n.allDigits(2, 8)) return false;
        TipusNIF = c1 == QLatin1Char('R') ? QStringLiteral("D3") : QStringLiteral("D2");
        DigitNIF = LletresDNI[int(qMax(0L, n.number(2, 8)) % 23)];
        return true;
    }
    if (c1 == QLatin1Char('T')) {
        const QString rest = n.piece(2, 9);
        for (QChar c : rest)
            if (!(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) && c != QChar(0x00D1) && !isDigit(c)) return false;
        TipusNIF = QStringLiteral("D4");
        return true;
    }
    if (!c1.isNull() && QStringLiteral("ABCDEFGHSPQZ").contains(c1)) {
        if (c9.isNull() || !QStringLiteral("0123456789 ABCDEFGHIJ").contains(c9) || !n.allDigits(2, 8)) return false;
        int sum = 0;
        for (int i = 2; i <= 8; ++i) {
            const int d = n.at(i).digitValue();
            if (i % 2 == 0) {
                const int twice = 2 * d;
                sum += twice / 10 + twice % 10;
            } else {
                sum += d;
            }
        }
        const int c = (10 - sum % 10) % 10;
        DigitNIF = QString::number(c);
        TipusNIF = QStringLiteral("C1");
        if (c1 == QLatin1Char('S')) {
            TipusNIF = QStringLiteral("C3");
            DigitNIF = LletresCIF[c];
        } else if (c1 == QLatin1Char('P') || c1 == QLatin1Char('Q')) {
            TipusNIF = QStringLiteral("C4");
            DigitNIF = LletresCIF[c];
        } else if (c1 == QLatin1Char('Z')) {
            if (n.number(2, 4) == 0 || n.number(5, 6) != 0 || n.number(7, 8) > 50) {
                DigitNIF = QStringLiteral(" ");
                TipusNIF = QStringLiteral("  ");
                return false;
            }
            TipusNIF = QStringLiteral("C5");
        } else if (c9 == QLatin1Char(' ') || QStringLiteral("ABCDEFGHIJ").contains(c9)) {
            TipusNIF = QStringLiteral("C2");
        }
        if (QStringLiteral("ABCDEFGHIJ").contains(c9)) DigitNIF = LletresCIF[c];
        return true;
    }
    return false;
}

}  // namespace

bool TeCaracterFora(const QString& text, const QString& set) {
    for (QChar c : text)
        if (!set.contains(c)) return true;
    return false;
}

void ComprovaNIF(const QString& nif) {
    TipusNIF = QStringLiteral("  ");
    DigitNIF = QStringLiteral(" ");
    ErrorNIF = 9;
    MissatgeNIF = TextIdioma("NIF incorrecte", "NIF incorrecto");
    const Nif n{nif.left(9)};
    if (n.n.trimmed().isEmpty() || n.n == QLatin1String("000000000")) return;
    if (!classifica(n)) return;
    if (n.at(9) == QLatin1Char(' ')) {
        ErrorNIF = 1;
        MissatgeNIF.clear();
        return;
    }
    if (TipusNIF == QLatin1String("D4") || TipusNIF == QLatin1String("D5") || n.at(9) == DigitNIF.at(0)) {
        ErrorNIF = 0;
        MissatgeNIF.clear();
    }
}

}  // namespace core
