#include "core/cataleg.h"

#include "core/camins.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace core {

namespace {

long progresPas = 0;

QString dirDe(const QString& cami) { return QFileInfo(cami).absolutePath() + "/"; }
QString nomDe(const QString& cami) { return QFileInfo(cami).fileName(); }

// A code that names a company directory: 1 to 3 letters or digits.
bool codiValid(const QString& codi) {
    if (codi.isEmpty() || codi.size() > 3) return false;
    return std::all_of(codi.begin(), codi.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
}

void rebuildDirectory(const QString& dir, const QString& cataleg, const QString& indexs) {
    dbf::Table taules;
    taules.open(s(G().DirDbgen), s(cataleg), dbf::OpenMode::Shared, "NOMDB");
    QStringList noms;
    for (taules.first(); !taules.eof(); taules.next()) noms << TreuEspais(q(taules.asString("NOMDB")));
    taules.close();
    for (const QString& nom : std::as_const(noms)) {
        const QString cami = Cami(dir, nom);
        if (!QFileInfo::exists(cami)) continue;
        progresPas = long(MidaArxiuMilers(cami));
        if (CarregaCatalegIndexs(Cami(G().DirDbgen, indexs), nom)) {
            TaulaIndexar().directori = dir;
            RegeneraIndexs(true);
        }
        CompactaTaula(cami);
        if (GaugeActiu()) GaugeActiu()->avanca(progresPas);
    }
}

}  // namespace

TaulaAIndexar& TaulaIndexar() {
    static TaulaAIndexar t;
    return t;
}

TFrmGauge*& GaugeActiu() {
    static TFrmGauge* g = nullptr;
    return g;
}

TFrmGauge::TFrmGauge(QWidget* parent) : ui::Form(parent) {
    setObjectName("FrmGauge");
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsSingle);
    setClientSize(394, 103);
    Gauge1 = ui::NewProgressBar(this, "Gauge1", {16, 36, 362, 24});
    Gauge1->setStyleSheet("QProgressBar::chunk { background-color: blue; }");
    OnActivate = [this] { FormActivate(); };
}

void TFrmGauge::setMaxim(long maxim) {
    maxim_ = std::max(0L, maxim);
    posicio_ = 0;
    // The bar works in thousandths so that any size of run fits its integer range.
    Gauge1->setMaxValue(1000);
    Gauge1->setProgress(0);
}

void TFrmGauge::avanca(long pas) {
    posicio_ = std::min(maxim_, posicio_ + pas);
    Gauge1->setProgress(maxim_ > 0 ? int(posicio_ * 1000 / maxim_) : 1000);
    QApplication::processEvents();
}

void TFrmGauge::FormActivate() {
    repaint();
    if (Tag == 1 && !fet_) {
        fet_ = true;
        ReindexaTot(G().DirDbgen, G().NomCurt);
    }
}

bool CarregaCatalegIndexs(const QString& cataleg, const QString& taula) {
    dbf::Table cat;
    cat.open(s(dirDe(cataleg)), s(nomDe(cataleg)), dbf::OpenMode::Shared, "NOMDB");
    cat.setRange({s(taula)}, {s(taula)});
    cat.first();
    if (cat.eof()) return false;
    TaulaAIndexar& t = TaulaIndexar();
    t.arxiu = taula;
    t.tags.clear();
    t.claus.clear();
    t.descendents.clear();
    for (; !cat.eof(); cat.next()) {
        t.tags << TreuEspais(q(cat.asString("NOMTAG")));
        t.claus << TreuEspais(q(cat.asString("CLAU")));
        t.descendents << TreuEspais(q(cat.asString("CDescend")));
    }
    return true;
}

void AlliberaCatalegIndexs() {
    TaulaAIndexar& t = TaulaIndexar();
    t.tags.clear();
    t.claus.clear();
    t.descendents.clear();
}

void RegeneraIndexs(bool progres) {
    struct Allibera {
        ~Allibera() { AlliberaCatalegIndexs(); }
    } allibera;
    const TaulaAIndexar& t = TaulaIndexar();
    dbf::Table taula;
    taula.open(s(t.directori), s(t.arxiu), dbf::OpenMode::Exclusive);
    taula.deleteIndexFile();
    for (int i = 0; i < t.tags.size(); ++i) {
        dbf::IndexDef def;
        def.name = s(t.tags[i]);
        def.expression = s(t.claus[i]);
        def.descending = t.descendents.value(i) == QLatin1String("S");
        taula.addIndex(def);
        if (progres && GaugeActiu()) GaugeActiu()->avanca(progresPas);
    }
}

void TreuMarcaIndexProduccio(const QString& cami) {
    QFile f(cami);
    if (!f.open(QIODevice::ReadWrite)) return;
    if (!f.seek(28)) return;
    char flag = 0;
    if (f.read(&flag, 1) == 1 && flag == 1) {
        f.seek(28);
        f.write("\0", 1);
    }
}

