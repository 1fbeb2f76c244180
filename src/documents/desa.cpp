#include "documents/desa.h"

#include "core/arxius.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/taules.h"
#include "documents/factures.h"
#include "documents/linies.h"
#include "documents/totals.h"
#include "ui/exceptions.h"
#include "ui/format.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace documents {

namespace {

// Lines out of every reader's range: a modified document's new lines until they take their place.
constexpr int kOcult = 10000;
constexpr int kMarcador = 19999;
constexpr int kUltimaVisible = 9999;

// A stored row, field by field, to be put back as it was.
using Fila = std::vector<std::pair<std::string, dbf::Value>>;

Fila llegeixFila(const dbf::Dataset& t) {
    Fila f;
    const auto& camps = t.fields();
    f.reserve(camps.size());
    for (size_t i = 0; i < camps.size(); ++i)
        f.emplace_back(camps[i].name, t.value(int(i)));
    return f;
}

void escriuFila(dbf::Table& t, const Fila& f) {
    for (const auto& [camp, valor] : f)
        t.setValue(camp, valor);
}

void obre(dbf::Table& t, const char* fitxer, const char* tag) {
    t.open(core::s(core::G().DirEmpresa), fitxer, dbf::OpenMode::Shared, tag);
}

void rang(dbf::Table& t, double numero, int desde, int fins) {
    t.setRange({dbf::Value(numero), dbf::Value(desde)}, {dbf::Value(numero), dbf::Value(fins)});
}

bool buit(dbf::Table& t) {
    t.first();
    return t.eof();
}

void esborraRang(dbf::Table& t, double numero, int desde, int fins) {
    rang(t, numero, desde, fins);
    BuidaTaula(t);
}

std::vector<long> recnosDelRang(dbf::Table& t, double numero, int desde, int fins) {
    rang(t, numero, desde, fins);
    std::vector<long> v;
    for (t.first(); !t.eof(); t.next())
        v.push_back(t.recNo());
    t.cancelRange();
    return v;
}

// Deletes what it can of a set of rows, going on past a row another station holds.
void esborraFiles(dbf::Table& t, const std::vector<long>& recnos) noexcept {
    for (long recno : recnos) {
        try {
            t.goTo(recno);
            t.deleteRecord();
        } catch (...) {
            try {
                if (t.state() != dbf::State::Browse) t.cancel();
            } catch (...) {
            }
        }
    }
}

// The stored lines of a document as they were before a change, with where each one stands.
struct LiniaDesada {
    long recno;
    Fila fila;
};

// Puts a document's lines back as they were before a change that failed. The hidden lines go first,
// so that no repair ever finishes a change the user was told had failed; then the lines that took
// the old ones' place; then the old lines that went come back. Each step goes on past a row it
// cannot touch, which then is one of the old lines, still in its place.
void tornaLinies(dbf::Table& linies, double numero, const std::vector<LiniaDesada>& velles) noexcept {
    try {
        esborraFiles(linies, recnosDelRang(linies, numero, kOcult, kMarcador));
        std::vector<long> ara = recnosDelRang(linies, numero, 0, kUltimaVisible);
        std::vector<long> noves;
        for (long recno : ara) {
            bool vella = false;
            for (const LiniaDesada& v : velles)
                vella = vella || v.recno == recno;
            if (!vella) noves.push_back(recno);
        }
        esborraFiles(linies, noves);
        ara = recnosDelRang(linies, numero, 0, kUltimaVisible);
        for (const LiniaDesada& v : velles) {
            if (std::find(ara.begin(), ara.end(), v.recno) != ara.end()) continue;
            linies.append();
            escriuFila(linies, v.fila);
            linies.post();
        }
    } catch (...) {
        try {
            if (linies.state() != dbf::State::Browse) linies.cancel();
        } catch (...) {
        }
    }
}

// The hidden lines take the numbers they will be read by, and the marker goes.
void posaAlLloc(dbf::Table& linies, double numero) {
    rang(linies, numero, kOcult, kMarcador - 1);
    std::vector<long> files;
    for (linies.first(); !linies.eof(); linies.next())
        files.push_back(linies.recNo());
    for (long recno : files) {
        linies.cancelRange();
        linies.goTo(recno);
        linies.edit();
        linies.setValue("NNUMLIN", dbf::Value(double(linies.asInteger("NNUMLIN") - kOcult)));
        linies.post();
    }
    esborraRang(linies, numero, kMarcador, kMarcador);
    linies.cancelRange();
}

// The delivery notes named by a set of lines.
std::vector<double> albaransDe(dbf::Table& linies) {
    std::vector<double> v;
    for (linies.first(); !linies.eof(); linies.next())
        if (const double n = linies.asFloat("NNUMA"); n != 0) v.push_back(n);
    return v;
}
std::vector<double> albaransDe(const std::vector<LiniaDesada>& files) {
    std::vector<double> v;
    for (const LiniaDesada& f : files)
        for (const auto& [camp, valor] : f.fila)
            if (camp == "NNUMA" && valor.toDouble() != 0) v.push_back(valor.toDouble());
    return v;
}

// Marks given to delivery notes during a save, to be taken back when the save fails.
class Marques {
public:
    Marques() { alba_.open(core::s(core::G().DirEmpresa), "ALBA.DBF", dbf::OpenMode::Shared, "NUMA2"); }
    // Gives each note the number; a missing note stops there and says so in `avis`.
    void posa(const std::vector<double>& albarans, double numfra, QString& avis) {
        for (double numa : albarans) {
            if (!alba_.findKey({dbf::Value(numa)})) {
                avis = core::TextIdioma("Error: Albarà no existeix: ", "Error Albarán no existe: ") +
                       ui::FloatToStr(numa);
                return;
            }
            const double abans = alba_.asFloat("NNUMFRA");
            alba_.edit();
            alba_.setValue("NNUMFRA", dbf::Value(numfra));
            alba_.post();
            fetes_.emplace_back(numa, abans);
        }
    }
    void desfes() noexcept {
        for (auto it = fetes_.rbegin(); it != fetes_.rend(); ++it) {
            try {
                if (!alba_.findKey({dbf::Value(it->first)})) continue;
                alba_.edit();
                alba_.setValue("NNUMFRA", dbf::Value(it->second));
                alba_.post();
            } catch (...) {
                if (alba_.state() != dbf::State::Browse) alba_.cancel();
            }
        }
        fetes_.clear();
    }

private:
    dbf::Table alba_;
    std::vector<std::pair<double, double>> fetes_;
};

QString textEstoc(const QString& error) {
    return core::TextIdioma("No s'ha pogut moure l'estoc: ", "No se ha podido mover el stock: ") + error + "\n" +
           core::TextIdioma("El document s'ha gravat. Recalculeu l'estoc per posar-lo bé.",
                            "El documento se ha grabado. Recalcule el stock para corregirlo.");
}

// Moves the stock of a set of lines; the first failure is told in the result and stops the moves.
void mouEstoc(const std::vector<LiniaEstoc>& linies, const QString& operacio, ResultatGravacio& r) {
    if (r.ErrorEstoc) return;
    core::TFArx* arx = core::FArx();
    if (!arx) return;
    try {
        for (const LiniaEstoc& l : linies)
            arx->OperaEstoc2(l.Article, l.Quantitat, operacio);
    } catch (const std::exception& e) {
        if (!r.Avis.isEmpty()) r.Avis += "\n";
        r.Avis += textEstoc(QString::fromUtf8(e.what()));
        r.ErrorEstoc = true;
    }
}

bool ambEstoc(const TipusDocument& tipus) {
    return tipus.OperacioEstoc && core::G().ControlEstoc;
}

QString contrari(const char* operacio) {
    return QString::fromLatin1(operacio) == QLatin1String("Resta") ? QStringLiteral("Suma") : QStringLiteral("Resta");
}

void copiaLinies(const TipusDocument& tipus, const DadesDocument& doc, dbf::Table& origen, dbf::Table& desti,
                 int desplacament) {
    // A document's lines go in under one hold of the append lock: other stations wait for the
    // whole set instead of interleaving their rows with it.
    dbf::AppendBatch lot(desti);
    int linia = desplacament;
    for (origen.first(); !origen.eof(); origen.next())
        tipus.CopiaLinia(origen, desti, doc, linia += 10);
    lot.finish();
}

// The header row of a document by its number, on a cursor of its own.
bool capcaleraDe(const TipusDocument& tipus, dbf::Table& cap, double numero) {
    obre(cap, tipus.Taula, tipus.TagClau);
    return cap.findKey({dbf::Value(numero)});
}

void afegeixMarcador(const TipusDocument& tipus, dbf::Table& linies, double numero) {
    linies.append();
    linies.setValue(tipus.CampClauLinies, dbf::Value(numero));
    linies.setValue("NNUMLIN", dbf::Value(kMarcador));
    linies.post();
}

} // namespace

