/*
 * Treats a company as a row of the companies table plus a directory named by its code under the
 * program directory. ObreEmpresa loads the row into the globals and closes the shared tables,
 * which then reopen on the new directories. Creation has two steps: Construeix fills a work
 * directory from templates and Instal_la renames it into place, and the destructor removes the
 * result unless it was marked to be kept. Deletion needs Reserva, EsborraArxius and
 * EsborraDirectori in that order, since the later steps use the handles taken by the first.
 * Companies may share client or article files, which the remaining searches and the stock
 * synchronisation take into account.
 */
#include "core/empreses.h"

#include "core/arxius.h"
#include "core/camins.h"
#include "core/copies.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/mempre.h"
#include "core/muser.h"
#include "core/ordres.h"
#include "core/passw.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "dbf/mdx.h"
#include "dbf/table.h"
#include "ui/exceptions.h"
#include "ui/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

// Construeix copies these for each new company, even one that shares the client or article files
// of another.
const QStringList& TaulesPropies() {
    static const QStringList t = {"ARTIEM.DBF",  "MAGAT.DBF",   "NUMERA.DBF",   "FRES.DBF",
                                  "FRESLIN.DBF", "COMPRES.DBF", "FRESLPRO.DBF", "TIVA.DBF",
                                  "ALBA.DBF",    "ALBALIN.DBF", "PLAN.DBF",     "PLANLIN.DBF"};
    return t;
}

// Copied just when the new company names no owner in CARXCLI; otherwise the owner's files serve
// both. ArxiusArticles works the same way with CARXART.
const QStringList& ArxiusClients() {
    static const QStringList t = {"CLIENTS.DBF", "GRCLI.DBF", "VDORS.DBF"};
    return t;
}

const QStringList& ArxiusArticles() {
    static const QStringList t = {"ARTIC.DBF", "COMPOA.DBF", "GRART.DBF", "PROVEID.DBF", "GREOS.DBF"};
    return t;
}

// The code becomes a directory name, so separators and dots must not pass. Plain ranges are
// compared instead of asking Qt for letters, which would admit accented ones: "01A" passes, while
// "É1", "ABCD" and an empty code fail. Spaces fail too, so callers run TreuEspais first.
bool CodiEmpresaValid(const QString& codi) {
    if (codi.isEmpty() || codi.size() > 3) return false;
    for (const QChar c : codi) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))) return false;
    }
    return true;
}

QString TextCodiNoValid(const QString& codi) {
    return TextIdioma("El codi d'empresa \"" + codi + "\" no és vàlid: ha de tenir d'1 a 3 lletres o xifres.",
                      "El código de empresa \"" + codi +
                          "\" no es válido: debe tener de 1 a 3 letras o cifras.");
}

bool MateixCodi(const QString& a, const QString& b) {
    return TreuEspais(a).compare(TreuEspais(b), Qt::CaseInsensitive) == 0;
}

// Throws instead of returning an empty path, so a caller cannot go on to open tables in the wrong
// place.
QString DirectoriEmpresa(const QString& codi) {
    const QString c = TreuEspais(codi);
    if (!CodiEmpresaValid(c)) throw ui::Exception(TextCodiNoValid(c));
    return Cami(G().DirPrograma, c);
}

