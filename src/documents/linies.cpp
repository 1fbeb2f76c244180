#include "documents/linies.h"

#include "ui/dataset.h"

#include <cmath>
#include <functional>
#include <string>

namespace documents {

namespace {

// A date member: the record holds it as a day count.
struct Dia {
    double& v;
};

// Each record's members, with the field that holds each, in the record's order.
template <class L, class F> void membresComuns(L& l, F&& f) {
    f("NNUMA", l.NNUMA);
    f("DATAL", Dia{l.DATAL});
    f("NCODICL", l.NCODICL);
    f("NNUMFRA", l.NNUMFRA);
    f("NNUMLIN", l.NNUMLIN);
    f("QUANT", l.QUANT);
    f("CCODIART", l.CCODIART);
    f("CODIG", l.CODIG);
    f("CDESCRI", l.CDESCRI);
    f("NPREU", l.NPREU);
    f("LDTE", l.LDTE);
    f("NTIPIVA", l.NTIPIVA);
    f("NIMPORT", l.NIMPORT);
}

template <class F> void membres(LiniaFactura& l, F&& f) {
    membresComuns(l, f);
    f("TIPMOV", l.TIPMOV);
}

template <class F> void membres(LiniaAlbara& l, F&& f) {
    membresComuns(l, f);
}

template <class F> void membres(LiniaPlantilla& l, F&& f) {
    f("NNUMFRA", l.NNUMFRA);
    f("NNUMLIN", l.NNUMLIN);
    f("QUANT", l.QUANT);
    f("CCODIART", l.CCODIART);
    f("CODIG", l.CODIG);
    f("CDESCRI", l.CDESCRI);
    f("NPREU", l.NPREU);
    f("LDTE", l.LDTE);
    f("NTIPIVA", l.NTIPIVA);
    f("NIMPORT", l.NIMPORT);
}

template <class F> void membres(LiniaCompra& l, F&& f) {
    membresComuns(l, f);
    f("TIPMOV", l.TIPMOV);
    f("DCADUC", Dia{l.DCADUC});
}

// Fills the members from the values of a row.
struct Lector {
    std::function<dbf::Value(const char*)> valor;

    void operator()(const char* camp, double& v) const { v = valor(camp).toDouble(); }
    void operator()(const char* camp, std::int32_t& v) const {
        v = static_cast<std::int32_t>(valor(camp).toInt());
    }
    void operator()(const char* camp, bool& v) const { v = valor(camp).toBool(); }
    template <int N> void operator()(const char* camp, core::ShortText<N>& v) const {
        v = QString::fromStdString(valor(camp).toString());
    }
    void operator()(const char* camp, Dia d) const { d.v = DiesDeData(valor(camp).toDate()); }
};

// Writes the members into the fields of a row.
struct Escriptor {
    std::function<void(const char*, const dbf::Value&)> posa;

