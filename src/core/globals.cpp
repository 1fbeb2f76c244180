#include "core/globals.h"

#include "ui/idioma.h"

namespace core {

Globals& G() {
    static Globals globals;
    return globals;
}

void ValorsInicials() {
    Globals& g = G();
    g = Globals();
    g.NomArxiuIni = "KORVELD.ini";
    g.VersioPrograma = "2.05";
    g.Idioma = "E";
    g.NomCurt = "LIZP";
    g.UsuariActual = "ADM01";
    // The forms layer reads the language from the program's globals.
    ui::setIdiomaProvider([] { return G().Idioma.str(); });
}

}  // namespace core
