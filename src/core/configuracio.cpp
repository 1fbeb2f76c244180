#include "core/configuracio.h"

#include "core/globals.h"
#include "core/rutines.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/inifile.h"

#include <charconv>

namespace core {

namespace {

bool siNo(const QString& text) { return text.toUpper() == QLatin1String("SI"); }
QString siNo(bool value) { return value ? QStringLiteral("Si") : QStringLiteral("No"); }

// Characters 5 to 7 of the [386EN] text carry the variant; the rest is padding.
const QString kPrefixVariant = QStringLiteral("K386");
const QString kSufixVariant = QStringLiteral("EN0000");

}  // namespace

namespace {
template <class T>
QString shortest(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(r.ptr - buf)).replace(QLatin1Char('.'), ui::Formats().DecimalSeparator);
}
}  // namespace

QString TextReal(double value) { return shortest(value); }
QString TextReal(float value) { return shortest(value); }

QString CamiConfiguracio() { return G().DirPrograma.str() + G().NomArxiuIni.str(); }

void LlegeixConfiguracio() {
    const ui::IniFile ini(CamiConfiguracio());
    // Everything is converted first, so a value that does not convert leaves every global as it was.
    const QString inicial = ini.ReadString("Empresa", "Inicial", "").toUpper().left(3);
    const bool inicialUltima = siNo(ini.ReadString("Empresa", "InicialUltima", "NO"));
    const QString comp = ini.ReadString("386EN", "COMP386", "");
    const int variant = comp.size() < 5 ? 0 : EnterInicial(comp.mid(4, 3));
    const bool password = siNo(ini.ReadString("Seguretat", "Password", "SI"));
    const double irpf = ui::StrToFloat(ini.ReadString("IRPF", "Actual", "15"));
    const int ivaSop = ui::StrToInt(ini.ReadString("IVASOPDEF", "Actual", "1"));
    const bool previs = siNo(ini.ReadString("Factures", "Previsualitzar", "SI"));
    const double euro = ui::StrToFloat(ini.ReadString("EURO", "Valor", "166,386"));
    const QString idioma = ini.ReadString("Idioma", "Idioma", "C").toUpper().left(1);
    const bool sons = siNo(ini.ReadString("General", "Sons", "SI"));
    const QString arxius = ini.ReadString("Versio", "Arxius", "31/12/98").toUpper().left(10);

    Globals& g = G();
    g.EmpresaInicial = inicial;
    g.UltimaComInicial = inicialUltima;
    g.CodiVariant = std::int16_t(variant);
    g.DemanaContrasenya = password;
    g.PercentIRPF = float(irpf);
    g.IvaCompresDefecte = std::int16_t(ivaSop);
    g.PrevisualitzarFactures = previs;
    g.CanviEuro = euro;
    g.Idioma = idioma;
    g.SonsActius = sons;
    g.VersioArxius = arxius;
    if (g.CodiVariant == 105) g.MostraComptes = true;
}

void GravaConfiguracio() {
    const Globals& g = G();
    ui::IniFile ini(CamiConfiguracio());
    ini.WriteString("Empresa", "Inicial", g.EmpresaInicial);
    ini.WriteString("Empresa", "InicialUltima", siNo(g.UltimaComInicial));
    if (g.UltimaComInicial) ini.WriteString("Empresa", "Inicial", g.EmpresaActual);
    ini.WriteString("386EN", "COMP386",
                    kPrefixVariant + OmpleZeros(QString::number(g.CodiVariant), 3) + kSufixVariant);
    ini.WriteString("Seguretat", "Password", siNo(g.DemanaContrasenya));
    ini.WriteString("Factures", "Previsualitzar", siNo(g.PrevisualitzarFactures));
    ini.WriteString("IRPF", "Actual", TextReal(g.PercentIRPF));
    ini.WriteString("IVASOPDEF", "Actual", QString::number(g.IvaCompresDefecte));
    ini.WriteString("EURO", "Valor", TextReal(g.CanviEuro));
    ini.WriteString("Idioma", "Idioma", g.Idioma.str().toUpper());
    ini.WriteString("General", "Sons", siNo(g.SonsActius));
    ini.WriteString("Versio", "Exe", g.VersioPrograma.str().toUpper());
}

}  // namespace core
