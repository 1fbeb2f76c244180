/*
 * Runs the list window over the companies table, where one form plays several parts according to
 * Tag: 1 picks a company to open, 2 picks the initial company, and other values maintain the list.
 * FormShow opens the table, sets its range and dresses the buttons for the part, so Tag must be
 * set before the window is shown. Editing goes through obreFitxa, which lifts the range around the
 * record form. Deleting is split in two: bbn_EsborrarClick asks and lends a ReservaEmpresa through
 * reserva_, and TGBeforeDelete checks everything and removes the files before the row goes.
 */
#include "core/mempre.h"

#include "core/dempre.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ppal.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "ui/exceptions.h"

namespace core {

// Null while no window exists: the constructor fills it in and the destructor empties it. Being
// returned by reference, it can be assigned as well as read.
TFrmMEmpre*& FrmMEmpre() {
    static TFrmMEmpre* f = nullptr;
    return f;
}

TFrmMEmpre::TFrmMEmpre(QWidget* parent) : ui::Form(parent), dsTG(nullptr, &TG) {
    setObjectName("FrmMEmpre");
    setCaption("Manteniment d'Empreses");
    setHint("Mantenimiento de empresas");
    HelpContext = 300;
    setPosition(ui::FormPosition::poScreenCenter);
    setClientSize(452, 318);
    TG.setObjectName("TG");
    ui::Field& codi = TG.DeclareField("CODIE");
    codi.DisplayLabel = "Codi";
    codi.DisplayWidth = 7;
    ui::Field& nom = TG.DeclareField("EMPRE");
    nom.DisplayLabel = "Empresa";
    nom.DisplayWidth = 40;
    ui::Field& periode = TG.DeclareField("CPERIODE");
    periode.DisplayLabel = "Període";
    periode.DisplayWidth = 14;
    // Hooked to the table rather than to the button, so the checks run for a deletion started by
    // any route. Leaving it through ui::Abort keeps the row.
    TG.BeforeDelete = [this](ui::DataSet&) { TGBeforeDelete(); };

    dgr_Taula_a_Mantenir =
        ui::NewDBGrid(this, "dgr_Taula_a_Mantenir", {8, 8, 340, 302}, &dsTG, {"CODIE", "EMPRE", "CPERIODE"});
    dgr_Taula_a_Mantenir->OnDblClick = [this] { dgr_Taula_a_MantenirDblClick(); };
    dgr_Taula_a_Mantenir->OnKeyDown = [this](ui::Word& key, ui::TShiftState shift) {
        dgr_Taula_a_MantenirKeyDown(key, shift);
    };
    bbn_Afegir = ui::NewButton(this, "bbn_Afegir", {358, 8, 86, 30}, "&Afegir", "&Añadir");
    bbn_Modificar = ui::NewButton(this, "bbn_Modificar", {358, 44, 86, 30}, "&Modificar");
    bbn_Consultar = ui::NewButton(this, "bbn_Consultar", {358, 80, 86, 30}, "&Consultar");
    bbn_Esborrar = ui::NewButton(this, "bbn_Esborrar", {358, 116, 86, 30}, "&Esborrar", "&Borrar");
    BtnObrir = ui::NewButton(this, "BtnObrir", {358, 170, 86, 30}, "&Obrir", "&Abrir");
    bbn_sortir = ui::NewButton(this, "bbn_sortir", {358, 280, 86, 30}, "&Sortir", "&Salir", ui::mrCancel);
    bbn_sortir->setCancel(true);
    bbn_Afegir->OnClick = [this] { bbn_AfegirClick(); };
    bbn_Modificar->OnClick = [this] { bbn_ModificarClick(); };
    bbn_Consultar->OnClick = [this] { bbn_ConsultarClick(); };
    bbn_Esborrar->OnClick = [this] { bbn_EsborrarClick(); };
    BtnObrir->OnClick = [this] { BtnObrirClick(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this](ui::CloseAction&) { TG.Close(); };
    FrmMEmpre() = this;
}

TFrmMEmpre::~TFrmMEmpre() {
    // A window created later has taken the pointer over; destroying the older one must not clear
    // it.
    if (FrmMEmpre() == this) FrmMEmpre() = nullptr;
}

// Leaves out Add, which has to work on an empty list, and Open, which checks for an empty table
// itself.
void TFrmMEmpre::ActivaBotons(bool actius) {
    for (ui::Button* b : {bbn_Esborrar, bbn_Modificar, bbn_Consultar})
        b->setEnabled(actius);
}

// Gives an empty text when the table is closed or has no row, so callers can compare the result
// without checking first.
QString TFrmMEmpre::CodiSeleccionat() const {
    if (!TG.Active() || TG.IsEmpty()) return {};
    return TreuEspais(TG.FieldByName("CODIE").AsString());
}

void TFrmMEmpre::FormShow() {
    ui::TradueixForm(this);
    // The window may be shown again with the table still open; name and index are set while it is
    // closed, and PosaRange needs the "EMPRE" index in place.
    TG.Close();
    TG.DatabaseName = G().DirDbgen;
    TG.TableName = kTaulaEmpreses;
    TG.setIndexName("EMPRE");
    TG.Open();
    PosaRange();
    for (ui::Button* b : {bbn_Afegir, bbn_Modificar, bbn_Consultar, bbn_Esborrar, BtnObrir, bbn_sortir})
        b->show();
    ActivaBotons(!TaulaBuida(TG.engine()));
    // The constructor declared the titles in Catalan. "Empresa" is the same in both languages, so
    // only two change, and LayoutChanged makes the grid take them.
    if (G().Idioma == "E") {
        TG.FieldByName("CODIE").DisplayLabel = "Código";
        TG.FieldByName("CPERIODE").DisplayLabel = "Período";
        TG.LayoutChanged();
    }
    switch (Tag) {
    case 1:
        setCaption(TextIdioma("Obrir una empresa", "Abrir una empresa"));
        for (ui::Button* b : {bbn_Afegir, bbn_Modificar, bbn_Consultar, bbn_Esborrar})
            b->hide();
        break;
    case 2:
        // Two buttons change meaning here: Modify clears the initial company and Consult stores
        // the selected one. Their click handlers test for Tag 2 to match, so captions and handlers
        // must change together.
        setCaption("Seleccionar empresa inicial. Actual: " + G().EmpresaInicial.str());
        bbn_Modificar->setCaption(TextIdioma("&Sense", "&Ninguna"));
        bbn_Consultar->setCaption("&Inicial");
        for (ui::Button* b : {bbn_Afegir, bbn_Esborrar, BtnObrir})
            b->hide();
        break;
    default:
        break;
    }
    dgr_Taula_a_Mantenir->setFocus();
}

void TFrmMEmpre::PosaRange() {
    // Kind then name: from no kind and no name up to kind "X" with no name, so that kind "X" with a
    // name, and every kind after it, stays out.
    TG.SetRange({dbf::Value(""), dbf::Value("")}, {dbf::Value("X"), dbf::Value("")});
    // Moves to the first row inside the range: kind "A" with name "Zeta" is in, kind "X" with name
    // "Alfa" is out.
    TG.First();
    RangActiu = true;
}

void TFrmMEmpre::TreuRange() {
    TG.CancelRange();
    RangActiu = false;
}

// The range comes back only if it was on, so a full list chosen with Ctrl+F5 stays full. After
// adding or modifying under a range, PosaRange leaves the cursor on the first row, not on the
// record edited.
void TFrmMEmpre::obreFitxa(int mode) {
    const bool ambRang = RangActiu && mode != ui::ModeFitxa::Consultar;
    // The record form's searches must see every company, the hidden ones too.
    if (ambRang) TreuRange();
    {
        TFrmDEmpre fitxa;
        fitxa.Tag = mode;
        fitxa.ShowModal();
    }
    if (ambRang) PosaRange();
    dgr_Taula_a_Mantenir->setFocus();
}

void TFrmMEmpre::bbn_AfegirClick() {
    obreFitxa(ui::ModeFitxa::Afegir);
}

void TFrmMEmpre::bbn_ModificarClick() {
    if (Tag == 2) {
        G().EmpresaInicial = "";
        MissatgeInformacio(TextIdioma(" S'ha tret l'empresa inicial.", "Empresa inicial quitada. "));
        setModalResult(ui::mrOk);
        return;
    }
    if (TG.IsEmpty()) return;
    // The open company's settings were loaded into the globals by ObreEmpresa, so its row is kept
    // from editing meanwhile. Case does not count: "ab" is refused while "AB" is open.
    if (MateixCodi(CodiSeleccionat(), G().EmpresaActual)) {
        MissatgeError(
            TextIdioma("No es pot modificar l'empresa actual.", "No se puede modificar la empresa actual."));
        return;
    }
    obreFitxa(ui::ModeFitxa::Modificar);
}

void TFrmMEmpre::bbn_ConsultarClick() {
    if (TG.IsEmpty()) return;
    if (Tag == 2) {
        const QString codi = CodiSeleccionat();
        // Only the global changes here; no table row is written.
        G().EmpresaInicial = codi;
        MissatgeInformacio(TextIdioma(" Empresa inicial canviada per:", "Empresa inicial cambiada por: ") +
                           codi);
        setModalResult(ui::mrOk);
        return;
    }
    obreFitxa(ui::ModeFitxa::Consultar);
}

void TFrmMEmpre::BtnObrirClick() {
    if (TG.IsEmpty()) return;
    ObreEmpresa(CodiSeleccionat());
    if (Tag == 1) {
        // mrOk tells that a choice was made, not that it opened: when ObreEmpresa does not find
        // the code, EmpresaActual is left empty.
        setModalResult(ui::mrOk);
        return;
    }
    if (FrmPpal()) FrmPpal()->PosaCaption();
}

// Repeats the main button of each part. With Tag 2, the Consult handler is the one that stores the
// initial company.
void TFrmMEmpre::dgr_Taula_a_MantenirDblClick() {
    switch (Tag) {
    case 1:
        BtnObrirClick();
        break;
    case 2:
        bbn_ConsultarClick();
        break;
    default:
        bbn_ConsultarClick();
        break;
    }
}

void TFrmMEmpre::dgr_Taula_a_MantenirKeyDown(ui::Word& key, ui::TShiftState shift) {
    // Limited to Tag 0 because the other two parts hide the Delete button. Zeroing the key marks
    // it as handled.
    if (key == ui::VK_DELETE && Tag == 0) {
        key = 0;
        bbn_EsborrarClick();
    } else if (key == ui::VK_F5 && (shift & Qt::ControlModifier)) {
        key = 0;
        // Ctrl+F5 switches between the ranged list and every company.
        if (RangActiu)
            TreuRange();
        else
            PosaRange();
    }
}

// The order matters: checks that only read come first, then the exclusive hold on the tables, then
// the row lock test, and file deletion last. Each refusal ends in ui::Abort, which leaves by
// exception, so no later step runs.
void TFrmMEmpre::TGBeforeDelete() {
    const QString codi = CodiSeleccionat();
    // A blank code would equal an empty EmpresaActual when no company is open; it is left for
    // Reserva, which refuses codes that cannot name a directory.
    if (!codi.isEmpty() && MateixCodi(codi, G().EmpresaActual)) {
        MissatgeError(
            TextIdioma("No es pot esborrar l'empresa actual.", "No se puede borrar la empresa actual."));
        ui::Abort();
    }
    // Another row whose code differs only in case names the same directory: its files are not this
    // row's to delete.
    {
        // A table of its own keeps TG's cursor on the row being deleted and is not bound by its
        // range.
        dbf::Table empre;
        empre.open(s(G().DirDbgen), kTaulaEmpreses);
        // The code is passed twice, to search for it and to skip its own row: deleting "ab" passes
        // over "ab" and stops at "AB".
        if (LocalitzaCodi(empre, codi, codi)) {
            const QString altra = TreuEspais(q(empre.asString("CODIE")));
            MissatgeError(
                TextIdioma("No es pot esborrar l'empresa " + codi + ": l'empresa " + altra +
                               " té el mateix codi i els mateixos arxius. No s'ha esborrat res.",
                           "No se puede borrar la empresa " + codi + ": la empresa " + altra +
                               " tiene el mismo código y los mismos archivos. No se ha borrado nada."));
            ui::Abort();
        }
    }
    // Every company counts here, whatever the list's range hides.
    if (!EmpresesCompartides("C", codi).isEmpty()) {
        MissatgeError(TextIdioma(
            "Hi ha altres empreses que utilitzen l'arxiu de clients de la que es vol donar de baixa.",
            "Hay otras empresas que utilizan el archivo de clientes de la que se quiere dar de baja."));
        ui::Abort();
    }
    if (!EmpresesCompartides("A", codi).isEmpty()) {
        MissatgeError(TextIdioma(
            "Hi ha altres empreses que utilitzen l'arxiu d'articles de la que es vol donar de baixa.",
            "Hay otras empresas que utilizan el archivo de artículos de la que se quiere dar de baja."));
        ui::Abort();
    }
    // The files go first, and only once no station can be using the company's tables; a table in
    // use stops everything before anything is deleted.
    if (!reserva_) ui::Abort();
    QString motiu;
    if (!reserva_->Reserva(codi, &motiu)) {
        MissatgeError(motiu);
        ui::Abort();
    }
    // The row goes right after the files: make sure no station holds it in edit, so that the files
    // are never deleted under a row that then stays.
    try {
        // Entering edit takes the row's lock and fails with LockError if another station holds it;
        // cancel then leaves the row as it was. recNo finds the same physical row in this second
        // table.
        dbf::Table fila;
        fila.open(s(G().DirDbgen), kTaulaEmpreses);
        fila.goTo(TG.engine().recNo());
        fila.edit();
        fila.cancel();
    } catch (const dbf::LockError& e) {
        // Let go before the message, so other stations do not wait on the tables while the box is
        // open.
        reserva_->Allibera();
        MissatgeError(TextIdioma("No es pot esborrar l'empresa: un altre usuari en modifica les dades (",
                                 "No se puede borrar la empresa: otro usuario modifica sus datos (") +
                      QString::fromUtf8(e.what()) + ").");
        ui::Abort();
    }
    reserva_->EsborraArxius();
}

void TFrmMEmpre::bbn_EsborrarClick() {
    if (!TG.Active() || TG.IsEmpty()) return;
    if (ui::PreguntaEsborrar(TreuEspais(TG.FieldByName("EMPRE").AsString())) != ui::mrYes) return;
    if (ui::MessageDlg(TextIdioma("ATENCIÓ: S'esborrara l'empresa i TOTS ELS SEUS ARXIUS. Continuar?",
                                  "ATENCIÓN: Se borrará la empresa y TODOS SUS ARCHIVOS. ¿Continuar?"),
                       ui::MsgDlgType::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    ReservaEmpresa reserva;
    // The object lives in this function, so it outlasts the hook and can still remove the
    // directory after the row is gone.
    reserva_ = &reserva;
    // Clears reserva_ also when ui::Abort leaves through TG.Delete. Declared after reserva, it is
    // destroyed first, so the pointer never outlives the object.
    struct Fi {
        ReservaEmpresa*& r;
        ~Fi() { r = nullptr; }
    } fi{reserva_};
    TG.Delete();
    TG.Refresh();
    ActivaBotons(!TaulaBuida(TG.engine()));
    dgr_Taula_a_Mantenir->setFocus();
    // Comes last because it throws if a file could not be deleted; by then the row is gone and the
    // list and buttons are up to date.
    reserva.EsborraDirectori();
}

} // namespace core
