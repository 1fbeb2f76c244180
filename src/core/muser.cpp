#include "core/muser.h"

#include "core/dialegs.h"
#include "core/duser.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"

namespace core {

TFrmMUser*& FrmMUser() {
    static TFrmMUser* f = nullptr;
    return f;
}

TFrmMUser::TFrmMUser(QWidget* parent) : ui::Form(parent), dsTG(nullptr, &TG) {
    setObjectName("FrmMUser");
    setPosition(ui::FormPosition::poScreenCenter);
    setClientSize(452, 300);
    TG.setObjectName("TG");
    ui::Field& user = TG.DeclareField("CUSER");
    user.DisplayLabel = "Usuari";
    ui::Field& nom = TG.DeclareField("CNOMUS");
    nom.DisplayLabel = "Nom";
    TG.DeclareField("NIDINTERN").Visible = false;
    GridTG = ui::NewDBGrid(this, "GridTG", {8, 8, 340, 284}, &dsTG, {"CUSER", "CNOMUS"});
    bbn_Afegir = ui::NewButton(this, "bbn_Afegir", {358, 8, 86, 30}, "&Afegir");
    bbn_Esborrar = ui::NewButton(this, "bbn_Esborrar", {358, 44, 86, 30}, "&Esborrar");
    bbn_Modificar = ui::NewButton(this, "bbn_Modificar", {358, 80, 86, 30}, "&Modificar");
    bbn_Consultar = ui::NewButton(this, "bbn_Consultar", {358, 116, 86, 30}, "&Consultar");
    bbn_sortir = ui::NewButton(this, "bbn_sortir", {358, 262, 86, 30}, "&Sortir", {}, ui::mrCancel);
    bbn_sortir->setCancel(true);
    bbn_Afegir->OnClick = [this] { ObreFitxa(ui::ModeFitxa::Afegir); };
    bbn_Modificar->OnClick = [this] { ObreFitxa(ui::ModeFitxa::Modificar); };
    bbn_Consultar->OnClick = [this] { ObreFitxa(ui::ModeFitxa::Consultar); };
    bbn_Esborrar->OnClick = [this] { bbn_EsborrarClick(); };
    GridTG->OnDblClick = [this] { ObreFitxa(ui::ModeFitxa::Consultar); };
    GridTG->OnKeyDown = [this](ui::Word& key, ui::TShiftState) {
        if (key == ui::VK_DELETE) {
            key = 0;
            bbn_EsborrarClick();
        }
    };
    OnShow = [this] { FormShow(); };
    OnClose = [this](ui::CloseAction&) { TG.Close(); };
    FormCreate();
    FrmMUser() = this;
}

TFrmMUser::~TFrmMUser() {
    if (FrmMUser() == this) FrmMUser() = nullptr;
}

void TFrmMUser::FormCreate() {
    CampClauLlista = "CUSER";
    CampNomLlista = "CNOMUS";
    setCaption(TextIdioma("Manteniment d'usuaris", "Mantenimiento de usuarios"));
    if (G().Idioma == "E") {
        TG.FieldByName("CUSER").DisplayLabel = "Usuario";
        TG.FieldByName("CNOMUS").DisplayLabel = "Nombre";
        bbn_Afegir->setCaption("&Añadir");
        bbn_Esborrar->setCaption("&Borrar");
        bbn_sortir->setCaption("&Salir");
    }
}

void TFrmMUser::ActivaBotons(bool actius) {
    for (ui::Button* b : {bbn_Esborrar, bbn_Modificar, bbn_Consultar})
        b->setEnabled(actius);
}

void TFrmMUser::FormShow() {
    TG.Close();
    TG.DatabaseName = G().DirDbgen;
    TG.TableName = kTaulaUsuaris;
    TG.Open();
    ActivaBotons(!TaulaBuida(TG.engine()));
}

void TFrmMUser::ObreFitxa(int mode) {
    if (mode != ui::ModeFitxa::Afegir && TG.IsEmpty()) return;
    TFrmDUser fitxa;
    fitxa.Tag = mode;
    fitxa.ShowModal();
    GridTG->setFocus();
}

void TFrmMUser::bbn_EsborrarClick() {
    if (!TG.Active() || TG.IsEmpty()) return;
    if (ui::PreguntaEsborrar(TreuEspais(TG.FieldByName(CampNomLlista).AsString())) != ui::mrYes) return;
    TG.Delete();
    TG.Refresh();
    ActivaBotons(!TaulaBuida(TG.engine()));
}

} // namespace core