    void operator()(const char* camp, const double& v) const { posa(camp, dbf::Value(v)); }
    void operator()(const char* camp, const std::int32_t& v) const { posa(camp, dbf::Value(int(v))); }
    void operator()(const char* camp, const bool& v) const { posa(camp, dbf::Value(v)); }
    template <int N> void operator()(const char* camp, const core::ShortText<N>& v) const {
        posa(camp, dbf::Value(v.str().toStdString()));
    }
    // No date is written as an empty field: a day count of 0 would otherwise be 30/12/1899.
    void operator()(const char* camp, Dia d) const {
        posa(camp, d.v == 0 ? dbf::Value() : dbf::Value(DataDeDies(d.v)));
    }
};

Lector lectorDe(const dbf::Dataset& t) {
    return Lector{[&t](const char* camp) { return t.value(camp); }};
}
Lector lectorDe(const ui::DataSet& t) {
    return Lector{[&t](const char* camp) { return t.FieldByName(QString::fromLatin1(camp)).Value(); }};
}
Escriptor escriptorDe(dbf::Table& t) {
    return Escriptor{[&t](const char* camp, const dbf::Value& v) { t.setValue(camp, v); }};
}
Escriptor escriptorDe(ui::DataSet& t) {
    return Escriptor{[&t](const char* camp, const dbf::Value& v) {
        t.FieldByName(QString::fromLatin1(camp)).setValue(v);
    }};
}

template <class T, class L> void llegeix(const T& t, L& l) {
    membres(l, lectorDe(t));
}

template <class T, class L> void escriu(T& t, const L& l) {
    // The visitor only reads the members it is handed.
    membres(const_cast<L&>(l), escriptorDe(t));
}

const dbf::Date kDiaZero{1899, 12, 30};

} // namespace

void IniciaLinia(LiniaFactura& l) {
    l = LiniaFactura{};
}
void IniciaLiniaAlbara(LiniaAlbara& l) {
    l = LiniaAlbara{};
}
void IniciaLiniaPlantilla(LiniaPlantilla& l) {
    l = LiniaPlantilla{};
}
void IniciaLiniaCompra(LiniaCompra& l) {
    l = LiniaCompra{};
}

void LlegeixLinia(const dbf::Dataset& t, LiniaFactura& l) {
    llegeix(t, l);
}
void LlegeixLinia(const ui::DataSet& t, LiniaFactura& l) {
    llegeix(t, l);
}
void LlegeixLiniaAlbara(const dbf::Dataset& t, LiniaAlbara& l) {
    llegeix(t, l);
}
void LlegeixLiniaAlbara(const ui::DataSet& t, LiniaAlbara& l) {
    llegeix(t, l);
}
void LlegeixLiniaPlantilla(const dbf::Dataset& t, LiniaPlantilla& l) {
    llegeix(t, l);
}
void LlegeixLiniaPlantilla(const ui::DataSet& t, LiniaPlantilla& l) {
    llegeix(t, l);
}
void LlegeixLiniaCompra(const dbf::Dataset& t, LiniaCompra& l) {
    llegeix(t, l);
}
void LlegeixLiniaCompra(const ui::DataSet& t, LiniaCompra& l) {
    llegeix(t, l);
}

void EscriuLinia(dbf::Table& t, const LiniaFactura& l) {
    escriu(t, l);
}
void EscriuLinia(ui::DataSet& t, const LiniaFactura& l) {
    escriu(t, l);
}
void EscriuLiniaAlbara(dbf::Table& t, const LiniaAlbara& l) {
    escriu(t, l);
}
void EscriuLiniaAlbara(ui::DataSet& t, const LiniaAlbara& l) {
    escriu(t, l);
}
void EscriuLiniaPlantilla(dbf::Table& t, const LiniaPlantilla& l) {
    escriu(t, l);
}
void EscriuLiniaPlantilla(ui::DataSet& t, const LiniaPlantilla& l) {
    escriu(t, l);
}
void EscriuLiniaCompra(dbf::Table& t, const LiniaCompra& l) {
    escriu(t, l);
}
void EscriuLiniaCompra(ui::DataSet& t, const LiniaCompra& l) {
    escriu(t, l);
}

double NumeroTemporal() {
    return -double(core::G().IdUsuari);
}

void RangLinies(dbf::Table& t, double numero) {
    if (!dbf::equalsNoCase(t.indexName(), "FRALIN")) t.setIndexName("FRALIN");
    t.setRange({dbf::Value(numero), dbf::Value(0)}, {dbf::Value(numero), dbf::Value(9999)});
}

void RangLinies(ui::DataSet& t, double numero) {
    if (t.IndexName().compare(QLatin1String("FRALIN"), Qt::CaseInsensitive) != 0)
        t.setIndexName(QStringLiteral("FRALIN"));
    t.SetRange({dbf::Value(numero), dbf::Value(0)}, {dbf::Value(numero), dbf::Value(9999)});
}

double DiesDeData(const dbf::Date& d) {
    if (d.isNull()) return 0;
    return double(d.toDays() - kDiaZero.toDays());
}

dbf::Date DataDeDies(double dies) {
    if (dies == 0) return {};
    return dbf::Date::fromDays(kDiaZero.toDays() + long(std::floor(dies)));
}

} // namespace documents