// All the checks come before the first company value is assigned. A refusal empties EmpresaActual
// and leaves the other globals as they were, so they should be used only while EmpresaActual is
// set.
void ObreEmpresa(const QString& codiDonat) {
    Globals& g = G();
    QString codi = TreuEspais(codiDonat);
    // A code that cannot be a directory name never reaches a path.
    if (!CodiEmpresaValid(codi)) {
        MissatgeError(TextCodiNoValid(codi));
        g.EmpresaActual = "";
        return;
    }
    dbf::Table empre;
    empre.open(s(g.DirDbgen), kTaulaEmpreses, dbf::OpenMode::Shared, "CODIE");
    // The row of that code as written, else of the same code in another case.
    if (!empre.findKey({s(codi)}) && !LocalitzaCodi(empre, codi)) {
        MissatgeError(TextIdioma(codi + " Empresa no Existeix.", codi + "Empresa no existe "));
        g.EmpresaActual = "";
        return;
    }
    // From here on the code is the one stored in the row, which may differ in case from the one
    // asked for, because the directory name is built from it.
    codi = TreuEspais(q(empre.asString("CODIE")));
    const QString carxcli = TreuEspais(q(empre.asString("CARXCLI")));
    const QString carxart = TreuEspais(q(empre.asString("CARXART")));
    // These codes become directory names as well. Empty is valid and means that the company has
    // files of its own.
    for (const QString& altra : {carxcli, carxart}) {
        if (!altra.isEmpty() && !CodiEmpresaValid(altra)) {
            MissatgeError(TextCodiNoValid(altra));
            g.EmpresaActual = "";
            return;
        }
    }

    g.EmpresaActual = codi;
    g.NomEmpresa = q(empre.asString("EMPRE"));
    g.NomFiscalEmpresa = q(empre.asString("CNOMFIS"));
    g.NifEmpresa = q(empre.asString("CNIF"));
    g.PoblacioEmpresa = q(empre.asString("POBLA"));
    g.DirEmpresa = Cami(g.DirPrograma, codi);
    g.ArticlesCompostos = empre.asBoolean("LCOMPOART");
    // Limited to 0 to 2: a stored 5 becomes 2 and -1 becomes 0. The same number then sets the
    // currency format of the whole interface.
    g.DecimalsEmpresa = std::uint8_t(std::clamp<long long>(empre.asInteger("NNUMDEC"), 0, 2));
    ui::Formats().CurrencyDecimals = g.DecimalsEmpresa;
    g.ControlEstoc = empre.asBoolean("LCTLSTOC");
    g.AvisEstoc = empre.asBoolean("LAVISSTOC");
    g.RecarrecEquivalencia = empre.asBoolean("LREQ");
    g.ImprimirFacturaAlta = empre.asBoolean("LIMPFAL");
    g.ImprimirFacturaModificar = empre.asBoolean("LIMPFMOD");
    g.CopiesFactura = std::int16_t(empre.asInteger("NUMCOPF"));
    g.FormatFactura = TreuEspais(q(empre.asString("CFMTFRES")));
    g.FormatRebut = TreuEspais(q(empre.asString("CFMTREB")));
    g.ImprimirAlbaraAlta = empre.asBoolean("LIMPAAL");
    g.ImprimirAlbaraModificar = empre.asBoolean("LIMPAMOD");
    g.CopiesAlbara = std::int16_t(empre.asInteger("NUMCOPA"));
    g.FormatAlbara = TreuEspais(q(empre.asString("CFMTALBA")));

    // For company 02 with CARXCLI 01, DirClients is the directory of 01 while DirEmpresa stays
    // that of 02. With CARXCLI empty both are the directory of 02. The articles follow the same
    // rule below.
    if (carxcli.isEmpty()) {
        g.DirClients = g.DirEmpresa;
        g.EmpresaClients = codi;
    } else {
        g.EmpresaClients = carxcli;
        g.DirClients = Cami(g.DirPrograma, carxcli);
    }
    if (carxart.isEmpty()) {
        g.DirArticles = g.DirEmpresa;
        g.EmpresaArticles = codi;
    } else {
        g.EmpresaArticles = carxart;
        g.DirArticles = Cami(g.DirPrograma, carxart);
    }

    // The shared tables open on the globals' directories when next used. The composition table is
    // closed too when the company keeps no composite articles, so that it never stays open on the
    // previous company's files.
    if (TFArx* arx = FArx()) {
        for (dbf::Table* t : {&arx->TableArtic, &arx->TableCompoa, &arx->TableArtiem, &arx->TableClients,
                              &arx->TableGRCLI, &arx->TableVDORS, &arx->TableGRART, &arx->TableGREOS,
                              &arx->TablePROVEID, &arx->TableTIVA, &arx->TableALBA})
            t->close();
    }
}

