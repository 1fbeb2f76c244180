#include "masterfiles/dmagat.h"

#include "core/busca.h"
#include "core/buscal.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/concepte.h"
#include "masterfiles/mmagat.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

namespace {

QString literal(QString s) {
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

dbf::Table& articles() {
    return TaulaCompartida(Arx().TableArtic, G().DirArticles, QStringLiteral("ARTIC.DBF"));
}

} // namespace

TFrmDMAGAT*& FrmDMAGAT() {
    static TFrmDMAGAT* f = nullptr;
    return f;
}

TFrmDMAGAT::TFrmDMAGAT(TFrmMMAGAT* llista, QWidget* parent)
    : TFrmDBase(llista ? llista : FrmMMAGAT(), parent) {
    setObjectName(QStringLiteral("FrmDMAGAT"));
    HelpContext = 3061;
    constexpr int amplada = 520, alcada = 190;
    setClientSize(amplada, alcada);

    constexpr auto Maj = ui::CharCase::ecUpperCase;
    LblDATAL = Etiqueta("LblDATAL", {8, 12, 90, 13}, "Data:");
    EditDATAL = core::NewDBData(this, "EditDATAL", {100, 8, 80, 21}, &dsTM, QStringLiteral("DATAL"));
    LblCCODIART = Etiqueta("LblCCODIART", {8, 40, 90, 13}, "Codi Article:");
    EditCCODIART =
        ui::NewDBEdit(this, "EditCCODIART", {100, 36, 70, 21}, &dsTM, QStringLiteral("CCODIART"), 7, Maj);
    SBtnARTIC = ui::NewSpeedButton(this, "SBtnARTIC", {172, 36, 21, 21}, "...");
    LblCNOMART = Etiqueta("LblCNOMART", {200, 40, 300, 13}, "");
    LblQUANT = Etiqueta("LblQUANT", {8, 68, 90, 13}, "Quantitat:");
    EditQUANT = ui::NewDBEdit(this, "EditQUANT", {100, 64, 100, 21}, &dsTM, QStringLiteral("QUANT"), 13);
    LblCDESCRI = Etiqueta("LblCDESCRI", {8, 96, 90, 13}, "Concepte:");
    EditCDESCRI =
        ui::NewDBEdit(this, "EditCDESCRI", {100, 92, 300, 21}, &dsTM, QStringLiteral("CDESCRI"), 40, Maj);
    CreaBotons(amplada, alcada);
    // The form speaks Catalan only: nothing of it changes with the language.
    for (ui::Button* b : {bbnAnterior, bbnPosterior, bbnGravar, bbnSortir, bbnImprimir})
        ui::setHint(b, QString());
    // Entries are saved as they are, with no duplicate test and no number.
    bbnGravar->OnClick = [this] { bbngravarClick(); };

    CampClau = QStringLiteral("DATAL");
    TitolFitxa = (TextIdioma("Magatzem", "Almacén") + " (" + G().EmpresaActual + " )").left(50);
    PrimerControl = EditDATAL;

    EditDATAL->OnChange = [this] { EditDATALChange(); };
    EditCCODIART->OnChange = [this] { EditCCODIARTChange(); };
    EditQUANT->OnChange = [this] { EditQUANTChange(); };
    EditCDESCRI->OnChange = [this] { EditCDESCRIChange(); };
    EditCCODIART->OnExit = [this] { EditCCODIARTExit(); };
    EditCCODIART->OnKeyDown = [this](ui::Word& key, ui::TShiftState shift) {
        EditCCODIARTKeyDown(key, shift);
    };
    SBtnARTIC->OnClick = [this] { SBtnARTICClick(); };
    TM.BeforePost = [this](ui::DataSet&) { TMBeforePost(); };
    TM.AfterPost = [this](ui::DataSet&) { TMAfterPost(); };

    anterior_ = FrmDMAGAT();
    FrmDMAGAT() = this;
}

TFrmDMAGAT::~TFrmDMAGAT() {
    if (FrmDMAGAT() == this) FrmDMAGAT() = anterior_;
}

void TFrmDMAGAT::TMNewRecord() {
    TM.FieldByName("QUANT").setAsFloat(0);
}

void TFrmDMAGAT::Numera() {
    NumeracioAutomatica = QStringLiteral("N");
    EditDATAL->setEnabled(true);
    EditDATAL->setReadOnly(false);
    bbnGravar->setEnabled(false);
    FocusAlPrimer();
    DadesObligatories();
}

bool TFrmDMAGAT::DadesOmplertes() const {
    // A date edit always shows its mask: an empty date is left to Validacions.
    for (const ui::Edit* e :
         {static_cast<const ui::Edit*>(EditDATAL), static_cast<const ui::Edit*>(EditCCODIART),
          static_cast<const ui::Edit*>(EditQUANT), static_cast<const ui::Edit*>(EditCDESCRI)})
        if (e->Text().isEmpty()) return false;
    return true;
}

void TFrmDMAGAT::OmpleArticle() {
    if (!TM.Active()) return;
    LblCNOMART->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("CCODIART").AsString(), articles(), "CNOMART", "CODIART")));
}

