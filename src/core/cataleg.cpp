/*
 * Rebuilds the indexes of the tables listed in two catalogues, packs those tables, and checks
 * whether a parent record's key is still used in related tables. ReindexaTot first rebuilds the
 * catalogues themselves, then goes through the general directory and each company's directory. For
 * each table, CarregaCatalegIndexs fills the shared TaulaIndexar, RegeneraIndexs builds the tags
 * on a copy and SubstitueixTaula moves the result into place. The lists in TaulaIndexar serve one
 * rebuild and are then cleared, so they must be filled again before the next. Progress goes to
 * GaugeActiu when a form is set there.
 */
#include "core/cataleg.h"

#include "core/camins.h"
#include "core/contrasenya.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "dbf/mdx.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace core {

namespace {

// Size of the table in hand, set by rebuildDirectory. RegeneraIndexs advances the gauge by it once
// per tag, and rebuildDirectory once more after packing.
long progresPas = 0;

QString dirDe(const QString& cami) { return QFileInfo(cami).absolutePath() + "/"; }
QString nomDe(const QString& cami) { return QFileInfo(cami).fileName(); }

// The table names of a catalogue, in its physical order; rows that are not a bare file name are
// passed over (NomTaulaValid) and, when `saltades` is given, named there.
QStringList nomsDeCataleg(const QString& cataleg, QStringList* saltades = nullptr) {
    dbf::Table t;
    t.open(s(G().DirDbgen), s(cataleg));
    QStringList noms;
    for (t.first(); !t.eof(); t.next()) {
        const QString nom = TreuEspais(q(t.asString("NOMDB")));
        if (NomTaulaValid(nom))
            noms << nom;
        else if (saltades)
            *saltades << cataleg + ": \"" + nom + "\"";
    }
    return noms;
}

void rebuildDirectory(const QString& dir, const QString& cataleg, const QString& indexs) {
    dbf::Table taules;
    taules.open(s(G().DirDbgen), s(cataleg), dbf::OpenMode::Shared, "NOMDB");
    QStringList noms;
    for (taules.first(); !taules.eof(); taules.next()) {
        const QString nom = TreuEspais(q(taules.asString("NOMDB")));
        if (NomTaulaValid(nom)) noms << nom; // the others were named at the start of the run
    }
    // The names are gathered and the catalogue closed first, so that no shared hold on it remains
    // while the listed tables, which may include it, are opened exclusively.
    taules.close();
    for (const QString& nom : std::as_const(noms)) {
        const QString cami = Cami(dir, nom);
        if (!QFileInfo(cami).isFile()) continue;
        progresPas = long(MidaArxiuMilers(cami));
        if (CarregaCatalegIndexs(Cami(G().DirDbgen, indexs), nom)) {
            // CarregaCatalegIndexs sets the file name and the tag lists but not the directory,
            // which has to be given here before the rebuild.
            TaulaIndexar().directori = dir;
            RegeneraIndexs(true);
        }
        // Tables with no index rows are packed too; the others are packed with their new index
        // already in place.
        CompactaTaula(cami);
        if (GaugeActiu()) GaugeActiu()->avanca(progresPas);
    }
}

// Header byte 28 of a dBase file: 1 when the table has a production index.
bool marcaIndexProduccio(const QString& cami) {
    QFile f(cami);
    char flag = 0;
    return f.open(QIODevice::ReadOnly) && f.seek(28) && f.read(&flag, 1) == 1 && flag == 1;
}

void posaMarcaIndexProduccio(const QString& cami) {
    QFile f(cami);
    if (f.open(QIODevice::ReadWrite) && f.seek(28)) f.write("\1", 1);
}

// A copy of a table without its production index, where the new index is built: the production
// flag and the index flags of the field descriptors are cleared.
void treuMarquesIndex(const QString& cami) {
    TreuMarcaIndexProduccio(cami);
    QFile f(cami);
    if (!f.open(QIODevice::ReadWrite)) return;
    // Field descriptors take 32 bytes each from offset 32 until a 0x0D byte, and the index flag is
    // the last byte of each: the third descriptor starts at 96 and has its flag at 127.
    for (qint64 pos = 32;; pos += 32) {
        char primer = 0;
        if (!f.seek(pos) || f.read(&primer, 1) != 1 || primer == 0x0D) break;
        char flag = 0;
        if (!f.seek(pos + 31) || f.read(&flag, 1) != 1) break;
        if (flag != 0 && f.seek(pos + 31)) f.write("\0", 1);
    }
}

}  // namespace

