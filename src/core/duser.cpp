/*
 * Runs a form on one row of the users table through its own table TM, while the list behind it
 * keeps its own position. Tag sets the mode: FormShow opens TM and either appends a blank row or
 * goes to the list's row, and the change events keep the save button in step with the required
 * fields. Saving goes through Validacions, completaFila and Post; afterwards add mode stays open
 * on another blank row, and modify mode closes. FormClose hands the last position back to the list
 * and thaws it.
 */
#include "core/duser.h"

#include "core/contrasenya.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/muser.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "ui/exceptions.h"
#include "ui/format.h"

#include <QDate>
#include <QTime>

#include <set>

namespace core {

namespace {

bool esEspanyol() {
    return G().Idioma == "E";
}

// The internal number of a new user: one more than the highest in use (0 for the first user), and
// never one that a row already has.
double nouIdIntern() {
    // A table object of its own, so the scan does not move TM off the row being added.
    dbf::Table users;
    users.open(s(G().DirDbgen), kTaulaUsuaris);
    std::set<long long> usats;
    bool algun = false;
    double maxim = 0;
    for (users.first(); !users.eof(); users.next()) {
        const double n = users.asFloat("NIDINTERN");
        usats.insert(static_cast<long long>(n));
        if (!algun || n > maxim) maxim = n;
        algun = true;
    }
    // With 0, 1 and 7 in use the result is 8: the gap from 2 to 6 is not filled. An empty table
    // gives 0.
    long long id = algun ? static_cast<long long>(maxim) + 1 : 0;
    while (usats.count(id))
        ++id;
    return double(id);
}

} // namespace

// TM is declared before dsTM in the class, so it already exists when its address is taken here.
TFrmDUser::TFrmDUser(QWidget* parent) : ui::Form(parent), dsTM(nullptr, &TM) {
    setObjectName("FrmDUser");
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(430, 230);
    TM.setObjectName("TM");
    TM.OnNewRecord = [this](ui::DataSet&) { TMNewRecord(); };
    ui::Field& nivell = TM.DeclareField("NNIVELL");
    nivell.DisplayLabel = "NNIVELL";
    // Throwing refuses the value: 0 and 9 pass, while 10 or -1 throw. A null passes here because
    // an empty level is stopped by DadesObligatories and Validacions.
    nivell.OnValidate = [](ui::Field& f, const dbf::Value& v) {
        if (v.isNull()) return;
        const double n = v.toDouble();
        if (n < 0 || n > 9)
            throw ui::Exception(
                TextIdioma(QString::fromStdString(v.toString()) + " no és un valor vàlid per al camp '" +
                               f.displayLabel() + "'. L'interval permès és de 0 a 9.",
                           QString::fromStdString(v.toString()) + " no es un valor válido para el campo '" +
                               f.displayLabel() + "'. El rango permitido es de 0 a 9."));
    };

    const ui::CharCase up = ui::CharCase::ecUpperCase;
    LblCUSER = ui::NewLabel(this, "LblCUSER", {12, 15, 130, 16}, "Usuari:");
    EditCUSER = ui::NewDBEdit(this, "EditCUSER", {150, 12, 100, 21}, &dsTM, "CUSER", 10, up);
    LblCNOMUS = ui::NewLabel(this, "LblCNOMUS", {12, 41, 130, 16}, "Nom:");
    EditCNOMUS = ui::NewDBEdit(this, "EditCNOMUS", {150, 38, 270, 21}, &dsTM, "CNOMUS", 45, up);
    LblCPASS = ui::NewLabel(this, "LblCPASS", {12, 67, 130, 16}, "Contrasenya:");
    // Not bound to dsTM, so the stored hash is not shown and typing does not reach the row by
    // itself; completaFila makes that link.
    EditCPASS = ui::NewEdit(this, "EditCPASS", {150, 64, 100, 21}, 10, up);
    EditCPASS->setPasswordChar('*');
    LblNivell = ui::NewLabel(this, "LblNivell", {12, 93, 130, 16}, "Nivell d'accés:");
    EditNNIVELL = ui::NewDBEdit(this, "EditNNIVELL", {150, 90, 24, 21}, &dsTM, "NNIVELL", 1);
    LblNivell2 = ui::NewLabel(this, "LblNivell2", {184, 93, 200, 16}, "0 = Màxim  9 = Mínim");
    LblNIDINTERN = ui::NewLabel(this, "LblNIDINTERN", {12, 119, 130, 16}, "Identificador intern: ");
    DBTxtNIDINTERN = ui::NewDBText(this, "DBTxtNIDINTERN", {150, 119, 80, 16}, &dsTM, "NIDINTERN");

    bbn_gravar = ui::NewButton(this, "bbn_gravar", {12, 188, 76, 30}, "&Gravar");
    bbn_gravar->setDefault(true);
    bbn_Anterior = ui::NewButton(this, "bbn_Anterior", {94, 188, 76, 30}, "&Anterior");
    bbn_Posterior = ui::NewButton(this, "bbn_Posterior", {176, 188, 76, 30}, "&Posterior");
    bbn_Imprimir = ui::NewButton(this, "bbn_Imprimir", {258, 188, 76, 30}, "&Imprimir");
    bbn_Sortir = ui::NewButton(this, "bbn_Sortir", {342, 188, 76, 30}, "&Sortir");
    bbn_Sortir->setCancel(true);

    bbn_gravar->OnClick = [this] { bbn_gravarClick(); };
    bbn_Anterior->OnClick = [this] { bbn_AnteriorClick(); };
    bbn_Posterior->OnClick = [this] { bbn_PosteriorClick(); };
    bbn_Imprimir->OnClick = [this] { bbn_ImprimirClick(); };
    bbn_Sortir->OnClick = [this] { bbn_SortirClick(); };
    for (ui::DBEdit* e : {EditCUSER, EditCNOMUS, EditNNIVELL})
        e->OnChange = [this] { DadesObligatories(); };
    // Without this switch to edit mode, canviPendent would find no edit when just a password was
    // typed, and closing would drop it unasked. The test for empty text keeps the clearing in mou
    // from starting an edit.
    EditCPASS->OnChange = [this] {
        // A password typed in Modificar is a change of the row like any other.
        if (Tag == ui::ModeFitxa::Modificar && !EditCPASS->Text().isEmpty() && TM.Active() && !TM.Editing())
            dsTM.Edit();
        DadesObligatories();
    };
    OnShow = [this] { FormShow(); };
    OnCloseQuery = [this](bool& pot) { pot = FormCloseQuery(); };
    OnClose = [this](ui::CloseAction&) { FormClose(); };
    // Last, because it sets captions on controls that must already exist.
    FormCreate();
}

// If the form is destroyed without passing through FormClose, the list would stay frozen; after
// FormClose the flag is false and nothing is done here.
TFrmDUser::~TFrmDUser() {
    if (llistaCongelada_ && FrmMUser()) FrmMUser()->TG.EnableControls();
}

// The controls are built with Catalan captions, so just Spanish needs work; the captions not
// touched here read the same in both languages.
void TFrmDUser::FormCreate() {
    TitolFitxa = TextIdioma("Usuari", "Usuario");
    if (!esEspanyol()) return;
    LblCUSER->setCaption("Usuario:");
    LblCNOMUS->setCaption("Nombre:");
    LblCPASS->setCaption("Contraseña:");
    LblNivell->setCaption("Nivel de Acceso:");
    LblNivell2->setCaption("0 = Máximo 9 = Mínimo");
    LblNIDINTERN->setCaption("Identificador Interno:");
    bbn_gravar->setCaption("&Grabar");
    bbn_Sortir->setCaption("&Salir");
}

// Level 9 is the lowest access, so more has to be granted on purpose. The 0 is provisional:
// bbn_gravarClick replaces it just before Post.
void TFrmDUser::TMNewRecord() {
    TM.FieldByName("NNIVELL").setAsInteger(9);
    TM.FieldByName("NIDINTERN").setAsInteger(0);
}

void TFrmDUser::FormShow() {
    TFrmMUser* llista = FrmMUser();
    TM.Close();
    TM.DatabaseName = G().DirDbgen;
    TM.TableName = kTaulaUsuaris;
    TM.Open();
    bbn_gravar->setEnabled(true);
    dsTM.AutoEdit = true;
    bbn_Anterior->hide();
    bbn_Posterior->hide();
    ContinuaNavegant = true;
    switch (Tag) {
    case ui::ModeFitxa::Afegir:
        bbn_gravar->setCaption(TextIdioma("&Afegir", "&Añadir"));
        setCaption(TextIdioma("Afegir ", "Añadir ") + TitolFitxa);
        TM.Append();
        Numera();
        break;
    default:
        bbn_Anterior->show();
        bbn_Posterior->show();
        if (llista) {
            // The list is frozen while this form walks the rows, and the flag records that it has
            // to be thawed once. Without a list, TM stays on the row where Open left it.
            llista->TG.DisableControls();
            llistaCongelada_ = true;
            TM.GotoCurrent(llista->TG);
        }
        // The code of an existing user is fixed; the modify branch of bbn_gravarClick relies on
        // this and does not look for duplicates.
        EditCUSER->setReadOnly(true);
        EditCUSER->setDataReadOnly(true);
        if (Tag == ui::ModeFitxa::Modificar) {
            setCaption("Modificar " + TitolFitxa);
            bbn_gravar->setCaption(TextIdioma("&Gravar", "&Grabar"));
        } else {
            setCaption("Consultar " + TitolFitxa);
            bbn_gravar->setEnabled(false);
            dsTM.AutoEdit = false;
            EditCPASS->setReadOnly(true);
        }
        EditCNOMUS->setFocus();
        break;
    }
}

void TFrmDUser::Numera() {
    NumeracioAutomatica = "N";
    EditCUSER->setEnabled(true);
    EditCUSER->setReadOnly(false);
    EditCUSER->setDataReadOnly(false);
    bbn_gravar->setEnabled(false);
    (Tag == ui::ModeFitxa::Afegir ? EditCUSER : EditCNOMUS)->setFocus();
}

// A password is required just for a new user; when modifying, an empty one means that the stored
// hash is kept.
void TFrmDUser::DadesObligatories() {
    bool ok = Tag != ui::ModeFitxa::Consultar && !EsBuit(EditCUSER->Text()) && !EsBuit(EditCNOMUS->Text()) &&
              !EsBuit(EditNNIVELL->Text());
    if (Tag == ui::ModeFitxa::Afegir) ok = ok && !EditCPASS->Text().isEmpty();
    bbn_gravar->setEnabled(ok);
}

bool TFrmDUser::Validacions() {
    bool llegit = false;
    const int nivell = EditNNIVELL->Text().trimmed().toInt(&llegit);
    if (!llegit || nivell < 0 || nivell > 9) {
        MissatgeError(TextIdioma("Nivell ha d'estar entre 0 i 9", "Nivel debe estar entre 0 y 9"));
        EditNNIVELL->setFocus();
        return false;
    }
    // Tested only when a password was typed, so a table that cannot hold the hash still accepts
    // changes of name or level. Refusing here comes before completaFila has written to the row.
    if (!EditCPASS->Text().isEmpty() && TM.Active() && !CapHashContrasenya(TM.engine())) {
        MissatgeError(TextTaulaUsuarisAntiga());
        EditCPASS->setFocus();
        return false;
    }
    return true;
}

// Needs TM in edit or insert state and leaves the Post to the caller.
void TFrmDUser::completaFila() {
    // Only the hash of a password is ever written.
    if (!EditCPASS->Text().isEmpty()) TM.FieldByName("CPASS").setAsString(HashContrasenya(EditCPASS->Text()));
    TM.FieldByName("CUSERMOD").setAsString(G().UsuariActual);
    TM.FieldByName("DCANVI").setAsDate(QDate::currentDate());
    TM.FieldByName("HCANVI").setAsString(ui::TimeToStr(QTime::currentTime()));
}

void TFrmDUser::bbn_gravarClick() {
    if (Tag == ui::ModeFitxa::Afegir) {
        if (!Validacions()) return;
        const QString nom = EditCUSER->Text();
        {
            dbf::Table users;
            users.open(s(G().DirDbgen), kTaulaUsuaris);
            if (LocalitzaValor(users, "CUSER", nom)) {
                ui::AvisCodiExisteix(nom, q(users.asString("CNOMUS")));
                EditCUSER->setFocus();
                return;
            }
        }
        // Assigned at this point so that an abandoned form uses up no number.
        TM.FieldByName("NIDINTERN").setAsFloat(nouIdIntern());
        completaFila();
        TM.Post();
        // The form stays open for the next user. The password is cleared by hand because it is not
        // bound to the row.
        TM.Append();
        EditCPASS->setText(QString());
        Numera();
        if (TFrmMUser* llista = FrmMUser()) llista->TG.Refresh();
        return;
    }
    if (Tag != ui::ModeFitxa::Modificar) return;
    if (!Validacions()) return;
    // completaFila writes fields even when the user changed nothing, so the row must be in edit
    // state first.
    TM.Edit();
    completaFila();
    TM.Post();
    if (TFrmMUser* llista = FrmMUser()) llista->TG.Refresh();
    setModalResult(ui::mrOk);
}

// Settles a pending edit before mou leaves the row: invalid data blocks the move through
// ContinuaNavegant, yes saves, and another answer discards the changes and lets the move go on.
void TFrmDUser::GravarSiNo() {
    if (Tag != ui::ModeFitxa::Modificar || TM.State() != ui::DataSetState::dsEdit) return;
    if (!Validacions()) {
        ContinuaNavegant = false;
        return;
    }
    if (ui::PreguntaGravar() == ui::mrYes) {
        completaFila();
        TM.Post();
    } else {
        TM.Cancel();
    }
}

void TFrmDUser::mou(bool endavant) {
    ContinuaNavegant = true;
    GravarSiNo();
    if (ContinuaNavegant) {
        if (TM.Editing()) TM.Cancel();
        endavant ? TM.Next() : TM.Prior();
        // A typed password belongs to the row just left; kept, it would be saved on the next one.
        EditCPASS->setText(QString());
    }
    if (Tag == ui::ModeFitxa::Consultar) bbn_gravar->setEnabled(false);
}

void TFrmDUser::bbn_AnteriorClick() {
    mou(false);
}
void TFrmDUser::bbn_PosteriorClick() {
    mou(true);
}

bool TFrmDUser::canviPendent() {
    if (!TM.Active() || !TM.Editing()) return false;
    // Comes before Modified is read, so that text still held in a control can count as a change.
    TM.UpdateRecord();
    return TM.Modified() || !EditCPASS->Text().isEmpty();
}

void TFrmDUser::bbn_SortirClick() {
    if (Tag != ui::ModeFitxa::Consultar && canviPendent() && ui::PreguntaPerdre() != ui::mrYes) {
        (Tag == ui::ModeFitxa::Afegir ? EditCUSER : EditCNOMUS)->setFocus();
        return;
    }
    // Cancelling before the modal result leaves FormCloseQuery no edit to ask about a second time.
    TM.Cancel();
    setModalResult(ui::mrCancel);
}

bool TFrmDUser::FormCloseQuery() {
    if (!TM.Active() || !TM.Editing()) return true;
    // Add mode has a blank row open from the start, so an untouched one is dropped without a
    // question.
    if (!canviPendent() && TM.State() == ui::DataSetState::dsInsert) {
        TM.Cancel();
        return true;
    }
    if (ui::PreguntaPerdre() != ui::mrYes) {
        (Tag == ui::ModeFitxa::Afegir ? EditCUSER : EditCNOMUS)->setFocus();
        return false;
    }
    TM.Cancel();
    return true;
}

void TFrmDUser::FormClose() {
    TFrmMUser* llista = FrmMUser();
    if (llista && TM.Active() && !TM.IsEmpty()) {
        llista->ActivaBotons(true);
        // TM must still be open here, and the list takes its row before it is thawed below.
        ui::Protect([&] { llista->TG.GotoCurrent(TM); });
    }
    TM.Close();
    if (llista && llistaCongelada_) llista->TG.EnableControls();
    llistaCongelada_ = false;
}

void TFrmDUser::bbn_ImprimirClick() {
    if (ui::PreguntaImprimirFitxa() == ui::mrYes) Print();
}

} // namespace core
