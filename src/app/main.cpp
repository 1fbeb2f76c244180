// The main block.
#include "core/programa.h"
#include "core/registre.h"
#include "documents/mfres.h"
#include "masterfiles/registre.h"
#include "printing/preview.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The windows of every layer register the menu commands that open them.
    core::RegistraOrdresCore();
    masterfiles::Registra();
    documents::Registra();
    printing::Registra();
    QStringList words = QApplication::arguments();
    words.removeFirst();
    return core::ProgramaPrincipal(words);
}