// One description shared by the whole program. Entry i of tags, claus and descendents belongs to
// the same tag, so the three lists are filled and cleared together.
TaulaAIndexar& TaulaIndexar() {
    static TaulaAIndexar t;
    return t;
}

// Returned by reference so that a form can be assigned to it. It starts as null, which means no
// progress is shown, and each use here tests it first.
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
    // With a maximum of 200 and 100 done the bar stands at 500 of 1000. A maximum of 0, as when
    // there is nothing to do, shows a full bar instead of dividing by zero.
    Gauge1->setProgress(maxim_ > 0 ? int(posicio_ * 1000 / maxim_) : 1000);
    // Lets the bar redraw during the long run, but delivers other pending events too, among them a
    // new activation of the form.
    QApplication::processEvents();
}

void TFrmGauge::FormActivate() {
    repaint();
    if (Tag == 1 && !fet_) {
        // Set before the run starts, because the events handled by avanca can activate the form
        // again while ReindexaTot is still working, and that must not begin a second run.
        fet_ = true;
        ReindexaTot(G().DirDbgen, G().NomCurt);
    }
}

bool CarregaCatalegIndexs(const QString& cataleg, const QString& taula) {
    dbf::Table cat;
    cat.open(s(dirDe(cataleg)), s(nomDe(cataleg)), dbf::OpenMode::Shared, "NOMDB");
    // Both ends of the range are the same name, so on the NOMDB tag only this table's rows are
    // visited, one for each of its tags.
    cat.setRange({s(taula)}, {s(taula)});
    cat.first();
    // A table without rows leaves TaulaIndexar as it was, so the caller must test the result
    // before using it.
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

// mkdir fails when the name already exists, so a success means the directory belongs to this
// object alone. Each failure draws another number, and the 22nd gives up with an error. It is made
// inside dir so that finished files can later be renamed into place within one file system.
DirectoriObra::DirectoriObra(const QString& dir) {
    for (int intent = 0; cami_.isEmpty(); ++intent) {
        const QString nom = Cami(dir, ".obra-" + NumTaulaTemporal());
        if (QDir().mkdir(nom))
            cami_ = nom;
        else if (intent > 20)
            throw dbf::Error(
                s(TextIdioma("No s'ha pogut crear el directori ", "No se ha podido crear el directorio ") +
                  nom));
    }
}

DirectoriObra::~DirectoriObra() {
    // Runs after a failure as well, taking the unfinished copies away; after a success the
    // finished files have already been moved out.
    QDir(cami_).removeRecursively();
}

void SubstitueixTaula(const QString& copia, const QString& cami) {
    const QString dir = QFileInfo(cami).absolutePath();
    auto mou = [](const QString& de, const QString& a) {
        if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(a).constData()) != 0)
            throw dbf::Error(s(TextIdioma("No s'ha pogut substituir ", "No se ha podido sustituir ") + a));
    };
    // The index and the memo first, then the header that points at them; an old file whose name
    // differs only in case goes, so that no stale file is found in place of the new one.
    auto germa = [](const QString& taula, const QString& extensio) {
        const QFileInfo info(taula);
        const QString trobat = Cami(info.absolutePath(), NomArxiuBase(info.fileName()) + "." + extensio);
        return QFileInfo(trobat).isFile() ? trobat : QString();
    };
    for (const QString& extensio : {q(dbf::productionIndexExtension(s(cami))), QStringLiteral("dbt")}) {
        // The old file is looked up before the move, while its name on disk can still be told from
        // the new one.
        const QString vell = germa(cami, extensio);
        const QString nou = germa(copia, extensio);
        if (!nou.isEmpty()) {
            const QString desti = dir + "/" + QFileInfo(nou).fileName();
            mou(nou, desti);
            // If the old file is CLI.MDX and the new one cli.mdx, both exist after the move and
            // the old one goes. With equal names the rename has already replaced it, and removing
            // it would delete the new file.
            if (!vell.isEmpty() && vell != desti) QFile::remove(vell);
        } else if (!vell.isEmpty()) {
            // The copy has no such file, so an old index or memo left beside the new table would
            // no longer belong to it.
            QFile::remove(vell);
        }
    }
    mou(copia, cami);
}