void TFrmDMAGAT::OmpleLbl() {
    if (!TM.Active()) return;
    ArticleAnterior = TM.FieldByName("CCODIART").AsString();
    QuantitatAnterior = TM.FieldByName("QUANT").AsFloat();
    OmpleArticle();
}

void TFrmDMAGAT::EditCDESCRIChange() {
    DadesObligatories();
    SubstitueixConcepte(EditCDESCRI);
}

bool TFrmDMAGAT::Validacions() {
    if (core::DataBuida(EditDATAL->Text())) {
        core::MissatgeError(TextIdioma("Data és obligatòria.", "Fecha  es obligatoria."));
        EditDATAL->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!core::ExisteixCodi(EditCCODIART->Text(), articles(), "CODIART", false, "C")) {
        core::MissatgeError(TextIdioma("Codi Article no existeix..", "Código Artículo no existe."));
        EditCCODIART->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void TFrmDMAGAT::TMBeforePost() {
    inserint_ = TM.State() == ui::DataSetState::dsInsert;
}

void TFrmDMAGAT::TMAfterPost() {
    const QString article = TM.FieldByName("CCODIART").AsString();
    const double quantitat = TM.FieldByName("QUANT").AsFloat();
    if (!inserint_) MouEstocArticle(ArticleAnterior, QuantitatAnterior, QStringLiteral("Resta"));
    // From here on the row holds what it has just added, whatever happens next.
    ArticleAnterior = article;
    QuantitatAnterior = quantitat;
    MouEstocArticle(article, quantitat, QStringLiteral("Suma"));
}

void TFrmDMAGAT::bbngravarClick() {
    if (!TM.Active()) return;
    // Enter on the default button leaves the focus in the edit: its text must reach the record too.
    if (TM.Editing()) TM.UpdateRecord();
    ui::Table& tg = Llista().TG;
    if (Mode() == ui::ModeFitxa::Afegir) {
        if (!Validacions()) return;
        TM.Edit();
        TM.Post();
        MarcaInicial = TM.GetBookmark();
        tg.Refresh();
        TM.Append();
        OmpleLbl();
        Numera();
    } else if (Mode() == ui::ModeFitxa::Modificar) {
        if (!Validacions()) return;
        TM.Edit();
        TM.Post();
        tg.Refresh();
        setModalResult(ui::mrOk);
    }
}

void TFrmDMAGAT::BuscaARTIC() {
    if (Busca(EditCCODIART, core::TipusCerca::Article, 1, QStringLiteral("CCODIART"))) OmpleArticle();
}

void TFrmDMAGAT::BuscaLARTIC() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active()) return;
    core::TFrmBuscaL cerca;
    cerca.Tag = core::TipusCerca::Article;
    cerca.CampResultat = QStringLiteral("CCODIART");
    if (cerca.ShowModal() != ui::mrOk) return;
    TM.Edit();
    TM.FieldByName("CCODIART").setAsString(cerca.ValorResultat);
    OmpleArticle();
}

void TFrmDMAGAT::EditCCODIARTKeyDown(ui::Word& key, ui::TShiftState) {
    if (key == ui::VK_F4) {
        key = 0;
        BuscaARTIC();
    } else if (key == ui::VK_F8) {
        key = 0;
        BuscaLARTIC();
    }
}

} // namespace masterfiles
