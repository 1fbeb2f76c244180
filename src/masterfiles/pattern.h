// The two windows every master file is kept with.
//
// The list form (TFrmM + table) shows the table in a grid, in one of several orders each bound to an
// index tag, moves to the nearest key while the user types in the search box, deletes a row after a
// confirmation and a guard that refuses while another table still uses the key, and opens the record
// form to add, modify or consult.
//
// The record form (TFrmD + table) works on its own cursor over the same file, in the list's order:
// in Afegir it appends, fills and saves one record after another; in Modificar it saves once and
// closes (or moves with Anterior / Posterior, asking before it drops changes); in Consultar it only
// browses. Each master file derives both and gives its parameters: table, orders, guard, key, title,
// required data, checks and labels.
#pragma once

#include "core/arxius.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/table.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace masterfiles {

// The orders of a list form: one row per item of the order box, in four parallel lists.
struct TLlistesOrdre {
    QStringList Camps;     // the field the search box positions on
    QStringList Indexs;    // the index tag of the order
    QStringList Tipus;     // "N" numeric, "C" text, "D" date
    QStringList Longituds; // the longest search text, as a number written as text

    void Afegeix(const QString& camp, const QString& index, const QString& tipus, int longitud);
    void Buida();
    int Files() const { return int(Camps.size()); }
};

// One order option as a list form declares it.
struct Ordre {
    QString ca, es; // the item of the order box in Catalan and in Spanish
    QString camp, tag, tipus;
    int longitud = 0;
};

// One look-up of a delete guard: a table whose tag finds the rows that hold the key, the label that
// names it in the refusal and the field of the row found that the refusal shows.
struct Prova {
    QString taula, tag, etiqueta, camp;
};

// The type boxes of the record forms: a list-style data-aware combo.
using DBComboBoxFitxa = ui::DBComboBox;

DBComboBoxFitxa* NewDBComboBoxFitxa(QWidget* parent, const char* name, ui::Rect r, ui::DataSource* ds,
                                    const QString& field, const QStringList& items);
// The type box of clients and suppliers: its items in the language of the program, and those of
// the other language as equivalents, so that a type stored in either language shows.
void ItemsGenere(DBComboBoxFitxa* box);

class TFrmMBase : public ui::Form {
    Q_OBJECT
public:
    ~TFrmMBase() override;

    ui::Table TG;
    ui::DataSource dsTG;
    ui::DBGrid* GridTG = nullptr;
    ui::Button* bbnAfegir = nullptr;
    ui::Button* bbnEsborrar = nullptr;
    ui::Button* bbnModificar = nullptr;
    ui::Button* bbnConsultar = nullptr;
    ui::Button* bbnSortir = nullptr;
    ui::RadioGroup* rgrOrdre = nullptr;
    ui::Label* lblBuscar = nullptr;
    ui::Edit* edBuscar = nullptr;

    TLlistesOrdre LlistesOrdre;
    QString CampNomLlista; // the field whose value the delete question names

    void FormCreate();
    void FormShow();
    void FormClose();
    virtual void ObreTaula();
    void rgrOrdreClick();
    void edBuscarEnter();
    void edBuscarKeyPress(QChar& key);
    void edBuscarExit();
    void GridTGKeyDown(ui::Word& key, ui::TShiftState shift);
    virtual void GridTGDblClick() { bbnConsultarClick(); }
    // Runs before every delete, after the confirmation; ui::Abort() refuses.
    virtual void TgBeforeDelete() {}
    void bbnAfegirClick();
    void bbnEsborrarClick();
    void bbnModificarClick();
    void bbnConsultarClick();

    // Esborrar, Modificar and Consultar need a row.
    virtual void ActivaBotons(bool actius);
    // The chosen order's row of LlistesOrdre (0 when nothing is chosen).
    int OrdreTriat() const;

protected:
    explicit TFrmMBase(QWidget* parent = nullptr);

    // Parameters of each list form.
    virtual QString DirectoriTaula() const = 0;
    virtual QString NomTaula() const = 0;
    virtual std::vector<Ordre> Ordres() const = 0;
    // The company whose files the list shows, for its caption; empty: no company in the caption.
    virtual QString EmpresaCaption() const { return {}; }
    // Spanish grid labels, set when the language is exactly "E".
    virtual void EtiquetesCastella() {}
    virtual std::unique_ptr<ui::Form> CreaFitxa() = 0;
    // Runs after a confirmed delete and before its guard (the client list plays its sound here).
    virtual void DespresDeConfirmar() {}
    // Deletes the current row once confirmed (a document list deletes the document whole).
    virtual void EsborraFila();

    // The delete guard's look-ups for one key: company by company, the owner first and then, when
    // `compartides` is "C" (client files) or "A" (article files), each company that uses the owner's
    // files, in code order; within a company the look-ups in the order given. The first table that
    // holds the key tells so (naming the label, the row's field and the company) and gives true.
    static bool CodiUsat(const QString& clau, const QString& propietaria, const QString& compartides,
                         const std::vector<Prova>& proves);

    void ObreFitxa(int mode);
    bool TeFiles() const;

private:
    void cercaProxima(const QString& text);
};

// A record form's controls: a label (with its Spanish caption) and a text field of `ds`.
ui::Label* NewEtiqueta(QWidget* parent, const char* nom, ui::Rect r, const char* ca, const char* es = "");
ui::DBEdit* NewEditCamp(QWidget* parent, ui::DataSource* ds, const char* nom, ui::Rect r, const char* camp,
                        int longitud = 0, ui::CharCase cc = ui::CharCase::ecNormal);

