// The program globals: the state of one run, read and written directly by every window.
// Texts of at most N characters are cut to N when assigned.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>

namespace core {

template <int N>
class ShortText {
public:
    ShortText() = default;
    ShortText(const QString& s) { assign(s); }
    ShortText(const char* s) { assign(QString::fromUtf8(s)); }
    ShortText& operator=(const QString& s) { assign(s); return *this; }
    ShortText& operator=(const char* s) { assign(QString::fromUtf8(s)); return *this; }
    operator const QString&() const { return s_; }
    const QString& str() const { return s_; }
    bool isEmpty() const { return s_.isEmpty(); }
    bool operator==(const QString& o) const { return s_ == o; }
    bool operator==(const char* o) const { return s_ == QLatin1String(o); }
    static constexpr int maxLength = N;

private:
    void assign(const QString& s) { s_ = s.size() > N ? s.left(N) : s; }
    QString s_;
};

// Paths are never cut: a deep installation directory must still be found.
using TextCami = ShortText<std::numeric_limits<int>::max()>;

struct Globals {
    TextCami DirPrograma; // ends with the separator
    TextCami DirDbgen;    // DirPrograma + "DBGEN", no trailing separator
    TextCami NomArxiuIni;
    ShortText<4> VersioPrograma;
    ShortText<10> VersioArxius;
    ShortText<1> Idioma;
    ShortText<4> NomCurt;
    ShortText<255> TitolAplicacio;
    bool DemanaContrasenya = true;
    ShortText<10> UsuariActual;
    std::int16_t NivellUsuari = 0;
    std::int16_t IdUsuari = 1;
    bool UsuariEntrat = false;
    ShortText<3> EmpresaInicial;
    bool UltimaComInicial = false;
    ShortText<3> EmpresaActual;
    ShortText<50> NomEmpresa;
    ShortText<50> NomFiscalEmpresa;
    ShortText<10> NifEmpresa;
    ShortText<40> PoblacioEmpresa;
    TextCami DirEmpresa;
    TextCami DirClients;
    ShortText<3> EmpresaClients;
    TextCami DirArticles;
    ShortText<3> EmpresaArticles;
    bool ArticlesCompostos = false;
    std::uint8_t DecimalsEmpresa = 0;
    bool ControlEstoc = true;
    bool AvisEstoc = true;
    bool RecarrecEquivalencia = false;
    bool ImprimirFacturaAlta = true;
    bool ImprimirFacturaModificar = true;
    std::int16_t CopiesFactura = 2;
    bool ImprimirAlbaraAlta = true;
    bool ImprimirAlbaraModificar = true;
    std::int16_t CopiesAlbara = 2;
    ShortText<12> FormatFactura;
    ShortText<12> FormatRebut;
    ShortText<12> FormatAlbara;
    bool PrevisualitzarAlbarans = true;
    float PercentIRPF = 20;
    std::int16_t IvaCompresDefecte = 1;
    bool PrevisualitzarFactures = true;
    double CanviEuro = 166.386;
    bool SonsActius = false;
    std::int16_t CodiVariant = 0;
    bool MostraComptes = false;
};

// The one set of globals of the run.
Globals& G();

// Sets the start values (run before anything else; tests call it to start afresh).
void ValorsInicials();

}  // namespace core
