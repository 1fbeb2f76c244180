#include "documents/totals.h"

#include "core/arxius.h"
#include "core/globals.h"
#include "core/taules.h"
#include "ui/dataset.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/idioma.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace documents {

namespace {

using i128 = __int128;

// 10^n for n in 0..38, the powers an __int128 holds.
constexpr std::array<i128, 39> kPow10 = [] {
    std::array<i128, 39> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();
constexpr int kMaxEscala = 38;

// Rounding to whole units went through a 32-bit integer: beyond it an amount cannot be rounded.
constexpr i128 kLimitUnitats = 2147483647;

// An exact decimal number, mantissa × 10^-escala. The stored amounts and percentages are decimal
// texts; kept exact, a product lands on a half exactly when its digits say so (7 % of 150 is 10.5,
// which a binary product can overshoot). A result that leaves the mantissa's range, or that is
// rounded beyond the whole-unit limit, carries a mark instead, and its field then fails.
class Decimal {
public:
    enum class Falla : std::uint8_t { Cap, Capacitat, Limit };

    Decimal() = default;

    // The number a field of `decimals` places holds for the value read from it: the engine stores
    // the decimal text, the value comes back as the nearest double.
    static Decimal llegit(const dbf::Value& v, int decimals) {
        if (v.isNull()) return {};
        const double x = v.toDouble();
        if (!std::isfinite(x)) return marcat(Falla::Capacitat);
        decimals = std::clamp(decimals, 0, 30);
        char buf[512];
        const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
        if (ec != std::errc()) return marcat(Falla::Capacitat);
        Decimal r;
        bool negatiu = false;
        for (const char* c = buf; c < p; ++c) {
            if (*c == '-') negatiu = true;
            if (*c < '0' || *c > '9') continue;
            if (__builtin_mul_overflow(r.m_, i128(10), &r.m_) ||
                __builtin_add_overflow(r.m_, i128(*c - '0'), &r.m_))
                return marcat(Falla::Capacitat);
        }
        r.m_ = negatiu ? -r.m_ : r.m_;
        r.escala_ = decimals;
        return r.normalitzat();
    }

    static Decimal enter(long long n) {
        Decimal r;
        r.m_ = n;
        return r;
    }

    Decimal operator+(const Decimal& b) const {
        Decimal x = *this, y = b;
        if (!alinea(x, y)) return marcat(std::max({Falla::Capacitat, falla_, b.falla_}));
        Decimal r;
        r.falla_ = std::max(falla_, b.falla_);
        r.escala_ = x.escala_;
        if (__builtin_add_overflow(x.m_, y.m_, &r.m_)) return marcat(std::max(Falla::Capacitat, r.falla_));
        return r.normalitzat();
    }
    Decimal operator-(const Decimal& b) const { return *this + b.negat(); }
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }

    Decimal operator*(const Decimal& b) const {
        Decimal r;
        r.falla_ = std::max(falla_, b.falla_);
        r.escala_ = escala_ + b.escala_;
        if (__builtin_mul_overflow(m_, b.m_, &r.m_)) return marcat(std::max(Falla::Capacitat, r.falla_));
        r = r.normalitzat();
        if (r.escala_ > kMaxEscala) return r.aDecimals(kMaxEscala, false);
        return r;
    }

    // A percentage as a factor: × 0.01, exactly.
    Decimal perCent() const {
        Decimal r = *this;
        r.escala_ += 2;
        if (r.escala_ > kMaxEscala) return r.aDecimals(kMaxEscala, false);
        return r;
    }

    // To whole units, halves to even; beyond the 32-bit range of that rounding the value is marked.
    Decimal enUnitats() const {
        Decimal r = aDecimals(0, true);
        if (r.falla_ == Falla::Cap && (r.m_ > kLimitUnitats || r.m_ < -kLimitUnitats))
            r.falla_ = Falla::Limit;
        return r;
    }

    // To `decimals` places: halves to even, or away from zero as the engine stores a number.
    Decimal aDecimals(int decimals, bool meitatsAParell) const {
        if (escala_ <= decimals || m_ == 0) return *this;
        const int k = escala_ - decimals;
        Decimal r = *this;
        r.escala_ = decimals;
        if (k > kMaxEscala) { // |m| < 10^38.3 is below half a unit of the last place kept
            r.m_ = 0;
            return r;
        }
        const i128 q = m_ / kPow10[size_t(k)];
        i128 resta = m_ % kPow10[size_t(k)];
        if (resta < 0) resta = -resta;
        const i128 meitat = kPow10[size_t(k)] / 2;
        r.m_ = q;
        const bool amunt = resta > meitat || (resta == meitat && (!meitatsAParell || q % 2 != 0));
        if (amunt) r.m_ += m_ < 0 ? -1 : 1;
        return r.normalitzat();
    }

    bool esZero() const { return m_ == 0 && falla_ == Falla::Cap; }
    Falla falla() const { return falla_; }

    // The decimal text with exactly `decimals` places (the value has at most that many), as the
    // engine writes it: "-12.500", "0.000"; empty when it does not make one.
    std::string text(int decimals) const {
        Decimal x = *this;
        if (x.escala_ < decimals) {
            const int k = decimals - x.escala_;
            if (k > kMaxEscala || __builtin_mul_overflow(x.m_, kPow10[size_t(k)], &x.m_)) return {};
            x.escala_ = decimals;
        }
        if (x.escala_ != decimals) return {};
        const bool negatiu = x.m_ < 0;
        i128 v = negatiu ? -x.m_ : x.m_;
        std::string digits;
        do {
            digits.push_back(char('0' + int(v % 10)));
            v /= 10;
        } while (v != 0);
        while (int(digits.size()) < decimals + 1)
            digits.push_back('0');
        std::string s = negatiu ? "-" : "";
        for (int i = int(digits.size()) - 1; i >= 0; --i) {
            s.push_back(digits[size_t(i)]);
            if (i == decimals && decimals > 0) s.push_back('.');
        }
        return s;
    }

private:
    static Decimal marcat(Falla f) {
        Decimal r;
        r.falla_ = f;
        return r;
    }

    Decimal negat() const {
        Decimal r = *this;
        r.m_ = -m_; // |m| < 2^127: the negative always exists
        return r;
    }

    // Both at the larger scale; false when a mantissa would leave the range.
    static bool alinea(Decimal& x, Decimal& y) {
        Decimal& baix = x.escala_ < y.escala_ ? x : y;
        const int k = std::max(x.escala_, y.escala_) - baix.escala_;
        if (k == 0) return true;
        if (k > kMaxEscala || __builtin_mul_overflow(baix.m_, kPow10[size_t(k)], &baix.m_)) return false;
        baix.escala_ += k;
        return true;
    }

    // Without trailing zeros, so that the scale grows only with real digits.
    Decimal normalitzat() const {
        Decimal r = *this;
        if (r.m_ == 0) r.escala_ = 0;
        while (r.escala_ > 0 && r.m_ % 10 == 0) {
            r.m_ /= 10;
            --r.escala_;
        }
        return r;
    }

    i128 m_ = 0;
    int escala_ = 0;
    Falla falla_ = Falla::Cap;
};

int decimalsDe(const dbf::Dataset& d, const std::string& camp) {
    return d.fields()[size_t(d.fieldNo(camp))].decimals;
}

Decimal llegeix(const dbf::Dataset& d, const std::string& camp) {
    return Decimal::llegit(d.value(camp), decimalsDe(d, camp));
}

// The header row, reached by field name whatever holds it.
class Capcalera {
public:
    virtual ~Capcalera() = default;
    virtual void edita() = 0;
    virtual dbf::Value valor(const std::string& camp) const = 0;
    virtual dbf::FieldDef definicio(const std::string& camp) const = 0;
    virtual void posa(const std::string& camp, const dbf::Value& v) = 0;

