#include "documents/totals.h"

#include "core/arxius.h"
#include "core/globals.h"
#include "core/taules.h"
#include "ui/dataset.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/idioma.h"

#include <cmath>
#include <string>

namespace documents {

namespace {

// Products and sums are taken in extended precision and stored as 64-bit floats, as the amounts
// always were; the last digit of a half-unit case depends on it.
using Ext = long double;
constexpr Ext kPercent = 0.01L;

// The header row, reached by field name whatever holds it.
class Capcalera {
public:
    virtual ~Capcalera() = default;
    virtual void edita() = 0;
    virtual dbf::Value valor(const std::string& camp) const = 0;
    virtual void posa(const std::string& camp, const dbf::Value& v) = 0;

    double num(const std::string& camp) const { return valor(camp).toDouble(); }
    void posaNum(const std::string& camp, double v) { posa(camp, dbf::Value(v)); }
};

// The document's lines; walking them suspends the bound controls.
class Linies {
public:
    virtual ~Linies() = default;
    virtual void primera() = 0;
    virtual bool fi() const = 0;
    virtual void seguent() = 0;
    virtual dbf::Value valor(const std::string& camp) const = 0;
    virtual void aturaControls() {}
    virtual void reprenControls() {}
};

class CapDataSet : public Capcalera {
public:
    explicit CapDataSet(ui::DataSet& d) : d_(d) {}
    void edita() override { d_.Edit(); }
    dbf::Value valor(const std::string& camp) const override {
        return d_.FieldByName(QString::fromStdString(camp)).Value();
    }
    void posa(const std::string& camp, const dbf::Value& v) override {
        d_.FieldByName(QString::fromStdString(camp)).setValue(v);
    }

private:
    ui::DataSet& d_;
};

class CapTaula : public Capcalera {
public:
    explicit CapTaula(dbf::Table& t) : t_(t) {}
    void edita() override { t_.edit(); }
    dbf::Value valor(const std::string& camp) const override { return t_.value(camp); }
    void posa(const std::string& camp, const dbf::Value& v) override { t_.setValue(camp, v); }

private:
    dbf::Table& t_;
};

class LinDataSet : public Linies {
public:
    explicit LinDataSet(ui::DataSet& d) : d_(d) {}
    void primera() override { d_.First(); }
    bool fi() const override { return d_.Eof(); }
    void seguent() override { d_.Next(); }
    dbf::Value valor(const std::string& camp) const override {
        return d_.FieldByName(QString::fromStdString(camp)).Value();
    }
    void aturaControls() override { d_.DisableControls(); }
    void reprenControls() override { d_.EnableControls(); }

private:
    ui::DataSet& d_;
};

class LinTaula : public Linies {
public:
    explicit LinTaula(dbf::Table& t) : t_(t) {}
    void primera() override { t_.first(); }
    bool fi() const override { return t_.eof(); }
    void seguent() override { t_.next(); }
    dbf::Value valor(const std::string& camp) const override { return t_.value(camp); }

private:
    dbf::Table& t_;
};

// The controls of the lines stay suspended while they are walked, and come back on every way out.
class ControlsAturats {
public:
    explicit ControlsAturats(Linies& l) : l_(l) { l_.aturaControls(); }
    ~ControlsAturats() { repren(); }
    void repren() {
        if (!actiu_) return;
        actiu_ = false;
        l_.reprenControls();
    }
    ControlsAturats(const ControlsAturats&) = delete;
    ControlsAturats& operator=(const ControlsAturats&) = delete;

private:
    Linies& l_;
    bool actiu_ = true;
};

std::string amb(const char* camp, int k) {
    return camp + std::to_string(k);
}

QString textTresTipus() {
    return ui::TextIdioma(QStringLiteral("Error: Articles amb més de tres tipus d'IVA diferents"),
                          QStringLiteral("Error Artículos con más de tres tipos de IVA distintos"));
}

void posaMissatge(QString& missatge, const QString& text) {
    missatge = text.left(255);
}

core::TFArx& arxius() {
    core::TFArx* a = core::FArx();
    if (!a) throw ui::EDatabaseError(QStringLiteral("The shared tables are not available"));
    return *a;
}

dbf::Table& taulaObertaEmpresa(dbf::Table& t, const char* arxiu, const char* tag) {
    if (!t.isOpen()) t.open(core::G().DirEmpresa.str().toStdString(), arxiu, dbf::OpenMode::Shared, tag);
    return t;
}

// Sets group k's rates from its VAT type; false (rates left as they are) when the type is missing.
bool taxesDelTram(Capcalera& cap, int tipus, int k) {
    dbf::Table& tiva = taulaObertaEmpresa(arxius().TableTIVA, "TIVA.DBF", "TIPIVA");
    if (!core::ExisteixCodi(QString::number(tipus), tiva, QStringLiteral("TIPIVA"), false,
                            QStringLiteral("N")))
        return false;
    cap.posaNum(amb("XIVA", k), tiva.asFloat("XIVA"));
    cap.posaNum(amb("XREQ", k), tiva.asFloat("XREQ"));
    return true;
}

bool arrodoneix() {
    return core::G().DecimalsEmpresa == 0;
}

void arrodoneixCamp(Capcalera& cap, const std::string& camp) {
    cap.posaNum(camp, ArrodoneixUnitats(cap.num(camp)));
}

void iniciaTaxes(Capcalera& cap) {
    cap.edita();
    for (int k = 1; k <= 3; ++k) {
        cap.posaNum(amb("XIVA", k), 0);
        cap.posaNum(amb("XREQ", k), 0);
    }
}

void senseRecarrec(Capcalera& cap) {
    if (cap.valor("LREQ").toBool()) return;
    for (int k = 1; k <= 3; ++k)
        cap.posaNum(amb("XREQ", k), 0);
}

// Groups the lines' amounts by VAT type; lines of amount 0 take no group.
bool agrupaLinies(Linies& lin, TramsIVA& trams) {
    for (lin.primera(); !lin.fi(); lin.seguent()) {
        const double import = lin.valor("NIMPORT").toDouble();
        if (import == 0) continue;
        const int tipus = int(lin.valor("NTIPIVA").toInt());
        if (!AfegeixATram(trams, tipus, import, lin.valor("LDTE").toBool())) return false;
    }
    return true;
}

// The line discount, taken on each group's discountable part.
void descompteLinia(Capcalera& cap, TramsIVA& trams) {
    cap.posaNum("NBASEDTE", 0);
    cap.posaNum("NIMPDTE", 0);
    const Ext xdte = cap.num("XDTE");
    for (TramIVA& t : trams) {
        if (t.lliure()) continue;
        cap.posaNum("NBASEDTE", double(Ext(cap.num("NBASEDTE")) + t.BaseDte));
        const double d = double(xdte * kPercent * t.BaseDte);
        cap.posaNum("NIMPDTE", double(Ext(cap.num("NIMPDTE")) + d));
        t.Base = double(Ext(t.Base) - d);
    }
}

// The prompt-payment discount on each group's base (already less the line discount), then the
// group's rates. A VAT type missing from the table stops the walk with that type in `falta`, unless
// `tipusOpcional` lets the group keep rates 0.
bool descomptePPiTaxes(Capcalera& cap, TramsIVA& trams, bool tipusOpcional, int& falta) {
    cap.posaNum("NBASEDTPP", 0);
    cap.posaNum("NIMPDTPP", 0);
    const Ext xdtepp = cap.num("XDTEPP");
    for (int k = 1; k <= 3; ++k) {
        TramIVA& t = trams[size_t(k - 1)];
        if (t.lliure()) continue;
        cap.posaNum("NBASEDTPP", double(Ext(cap.num("NBASEDTPP")) + t.Base));
        const double d = double(xdtepp * kPercent * t.Base);
        cap.posaNum("NIMPDTPP", double(Ext(cap.num("NIMPDTPP")) + d));
        t.Base = double(Ext(t.Base) - d);
        if (!taxesDelTram(cap, t.Tipus, k) && !tipusOpcional) {
            falta = t.Tipus;
            return false;
        }
    }
    return true;
}

void posaBases(Capcalera& cap, const TramsIVA& trams) {
    for (int k = 1; k <= 3; ++k) {
        const TramIVA& t = trams[size_t(k - 1)];
        cap.posaNum(amb("NBASE", k), t.lliure() ? 0.0 : t.Base);
        if (arrodoneix()) arrodoneixCamp(cap, amb("NBASE", k));
    }
}

// VAT and surcharge of each group on its stored base, the withholding on the sum of the bases, and
// the total from the values just stored.
void impostosITotal(Capcalera& cap, bool ambRetencio) {
    for (int k = 1; k <= 3; ++k) {
        const Ext base = cap.num(amb("NBASE", k));
        cap.posaNum(amb("NIVA", k), double(Ext(cap.num(amb("XIVA", k))) * kPercent * base));
        cap.posaNum(amb("NREQ", k), double(Ext(cap.num(amb("XREQ", k))) * kPercent * base));
    }
    if (ambRetencio) {
        const Ext bases = Ext(cap.num("NBASE1")) + cap.num("NBASE2") + cap.num("NBASE3");
        cap.posaNum("NIRPF", double(Ext(cap.num("XIRPF")) * kPercent * bases));
    } else {
        cap.posaNum("NIRPF", 0);
    }
    if (arrodoneix()) {
        for (int k = 1; k <= 3; ++k) {
            arrodoneixCamp(cap, amb("NIVA", k));
            arrodoneixCamp(cap, amb("NREQ", k));
        }
        arrodoneixCamp(cap, "NIRPF");
    }
    Ext total = Ext(cap.num("NBASE1")) + cap.num("NBASE2") + cap.num("NBASE3");
    for (int k = 1; k <= 3; ++k) {
        total += cap.num(amb("NIVA", k));
        total += cap.num(amb("NREQ", k));
    }
    total -= cap.num("NIRPF");
    cap.posaNum("NTOTAL", arrodoneix() ? ArrodoneixUnitats(double(total)) : double(total));
}

// An invoice made from delivery notes: each note's bases join the group of their type.
bool agrupaAlbarans(Linies& lin, TramsIVA& trams, QString& missatge) {
    dbf::Table& alba = taulaObertaEmpresa(arxius().TableALBA, "ALBA.DBF", "NUMA2");
    for (lin.primera(); !lin.fi(); lin.seguent()) {
        const double numa = lin.valor("NNUMA").toDouble();
        if (numa == 0) continue;
        const QString text = ui::FloatToStr(numa);
        if (!core::ExisteixCodi(text, alba, QStringLiteral("NUMA2"), false, QStringLiteral("N"))) {
            posaMissatge(missatge, ui::TextIdioma(QStringLiteral("Error: Albarà no existeix: "),
                                                  QStringLiteral("Error Albarán no existe: ")) +
                                       text);
            return false;
        }
        for (int g = 1; g <= 3; ++g) {
            const double base = alba.asFloat(amb("NBASE", g));
            if (base == 0) continue;
            if (!AfegeixATram(trams, int(alba.asInteger(amb("NTIPIVA", g))), base, false)) {
                posaMissatge(missatge, textTresTipus());
                return false;
            }
        }
    }
    return true;
}

bool recalculaFactura(Capcalera& cap, Linies& lin, QString& missatge) {
    iniciaTaxes(cap);
    TramsIVA trams;
    ControlsAturats aturats(lin);
    int falta = 0;
    bool bo = true;
    if (QString::fromStdString(cap.valor("TIPFRA").toString()) != QLatin1String("A")) {
        if (!agrupaLinies(lin, trams)) {
            posaMissatge(missatge, textTresTipus());
            return false;
        }
        descompteLinia(cap, trams);
        bo = descomptePPiTaxes(cap, trams, false, falta);
    } else {
        // The notes' bases already carry their own discounts: the discount fields stay as they are.
        if (!agrupaAlbarans(lin, trams, missatge)) return false;
        for (int k = 1; k <= 3 && bo; ++k) {
            const TramIVA& t = trams[size_t(k - 1)];
            if (!t.lliure() && !taxesDelTram(cap, t.Tipus, k)) {
                falta = t.Tipus;
                bo = false;
            }
        }
    }
    if (!bo) {
        posaMissatge(missatge, ui::TextIdioma(QStringLiteral("Error: Tipus IVA no existeix: "),
                                              QStringLiteral("Error: Tipo IVA no existe: ")) +
                                   QString::number(falta));
        return false;
    }
    senseRecarrec(cap);
    aturats.repren();
    posaBases(cap, trams);
    impostosITotal(cap, true);
    return true;
}

bool totalsAlbara(Capcalera& cap, Linies& lin, QString& missatge) {
    iniciaTaxes(cap);
    TramsIVA trams;
    {
        ControlsAturats aturats(lin);
        if (!agrupaLinies(lin, trams)) {
            posaMissatge(missatge, textTresTipus());
            return false;
        }
    }
    for (int k = 1; k <= 3; ++k)
        cap.posaNum(amb("NTIPIVA", k), 0);
    for (int k = 1; k <= 3; ++k) {
        const TramIVA& t = trams[size_t(k - 1)];
        if (!t.lliure()) cap.posaNum(amb("NTIPIVA", k), t.Tipus);
    }
    descompteLinia(cap, trams);
    int falta = 0;
    descomptePPiTaxes(cap, trams, true, falta);
    senseRecarrec(cap);
    posaBases(cap, trams);
    impostosITotal(cap, false);
    return true;
}

void calculImpostos(Capcalera& cap) {
    cap.edita();
    senseRecarrec(cap);
    impostosITotal(cap, true);
}

bool totalsCompra(Capcalera& cap, Linies& lin, QString& missatge) {
    iniciaTaxes(cap);
    TramsIVA trams;
    {
        ControlsAturats aturats(lin);
        if (!agrupaLinies(lin, trams)) {
            posaMissatge(missatge, textTresTipus());
            return false;
        }
    }
    descompteLinia(cap, trams);
    int falta = 0;
    descomptePPiTaxes(cap, trams, true, falta);
    posaBases(cap, trams);
    calculImpostos(cap);
    return true;
}

} // namespace

bool AfegeixATram(TramsIVA& trams, int tipus, double import, bool ambDte) {
    TramIVA* tram = nullptr;
    for (TramIVA& t : trams)
        if (!t.lliure() && t.Tipus == tipus) {
            tram = &t;
            break;
        }
    if (!tram)
        for (TramIVA& t : trams)
            if (t.lliure()) {
                tram = &t;
                tram->Tipus = std::int16_t(tipus);
                break;
            }
    if (!tram) return false;
    tram->Base = double(Ext(tram->Base) + import);
    if (ambDte) tram->BaseDte = double(Ext(tram->BaseDte) + import);
    return true;
}

double ArrodoneixUnitats(double v) {
    // The default rounding mode rounds halves to even; the whole part is kept whatever its size.
    return std::nearbyint(v);
}

bool RecalculaFactura(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge) {
    CapDataSet cap(capcalera);
    LinDataSet lin(linies);
    return recalculaFactura(cap, lin, Missatge);
}

bool RecalculaFactura(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge) {
    CapTaula cap(capcalera);
    LinTaula lin(linies);
    return recalculaFactura(cap, lin, Missatge);
}

bool TotalsAlbara(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge) {
    CapDataSet cap(capcalera);
    LinDataSet lin(linies);
    return totalsAlbara(cap, lin, Missatge);
}

bool TotalsAlbara(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge) {
    CapTaula cap(capcalera);
    LinTaula lin(linies);
    return totalsAlbara(cap, lin, Missatge);
}

bool TotalsCompra(ui::DataSet& capcalera, ui::DataSet& linies, QString& Missatge) {
    CapDataSet cap(capcalera);
    LinDataSet lin(linies);
    return totalsCompra(cap, lin, Missatge);
}

bool TotalsCompra(dbf::Table& capcalera, dbf::Table& linies, QString& Missatge) {
    CapTaula cap(capcalera);
    LinTaula lin(linies);
    return totalsCompra(cap, lin, Missatge);
}

void CalculImpostos(ui::DataSet& capcalera) {
    CapDataSet cap(capcalera);
    calculImpostos(cap);
}

void CalculImpostos(dbf::Table& capcalera) {
    CapTaula cap(capcalera);
    calculImpostos(cap);
}

} // namespace documents
