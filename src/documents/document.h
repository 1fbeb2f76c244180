// The document form every sales and purchase document is entered with: a header row and its lines.
//
// A new document is appended under a temporary number, its lines entered in a temporary table of
// the general directory; a modified document's lines are copied there when it loads and written back
// when it is saved. The lines are numbered by 10 while they are edited, and again 10, 20, 30 ... when
// they are saved. The document number is taken at the save (typed, or from the numbering table),
// tested for a duplicate, and the whole document is written by the save routines of desa.h, which
// leave nothing half written when they fail. The form asks before it loses changes, moves to the
// previous and next document of the list in Modificar and Consultar, and can print what it has
// just saved.
//
// Each document kind configures it: its tables (TipusDocument), its header controls, its checks
// (Validacions), its totals and what follows a save. The steps, in order:
//
//   FormShow      translate; open the tables; by mode: Afegir appends a header (TMNewRecord),
//                 then Carrega and Numera; Modificar / Consultar go to the list's row, then Carrega.
//   Carrega       OmpleLbl; CanviaPanta; the saved lines ranged; in Modificar copied into the
//                 temporary range; the temporary lines ranged and shown; DespresDeCarregar.
//   Save          Validacions; RecalculaTot; (Afegir) the number and the duplicate test; the save
//                 routine; the temporary lines emptied; DespresDeGravar; Afegir appends the next
//                 header, Modificar closes.
//
// Stations never share temporary lines: each open form claims a number of its own (RangTemporal),
// also for a document being modified, so neither two stations of one user nor two companies with
// documents of the same number see each other's lines.
#pragma once

#include "core/ordres.h"
#include "documents/desa.h"
#include "documents/temporals.h"
#include "masterfiles/pattern.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/table.h"

#include <memory>
#include <optional>
#include <vector>

namespace core {
class TDBNum;
}

namespace documents {

class TFrmDocument : public ui::Form {
    Q_OBJECT
public:
    ~TFrmDocument() override;

    ui::Table TM;
    ui::DataSource dsTM;
    ui::Table TableLinies; // the saved lines of the document shown
    ui::DataSource dsLinies;
    ui::Table TableTMP; // the lines being edited
    ui::DataSource dsTMP;
    ui::DBGrid* GrLinies = nullptr;
    ui::Edit* EdNUMTMP = nullptr;     // the number of a new document
    ui::DBEdit* EditClau = nullptr;   // the number of a stored document
    ui::Button* bbnAnterior = nullptr;
    ui::Button* bbnPosterior = nullptr;
    ui::Button* bbnGravar = nullptr;
    ui::Button* bbnSortir = nullptr;
    ui::Button* bbnImprimir = nullptr;

    // The state of the form.
    QString CampClau;
    QString TitolFitxa;
    QString IndexLlista;
    std::optional<ui::DataSet::Bookmark> MarcaInicial;
    QString NumeracioAutomatica;
    QString NumeroNou;
    bool ContinuaNavegant = true;
    int UltimNumLinia = 0;
    bool CopiantLinies = false;
    bool ErrorTotals = false;
    QString ArticleLinia;

    // The mode the form works in (Cobrar works as Modificar).
    int Mode() const { return mode_; }
    // The number the temporary lines of this form carry.
    double NumeroLinies() const { return Rang.Numero(); }

    void FormShow();
    void FormClose(ui::CloseAction& action);
    void bbngravarClick();
    void bbnSortirClick() { Close(); }
    void bbnImprimirClick();
    void bbnAnteriorClick() { Mou(false); }
    void bbnPosteriorClick() { Mou(true); }
    void GravarSiNo();
    virtual bool Validacions() = 0;
    void DadesObligatories();
    void Numera();
    virtual void FocusAlPrimer();
    void Carrega();
    void Recalcula() { RecalculaTot(); }
    void RecalculaTot();
    void BorraLinies();

    // Line entry.
    void TableTMPNewRecord();
    void TableTMPBeforePost();
    void TableTMPAfterPost();
    void TableTMPAfterCancel();
    void TableTMPCCODIARTValidate(const dbf::Value& v);
    void TableTMPCODIGValidate(const dbf::Value& v);
    void TableTMPNTIPIVAValidate(const dbf::Value& v);
    void GrLiniesKeyPress(QChar& key);
    void GrLiniesKeyDown(ui::Word& key, ui::TShiftState shift);
    void GrLiniesColEnter();
    void GrLiniesColExit();
    void AgafaCampsArtic();

    masterfiles::TFrmMBase& Llista() const { return *llista_; }

protected:
    TFrmDocument(const TipusDocument& tipus, masterfiles::TFrmMBase* llista, QWidget* parent);

    const TipusDocument& Tipus;
    RangTemporal Rang;
    QWidget* PrimerControl = nullptr;