// The table template is required, and its absence is reported here before false is returned. The
// index and memo files are optional and are copied when the template directory has them.
bool CreaTaulaDePlantilla(const QString& dir, const QString& nom) {
    QString d = dir;
    // The memo path below is joined by hand with a slash, so trailing separators go first. The
    // length test keeps a lone "/" from becoming an empty path.
    while (d.size() > 1 && (d.endsWith(QLatin1Char('\\')) || d.endsWith(QLatin1Char('/'))))
        d.chop(1);
    const QString base = NomArxiuBase(nom);
    const QString plantilla = Cami(G().DirPrograma, "dbstru/" + nom);
    if (!QFileInfo(plantilla).isFile()) {
        MissatgeError("ERROR: Plantilla no existeix: " + plantilla);
        return false;
    }
    CopiaArxiu(plantilla, Cami(d, nom));
    // The template's index, found without regard to case, under the name a new index of the table
    // gets (or over the one already there).
    const QString index = Cami(G().DirPrograma, "dbstru/" + q(dbf::newProductionIndexName(s(nom))));
    if (QFileInfo(index).isFile())
        CopiaArxiu(index, Cami(d, q(dbf::newProductionIndexName(s(QFileInfo(Cami(d, nom)).fileName())))));
    const QString memo = Cami(G().DirPrograma, "dbstru/" + base + ".dbt");
    if (QFileInfo(memo).isFile()) CopiaArxiu(memo, d + "/" + base + ".dbt");
    return true;
}

// Reads the rows one by one because the match ignores case. On success the cursor stays on the row
// found, which ObreEmpresa then reads. The exception is compared exactly: with excepte "ab", the
// row "ab" is skipped but a row "AB" is still reported. A null excepte skips nothing.
bool LocalitzaCodi(dbf::Table& empre, const QString& codi, const QString& excepte) {
    for (empre.first(); !empre.eof(); empre.next()) {
        const QString aquest = TreuEspais(q(empre.asString("CODIE")));
        if (MateixCodi(aquest, codi) && (excepte.isNull() || aquest != excepte)) return true;
    }
    return false;
}

namespace {

// A null camp takes all the rows; it is tested first, so asString is not called with it. The
// result follows the CODIE order.
QStringList codisOnCamp(const char* camp, const QString& igual) {
    QStringList codis;
    dbf::Table empre;
    empre.open(s(G().DirDbgen), kTaulaEmpreses, dbf::OpenMode::Shared, "CODIE");
    for (empre.first(); !empre.eof(); empre.next())
        if (!camp || MateixCodi(q(empre.asString(camp)), igual))
            codis << TreuEspais(q(empre.asString("CODIE")));
    return codis;
}

} // namespace

QStringList EmpresesCompartides(const QString& tipus, const QString& codi) {
    const QString c = TreuEspais(codi);
    // An empty code would match the empty field of the companies that share nothing, so it must
    // return no codes at all.
    if (c.isEmpty()) return {};
    if (tipus == QLatin1String("A")) return codisOnCamp("CARXART", c);
    if (tipus == QLatin1String("C")) return codisOnCamp("CARXCLI", c);
    return {};
}

QStringList LlistaCodisEmpresa() {
    return codisOnCamp(nullptr, {});
}

void AvisRegistresExistents(const QString& empresa, const QString& etiqueta, const QString& valor) {
    MissatgeError(TextIdioma("Hi ha registres a " + etiqueta + " (Codi: " + valor + ")" +
                                 " de l'empresa: " + empresa + "\namb aquesta clau.",
                             "Existen registros en " + etiqueta + " (Código: " + valor + ")" +
                                 " de la empresa: " + empresa + "\ncon esta clave."));
}

// True means that the code is in use and the user has already been told, so the caller just has to
// stop. The message shows the value of camp from the row found, which is why it is read before the
// table is closed.
bool CodiUsatEnArxiu(const QString& empresa, const QString& taula, const QString& valor, const QString& tag,
                     const QString& etiqueta, const QString& camp) {
    dbf::Table t;
    t.open(s(DirectoriEmpresa(empresa)), s(taula), dbf::OpenMode::Shared, s(tag));
    if (!ExisteixCodi(valor, t, tag, false, "N")) return false;
    const QString trobat = q(t.asString(s(camp)));
    t.close();
    AvisRegistresExistents(empresa, etiqueta, trobat);
    return true;
}