std::vector<LiniaEstoc> LiniesEstoc(dbf::Table& linies) {
    std::vector<LiniaEstoc> v;
    for (linies.first(); !linies.eof(); linies.next())
        v.push_back({QString::fromStdString(linies.asString("CCODIART")), linies.asFloat("QUANT")});
    return v;
}

const TipusDocument& TipusFactura() {
    static const TipusDocument t{
        "FRES.DBF",
        "FRESLIN.DBF",
        "TMPFLIN.DBF",
        "NNUMFRA",
        "NNUMFRA",
        "NUMFRA",
        "Resta",
        true,
        [](dbf::Table& origen, dbf::Table& desti, const DadesDocument& doc, int linia) {
            LiniaFactura l;
            LlegeixLinia(origen, l);
            l.NNUMFRA = doc.Numero;
            l.NNUMLIN = linia;
            l.NCODICL = doc.Client;
            l.DATAL = DiesDeData(doc.Data);
            desti.append();
            EscriuLinia(desti, l);
            desti.post();
        },
        [](dbf::Table& cap, dbf::Table& linies, QString& missatge) { return RecalculaFactura(cap, linies, missatge); },
    };
    return t;
}

LiniesLot::LiniesLot(const TipusDocument& tipus, std::chrono::milliseconds cedeixCada) : cedeixCada_(cedeixCada) {
    obre(linies_, tipus.TaulaLinies, "FRALIN");
}

