#include "documents/factures.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "core/taules.h"
#include "documents/linies.h"
#include "ui/dataset.h"
#include "ui/format.h"

namespace documents {

namespace {

constexpr const char* kCampsZero[] = {"NCODICL", "XIVA1",  "XIVA2",    "XIVA3",     "XREQ1",   "XREQ2",
                                      "XREQ3",   "NBASE1", "NBASE2",   "NBASE3",    "NIVA1",   "NIVA2",
                                      "NIVA3",   "NREQ1",  "NREQ2",    "NREQ3",     "XIRPF",   "NIRPF",
                                      "NTOTAL",  "XDTE",   "NBASEDTE", "NIMPDTE",   "XDTEPP",  "NBASEDTPP",
                                      "NIMPDTPP", "NCODIVEN", "NTARIFA", "CODIG"};

template <class Posa> void inicialitza(Posa&& posa) {
    for (const char* camp : kCampsZero)
        posa(camp, dbf::Value(0.0));
    posa("LREQ", dbf::Value(false));
    posa("LCOMPTAB", dbf::Value(false));
    if (core::G().CodiVariant == 105) posa("CONCEPTE1", dbf::Value(std::string("ALBARA NúM.:")));
}

dbf::Table& taulaAlbarans(dbf::Table& t) {
    if (!t.isOpen()) t.open(core::s(core::G().DirEmpresa), "ALBA.DBF", dbf::OpenMode::Shared, "NUMA2");
    else if (!dbf::equalsNoCase(t.indexName(), "NUMA2")) t.setIndexName("NUMA2");
    return t;
}

QString textNoExisteix() {
    return core::TextIdioma("Error: Albarà no existeix: ", "Error Albarán no existe: ");
}

bool posaMarca(double numero, dbf::Table& linies, QString& missatge) {
    dbf::Table alba;
    taulaAlbarans(alba);
    for (linies.first(); !linies.eof(); linies.next()) {
        const double numa = linies.asFloat("NNUMA");
        if (numa == 0) continue;
        if (!alba.findKey({dbf::Value(numa)})) {
            missatge = (textNoExisteix() + ui::FloatToStr(numa)).left(255);
            return false;
        }
        alba.edit();
        alba.setValue("NNUMFRA", dbf::Value(numero));
        alba.post();
    }
    return true;
}

} // namespace

void InicialitzaCapFactura(ui::DataSet& capcalera) {
    inicialitza([&](const char* camp, const dbf::Value& v) {
        capcalera.FieldByName(QString::fromLatin1(camp)).setValue(v);
    });
}

void InicialitzaCapFactura(dbf::Table& capcalera) {
    inicialitza([&](const char* camp, const dbf::Value& v) { capcalera.setValue(camp, v); });
}

void BuidaTaula(ui::DataSet& t) {
    if (!t.Active()) return;
    t.DisableControls();
    try {
        t.First();
        while (!t.IsEmpty())
            t.Delete();
    } catch (...) {
        t.EnableControls();
        throw;
    }
    t.EnableControls();
}

void BuidaTaula(dbf::Table& t) {
    if (!t.isOpen()) return;
    t.first();
    while (!t.eof())
        t.deleteRecord(); // moves to the next row of the range
}

void CopiaLiniesAFactura(double numero, double client, const dbf::Date& data, dbf::Table& origen, dbf::Table& desti,
                         int desplacament) {
    LiniaFactura l;
    int linia = 0;
    for (origen.first(); !origen.eof(); origen.next()) {
        LlegeixLinia(origen, l);
        linia += 10;
        l.NNUMFRA = numero;
        l.NNUMLIN = linia + desplacament;
        l.NCODICL = client;
        l.DATAL = DiesDeData(data);
        desti.append();
        EscriuLinia(desti, l);
        desti.post();
    }
}

bool MarcaAlbaransFacturats(const QString& tipfra, double numero, dbf::Table& linies, QString& Missatge) {
    if (tipfra != QLatin1String("A")) return true;
    return posaMarca(numero, linies, Missatge);
}

bool DesmarcaAlbarans(const QString& tipfra, dbf::Table& linies, QString& Missatge) {
    if (tipfra != QLatin1String("A")) return true;
    return posaMarca(0, linies, Missatge);
}

bool AfegeixLiniaAlbara(const QString& numero, const QString& data, ui::DataSet& linies, QString&) {
    linies.DisableControls();
    try {
        bool hiEs = false;
        for (linies.First(); !linies.Eof() && !hiEs; linies.Next())
            hiEs = linies.FieldByName(QStringLiteral("NNUMA")).AsString() == numero;
        if (!hiEs) {
            linies.Append();
            linies.FieldByName(QStringLiteral("NNUMA")).setAsString(numero);
            linies.FieldByName(QStringLiteral("CDESCRI"))
                .setAsString((core::G().Idioma == "C" ? QStringLiteral("Albarà núm.: ") : QStringLiteral("Albarán núm.: ")) +
                             numero + " del " + data);
            linies.Post();
        }
    } catch (...) {
        if (linies.Editing()) linies.Cancel();
        linies.EnableControls();
        throw;
    }
    linies.EnableControls();
    return true;
}

bool AfegeixLiniesAlbarans(ui::DataSet& albarans, ui::DataSet& linies, QString& Missatge) {
    albarans.DisableControls();
    try {
        for (albarans.First(); !albarans.Eof(); albarans.Next())
            AfegeixLiniaAlbara(albarans.FieldByName(QStringLiteral("NNUMA")).AsString(),
                               albarans.FieldByName(QStringLiteral("DATFRA")).AsString(), linies, Missatge);
    } catch (...) {
        albarans.EnableControls();
        throw;
    }
    albarans.EnableControls();
    return true;
}

} // namespace documents
