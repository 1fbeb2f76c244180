// Companies: each is a row of "EMPRE.DBF" in the general directory and a directory of its own,
// named by its code, directly under the program directory. A company may use the client files or
// the article files of another company.
#pragma once

#include "dbf/table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace core {

constexpr const char* kTaulaEmpreses = "EMPRE.DBF";

// The tables a company keeps whatever it shares, and the two groups of files it may share.
const QStringList& TaulesPropies();
const QStringList& ArxiusClients();
const QStringList& ArxiusArticles();

// A company code becomes a directory name: only 1 to 3 ASCII letters or digits are taken.
bool CodiEmpresaValid(const QString& codi);
QString TextCodiNoValid(const QString& codi);
// Company codes name directories, which are found without regard to case: "ab" and "AB" are one
// code wherever codes are compared (blanks at the end do not count either).
bool MateixCodi(const QString& a, const QString& b);
// The directory of a company: the program directory + the code (found without regard to case).
// Throws ui::Exception with TextCodiNoValid for a code that is not a valid directory name.
QString DirectoriEmpresa(const QString& codi);

// Moves the cursor on "EMPRE.DBF" to the first row, in its order, whose code is `codi` without regard
// to case, passing over the row whose code is written exactly `excepte` (when that is not null).
bool LocalitzaCodi(dbf::Table& empre, const QString& codi, const QString& excepte = QString());

// Opens a company: its row's settings go into the globals and the shared tables of TFArx are closed
// so that they open on its directories. Not found: a message, EmpresaActual empty, nothing else
// changed.
void ObreEmpresa(const QString& codi);

// Creates a table of a new company from its empty template in "dbstru" (with its index and memo).
// A missing template is told in a box and gives false.
bool CreaTaulaDePlantilla(const QString& dir, const QString& nom);

// Codes, in code order, of the companies whose article (kind "A") or client (kind "C") files are
// those of the company given. Any other kind, or an empty code, gives an empty list.
QStringList EmpresesCompartides(const QString& tipus, const QString& codi);
// Every company code in code order.
QStringList LlistaCodisEmpresa();

// Whether a key is used in a table of a company (looked up through the tag); when it is, tells so
// with AvisRegistresExistents naming the field `camp` of the row found.
bool CodiUsatEnArxiu(const QString& empresa, const QString& taula, const QString& valor, const QString& tag,
                     const QString& etiqueta, const QString& camp);
void AvisRegistresExistents(const QString& empresa, const QString& etiqueta, const QString& valor);

// Adds ("A") or deletes ("B") the stock row of an article in the company that owns the article files
// and in every company that uses them.
void SincronitzaEstocArticle(const QString& operacio, const QString& codi);

// A company creation that could not finish; nothing of it is left behind.
class ErrorCreacio : public std::runtime_error {
public:
    explicit ErrorCreacio(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The directory and tables of a new company. They are built in a work directory beside the company
// directories and moved into place whole, so a failure at any step leaves nothing half made: until
// Conserva() is called, the destructor removes whatever this object created.
class ArxiusEmpresaNova {
public:
    // carxcli / carxart: the companies whose client / article files the new one uses (or empty).
    ArxiusEmpresaNova(const QString& codi, const QString& carxcli, const QString& carxart);
    ~ArxiusEmpresaNova();
    ArxiusEmpresaNova(const ArxiusEmpresaNova&) = delete;
    ArxiusEmpresaNova& operator=(const ArxiusEmpresaNova&) = delete;

    static constexpr int kPassos = 30; // the progress of a creation, whatever is shared

    // Builds every table and the numbering; `avanca(n)` reports n steps done. Throws ErrorCreacio
    // (a directory that exists already, a template missing, a table that cannot be made).
    void Construeix(const std::function<void(int)>& avanca = {});
    // Moves the built directory into place as the company's directory. Throws ErrorCreacio.
    void Instal_la();
    // Keeps the company directory from now on.
    void Conserva() { conserva_ = true; }

    const QString& Directori() const { return directori_; }

private:
    void neteja();
    QString codi_, carxcli_, carxart_;
    QString directori_; // the company's directory once made
    QString obra_;      // the work directory while building
    bool instal_lat_ = false;
    bool conserva_ = false;
};

// Holds every table of a company directory exclusively, so that no station uses them while the
// company is deleted, and deletes the plain files of that directory. The directory is held by a
// handle opened without following links; everything after the check goes through it.
class ReservaEmpresa {
public:
    ReservaEmpresa();
    ~ReservaEmpresa();
    ReservaEmpresa(const ReservaEmpresa&) = delete;
    ReservaEmpresa& operator=(const ReservaEmpresa&) = delete;

    // Opens every table of the company's directory exclusively. False, with `motiu` telling why and
    // nothing held, when the code is not a directory name, the directory is a link, or a table is in
    // use (or cannot be opened).
    bool Reserva(const QString& codi, QString* motiu);
    // Deletes the plain files of the directory (a file that cannot be deleted is passed over) and
    // lets the tables go. The directory itself is removed by EsborraDirectori().
    void EsborraArxius();
    // Removes the emptied directory; throws ui::Exception when something is left in it.
    void EsborraDirectori();
    void Allibera();

private:
    struct Taules;
    struct Directori;
    std::unique_ptr<Taules> taules_;
    std::unique_ptr<Directori> directori_;
};

// The menu commands of the companies and users windows.
void RegistraOrdresEmpreses();

} // namespace core