void CompactaTaula(const QString& cami) {
    dbf::Table taula;
    taula.open(s(dirDe(cami)), s(nomDe(cami)), dbf::OpenMode::Exclusive);
    taula.pack();
}

qint64 MidaReindexacio(const QString& directori) {
    qint64 total = 0;
    for (const char* cat : {"ZOLT", "ZUMP"}) {
        dbf::Table t;
        t.open(s(G().DirDbgen), s(QString::fromLatin1(cat) + G().NomCurt.str() + ".DBF"));
        for (t.first(); !t.eof(); t.next()) {
            const QString cami = Cami(directori, TreuEspais(q(t.asString("NOMDB"))));
            if (QFileInfo::exists(cami)) total += MidaArxiuMilers(cami);
        }
    }
    return total;
}

void ReindexaTot(const QString& dirGeneral, const QString& nomCurt) {
    {
        dbf::Table users;
        users.open(s(dirGeneral), "ZAX.DLL");
        for (users.first(); !users.eof(); users.next()) {
            users.edit();
            users.setValue("CACTIU", "N");
            users.post();
        }
    }
    const QString general = dirGeneral.endsWith('/') ? dirGeneral : dirGeneral + "/";
    const QString cataleg = "ZUMP" + nomCurt + ".DBF";
    const QString indexs = "ZOLT" + nomCurt + ".DBF";
    for (const QString& c : {cataleg, indexs}) {
        TaulaAIndexar& t = TaulaIndexar();
        t.directori = general;
        t.arxiu = Cami(general, c).section('/', -1);
        t.tags = {"NOMDB"};
        t.claus = {"NOMDB"};
        t.descendents = {""};
        RegeneraIndexs(true);
    }

    auto directori = [&](const QString& caption, const QString& dir) {
        if (GaugeActiu()) {
            GaugeActiu()->setCaption(caption);
            GaugeActiu()->setMaxim(long(MidaReindexacio(dir)));
        }
        rebuildDirectory(dir, cataleg, indexs);
    };
    directori(TextIdioma("Reindexant ", "Reindexando "), general);

    QStringList empreses;
    {
        dbf::Table empre;
        empre.open(s(general), "EMPRE.DBF");
        for (empre.first(); !empre.eof(); empre.next()) empreses << TreuEspais(q(empre.asString("CODIE")));
    }
    std::sort(empreses.begin(), empreses.end());
    for (const QString& codi : std::as_const(empreses)) {
        if (!codiValid(codi)) continue;  // never a path from anything but a plain code
        const QString dir = Cami(G().DirPrograma, codi);
        if (!QFileInfo(dir).isDir()) continue;
        directori(TextIdioma("Reindexant empresa: ", "Reindexando empresa: ") + codi, dir + "/");
    }
    MissatgeInformacio(TextIdioma("S'han optimitzat les taules i\n creat els Indexs de l'aplicació.",
                                  "Se han optimizado las tablas y\n creado los Indices de la aplicación."));
}

bool ComprovaRelacions(dbf::Table& pare) {
    const QString dir = dirDe(q(pare.path()));
    const QString nomPare = nomDe(q(pare.path()));
    dbf::Table taules, relacions;
    taules.open(s(G().DirDbgen), s("ZUMP" + G().NomCurt.str() + ".dbf"), dbf::OpenMode::Shared, "NOMDB");
    relacions.open(s(G().DirDbgen), s("ZERK" + G().NomCurt.str() + ".dbf"));
    for (relacions.first(); !relacions.eof(); relacions.next()) {
        // File names are compared without regard to case, as the files themselves are found.
        if (TreuEspais(q(relacions.asString("KALIEDBF"))).compare(nomPare, Qt::CaseInsensitive) != 0 &&
            TreuEspais(q(relacions.asString("KALIEDBF"))).compare(q(pare.name()), Qt::CaseInsensitive) != 0)
            continue;
        const long tipir = long(relacions.asInteger("TIPIR"));
        if (tipir <= 0) continue;
        const QString fill = TreuEspais(q(relacions.asString("NOMDB")));
        const QString tag = TreuEspais(q(relacions.asString("TAGCAMP")));
        const QString c3 = TreuEspais(q(relacions.asString("C3")));
        const QString camp = TreuEspais(q(relacions.asString("NOMCAMP")));
        const dbf::Value clau = pare.value(s(c3.isEmpty() ? camp : c3));
        if (!QFileInfo::exists(Cami(dir, fill))) continue;
        dbf::Table taulaFill;
        taulaFill.open(s(dir), s(fill), dbf::OpenMode::Shared, s(tag));
        if (taulaFill.findKey({clau}) && tipir == 1) {
            QString unom, unomesp;
            if (taules.findKey({s(fill)})) {
                unom = TreuEspais(q(taules.asString("UNOM")));
                unomesp = TreuEspais(q(taules.asString("UNOMESP")));
            }
            MissatgeError(TextIdioma("Hi han registres a " + unom + "\namb aquesta clau.",
                                     "Existen registros en " + unomesp + "\ncon esta clave."));
            return false;
        }
    }
    return true;
}

}  // namespace core
