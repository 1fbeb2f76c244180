#include "ui/idioma.h"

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

} // namespace ui