    // What each kind adds.
    virtual void TMNewRecord();                 // a new header's defaults (after the common ones)
    virtual void OmpleLbl() {}                  // the header's name labels
    virtual void CanviaPanta() {}               // the layout the document's kind asks for
    virtual void DespresDeCarregar() {}         // after the lines are shown
    virtual void DespresDeGravar(bool /*nou*/) {} // printing
    virtual bool DadesOmplertes() const = 0;    // the header data a save needs
    virtual bool TotalsDocument(QString& missatge) = 0;
    virtual DadesDocument Dades() const;
    // The date of a line's stock notice and of the new header ("DATFRA").
    virtual QString CampData() const { return QStringLiteral("DATFRA"); }
    // The price a line takes from its article.
    virtual void PosaPreuArticle(dbf::Table& artic);
    // The article's field a line takes its VAT type from (a purchase takes the VAT it bears).
    virtual std::string CampIVAArticle() const { return "NTIPIVA"; }
    // Whether a line below the article's minimum stock is told (a purchase adds stock: never).
    virtual bool AvisEstocMinim() const { return true; }
    // Runs once a save has passed its checks, its totals and its number, right before anything is
    // written (a voucher without article detail drops its lines here).
    virtual void AbansDeDesar() {}
    // A stored number that can be saved (manual numbering).
    virtual bool CodiValid(const QString& text) const { return text > QLatin1String("0"); }
    // Text of a record that already has the typed number, for the duplicate message.
    virtual QString NomRegistreExistent(dbf::Table& capcalera) const;

    // The header's controls on dsTM: a label (with its Spanish caption), a text field and a number
    // (see NewEditNumero).
    ui::Label* Etiqueta(const char* nom, ui::Rect r, const char* ca, const char* es = "") {
        return masterfiles::NewEtiqueta(this, nom, r, ca, es);
    }
    ui::DBEdit* EditCamp(const char* nom, ui::Rect r, const char* camp, int longitud,
                         ui::CharCase cc = ui::CharCase::ecNormal) {
        return masterfiles::NewEditCamp(this, &dsTM, nom, r, camp, longitud, cc);
    }
    core::TDBNum* EditNumero(const std::string& nom, ui::Rect r, const std::string& camp, int decimals,
                             bool nomesLectura);
    // The buttons along the bottom and the line grid (columns of the line tables).
    void CreaBotons(int amplada, int alcada);
    void CreaGraella(ui::Rect r, int helpContext);
    // A header code with its "..." button and F4: the search of that kind, the field takes the
    // result, and `despres` runs (the name label, the look-ups).
    bool Busca(ui::DBEdit* edit, int tipusCerca, int ordreInicial, const QString& campResultat);
    void CampCodi(ui::DBEdit* edit, ui::SpeedButton* boto, std::function<void()> cerca);
    // The line columns hidden or shown (the layout of an invoice made from delivery notes).
    void MostraColumnes(const QStringList& camps, bool visibles);
    void CanviaGraella(bool consultar);
    bool HiHaCanvis();

private:
    void Mou(bool endavant);
    void gravaNou();
    void gravaModificat(bool tancar);
    void aturaLlista();
    void repren();
    void tancaTaules();
    void avisaResultat(const ResultatGravacio& r);
    // Runs the save, putting the header back as the user left it when the save fails.
    void desa(const std::function<ResultatGravacio()>& gravacio);
    void buidaTemporals();

    masterfiles::TFrmMBase* llista_;
    int mode_ = 0;
    bool controlsLlistaAturats_ = false;
    bool obert_ = false;
};

// An edit of one of the document's numbers: a read-only one takes no focus; a typed rate takes up to
// "100,00" (without a length the edit takes no digit).
core::TDBNum* NewEditNumero(QWidget* parent, const std::string& nom, ui::Rect r, ui::DataSource* ds,
                            const std::string& camp, int decimals, bool nomesLectura);
// The rows of the three VAT groups (base, VAT rate and amount, surcharge rate and amount) with their
// headings, from `y` down, as the sales documents lay them out; all read only.
struct EditsTrams {
    core::TDBNum *EditNBASE[3] = {}, *EditXIVA[3] = {}, *EditNIVA[3] = {}, *EditXREQ[3] = {}, *EditNREQ[3] = {};
};
EditsTrams NewEditsTrams(QWidget* parent, ui::DataSource* ds, int y);
// The foot of an invoice and of a template, from `y` down: the article and prompt-payment discounts
// and the withholding (each rate typed, its amount read only), then the foot note and the total.
struct EditsPeuFactura {
    core::TDBNum *EditXDTE = nullptr, *EditNIMPDTE = nullptr, *EditXDTEPP = nullptr, *EditNIMPDTPP = nullptr,
                 *EditXIRPF = nullptr, *EditNIRPF = nullptr, *EditNTOTAL = nullptr;
    ui::DBEdit* EditNOTAPEU = nullptr;
};
EditsPeuFactura NewEditsPeuFactura(QWidget* parent, ui::DataSource* ds, int y);

// Deletes the document a list stands on, whole (lines, stock, delivery-note marks, then the header),
// telling what the deletion could not do.
void EsborraDeLlista(ui::Table& llista, const TipusDocument& tipus, double numero);

// Registers the menu command that opens the list form T.
template <class T> void RegistraLlista(const QString& menuItem) {
    core::RegistraOrdre(menuItem, [] {
        auto llista = std::make_unique<T>();
        llista->ShowModal();
    });
}

} // namespace documents
