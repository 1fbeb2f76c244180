#include "core/arxius.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace core {

namespace {

// Installation variant 105: selling one of these codes also moves a linked article.
struct Vincle {
    const char* codi;
    const char* vinculat;
    double factor;
};
constexpr Vincle kVincles[] = {
    {"00035", "30035", 4}, {"10035", "30035", 50}, {"20035", "30035", 1},
    {"00054", "30054", 3}, {"10054", "30054", 50}, {"20054", "30054", 1},
    {"00087", "30087", 4}, {"10087", "30087", 50}, {"20087", "30087", 1},
    {"00088", "30088", 4}, {"10088", "30088", 50}, {"20088", "30088", 1},
    {"00089", "30089", 4}, {"10089", "30089", 50}, {"20089", "30089", 1},
};

std::string s(const QString& q) { return q.toStdString(); }
QString q(const std::string& s) { return QString::fromStdString(s); }

void obre(dbf::Table& t, const QString& dir, const char* file, const char* tag = "") {
    if (!t.isOpen()) t.open(s(dir), file, dbf::OpenMode::Shared, tag);
    else if (t.indexName() != tag) t.setIndexName(tag);
}

// Finds the NUMERA.DBF row of a table: the first whose CTAULA without trailing blanks matches.
bool cercaNumera(dbf::Table& numera, const QString& taula) {
    for (numera.first(); !numera.eof(); numera.next())
        if (TreuEspais(q(numera.asString("CTAULA"))) == taula) return true;
    return false;
}

}  // namespace

TFArx*& FArx() {
    static TFArx* instance = nullptr;
    return instance;
}

TFArx::TFArx() = default;
TFArx::~TFArx() = default;

void TFArx::TancaTaules() {
    for (dbf::Table* t : {&TableClients, &TableGRCLI, &TableVDORS, &TableArtic, &TableGRART, &TableGREOS,
                          &TablePROVEID, &TableCompoa, &TableArtiem, &TableTIVA, &TableALBA, &TableConcep})
        t->close();
}

QString TFArx::NumAuto(const QString& taula, const QString& dir) {
    dbf::Table numera;
    numera.open(s(dir), "NUMERA.DBF");
    return cercaNumera(numera, taula) ? q(numera.asString("CAUTO")) : QStringLiteral("N");
}

QString TFArx::Numeracio(const QString& taula, const QString& dir) {
    return NumeracioLliure(taula, dir, {});
}