// Names accepted here are joined to data directories by Cami, which splits at both slashes, so
// neither may appear. CLI.DBF passes; an empty name, A\B.DBF and even A..DBF are refused.
bool NomTaulaValid(const QString& nom) {
    if (nom.isEmpty() || nom.contains(QLatin1String(".."))) return false;
    return !std::any_of(nom.begin(), nom.end(),
                        [](QChar c) { return c == '/' || c == '\\' || c.unicode() < 32; });
}

// Works on whatever TaulaIndexar holds, so directori, arxiu and the lists must be set before the
// call. The lists are cleared on every way out, including exceptions.
void RegeneraIndexs(bool progres) {
    struct Allibera {
        ~Allibera() { AlliberaCatalegIndexs(); }
    } allibera;
    const TaulaAIndexar& t = TaulaIndexar();
    if (!NomTaulaValid(t.arxiu))
        throw dbf::Error(
            s(TextIdioma("Nom de taula no vàlid: \"", "Nombre de tabla no válido: \"") + t.arxiu + "\""));
    const QString cami = Cami(t.directori, t.arxiu);
    const QString dir = QFileInfo(cami).absolutePath();
    // Taken from the path Cami found, so it has the letter case of the file on disk.
    const QString nom = QFileInfo(cami).fileName();

    // The table is held exclusively for the whole rebuild. An index the engine cannot read (a cut
    // file, a damaged tag) must not keep it from opening: its mark is taken off, and put back if
    // the rebuild fails, so the old index file stays whole until the new one replaces it.
    dbf::Table taula;
    bool marcaTreta = false;
    try {
        taula.open(s(dir), s(nom), dbf::OpenMode::Exclusive);
    } catch (const dbf::LockError&) {
        // A table in use elsewhere says nothing about its index, so the lock error leaves before
        // the mark is touched.
        throw;
    } catch (const dbf::Error&) {
        // Without the mark no production index was involved, so taking it off could not help and
        // the first error stands.
        if (!marcaIndexProduccio(cami)) throw;
        TreuMarcaIndexProduccio(cami);
        marcaTreta = true;
        try {
            taula.open(s(dir), s(nom), dbf::OpenMode::Exclusive);
        } catch (...) {
            // Restaura does not exist yet at this point, so a second failed opening puts the mark
            // back here.
            posaMarcaIndexProduccio(cami);
            throw;
        }
    }
    bool fet = false;
    struct Restaura {
        // A reference, so that the destructor sees the value at the moment of leaving: true only
        // once the new files are in place.
        const bool& fet;
        bool marcaTreta;
        const QString& cami;
        ~Restaura() {
            if (!fet && marcaTreta) posaMarcaIndexProduccio(cami);
        }
    } restaura{fet, marcaTreta, cami};

    // Every tag is built on a copy of the table in a work directory, so that each key is checked
    // before the old index is touched; the copy with its new index then replaces the table.
    const DirectoriObra obra(dir);
    const QString copia = Cami(obra.cami(), nom);
    CopiaArxiu(cami, copia);
    // The copy will take the table's place, so it has to carry the same permissions.
    QFile::setPermissions(copia, QFile::permissions(cami));
    const QString memo = Cami(dir, NomArxiuBase(nom) + ".dbt");
    if (QFileInfo(memo).isFile()) CopiaArxiu(memo, Cami(obra.cami(), QFileInfo(memo).fileName()));
    // The index is not copied, so the copy must stop claiming one before it is opened below.
    treuMarquesIndex(copia);
    {
        // This block closes the copy before SubstitueixTaula moves its files.
        dbf::Table nova;
        nova.open(s(obra.cami()), s(nom), dbf::OpenMode::Exclusive);
        for (int i = 0; i < t.tags.size(); ++i) {
            dbf::IndexDef def;
            def.name = s(t.tags[i]);
            def.expression = s(t.claus[i]);
            // value(i) gives an empty string when the list is shorter than tags, so a missing
            // entry means ascending order; only "S" makes the tag descending.
            def.descending = t.descendents.value(i) == QLatin1String("S");
            try {
                nova.addIndex(def);
            } catch (const dbf::Error& e) {
                // Thrown before any file is replaced, so the old index is still there; the message
                // adds which table failed to the engine's own text.
                throw dbf::Error(
                    s(TextIdioma("No s'ha refet l'índex de " + cami + " (es conserva l'anterior): ",
                                 "No se ha rehecho el índice de " + cami + " (se conserva el anterior): ") +
                      QString::fromUtf8(e.what())));
            }
            if (progres && GaugeActiu()) GaugeActiu()->avanca(progresPas);
        }
    }

    SubstitueixTaula(copia, cami);
    fet = true;
}