dbf::Table& LiniesLot::Taula() {
    if (!lot_) {
        lot_.emplace(linies_);
        des_ = std::chrono::steady_clock::now();
    }
    return linies_;
}

void LiniesLot::DocumentFet() {
    if (!lot_ || std::chrono::steady_clock::now() - des_ < cedeixCada_) return;
    struct Treu {
        std::optional<dbf::AppendBatch>& lot;
        ~Treu() { lot.reset(); }
    } treu{lot_};
    lot_->finish(); // an error writing is thrown here, the lock released either way
}

ResultatGravacio GravaDocumentNou(const TipusDocument& tipus, const DadesDocument& doc, dbf::Table& temporals,
                                  const std::function<void()>& postCapcalera, LiniesLot* lot) {
    ResultatGravacio r;
    dbf::Table propies;
    if (!lot) obre(propies, tipus.TaulaLinies, "FRALIN");
    dbf::Table& linies = lot ? lot->Taula() : propies;
    // No header has this number: whatever lines carry it were left by a save that never ended.
    esborraRang(linies, doc.Numero, 0, kMarcador);
    linies.cancelRange();
    std::vector<LiniaEstoc> estoc;
    bool capGravada = false;
    Marques marques;
    try {
        copiaLinies(tipus, doc, temporals, linies, 0);
        estoc = LiniesEstoc(temporals);
        postCapcalera();
        capGravada = true;
        if (tipus.Albarans && doc.Tipus == QLatin1String("A")) marques.posa(albaransDe(temporals), doc.Numero, r.Avis);
    } catch (...) {
        marques.desfes();
        try {
            if (dbf::Table cap; capGravada && capcaleraDe(tipus, cap, doc.Numero)) cap.deleteRecord();
        } catch (...) {
        }
        try {
            esborraRang(linies, doc.Numero, 0, kMarcador);
        } catch (...) {
        }
        throw;
    }
    if (lot) lot->DocumentFet();
    if (ambEstoc(tipus)) mouEstoc(estoc, QString::fromLatin1(tipus.OperacioEstoc), r);
    return r;
}

