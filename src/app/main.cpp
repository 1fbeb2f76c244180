// The main block.
#include "core/programa.h"
#include "core/registre.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    core::RegistraOrdresCore();
    QStringList words = QApplication::arguments();
    words.removeFirst();
    return core::ProgramaPrincipal(words);
}