void TreuMarcaIndexProduccio(const QString& cami) {
    QFile f(cami);
    if (!f.open(QIODevice::ReadWrite)) return;
    if (!f.seek(28)) return;
    char flag = 0;
    if (f.read(&flag, 1) == 1 && flag == 1) {
        // Reading the flag moved the position to 29, so it has to go back to 28 before writing.
        f.seek(28);
        // The length is given because the text is a single zero byte, which would count as empty
        // if measured as a string.
        f.write("\0", 1);
    }
}

// Packing drops the records marked as deleted and moves the rest up, hence the exclusive opening.
void CompactaTaula(const QString& cami) {
    dbf::Table taula;
    taula.open(s(dirDe(cami)), s(nomDe(cami)), dbf::OpenMode::Exclusive);
    taula.pack();
}

// Adds a table's size once for each of its rows in ZOLT, one per tag, and once for its row in
// ZUMP, matching the steps of rebuildDirectory. A table of size 50 with three tags counts 200:
// three steps of 50 for the tags and one for packing. The skipping rules must stay the same in
// both places, or the bar ends early or late.
qint64 MidaReindexacio(const QString& directori) {
    qint64 total = 0;
    for (const char* cat : {"ZOLT", "ZUMP"}) {
        dbf::Table t;
        t.open(s(G().DirDbgen), s(QString::fromLatin1(cat) + G().NomCurt.str() + ".DBF"));
        for (t.first(); !t.eof(); t.next()) {
            const QString nom = TreuEspais(q(t.asString("NOMDB")));
            if (!NomTaulaValid(nom)) continue;
            const QString cami = Cami(directori, nom);
            if (QFileInfo(cami).isFile()) total += MidaArxiuMilers(cami);
        }
    }
    return total;
}