ResultatGravacio GravaDocumentModificat(const TipusDocument& tipus, const DadesDocument& doc, dbf::Table& temporals,
                                        const std::function<void()>& postCapcalera) {
    ReparaDocument(tipus, doc.Numero);
    ResultatGravacio r;
    dbf::Table linies;
    obre(linies, tipus.TaulaLinies, "FRALIN");
    std::vector<LiniaDesada> velles;
    rang(linies, doc.Numero, 0, kUltimaVisible);
    for (linies.first(); !linies.eof(); linies.next())
        velles.push_back({linies.recNo(), llegeixFila(linies)});
    const std::vector<LiniaEstoc> estocVell = LiniesEstoc(linies);
    linies.cancelRange();
    Fila capVella;
    {
        dbf::Table cap;
        if (!capcaleraDe(tipus, cap, doc.Numero))
            throw ui::Exception(core::TextIdioma("El document ja no existeix: ", "El documento ya no existe: ") +
                                ui::FloatToStr(doc.Numero));
        capVella = llegeixFila(cap);
    }
    std::vector<LiniaEstoc> estocNou;
    bool capGravada = false;
    Marques marques;
    try {
        copiaLinies(tipus, doc, temporals, linies, kOcult);
        afegeixMarcador(tipus, linies, doc.Numero);
        estocNou = LiniesEstoc(temporals);
        postCapcalera();
        capGravada = true;
        esborraRang(linies, doc.Numero, 0, kUltimaVisible);
        posaAlLloc(linies, doc.Numero);
        if (tipus.Albarans && doc.Tipus == QLatin1String("A")) {
            marques.posa(albaransDe(velles), 0, r.Avis);
            if (r.Avis.isEmpty()) marques.posa(albaransDe(temporals), doc.Numero, r.Avis);
        }
    } catch (...) {
        marques.desfes();
        tornaLinies(linies, doc.Numero, velles);
        try {
            if (dbf::Table cap; capGravada && capcaleraDe(tipus, cap, doc.Numero)) {
                cap.edit();
                escriuFila(cap, capVella);
                cap.post();
            }
        } catch (...) {
        }
        throw;
    }
    if (ambEstoc(tipus)) {
        mouEstoc(estocVell, contrari(tipus.OperacioEstoc), r);
        mouEstoc(estocNou, QString::fromLatin1(tipus.OperacioEstoc), r);
    }
    return r;
}

ResultatGravacio EsborraDocument(const TipusDocument& tipus, double numero) {
    ResultatGravacio r;
    ReparaDocument(tipus, numero);
    dbf::Table linies;
    obre(linies, tipus.TaulaLinies, "FRALIN");
    rang(linies, numero, 0, kUltimaVisible);
    const std::vector<LiniaEstoc> estoc = LiniesEstoc(linies);
    // Only a kind whose lines stand for delivery notes has the field that names them.
    const std::vector<double> albarans = tipus.Albarans ? albaransDe(linies) : std::vector<double>{};
    dbf::Table cap;
    if (!capcaleraDe(tipus, cap, numero)) return r;
    const bool ambAlbarans = tipus.Albarans && QString::fromStdString(cap.asString("TIPFRA")) == QLatin1String("A");
    Marques marques;
    try {
        if (ambAlbarans) marques.posa(albarans, 0, r.Avis);
        cap.deleteRecord();
    } catch (...) {
        marques.desfes();
        throw;
    }
    // Without its header the lines are read by nobody; a failure here leaves them for the next
    // document of that number, which drops them.
    esborraRang(linies, numero, 0, kMarcador);
    if (ambEstoc(tipus)) mouEstoc(estoc, contrari(tipus.OperacioEstoc), r);
    return r;
}

bool ReparaDocument(const TipusDocument& tipus, double numero) {
    dbf::Table linies;
    obre(linies, tipus.TaulaLinies, "FRALIN");
    rang(linies, numero, kOcult, kMarcador);
    if (buit(linies)) return false;
    rang(linies, numero, kMarcador, kMarcador);
    const bool complet = !buit(linies);
    if (!complet) {
        esborraRang(linies, numero, kOcult, kMarcador);
        return true;
    }
    esborraRang(linies, numero, 0, kUltimaVisible);
    posaAlLloc(linies, numero);
    dbf::Table cap;
    if (!capcaleraDe(tipus, cap, numero)) return true;
    if (tipus.Albarans && QString::fromStdString(cap.asString("TIPFRA")) == QLatin1String("A")) {
        // The notes follow the lines that now stand: those marked with this number and no longer
        // named go back to pending.
        dbf::Table alba;
        alba.open(core::s(core::G().DirEmpresa), "ALBA.DBF", dbf::OpenMode::Shared, "NUMF");
        alba.setRange({dbf::Value(numero)}, {dbf::Value(numero)});
        std::vector<long> marcats;
        for (alba.first(); !alba.eof(); alba.next())
            marcats.push_back(alba.recNo());
        alba.cancelRange();
        for (long recno : marcats) {
            alba.goTo(recno);
            alba.edit();
            alba.setValue("NNUMFRA", dbf::Value(0.0));
            alba.post();
        }
        rang(linies, numero, 0, kUltimaVisible);
        QString avis;
        Marques().posa(albaransDe(linies), numero, avis);
    }
    rang(linies, numero, 0, kUltimaVisible);
    if (tipus.Totals) {
        QString missatge;
        if (tipus.Totals(cap, linies, missatge))
            cap.post();
        else
            cap.cancel();
    }
    return true;
}

} // namespace documents
