#include "core/configuracio.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/inifile.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>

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

bool ConverteixValor(ValorConfiguracio valor, const QString& text, double& resultat) {
    double v = 0;
    if (valor == ValorConfiguracio::IvaCompres) {
        int enter = 0;
        if (!ui::TryStrToInt(text, enter)) return false;
        v = enter;
    } else if (!ui::TryStrToFloat(text, v)) {
        return false;
    }
    if (!std::isfinite(v)) return false;
    switch (valor) {
    case ValorConfiguracio::IRPF:
        if (v < 0 || v > 100) return false;
        break;
    case ValorConfiguracio::IvaCompres:
        if (v < 0 || v > 99) return false;
        break;
    case ValorConfiguracio::Euro:
        if (v <= 0) return false;
        break;
    }
    resultat = v;
    return true;
}

QString TextIntervalValor(ValorConfiguracio valor) {
    switch (valor) {
    case ValorConfiguracio::IRPF:
        return TextIdioma("un número de 0 a 100", "un número de 0 a 100");
    case ValorConfiguracio::IvaCompres:
        return TextIdioma("un número enter de 0 a 99", "un número entero de 0 a 99");
    case ValorConfiguracio::Euro:
        return TextIdioma("un número més gran que 0", "un número mayor que 0");
    }
    return {};
}

namespace {

double llegeixValor(const ui::IniFile& ini, const QString& seccio, const QString& clau,
                    const QString& defecte, ValorConfiguracio valor) {
    const QString text = ini.ReadString(seccio, clau, defecte);
    double v = 0;
    if (!ConverteixValor(valor, text, v))
        throw ui::EConvertError(TextIdioma(
            "El valor \"" + text + "\" de la clau " + clau + " de la secció [" + seccio + "] de l'arxiu " +
                ini.FileName() + " no és vàlid: ha de ser " + TextIntervalValor(valor) + ".",
            "El valor \"" + text + "\" de la clave " + clau + " de la sección [" + seccio + "] del archivo " +
                ini.FileName() + " no es válido: debe ser " + TextIntervalValor(valor) + "."));
    return v;
}

} // namespace

void LlegeixConfiguracio() {
    const ui::IniFile ini(CamiConfiguracio());
    // Everything is converted first, so a value that does not convert leaves every global as it was.
    const QString inicial = ini.ReadString("Empresa", "Inicial", "").toUpper().left(3);
    const bool inicialUltima = siNo(ini.ReadString("Empresa", "InicialUltima", "NO"));
    const QString comp = ini.ReadString("386EN", "COMP386", "");
    const int variant = comp.size() < 5 ? 0 : EnterInicial(comp.mid(4, 3));
    const bool password = siNo(ini.ReadString("Seguretat", "Password", "SI"));
    const double irpf = llegeixValor(ini, "IRPF", "Actual", "15", ValorConfiguracio::IRPF);
    const int ivaSop = int(llegeixValor(ini, "IVASOPDEF", "Actual", "1", ValorConfiguracio::IvaCompres));
    const bool previs = siNo(ini.ReadString("Factures", "Previsualitzar", "SI"));
    const double euro = llegeixValor(ini, "EURO", "Valor", "166,386", ValorConfiguracio::Euro);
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

void TreuEnllac(const QString& cami) {
    if (!QFileInfo(cami).isSymLink()) return;
    // Another user's link would have the program write wherever it points.
    if (!QFile::remove(cami))
        throw ui::Exception(TextIdioma(
            "L'arxiu " + cami + " és un enllaç simbòlic que no es pot treure: no s'hi escriu.",
            "El archivo " + cami + " es un enlace simbólico que no se puede quitar: no se escribe en él."));
    MissatgeAvis(TextIdioma(
        "L'arxiu " + cami + " era un enllaç simbòlic: s'ha tret i se n'ha creat un de nou.",
        "El archivo " + cami + " era un enlace simbólico: se ha quitado y se ha creado uno nuevo."));
}

void GravaConfiguracio() {
    const Globals& g = G();
    TreuEnllac(CamiConfiguracio());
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
