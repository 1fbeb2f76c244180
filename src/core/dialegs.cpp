#include "core/dialegs.h"

#include "core/globals.h"

#include <QMessageBox>

namespace core {

QString TextIdioma(const QString& catala, const QString& castella) {
    return G().Idioma == "C" ? catala : castella;
}

void MissatgeError(const QString& text) { QMessageBox::critical(nullptr, QString(), text); }

}  // namespace core