    Decimal num(const std::string& camp) const {
        return Decimal::llegit(valor(camp), definicio(camp).decimals);
    }
};

// The document's lines; walking them suspends the bound controls.
class Linies {
public:
    virtual ~Linies() = default;
    virtual void primera() = 0;
    virtual bool fi() const = 0;
    virtual void seguent() = 0;
    virtual dbf::Value valor(const std::string& camp) const = 0;
    virtual int decimals(const std::string& camp) const = 0;
    virtual void aturaControls() {}
    virtual void reprenControls() {}

    Decimal num(const std::string& camp) const { return Decimal::llegit(valor(camp), decimals(camp)); }
};

class CapDataSet : public Capcalera {
public:
    explicit CapDataSet(ui::DataSet& d) : d_(d) {}
    void edita() override { d_.Edit(); }
    dbf::Value valor(const std::string& camp) const override { return field(camp).Value(); }
    dbf::FieldDef definicio(const std::string& camp) const override {
        const ui::Field& f = field(camp);
        return {camp, f.DataType(), f.Size(), f.Decimals()};
    }
    void posa(const std::string& camp, const dbf::Value& v) override { field(camp).setValue(v); }

private:
    ui::Field& field(const std::string& camp) const { return d_.FieldByName(QString::fromStdString(camp)); }
    ui::DataSet& d_;
};

class CapTaula : public Capcalera {
public:
    explicit CapTaula(dbf::Table& t) : t_(t) {}
    void edita() override { t_.edit(); }
    dbf::Value valor(const std::string& camp) const override { return t_.value(camp); }
    dbf::FieldDef definicio(const std::string& camp) const override {
        return t_.fields()[size_t(t_.fieldNo(camp))];
    }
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
    dbf::Value valor(const std::string& camp) const override { return field(camp).Value(); }
    int decimals(const std::string& camp) const override { return field(camp).Decimals(); }
    void aturaControls() override { d_.DisableControls(); }
    void reprenControls() override { d_.EnableControls(); }

private:
    ui::Field& field(const std::string& camp) const { return d_.FieldByName(QString::fromStdString(camp)); }
    ui::DataSet& d_;
};

class LinTaula : public Linies {
public:
    explicit LinTaula(dbf::Table& t) : t_(t) {}
    void primera() override { t_.first(); }
    bool fi() const override { return t_.eof(); }
    void seguent() override { t_.next(); }
    dbf::Value valor(const std::string& camp) const override { return t_.value(camp); }
    int decimals(const std::string& camp) const override { return decimalsDe(t_, camp); }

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

void posaMissatge(QString& missatge, const QString& text) {
    missatge = text.left(255);
}

QString textTresTipus() {
    return ui::TextIdioma(QStringLiteral("Error: Articles amb més de tres tipus d'IVA diferents"),
                          QStringLiteral("Error Artículos con más de tres tipos de IVA distintos"));
}

// The results of a routine in the order they are computed, written only when all of them fit.
class Resultats {
public:
    void posa(const std::string& camp, const Decimal& v) {
        for (auto& [c, valor] : r_)
            if (c == camp) {
                valor = v;
                return;
            }
        r_.emplace_back(camp, v);
    }