// Operation "A" adds a stock row with zero stock and "B" deletes it; another letter changes
// nothing. The row is looked up first, so repeating an operation neither adds a second row for the
// article nor deletes a missing one.
void SincronitzaEstocArticle(const QString& operacio, const QString& codi) {
    auto sincronitza = [&](const QString& empresa) {
        dbf::Table artiem;
        artiem.open(s(DirectoriEmpresa(empresa)), "ARTIEM.DBF", dbf::OpenMode::Shared, "CODIART");
        const bool hiEs = artiem.findKey({s(codi)});
        if (hiEs && operacio == QLatin1String("B")) {
            artiem.deleteRecord();
        } else if (!hiEs && operacio == QLatin1String("A")) {
            artiem.append();
            artiem.setValue("CCODIART", s(codi));
            artiem.setValue("NSTOCAC", 0.0);
            artiem.post();
        }
    };
    // The owner of the article files is handled first and on its own, because EmpresesCompartides
    // looks for companies that name it in CARXART, and the owner may leave that field empty.
    const QString propietaria = G().EmpresaArticles;
    sincronitza(propietaria);
    for (const QString& c : EmpresesCompartides("A", propietaria))
        sincronitza(c);
}

// ---- Company creation

ArxiusEmpresaNova::ArxiusEmpresaNova(const QString& codi, const QString& carxcli, const QString& carxart)
    : codi_(TreuEspais(codi)), carxcli_(TreuEspais(carxcli)), carxart_(TreuEspais(carxart)) {}

// An exception between Construeix and the moment conserva_ is set therefore undoes the work on
// disk.
ArxiusEmpresaNova::~ArxiusEmpresaNova() {
    neteja();
}

void ArxiusEmpresaNova::neteja() {
    if (conserva_) return;
    // Only what this object made itself: its work directory, or the company directory it moved
    // into place.
    if (!obra_.isEmpty()) QDir(obra_).removeRecursively();
    if (instal_lat_) QDir(directori_).removeRecursively();
    // Reset so that a second call, such as the destructor after a failed Construeix, finds nothing
    // to remove.
    obra_.clear();
    instal_lat_ = false;
}

namespace {

QString textDirectoriExisteix(const QString& dir) {
    return TextIdioma("Ja existeix el directori " + dir + ".", "Ya existe el directorio " + dir + ".");
}

// QFileInfo::exists follows links and is false for one whose target is gone, yet such a link still
// occupies the name; hence the second test.
bool existeix(const QString& cami) {
    const QFileInfo f(cami);
    return f.exists() || f.isSymLink();
}

} // namespace

