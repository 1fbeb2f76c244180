/*
 * Holds the interface language and decides which text of a pair is shown. Each lookup goes through
 * Idioma(), which asks the provider when one is set and otherwise reads the held value.
 * LoadQtTranslations works from its own argument, so a language change needs that call as well as
 * the new value.
 */
#include "ui/idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace ui {

namespace {

QString& held() {
    static QString idioma = QStringLiteral("E");
    return idioma;
}

std::function<QString()>& provider() {
    static std::function<QString()> p;
    return p;
}

} // namespace

QString Idioma() {
    return provider() ? provider()() : held();
}

void setIdioma(const QString& idioma) {
    held() = idioma;
}

void setIdiomaProvider(std::function<QString()> p) {
    provider() = std::move(p);
}

bool EsCatala() {
    return Idioma() == QLatin1String("C");
}

QString TextIdioma(const QString& catala, const QString& castella) {
    return EsCatala() ? catala : castella;
}

bool LoadQtTranslations(const QString& idioma) {
    static std::vector<std::unique_ptr<QTranslator>> loaded;
    for (auto& t : loaded)
        QCoreApplication::removeTranslator(t.get());
    loaded.clear();
    const QLocale locale(idioma == QLatin1String("C") ? QLocale::Catalan : QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(locale);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers the modules' catalogues; "qtbase" alone where a distribution splits them.
    for (const char* catalogue : {"qt", "qtbase"}) {
        // Only a catalogue that loads is installed and kept. The vector owns it until the next
        // call, because Qt stores just the pointer.
        auto t = std::make_unique<QTranslator>();
        if (!t->load(locale, QLatin1String(catalogue), QStringLiteral("_"), dir)) continue;
        QCoreApplication::installTranslator(t.get());
        loaded.push_back(std::move(t));
    }
    return !loaded.empty();
}

} // namespace ui