class TFrmDBase : public ui::Form {
    Q_OBJECT
public:
    ~TFrmDBase() override;

    ui::Table TM;
    ui::DataSource dsTM;
    ui::Button* bbnAnterior = nullptr;
    ui::Button* bbnPosterior = nullptr;
    ui::Button* bbnGravar = nullptr;
    ui::Button* bbnSortir = nullptr;
    ui::Button* bbnImprimir = nullptr;

    // The state of the record form.
    QString CampClau;                                  // the key field
    QString TitolFitxa;                                // the caption after the mode word
    QString IndexLlista;                               // the list's tag when the form opened
    std::optional<ui::DataSet::Bookmark> MarcaInicial; // the record the list ends on (Afegir)
    QString NumeracioAutomatica;                       // "S" numbered automatically, "N" typed codes
    QString NumeroNou;                                 // the number taken on the last save
    QString NumeroUsat; // the automatic number found in use on the last save; empty when none
    bool ContinuaNavegant = true;

    int Mode() const { return Tag; }

    void FormShow();
    void FormClose(ui::CloseAction& action);
    void bbnSortirClick() { Close(); }
    void bbngravarClick();
    virtual bool Validacions() { return true; }
    void DadesObligatories();
    virtual void Numera();
    void FocusAlPrimer();
    void bbnImprimirClick();
    void bbnAnteriorClick();
    void bbnPosteriorClick();
    void GravarSiNo();
    virtual void OmpleLbl() {}
    virtual void TMNewRecord() {}

    // The list form this record form works for.
    TFrmMBase& Llista() const { return *llista_; }

protected:
    // The record form works for the list form given, which must stay open while it is.
    explicit TFrmDBase(TFrmMBase* llista, QWidget* parent = nullptr);

    // Parameters of each record form. The table is the list's (file and directory).
    QString TagClau;         // the list's tag of the key, for the duplicate test
    QString CampNomRegistre; // the field that names an existing record in the duplicate message
    ui::DBEdit* EditClau = nullptr;
    QWidget* PrimerControl = nullptr; // the first data control
    // The directory whose NUMERA.DBF numbers the table; empty: codes are always typed.
    virtual QString DirectoriNumeracio() const;
    // Required data besides the typed code.
    virtual bool DadesOmplertes() const { return true; }
    // A typed code that can be saved.
    virtual bool CodiValid(const QString& text) const { return text > QLatin1String("0"); }
    // Presets of FormShow before the common steps (after the translation).
    virtual void PresetsFormShow() {}

    // The record's controls on dsTM.
    ui::Label* Etiqueta(const char* nom, ui::Rect r, const char* ca, const char* es = "") {
        return NewEtiqueta(this, nom, r, ca, es);
    }
    ui::DBEdit* EditCamp(const char* nom, ui::Rect r, const char* camp, int longitud = 0,
                         ui::CharCase cc = ui::CharCase::ecNormal) {
        return NewEditCamp(this, &dsTM, nom, r, camp, longitud, cc);
    }
    // The buttons every record form has, laid along the bottom of a client area of that size.
    void CreaBotons(int clientWidth, int clientHeight);
    void ActivaEditClau(bool escriure);
    // Automatic numbering: the next number of `dir`'s counter that no record has yet (`zeros`:
    // the width its code is filled to, 0 none; `tipusCodi` as ExisteixCodi takes it) into NumeroNou,
    // and the number passed over into NumeroUsat. False, with the message, when the counter fails;
    // the record stays in the form.
    bool PrenNumeroLliure(const QString& dir, int zeros, const QString& tipusCodi);
    // Whether the record holds changes the user would lose (pending control texts included).
    bool HiHaCanvis();
    // A code edit's search (F4 or its speed button): the search dialog of that kind opens on the
    // edit's text, and on OK the field takes the chosen key. False when nothing was chosen.
    bool Busca(ui::DBEdit* edit, int tipusCerca, int ordreInicial, const QString& campResultat);

private:
    void mou(bool endavant);
    void aturaLlista();
    void repren();
    TFrmMBase* llista_;
    bool controlsLlistaAturats_ = false;
    bool obert_ = false;
};

// The buttons along the bottom of a client area of that size that record and document forms have
// (Anterior, Posterior, Gravar, Sortir, Imprimir), without their handlers.
struct BotonsFitxa {
    ui::Button *Anterior, *Posterior, *Gravar, *Sortir, *Imprimir;
};
BotonsFitxa NewBotonsFitxa(ui::Form* form, int amplada, int alcada);

// A closing form leaves its list on the record it ends on (in Afegir, back on the one the list stood
// on when the form opened, unless another station deleted it) with the list's buttons on.
void TornaALlista(TFrmMBase& llista, ui::Table& tm, std::optional<ui::DataSet::Bookmark>& marcaInicial,
                  bool afegir);

// A code edit's search (F4 or its speed button): the search dialog of that kind opens positioned on
// the edit's text (unless it is empty or, when `zeroBuit`, "0"), and on OK the record goes into edit
// and the edit's field takes the chosen key. False when nothing was chosen.
bool BuscaCodi(ui::DataSet& taula, ui::DBEdit* edit, int tipusCerca, int ordreInicial, const QString& campResultat,
               bool zeroBuit = false);

// The shared table holder of the run (ui::Exception when start-up has not made it).
core::TFArx& Arx();
// A table of the shared holder, opened on the directory given when it is still closed.
dbf::Table& TaulaCompartida(dbf::Table& t, const QString& dir, const QString& fitxer);

} // namespace masterfiles
