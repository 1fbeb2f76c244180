/*
 * Builds installation paths by walking a stored name part by part against the disk, and finds the
 * absolute program directory those paths start from.
 */
#include "core/camins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace core {

QString Cami(const QString& dir, const QString& name) {
    QString path = dir;
    if (path.isEmpty()) path = QStringLiteral(".");
    QString rel = name;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool exists = QFileInfo(path).isDir();
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString found = part;
        if (exists) {
            const QDir d(path);
            // An exact match wins over one that differs in case. Once a part is found in neither
            // way, exists stays false and the remaining parts are appended as given, without
            // reading the disk, so a path for a file still to be created can be built too.
            if (!d.exists(part)) {
                exists = false;
                const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        found = e;
                        exists = true;
                        break;
                    }
                }
            }
        }
        if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
        path += found;
    }
    return path;
}

QString DirectoriPrograma() {
    QString dir = qEnvironmentVariable("KORVELD_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    dir = QDir(dir).absolutePath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

}  // namespace core