// The amounts passed to avanca add up to 30: 12 for the company's own tables, then 3, 5, 3, 3 and
// 4. They are reported even when shared files make a stage shorter, so the total does not depend
// on the options. The callback may be empty.
void ArxiusEmpresaNova::Construeix(const std::function<void(int)>& avanca) {
    auto pas = [&](int n) {
        if (avanca) avanca(n);
    };
    if (!CodiEmpresaValid(codi_)) throw ErrorCreacio(TextCodiNoValid(codi_));
    for (const QString& c : {carxcli_, carxart_})
        if (!c.isEmpty() && !CodiEmpresaValid(c)) throw ErrorCreacio(TextCodiNoValid(c));
    // One object holds one company at a time; a second build would lose track of the first
    // directory. After a failure neteja has cleared both marks, so another attempt is accepted.
    if (!obra_.isEmpty() || instal_lat_) throw ErrorCreacio(QStringLiteral("The company is already built"));
    const QString programa = G().DirPrograma;
    directori_ = Cami(programa, codi_);
    if (existeix(directori_)) throw ErrorCreacio(textDirectoriExisteix(directori_));

    try {
        // A work directory of its own; mkdir refuses a name that exists, so two stations never
        // share one.
        for (int intent = 0; obra_.isEmpty(); ++intent) {
            // A new name is tried on each turn. intent runs from 0 to 21, so the 22nd failure in a
            // row gives up, which also ends the loop when the cause is something other than a
            // taken name.
            const QString nom = programa + ".nova-" + codi_ + "-" + NumTaulaTemporal();
            if (QDir().mkdir(nom))
                obra_ = nom;
            else if (intent > 20)
                throw ErrorCreacio(
                    TextIdioma("No s'ha pogut crear el directori ", "No se ha podido crear el directorio ") +
                    nom);
        }
        // Turns the false of CreaTaulaDePlantilla into an exception, so one missing template
        // abandons the whole build.
        auto plantilla = [&](const QString& taula) {
            if (!CreaTaulaDePlantilla(obra_, taula))
                throw ErrorCreacio(
                    TextIdioma("Falta la plantilla de la taula ", "Falta la plantilla de la tabla ") + taula);
        };
        for (const QString& t : TaulesPropies()) {
            plantilla(t);
            pas(1);
        }
        if (carxcli_.isEmpty())
            for (const QString& t : ArxiusClients())
                plantilla(t);
        pas(3);
        if (!carxart_.isEmpty()) {
            // One stock row, with no stock, per article of the company that owns the article files.
            dbf::Table artiem;
            // Works on the copy made by the loop above, so the templates must be in place before
            // this point.
            artiem.open(s(obra_), "ARTIEM.DBF");
            const QString artic = Cami(Cami(programa, carxart_), "ARTIC.DBF");
            if (!AfegeixArxiuATaula(artiem, artic).fet)
                throw ErrorCreacio(TextIdioma("No s'han pogut llegir els articles de ",
                                              "No se han podido leer los artículos de ") +
                                   artic);
        } else {
            for (const QString& t : ArxiusArticles())
                plantilla(t);
        }
        pas(5);

        // Numbering from the model rows; a company that shares files numbers those tables in the
        // owner's NUMERA.DBF.
        const QString numgen = Cami(G().DirDbgen, "NUMGEN.DBF");
        // Checked before the rows are copied: without the model rows the new company would have no
        // numbering to start from.
        if (!QFileInfo(numgen).isFile()) throw ErrorCreacio("Arxiu no existeix " + numgen);
        dbf::Table numera;
        numera.open(s(obra_), "NUMERA.DBF");
        auto numeracio = [&](const QStringList& taules) {
            for (const QString& t : taules)
                AfegeixArxiuATaula(numera, numgen, QStringLiteral("CTAULA = :taula"),
                                   {{"taula", dbf::Value(s(t))}});
        };
        numeracio({"FRES.DBF", "COMPRES.DBF", "TIVA.DBF", "PLAN.DBF", "ALBA.DBF"});
        pas(3);
        if (carxcli_.isEmpty()) numeracio({"CLIENTS.DBF", "GRCLI.DBF", "VDORS.DBF"});
        pas(3);
        if (carxart_.isEmpty()) numeracio({"ARTIC.DBF", "GRART.DBF", "PROVEID.DBF", "GREOS.DBF"});
        pas(4);
    } catch (const ErrorCreacio&) {
        neteja();
        throw;
    } catch (const std::exception& e) {
        // Other failures leave this block as ErrorCreacio with their own text, so a caller can
        // handle one type. The local tables were destroyed on leaving the try block, before their
        // directory is removed.
        neteja();
        throw ErrorCreacio(QString::fromUtf8(e.what()));
    }
}

void ArxiusEmpresaNova::Instal_la() {
    if (obra_.isEmpty()) throw ErrorCreacio(QStringLiteral("The company is not built"));
    // Construeix made the same test, but the directory may have appeared during the build. This
    // one gives the clear message; the rename below makes the final decision.
    if (existeix(directori_)) throw ErrorCreacio(textDirectoriExisteix(directori_));
    const QByteArray de = QFile::encodeName(obra_), a = QFile::encodeName(directori_);
    // Never over a directory that another station has just made.
    int r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, a.constData(), RENAME_NOREPLACE);
    // EINVAL is the answer of a file system that does not support RENAME_NOREPLACE. Plain rename
    // can replace an empty directory, so the name is tested again before it is used.
    if (r != 0 && errno == EINVAL && !existeix(directori_)) r = ::rename(de.constData(), a.constData());
    if (r != 0) {
        if (existeix(directori_)) throw ErrorCreacio(textDirectoriExisteix(directori_));
        throw ErrorCreacio(
            TextIdioma("No s'ha pogut crear el directori ", "No se ha podido crear el directorio ") +
            directori_);
    }
    // The work directory no longer exists under its old name. From here neteja removes the
    // installed directory instead, unless conserva_ is set.
    obra_.clear();
    instal_lat_ = true;
}

// ---- Company deletion