    // Each value as its field stores it, checked first; nothing is written when one does not fit.
    bool escriu(Capcalera& cap, QString& missatge) const {
        std::vector<double> valors;
        valors.reserve(r_.size());
        for (const auto& [camp, v] : r_) {
            const QString nom = QString::fromStdString(camp);
            if (v.falla() == Decimal::Falla::Limit) {
                posaMissatge(
                    missatge,
                    ui::TextIdioma(QStringLiteral("Error: Import massa gran per arrodonir a unitats: "),
                                   QStringLiteral("Error: Importe demasiado grande para redondear a "
                                                  "unidades: ")) +
                        nom);
                return false;
            }
            const dbf::FieldDef f = cap.definicio(camp);
            const std::string text = v.aDecimals(f.decimals, false).text(f.decimals);
            double x = 0;
            const bool hiCap = v.falla() == Decimal::Falla::Cap && !text.empty() &&
                               int(text.size()) <= f.width &&
                               std::from_chars(text.data(), text.data() + text.size(), x).ec == std::errc();
            if (!hiCap) {
                posaMissatge(missatge, ui::TextIdioma(
                                           QStringLiteral("Error: Import massa gran per al camp "),
                                           QStringLiteral("Error: Importe demasiado grande para el campo ")) +
                                           nom);
                return false;
            }
            valors.push_back(x);
        }
        for (size_t i = 0; i < r_.size(); ++i)
            cap.posa(r_[i].first, dbf::Value(valors[i]));
        return true;
    }

private:
    std::vector<std::pair<std::string, Decimal>> r_;
};

// One VAT group of a document being totalled.
struct TramIVA {
    int Tipus = -1;  // the VAT type; -1 marks a free slot
    Decimal Base;    // the group's base
    Decimal BaseDte; // the part of the base whose lines take the line discount
    bool lliure() const { return Tipus < 0; }
};
using TramsIVA = std::array<TramIVA, 3>;

// The rates of the three groups, as the header will hold them.
struct Taxes {
    std::array<Decimal, 3> iva, req;
};

// Adds an amount to the group of its VAT type, or to the first free group, which takes the type;
// false when the three groups hold other types.
bool afegeixATram(TramsIVA& trams, int tipus, const Decimal& import, bool ambDte) {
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
                tram->Tipus = tipus;
                break;
            }
    if (!tram) return false;
    tram->Base += import;
    if (ambDte) tram->BaseDte += import;
    return true;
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

bool arrodoneix() {
    return core::G().DecimalsEmpresa == 0;
}

Decimal arrodonit(const Decimal& v) {
    return arrodoneix() ? v.enUnitats() : v;
}

// Step one of every routine: the header into edit and the rates of the three groups to 0.
void iniciaTaxes(Capcalera& cap, Resultats& res) {
    cap.edita();
    for (const char* camp : {"XIVA", "XREQ"})
        for (int k = 1; k <= 3; ++k)
            res.posa(amb(camp, k), {});
}

// Group k's rates from its VAT type, each as the header's field will store it; false (rates left
// at 0) when the type is missing.
bool taxesDelTram(const Capcalera& cap, int tipus, int k, Taxes& taxes, Resultats& res) {
    dbf::Table& tiva = taulaObertaEmpresa(arxius().TableTIVA, "TIVA.DBF", "TIPIVA");
    if (!core::ExisteixCodi(QString::number(tipus), tiva, QStringLiteral("TIPIVA"), false,
                            QStringLiteral("N")))
        return false;
    const size_t i = size_t(k - 1);
    taxes.iva[i] = llegeix(tiva, "XIVA").aDecimals(cap.definicio(amb("XIVA", k)).decimals, false);
    taxes.req[i] = llegeix(tiva, "XREQ").aDecimals(cap.definicio(amb("XREQ", k)).decimals, false);
    res.posa(amb("XIVA", k), taxes.iva[i]);
    res.posa(amb("XREQ", k), taxes.req[i]);
    return true;
}

void senseRecarrec(const Capcalera& cap, Taxes& taxes, Resultats& res) {
    if (cap.valor("LREQ").toBool()) return;
    for (int k = 1; k <= 3; ++k) {
        taxes.req[size_t(k - 1)] = {};
        res.posa(amb("XREQ", k), {});
    }
}

// Groups the lines' amounts by VAT type; lines of amount 0 take no group.
bool agrupaLinies(Linies& lin, TramsIVA& trams) {
    for (lin.primera(); !lin.fi(); lin.seguent()) {
        const Decimal import = lin.num("NIMPORT");
        if (import.esZero()) continue;
        if (!afegeixATram(trams, int(lin.valor("NTIPIVA").toInt()), import, lin.valor("LDTE").toBool()))
            return false;
    }
    return true;
}

// The same with the lines' controls suspended for the walk only; the message of a fourth type.
bool agrupaLiniesAturades(Linies& lin, TramsIVA& trams, QString& missatge) {
    ControlsAturats aturats(lin);
    if (agrupaLinies(lin, trams)) return true;
    posaMissatge(missatge, textTresTipus());
    return false;
}

// The line discount, taken on each group's discountable part.
void descompteLinia(const Capcalera& cap, TramsIVA& trams, Resultats& res) {
    const Decimal xdte = cap.num("XDTE").perCent();
    Decimal basedte, impdte;
    for (TramIVA& t : trams) {
        if (t.lliure()) continue;
        basedte += t.BaseDte;
        const Decimal d = xdte * t.BaseDte;
        impdte += d;
        t.Base -= d;
    }
    res.posa("NBASEDTE", basedte);
    res.posa("NIMPDTE", impdte);
}

// The prompt-payment discount on each group's base (already less the line discount), then the
// group's rates. A VAT type missing from the table stops the walk with that type in `falta`, unless
// `tipusOpcional` lets the group keep rates 0.
bool descomptePPiTaxes(const Capcalera& cap, TramsIVA& trams, bool tipusOpcional, Taxes& taxes,
                       Resultats& res, int& falta) {
    const Decimal xdtepp = cap.num("XDTEPP").perCent();
    Decimal basedtpp, impdtpp;
    for (int k = 1; k <= 3; ++k) {
        TramIVA& t = trams[size_t(k - 1)];
        if (t.lliure()) continue;
        basedtpp += t.Base;
        const Decimal d = xdtepp * t.Base;
        impdtpp += d;
        t.Base -= d;
        if (!taxesDelTram(cap, t.Tipus, k, taxes, res) && !tipusOpcional) {
            falta = t.Tipus;
            return false;
        }
    }
    res.posa("NBASEDTPP", basedtpp);
    res.posa("NIMPDTPP", impdtpp);
    return true;
}

using Bases = std::array<Decimal, 3>;

// The groups' bases (0 for a free group), to whole units when the company keeps no decimals.
Bases posaBases(const TramsIVA& trams, Resultats& res) {
    Bases bases;
    for (int k = 1; k <= 3; ++k) {
        const TramIVA& t = trams[size_t(k - 1)];
        bases[size_t(k - 1)] = t.lliure() ? Decimal() : arrodonit(t.Base);
        res.posa(amb("NBASE", k), bases[size_t(k - 1)]);
    }
    return bases;
}

// VAT and surcharge of each group on its base, the withholding on the sum of the bases, and the
// total of those amounts, each rounded as it is stored.
void impostosITotal(const Bases& bases, const Taxes& taxes, const Decimal& xirpf, Resultats& res) {
    Decimal total = bases[0] + bases[1] + bases[2];
    for (int k = 1; k <= 3; ++k) {
        const size_t i = size_t(k - 1);
        const Decimal iva = arrodonit(taxes.iva[i].perCent() * bases[i]);
        const Decimal req = arrodonit(taxes.req[i].perCent() * bases[i]);
        res.posa(amb("NIVA", k), iva);
        res.posa(amb("NREQ", k), req);
        total += iva;
        total += req;
    }
    const Decimal irpf = arrodonit(xirpf.perCent() * (bases[0] + bases[1] + bases[2]));
    res.posa("NIRPF", irpf);
    res.posa("NTOTAL", arrodonit(total - irpf));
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
            const Decimal base = llegeix(alba, amb("NBASE", g));
            if (base.esZero()) continue;
            if (!afegeixATram(trams, int(alba.asInteger(amb("NTIPIVA", g))), base, false)) {
                posaMissatge(missatge, textTresTipus());
                return false;
            }
        }
    }
    return true;
}

