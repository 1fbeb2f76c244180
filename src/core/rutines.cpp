#include "core/rutines.h"

#include "ui/exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

namespace core {

namespace {
QString cut(QString s) {
    if (s.size() > MaxText) s.truncate(MaxText);
    return s;
}
// Year and month compared as one number, as "yyyy" followed by "mm".
int yearMonth(const QDate& d) { return d.year() * 100 + d.month(); }
}  // namespace

QString TreuEspais(const QString& s) {
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return cut(s.left(n));
}

bool EsBuit(const QString& s) { return TreuEspais(s).isEmpty(); }

QString Espais(int count) { return RepeteixCaracter(QLatin1Char(' '), count); }

QString RepeteixCaracter(QChar c, int count) {
    if (count <= 0) return {};
    return QString(qMin(count, MaxText), c);
}

QString AlineaDreta(const QString& s, int width) {
    if (s.size() >= width) return cut(s.left(qMax(width, 0)));
    return cut(Espais(width - int(s.size())) + s);
}

QString OmpleZeros(const QString& s, int width) {
    if (s.size() >= width) return cut(s);
    return cut(RepeteixCaracter(QLatin1Char('0'), width - int(s.size())) + s);
}

bool ConteText(const QString& part, const QString& text) {
    if (text.isEmpty()) return false;
    return text.contains(part);
}

int EnterInicial(const QString& s) {
    int n = 0;
    while (n < s.size() && (s[n].isDigit() || s[n] == QLatin1Char('-'))) ++n;
    if (n == 0) return 0;
    bool ok = false;
    const int v = s.left(n).toInt(&ok);
    if (!ok) throw ui::EConvertError(ui::EConvertError::Kind::Integer, s.left(n));
    return v;
}

QString NomArxiuBase(const QString& path) {
    QString name = path;
    const int sep = int(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    if (sep >= 0) name = name.mid(sep + 1);
    const int dot = int(name.indexOf(QLatin1Char('.')));
    return cut(dot >= 0 ? name.left(dot) : name);
}

QString NomEntitat(const QString& nom, const QString& nomPropi, const QString& genere, const QString& mode) {
    if (genere == QLatin1String("Entitat") || genere == QLatin1String("Entidad")) return cut(nom);
    if (mode == QLatin1String("C")) return cut(nom + ", " + nomPropi);
    return cut(nomPropi + " " + nom);
}

void CopiaArxiu(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file " + source).toStdString());
    // Written aside and renamed over, so a failed copy leaves the destination as it was.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot create file " + destination).toStdString());
    char buf[1 << 16];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0) throw std::runtime_error(("Read error on " + source).toStdString());
        if (n == 0) break;
        if (out.write(buf, n) != n) throw std::runtime_error(("Write error on " + destination).toStdString());
    }
    if (!out.commit()) throw std::runtime_error(("Write error on " + destination).toStdString());
    const QDateTime stamp = QFileInfo(source).lastModified();
    QFile dst(destination);
    if (dst.open(QIODevice::ReadWrite)) dst.setFileTime(stamp, QFileDevice::FileModificationTime);
}

qint64 MidaArxiuMilers(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() ? fi.size() / 1000 : 0;
}

QString NumTaulaTemporal() { return QString::number(QRandomGenerator::global()->bounded(65535)); }

bool DataBuida(const QString& maskText) {
    return maskText.isEmpty() || maskText == QLatin1String("  /  /  ") || maskText == QLatin1String("  /  /    ");
}

QDate UltimDiaMes(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

int AnysEntre(const QDate& from, const QDate& to) {
    const int target = yearMonth(to);
    int k = 0;
    while (yearMonth(from) + k * 100 <= target) ++k;
    return k - 1;
}

int MesosEntre(const QDate& from, const QDate& to) {
    int y = from.year(), m = from.month(), count = 0;
    const int target = yearMonth(to);
    while (y * 100 + m <= target) {
        ++count;
        if (++m > 12) { m = 1; ++y; }
    }
    return count;
}

}  // namespace core