namespace {

// Owns one descriptor, with -1 for none. Copying is disabled because two owners would close the
// same number twice, and the second close could hit a descriptor opened meanwhile.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The plain files of a directory, read through its handle (links, subdirectories and special files
// are not plain files).
QStringList arxiusPlans(int dirFd) {
    QStringList noms;
    // closedir also closes the descriptor given to fdopendir, so a duplicate is used and the
    // caller's stays open. The duplicate shares its read position with the original, which is why
    // the stream is rewound: a second listing would otherwise start at the end.
    const int copia = ::dup(dirFd);
    if (copia < 0) return noms;
    DIR* d = ::fdopendir(copia);
    // On failure fdopendir has not taken the descriptor, so it must be closed here. The caller
    // then gets an empty list, the same as for a directory without plain files.
    if (!d) {
        ::close(copia);
        return noms;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        const QByteArray nom(e->d_name);
        if (nom == "." || nom == "..") continue;
        struct stat st;
        if (::fstatat(dirFd, nom.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            noms << QFile::decodeName(nom);
    }
    ::closedir(d);
    return noms;
}

} // namespace

// The tables held in exclusive mode between Reserva and the deletion; destroying this struct lets
// go of them.
struct ReservaEmpresa::Taules {
    std::vector<std::unique_ptr<dbf::Table>> obertes;
};

// The company directory, held by a handle opened without following links, and the program
// directory it is an entry of: every listing and deletion goes through them, never again by path,
// so a directory swapped for a link after the checks is never followed.
struct ReservaEmpresa::Directori {
    Fd pare, dir;
    QByteArray nom; // the entry's name in the program directory
    QString cami;   // for messages
};

// Constructor and destructor are defined here, after Taules and Directori, because a unique_ptr
// needs the complete type to destroy what it holds.
ReservaEmpresa::ReservaEmpresa() = default;
ReservaEmpresa::~ReservaEmpresa() = default;

void ReservaEmpresa::Allibera() {
    // The tables go first, since they were opened by a path that runs through the directory
    // handle.
    taules_.reset();
    directori_.reset();
}

// All or nothing: true leaves the tables of the directory held exclusively, and a refusal releases
// what was taken and puts the reason in motiu when it is not null. An earlier reservation of the
// same object is dropped first.
bool ReservaEmpresa::Reserva(const QString& codiDonat, QString* motiu) {
    Allibera();
    auto refusa = [&](const QString& text) {
        Allibera();
        if (motiu) *motiu = text;
        return false;
    };
    const QString codi = TreuEspais(codiDonat);
    if (!CodiEmpresaValid(codi)) return refusa(TextCodiNoValid(codi));
    const QString dir = Cami(G().DirPrograma, codi);
    auto textEnllac = [&] {
        return TextIdioma("El directori de l'empresa " + dir + " és un enllaç: no s'esborra res.",
                          "El directorio de la empresa " + dir + " es un enlace: no se borra nada.");
    };
    auto textNoDirectori = [&] {
        return TextIdioma(dir + " no és un directori: no s'esborra res.",
                          dir + " no es un directorio: no se borra nada.");
    };
    auto d = std::make_unique<Directori>();
    d->cami = dir;
    // For a directory /prog/01 the entry name is 01 and the parent opened below is /prog.
    d->nom = QFile::encodeName(QFileInfo(dir).fileName());
    d->pare.fd = ::open(QFile::encodeName(QFileInfo(dir).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->pare.fd < 0)
        return refusa(TextIdioma("No es pot obrir el directori del programa: no s'esborra res.",
                                 "No se puede abrir el directorio del programa: no se borra nada."));
    struct stat st;
    if (::fstatat(d->pare.fd, d->nom.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // The reservation still succeeds, with an empty table list and directori_ left null, so
        // both deletion steps then do nothing.
        taules_ = std::make_unique<Taules>();
        return true; // nothing on disk to delete
    }
    if (S_ISLNK(st.st_mode)) return refusa(textEnllac());
    if (!S_ISDIR(st.st_mode)) return refusa(textNoDirectori());
    // The entry may have changed since fstatat looked at it, so the opening itself refuses links
    // and anything that is not a directory.
    d->dir.fd = ::openat(d->pare.fd, d->nom.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d->dir.fd < 0) return refusa(errno == ELOOP ? textEnllac() : textNoDirectori());

    // The tables are opened through the handle as well.
    const QString perHandle = QStringLiteral("/proc/self/fd/%1").arg(d->dir.fd);
    if (!QFileInfo(perHandle).isDir())
        return refusa(TextIdioma("No es pot accedir al directori " + dir + ": no s'esborra res.",
                                 "No se puede acceder al directorio " + dir + ": no se borra nada."));
    taules_ = std::make_unique<Taules>();
    // One table that cannot be opened exclusively refuses the whole deletion before a file is
    // touched. The extension is compared without case, so "A.DBF" and "a.dbf" are both held.
    for (const QString& nom : arxiusPlans(d->dir.fd)) {
        if (QFileInfo(nom).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0) continue;
        try {
            auto t = std::make_unique<dbf::Table>();
            t->open(s(perHandle), s(nom), dbf::OpenMode::Exclusive);
            taules_->obertes.push_back(std::move(t));
        } catch (const std::exception& e) {
            return refusa(TextIdioma("No es pot esborrar l'empresa: la taula " + nom +
                                         " està en ús o no es pot obrir en exclusiva (" +
                                         QString::fromUtf8(e.what()) + "). No s'ha esborrat res.",
                                     "No se puede borrar la empresa: la tabla " + nom +
                                         " está en uso o no se puede abrir en exclusiva (" +
                                         QString::fromUtf8(e.what()) + "). No se ha borrado nada."));
        }
    }
    // Handed over once all the tables are open. Until then the local d owns the handles and closes
    // them on a refusal, after refusa has released the tables.
    directori_ = std::move(d);
    return true;
}

// The names are removed while the tables are still held, which Linux allows for open files, so
// another station cannot open one halfway through. The tables are released at the end, while
// directori_ stays for EsborraDirectori.
void ReservaEmpresa::EsborraArxius() {
    if (directori_) {
        // Plain files only: hidden and special files, links and subdirectories stay.
        for (const QString& nom : arxiusPlans(directori_->dir.fd))
            ::unlinkat(directori_->dir.fd, QFile::encodeName(nom).constData(), 0);
    }
    taules_.reset();
}

void ReservaEmpresa::EsborraDirectori() {
    if (!directori_) return;
    // Moved to a local so that the handles close on success and on failure alike, and a second
    // call finds nothing to do.
    const std::unique_ptr<Directori> d = std::move(directori_);
    auto falla = [&] {
        throw ui::Exception(
            TextIdioma("No s'ha pogut esborrar el directori ", "No se ha podido borrar el directorio ") +
            d->cami);
    };
    // Only the directory that was held: an entry swapped for another meanwhile stays.
    struct stat held, ara;
    // Device and inode together identify a directory, so equal pairs mean that the name still
    // leads to the one that was opened.
    if (::fstat(d->dir.fd, &held) != 0 ||
        ::fstatat(d->pare.fd, d->nom.constData(), &ara, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_dev != ara.st_dev || held.st_ino != ara.st_ino)
        falla();
    // AT_REMOVEDIR fails on a directory that is not empty, so a link or subdirectory left by
    // EsborraArxius ends in the exception, with its contents intact.
    if (::unlinkat(d->pare.fd, d->nom.constData(), AT_REMOVEDIR) != 0) falla();
}

// ---- Menu commands

void RegistraOrdresEmpreses() {
    // One list form serves three commands, with the mode passed in Tag before it is shown. The
    // commands below capture this lambda by copy because they run after the function has returned
    // and its locals are gone.
    auto llista = [](int mode) {
        TFrmMEmpre f;
        f.Tag = mode;
        f.ShowModal();
    };
    RegistraOrdre("ObreEmp", [llista] { llista(1); });
    RegistraOrdre("MantenimentEmpre", [llista] { llista(0); });
    RegistraOrdre("EmpresaInicial1", [llista] { llista(2); });
    RegistraOrdre("Usuaris1", [] {
        TFrmMUser f;
        f.ShowModal();
    });
    // The dialog receives its mode through Tag, which must be set before ShowModal; a new dialog
    // is built for each use of the command.
    RegistraOrdre("CanviarContrasenya1", [] {
        TPasswordDlg f;
        f.Tag = 1;
        f.ShowModal();
    });
    RegistraOrdre("ObreEmpresaInicial", [] { ObreEmpresa(G().EmpresaInicial); });
}

} // namespace core