bool recalculaFactura(Capcalera& cap, Linies& lin, QString& missatge) {
    Resultats res;
    iniciaTaxes(cap, res);
    TramsIVA trams;
    Taxes taxes;
    ControlsAturats aturats(lin);
    int falta = 0;
    bool bo = true;
    if (QString::fromStdString(cap.valor("TIPFRA").toString()) != QLatin1String("A")) {
        if (!agrupaLinies(lin, trams)) {
            posaMissatge(missatge, textTresTipus());
            return false;
        }
        descompteLinia(cap, trams, res);
        bo = descomptePPiTaxes(cap, trams, false, taxes, res, falta);
    } else {
        // The notes' bases already carry their own discounts: the discount fields stay as they are.
        if (!agrupaAlbarans(lin, trams, missatge)) return false;
        for (int k = 1; k <= 3 && bo; ++k) {
            const TramIVA& t = trams[size_t(k - 1)];
            if (!t.lliure() && !taxesDelTram(cap, t.Tipus, k, taxes, res)) {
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
    senseRecarrec(cap, taxes, res);
    aturats.repren();
    impostosITotal(posaBases(trams, res), taxes, cap.num("XIRPF"), res);
    return res.escriu(cap, missatge);
}

bool totalsAlbara(Capcalera& cap, Linies& lin, QString& missatge) {
    Resultats res;
    iniciaTaxes(cap, res);
    TramsIVA trams;
    if (!agrupaLiniesAturades(lin, trams, missatge)) return false;
    for (int k = 1; k <= 3; ++k) {
        const TramIVA& t = trams[size_t(k - 1)];
        res.posa(amb("NTIPIVA", k), Decimal::enter(t.lliure() ? 0 : t.Tipus));
    }
    descompteLinia(cap, trams, res);
    Taxes taxes;
    int falta = 0;
    descomptePPiTaxes(cap, trams, true, taxes, res, falta);
    senseRecarrec(cap, taxes, res);
    impostosITotal(posaBases(trams, res), taxes, {}, res); // a delivery note withholds nothing
    return res.escriu(cap, missatge);
}

// The surcharge switch, then the taxes and total of the given bases and rates.
void impostos(const Capcalera& cap, const Bases& bases, Taxes taxes, Resultats& res) {
    senseRecarrec(cap, taxes, res);
    impostosITotal(bases, taxes, cap.num("XIRPF"), res);
}

bool calculImpostos(Capcalera& cap, QString& missatge) {
    cap.edita();
    Resultats res;
    Bases bases;
    Taxes taxes;
    for (int k = 1; k <= 3; ++k) {
        const size_t i = size_t(k - 1);
        bases[i] = cap.num(amb("NBASE", k));
        taxes.iva[i] = cap.num(amb("XIVA", k));
        taxes.req[i] = cap.num(amb("XREQ", k));
    }
    impostos(cap, bases, taxes, res);
    return res.escriu(cap, missatge);
}

bool totalsCompra(Capcalera& cap, Linies& lin, QString& missatge) {
    Resultats res;
    iniciaTaxes(cap, res);
    TramsIVA trams;
    if (!agrupaLiniesAturades(lin, trams, missatge)) return false;
    descompteLinia(cap, trams, res);
    Taxes taxes;
    int falta = 0;
    descomptePPiTaxes(cap, trams, true, taxes, res, falta);
    impostos(cap, posaBases(trams, res), taxes, res);
    return res.escriu(cap, missatge);
}

} // namespace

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

bool CalculImpostos(ui::DataSet& capcalera, QString& Missatge) {
    CapDataSet cap(capcalera);
    return calculImpostos(cap, Missatge);
}

bool CalculImpostos(dbf::Table& capcalera, QString& Missatge) {
    CapTaula cap(capcalera);
    return calculImpostos(cap, Missatge);
}

} // namespace documents