void ReindexaTot(const QString& dirGeneral, const QString& nomCurt) {
    ActualitzaTaulaUsuaris(dirGeneral);
    {
        // A dBase table in spite of its extension. The block closes it before the rebuilds, which
        // need their tables exclusively.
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
    // The catalogues go first because the later steps open them by their NOMDB tag. Their own
    // index is described here, as it cannot be read from a catalogue whose index may be damaged.
    for (const QString& c : {cataleg, indexs}) {
        TaulaAIndexar& t = TaulaIndexar();
        t.directori = general;
        t.arxiu = Cami(general, c).section('/', -1);
        t.tags = {"NOMDB"};
        t.claus = {"NOMDB"};
        t.descendents = {""};
        RegeneraIndexs(true);
    }
    // A catalogue row is a file name in every data directory: any other text is never taken as a
    // path, and the run tells which rows it passed over.
    QStringList saltades;
    // Only the skipped rows are wanted; the returned names are dropped, since rebuildDirectory
    // reads the catalogue again for each directory.
    nomsDeCataleg(cataleg, &saltades);
    nomsDeCataleg(indexs, &saltades);

    auto directori = [&](const QString& caption, const QString& dir) {
        if (GaugeActiu()) {
            GaugeActiu()->setCaption(caption);
            // The gauge starts again from zero for each directory, with that directory's own
            // total.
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
    QStringList fets;
    for (const QString& codi : std::as_const(empreses)) {
        if (!CodiEmpresaValid(codi)) continue; // never a path from anything but a plain code
        // Codes that differ only in case share one directory: it is done once.
        if (fets.contains(codi, Qt::CaseInsensitive)) continue;
        fets << codi;
        const QString dir = Cami(G().DirPrograma, codi);
        // A company listed in EMPRE.DBF without a directory of its own is passed over without a
        // message.
        if (!QFileInfo(dir).isDir()) continue;
        directori(TextIdioma("Reindexant empresa: ", "Reindexando empresa: ") + codi, dir + "/");
    }
    if (!saltades.isEmpty())
        MissatgeAvis(
            TextIdioma(
                "S'han saltat aquestes files dels catàlegs, que no donen un nom d'arxiu vàlid:\n",
                "Se han saltado estas filas de los catálogos, que no dan un nombre de archivo válido:\n") +
            saltades.join("\n"));
    MissatgeInformacio(TextIdioma("S'han optimitzat les taules i\n creat els Indexs de l'aplicació.",
                                  "Se han optimizado las tablas y\n creado los Indices de la aplicación."));
}

// Returns false at the first related table, with TIPIR 1, that holds the key of the parent's
// current record; the caller must have placed pare on that record. True means no such table was
// found among the rows that could be checked.
bool ComprovaRelacions(dbf::Table& pare) {
    const QString dir = dirDe(q(pare.path()));
    const QString nomPare = nomDe(q(pare.path()));
    dbf::Table taules, relacions;
    taules.open(s(G().DirDbgen), s("ZUMP" + G().NomCurt.str() + ".dbf"), dbf::OpenMode::Shared, "NOMDB");
    const QString nomRelacions = "ZERK" + G().NomCurt.str() + ".dbf";
    relacions.open(s(G().DirDbgen), s(nomRelacions));
    QStringList saltades;
    auto avisa = [&saltades] {
        if (!saltades.isEmpty())
            MissatgeAvis(
                TextIdioma("No s'han comprovat aquestes files del catàleg de relacions, que no donen un nom "
                           "d'arxiu vàlid:\n",
                           "No se han comprobado estas filas del catálogo de relaciones, que no dan un "
                           "nombre de archivo válido:\n") +
                saltades.join("\n"));
    };
    for (relacions.first(); !relacions.eof(); relacions.next()) {
        // File names are compared without regard to case, as the files themselves are found.
        if (TreuEspais(q(relacions.asString("KALIEDBF"))).compare(nomPare, Qt::CaseInsensitive) != 0 &&
            TreuEspais(q(relacions.asString("KALIEDBF"))).compare(q(pare.name()), Qt::CaseInsensitive) != 0)
            continue;
        const long tipir = long(relacions.asInteger("TIPIR"));
        // Rows with 0 or less are not looked at. Values above 1 pass this test, but a match in
        // their table does not stop the check, as only 1 does so below.
        if (tipir <= 0) continue;
        const QString fill = TreuEspais(q(relacions.asString("NOMDB")));
        if (!NomTaulaValid(fill)) {
            saltades << nomRelacions + ": \"" + fill + "\"";
            continue;
        }
        const QString tag = TreuEspais(q(relacions.asString("TAGCAMP")));
        const QString c3 = TreuEspais(q(relacions.asString("C3")));
        const QString camp = TreuEspais(q(relacions.asString("NOMCAMP")));
        // The key comes from the parent field named in C3 or, when that is blank, from the one
        // named in NOMCAMP.
        const dbf::Value clau = pare.value(s(c3.isEmpty() ? camp : c3));
        // A related table absent from this directory holds no records, so it cannot block.
        if (!QFileInfo(Cami(dir, fill)).isFile()) continue;
        dbf::Table taulaFill;
        // Opened with TAGCAMP as the active tag, since findKey looks the key up in that order.
        taulaFill.open(s(dir), s(fill), dbf::OpenMode::Shared, s(tag));
        if (taulaFill.findKey({clau}) && tipir == 1) {
            QString unom, unomesp;
            if (taules.findKey({s(fill)})) {
                unom = TreuEspais(q(taules.asString("UNOM")));
                unomesp = TreuEspais(q(taules.asString("UNOMESP")));
            }
            // Called on both ways out, so the skipped rows are reported whether or not a related
            // record was found.
            avisa();
            MissatgeError(TextIdioma("Hi han registres a " + unom + "\namb aquesta clau.",
                                     "Existen registros en " + unomesp + "\ncon esta clave."));
            return false;
        }
    }
    avisa();
    return true;
}

}  // namespace core