QString TFArx::NumeracioLliure(const QString& taula, const QString& dir,
                               const std::function<bool(const QString&)>& usat, QString* primerUsat) {
    if (primerUsat) primerUsat->clear();
    dbf::Table numera;
    numera.open(s(dir), "NUMERA.DBF");
    if (!cercaNumera(numera, taula)) return {};
    // edit() locks the counter row and re-reads it, so two stations never take the same number.
    // Another station holds the lock only between its edit and post: wait a little for it.
    for (int intent = 0;; ++intent) {
        try {
            numera.edit();
            break;
        } catch (const dbf::LockError&) {
            if (intent >= 500) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A table holds far fewer rows than this: past it something else is wrong.
    constexpr int kMaxSalts = 1000000;
    double next = numera.asFloat("NULTIM") + 1;
    QString numero = QString::number(qlonglong(next));
    for (int salts = 0; usat && usat(numero); ++salts) {
        if (primerUsat && primerUsat->isEmpty()) *primerUsat = numero;
        if (salts >= kMaxSalts) {
            numera.cancel();
            return {};
        }
        next += 1;
        numero = QString::number(qlonglong(next));
    }
    numera.setValue("NULTIM", next);
    numera.post();
    return numero;
}

void TFArx::sumaEstoc(const QString& codi, double delta) {
    obre(TableArtiem, G().DirEmpresa, "ARTIEM.DBF", "CODIART");
    if (!TableArtiem.findKey({s(codi)})) {
        TableArtiem.append();
        TableArtiem.setValue("CCODIART", s(codi));
        TableArtiem.setValue("NSTOCAC", 0.0);
        TableArtiem.post();
    }
    TableArtiem.edit();
    TableArtiem.setValue("NSTOCAC", TableArtiem.asFloat("NSTOCAC") + delta);
    TableArtiem.post();
}

void TFArx::mou(const QString& codi, double quantitat, const QString& operacio, bool compostos,
                const Destinacio& dest) {
    if (codi.isEmpty()) return;
    const double signe = operacio == QLatin1String("Resta") ? -1.0 : 1.0;
    if (!compostos) {
        dest(codi, signe * quantitat);
        return;
    }
    obre(TableArtic, G().DirArticles, "ARTIC.DBF", "CODIART");
    if (!TableArtic.findKey({s(codi)})) {
        MissatgeError(TextIdioma("Article no existeix:", "Artículo no existe: ") + codi);
        return;
    }
    const double base = quantitat * TableArtic.asFloat("NPES");
    obre(TableCompoa, G().DirArticles, "COMPOA.DBF", "CODIART");
    TableCompoa.setRange({s(codi)}, {s(codi)});
    std::vector<std::pair<QString, double>> components;
    for (TableCompoa.first(); !TableCompoa.eof(); TableCompoa.next())
        components.emplace_back(q(TableCompoa.asString("CCODICOM")), TableCompoa.asFloat("XCOMPO"));
    TableCompoa.cancelRange();
    for (const auto& [component, percent] : components) dest(component, signe * percent * 0.01 * base);
    if (G().CodiVariant == 105) {
        for (const Vincle& v : kVincles)
            if (codi == QLatin1String(v.codi)) dest(QString::fromLatin1(v.vinculat), signe * quantitat * v.factor);
    }
}

void TFArx::OperaEstoc2(const QString& codi, double quantitat, const QString& operacio) {
    mou(codi, quantitat, operacio, G().ArticlesCompostos,
        [this](const QString& c, double delta) { sumaEstoc(c, delta); });
}

void TFArx::OperaEstoc(dbf::Table& linies, const QString& operacio) {
    for (linies.first(); !linies.eof(); linies.next())
        OperaEstoc2(q(linies.asString("CCODIART")), linies.asFloat("QUANT"), operacio);
}

void TFArx::RecalculaEstoc(const std::function<void(long, long)>& progress) {
    const QString dir = G().DirEmpresa;
    // Every movement table is held exclusively before anything is computed, and the new stock is
    // computed whole before the old one is replaced: a table in use elsewhere, or an error while
    // reading, leaves the old stock as it was.
    dbf::Table freslin, freslpro, magat, albalin;
    freslin.open(s(dir), "FRESLIN.DBF", dbf::OpenMode::Exclusive);
    freslpro.open(s(dir), "FRESLPRO.DBF", dbf::OpenMode::Exclusive);
    magat.open(s(dir), "MAGAT.DBF", dbf::OpenMode::Exclusive);
    albalin.open(s(dir), "ALBALIN.DBF", dbf::OpenMode::Exclusive);
    obre(TableArtic, G().DirArticles, "ARTIC.DBF", "CODIART");
    TableArtiem.close();
    dbf::Table artiem;
    artiem.open(s(dir), "ARTIEM.DBF", dbf::OpenMode::Exclusive);

    const long maxim = TableArtic.recordCount() + freslin.recordCount() + freslpro.recordCount() +
                       magat.recordCount() + albalin.recordCount();
    long fet = 0;
    auto avanca = [&] {
        ++fet;
        if (progress) progress(fet, maxim);
    };

    QStringList ordre;  // stock rows in the order they are created
    QHash<QString, double> estoc;
    const Destinacio enMemoria = [&](const QString& c, double delta) {
        auto it = estoc.find(c);
        if (it == estoc.end()) {
            ordre << c;
            it = estoc.insert(c, 0.0);
        }
        *it += delta;
    };
    // The articles are walked in physical order so the tag of the shared table holder is kept.
    {
        dbf::Table artic;
        artic.open(s(G().DirArticles), "ARTIC.DBF");
        for (artic.first(); !artic.eof(); artic.next()) {
            const QString c = q(artic.asString("CCODIART"));
            if (!estoc.contains(c)) {
                ordre << c;
                estoc.insert(c, 0.0);
            }
            avanca();
        }
    }
    auto recorre = [&](dbf::Table& t, const char* operacio, bool compostos) {
        for (t.first(); !t.eof(); t.next()) {
            mou(q(t.asString("CCODIART")), t.asFloat("QUANT"), QString::fromLatin1(operacio), compostos, enMemoria);
            avanca();
        }
    };
    recorre(magat, "Suma", false);  // warehouse entries move the article itself
    recorre(freslpro, "Suma", G().ArticlesCompostos);
    recorre(freslin, "Resta", G().ArticlesCompostos);
    recorre(albalin, "Resta", G().ArticlesCompostos);

    artiem.emptyTable();
    for (const QString& c : std::as_const(ordre)) {
        artiem.append();
        artiem.setValue("CCODIART", s(c));
        artiem.setValue("NSTOCAC", estoc.value(c));
        artiem.post();
    }
    artiem.close();
    obre(TableArtiem, dir, "ARTIEM.DBF", "CODIART");
}

}  // namespace core
