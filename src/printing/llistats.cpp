#include "printing/llistats.h"

#include "core/busca.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "core/rutines.h"
#include "printing/lfmtfres.h"
#include "report/printer.h"
#include "ui/format.h"

#include <memory>

namespace printing {

namespace {

TFrmLlistats*& actiu() {
    static TFrmLlistats* f = nullptr;
    return f;
}

double numeroRang(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? 0 : ui::StrToFloat(t);
}

std::unique_ptr<TFMTDocument> nouDocument(TipusFormat tipus) {
    if (tipus == TipusFormat::Albara) return std::make_unique<TFMTAlba>();
    return std::make_unique<TFMTFres>();
}

ui::Label* etiqueta(QWidget* page, const char* name, int top, const char* ca, const char* es) {
    return ui::NewLabel(page, name, {16, top + 3, 120, 16}, QString::fromUtf8(ca), QString::fromUtf8(es));
}

// A number edit of at most 7 digits with its search button.
ui::Edit* numero(QWidget* page, const char* name, int top, const char* boto, ui::SpeedButton*& button,
                 const char* inici = "0") {
    ui::Edit* e = ui::NewEdit(page, name, {140, top, 80, 21}, 7);
    e->setText(QString::fromLatin1(inici));
    button = ui::NewSpeedButton(page, boto, {222, top, 23, 21}, QStringLiteral("..."));
    return e;
}

// The options of a listing page: ordering by the second item offers the detail and the volume;
// the volume's amount is typed only for its second item.
struct OpcionsLlistat {
    ui::RadioGroup* ordre;
    ui::CheckBox* detall;
    ui::RadioGroup* volum;
    ui::Edit* superior;

    void mostraVolum(bool v) const {
        volum->setVisible(v);
        superior->setVisible(v);
    }
    void ordreClick() const {
        if (ordre->ItemIndex() == 1) {
            detall->setEnabled(true);
            mostraVolum(true);
        } else {
            detall->setChecked(false);
            detall->setEnabled(false);
            mostraVolum(false);
        }
    }
    void detallClick() const { mostraVolum(!detall->Checked()); }
    void volumClick() const {
        const bool actiu = volum->ItemIndex() == 1;
        superior->setEnabled(actiu);
        superior->setFocusPolicy(actiu ? Qt::StrongFocus : Qt::NoFocus);
    }
};

OpcionsLlistat opcions(ui::RadioGroup* o, ui::CheckBox* d, ui::RadioGroup* v, ui::Edit* s) {
    return {o, d, v, s};
}

// The listing page's widgets: order, detail, volume and its amount.
void construeixOpcions(QWidget* page, ui::RadioGroup*& ordre, const char* nomOrdre, const QStringList& items,
                       ui::CheckBox*& detall, const char* nomDetall, const char* detallEs,
                       ui::RadioGroup*& volum, const char* nomVolum, const char* volumCa, const char* volumEs,
                       const QStringList& volumItems, ui::Edit*& superior, const char* nomSuperior) {
    ordre = ui::NewRadioGroup(page, nomOrdre, {260, 0, 170, 64}, QStringLiteral("Ordenat per"),
                              QStringLiteral("Ordenado por"), items);
    detall = ui::NewCheckBox(page, nomDetall, {260, 72, 170, 20}, QStringLiteral("Detall Factures"),
                             QString::fromUtf8(detallEs));
    detall->setEnabled(false);
    volum = ui::NewRadioGroup(page, nomVolum, {16, 124, 290, 60}, QString::fromUtf8(volumCa),
                              QString::fromUtf8(volumEs), volumItems);
    superior = ui::NewEdit(page, nomSuperior, {312, 154, 100, 21});
    superior->setText(QStringLiteral("0"));
    superior->setVisible(false);
    superior->setEnabled(false);
    superior->setFocusPolicy(Qt::NoFocus);
}

} // namespace

TFrmLlistats* FrmLlistats() {
    return actiu();
}

TFrmLlistats::TFrmLlistats(QWidget* parent) : ui::Form(parent) {
    setObjectName("FrmLlistats");
    setCaption("Imprimir factures");
    setHint("Imprimir facturas");
    HelpContext = 4;
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(440, 250);
    Notebook1 =
        ui::NewNotebook(this, "Notebook1", {0, 0, 440, 196}, {"Factures", "LlisFres", "Compres"}, false);

    QWidget* p = Notebook1->Page("Factures");
    LblDesdeFra = etiqueta(p, "LblDesdeFra", 16, "Des de factura:", "Desde factura:");
    EdDesdeFra = numero(p, "EdDesdeFra", 16, "SpBiFRESD", SpBiFRESD);
    LblFinsFra = etiqueta(p, "LblFinsFra", 48, "Fins a factura:", "Hasta factura:");
    EdFinsFra = numero(p, "EdFinsFra", 48, "SpBFFRESFins", SpBFFRESFins);
    LblCopies = etiqueta(p, "LblCopies", 80, "Còpies:", "Copias:");
    EdNUMCOP = ui::NewEdit(p, "EdNUMCOP", {140, 80, 40, 21});
    LblFormat = etiqueta(p, "LblFormat", 112, "Format actual:", "Formato actual:");
    LblFMT = ui::NewLabel(p, "LblFMT", {140, 115, 200, 16}, QString());

    p = Notebook1->Page("LlisFres");
    LblDesdefra1 = etiqueta(p, "LblDesdefra1", 8, "Des de factura:", "Desde factura:");
    EdDesdefra1 = numero(p, "EdDesdefra1", 8, "SBtnLFRESdes", SBtnLFRESdes);
    LblFinsFRA1 = etiqueta(p, "LblFinsFRA1", 36, "Fins a factura:", "Hasta factura:");
    EdFinsFRA1 = numero(p, "EdFinsFRA1", 36, "SBtnLFRESFins", SBtnLFRESFins);
    LblClides = etiqueta(p, "LblClides", 64, "Des de client:", "Desde cliente:");
    EdClides = numero(p, "EdClides", 64, "SBClides", SBClides);
    LblCliFins = etiqueta(p, "LblCliFins", 92, "Fins a Client:", "Hasta Cliente:");
    EdCliFins = numero(p, "EdCliFins", 92, "SBCliFins", SBCliFins, "9999999");
    construeixOpcions(p, RGOrdrefres, "RGOrdrefres", {"Número Factura", "Codi Client"}, ChkDetFres,
                      "ChkDetFres", "Detalle facturas", RGVolum, "RGVolum",
                      "Llistar segons volum vendes per client", "Listar según volumen ventas por cliente",
                      {"Qualsevol volum", "Clients amb operacions superiors a:"}, EdSuperior, "EdSuperior");

    p = Notebook1->Page("Compres");
    LblComdes = etiqueta(p, "LblComdes", 8, "Des de comprovant:", "Desde comprobante:");
    EdComdes = numero(p, "EdComdes", 8, "SBComDes", SBComDes);
    LblComFins = etiqueta(p, "LblComFins", 36, "Fins a comprovant:", "Hasta comprobante:");
    EdComFins = numero(p, "EdComFins", 36, "SBComFins", SBComFins);
    construeixOpcions(
        p, RGOrdreComp, "RGOrdreComp", {"Número Comprovant", "Codi Proveïdor"}, ChkDetComp, "ChkDetComp",
        "Detalle facturas", RGVolumc, "RGVolumc", "Llistar segons volum compres per proveïdor",
        "Listar según volumen compras por proveedor",
        {"Qualsevol volum", "Proveïdors amb operacions superiors a:"}, EdSuperiorC, "EdSuperiorC");

    bbnLlistar = ui::NewButton(this, "bbnLlistar", {120, 206, 89, 33}, "&Imprimir", "&Imprimir");
    bbnLlistar->setDefault(true);
    bbnSortir = ui::NewButton(this, "bbnSortir", {230, 206, 89, 33}, "&Sortir", "&Salir", ui::mrCancel);
    bbnSortir->setCancel(true);

    OnShow = [this] { FormShow(); };
    bbnLlistar->OnClick = [this] { bbnLlistarClick(); };
    EdDesdeFra->OnExit = [this] { EdDesdeFraExit(); };
    EdDesdefra1->OnExit = [this] { EdDesdefra1Exit(); };
    RGOrdrefres->OnClick = [this] { RGOrdrefresClick(); };
    ChkDetFres->OnClick = [this] { ChkDetFresClick(); };
    RGVolum->OnClick = [this] { RGVolumClick(); };
    RGOrdreComp->OnClick = [this] { RGOrdreCompClick(); };
    ChkDetComp->OnClick = [this] { ChkDetCompClick(); };
    RGVolumc->OnClick = [this] { RGVolumcClick(); };

    const auto factura = [](ui::Edit* e) {
        return [e] {
            BuscaNumero(e, core::TipusCerca::Factura, QStringLiteral("NNUMFRA"), QStringLiteral("9999999"));
        };
    };
    const auto compra = [](ui::Edit* e) {
        return [e] {
            BuscaNumero(e, core::TipusCerca::Compra, QStringLiteral("NNUMC"), QStringLiteral("9999999"));
        };
    };
    const auto client = [](ui::Edit* e) {
        return [e] { BuscaNumero(e, core::TipusCerca::Client, QStringLiteral("NCODICL"), QString()); };
    };
    const std::pair<ui::Edit*, ui::SpeedButton*> factures[] = {{EdDesdeFra, SpBiFRESD},
                                                               {EdFinsFra, SpBFFRESFins},
                                                               {EdDesdefra1, SBtnLFRESdes},
                                                               {EdFinsFRA1, SBtnLFRESFins}};
    for (auto [e, b] : factures) {
        b->OnClick = factura(e);
        AmbCercaF4(e, factura(e));
    }
    for (auto [e, b] : {std::pair{EdComdes, SBComDes}, {EdComFins, SBComFins}}) {
        b->OnClick = compra(e);
        AmbCercaF4(e, compra(e));
    }
    for (auto [e, b] : {std::pair{EdClides, SBClides}, {EdCliFins, SBCliFins}}) {
        b->OnClick = client(e);
        AmbCercaF4(e, client(e));
    }
    actiu() = this;
}

TFrmLlistats::~TFrmLlistats() {
    if (actiu() == this) actiu() = nullptr;
}

void TFrmLlistats::MostraPagina(const QString& pagina) {
    if (QWidget* p = Notebook1->Page(pagina)) Notebook1->setCurrentWidget(p);
}

QString TFrmLlistats::PaginaActiva() const {
    return Notebook1->currentWidget() ? Notebook1->currentWidget()->objectName() : QString();
}

void TFrmLlistats::FormShow() {
    ui::TradueixForm(this);
    if (core::G().Idioma == "E") {
        RGOrdrefres->setItems({"Número Factura", "Código Cliente"});
        RGVolum->setItems({"Cualquier volumen", "Clientes con operaciones superiores a:"});
        RGOrdreComp->setItems({"Número comprobante", "Código Proveedor"});
        RGVolumc->setItems({"Cualquier volumen", "Proveedores con operaciones superiores a:"});
    }
    for (ui::RadioGroup* g : {RGOrdrefres, RGVolum, RGOrdreComp, RGVolumc})
        g->setItemIndex(0);
    EdNUMCOP->setText(QString::number(core::G().CopiesFactura));
    LblFMT->setCaption(FormatActual(TipusFormat::Factura));
}

void TFrmLlistats::bbnLlistarClick() {
    const QString pagina = PaginaActiva();
    if (pagina == QLatin1String("Factures")) {
        ImprimeixDocuments(TipusFormat::Factura, EdDesdeFra->Text(), EdFinsFra->Text(), EdNUMCOP->Text());
    } else if (pagina == QLatin1String("LlisFres")) {
        core::ExecutaOrdre(RGOrdrefres->ItemIndex() == 1 ? QStringLiteral("TFRMLFresCli")
                                                         : QStringLiteral("TFMTLLisFres"));
    } else if (pagina == QLatin1String("Compres")) {
        core::ExecutaOrdre(RGOrdreComp->ItemIndex() == 1 ? QStringLiteral("TFRMLFresPro")
                                                         : QStringLiteral("TFMTLLisComp"));
    }
}

void TFrmLlistats::EdDesdeFraExit() {
    OmpleFins(EdDesdeFra, EdFinsFra);
}

void TFrmLlistats::EdDesdefra1Exit() {
    OmpleFins(EdDesdefra1, EdFinsFRA1);
}

void TFrmLlistats::RGOrdrefresClick() {
    opcions(RGOrdrefres, ChkDetFres, RGVolum, EdSuperior).ordreClick();
}

void TFrmLlistats::ChkDetFresClick() {
    opcions(RGOrdrefres, ChkDetFres, RGVolum, EdSuperior).detallClick();
}

void TFrmLlistats::RGVolumClick() {
    opcions(RGOrdrefres, ChkDetFres, RGVolum, EdSuperior).volumClick();
}

void TFrmLlistats::RGOrdreCompClick() {
    opcions(RGOrdreComp, ChkDetComp, RGVolumc, EdSuperiorC).ordreClick();
}

void TFrmLlistats::ChkDetCompClick() {
    opcions(RGOrdreComp, ChkDetComp, RGVolumc, EdSuperiorC).detallClick();
}

void TFrmLlistats::RGVolumcClick() {
    opcions(RGOrdreComp, ChkDetComp, RGVolumc, EdSuperiorC).volumClick();
}

// ---- Shared by the document print dialogs

bool AplicaFormatEmpresa(report::Report& form, TipusFormat tipus) {
    const QString nom = FormatEmpresa(tipus);
    if (nom.isEmpty()) return true;
    try {
        AplicaFormat(form, DirFormat(tipus), nom);
        return true;
    } catch (const FormatError& e) {
        core::MissatgeAvis(
            QString::fromUtf8(e.what()) + ". " +
            core::TextIdioma(QStringLiteral("El document s'imprimeix amb el disseny estàndard."),
                             QStringLiteral("El documento se imprime con el diseño estándar.")));
        return false;
    }
}

bool ExecutaInforme(report::Report& r, bool previsualitza) {
    if (previsualitza) {
        r.preview();
        return true;
    }
    if (r.print() != report::PrintResult::Failed) return true;
    core::MissatgeError(core::TextIdioma(
        QStringLiteral("No s'ha pogut imprimir: la impressora no està disponible o ha refusat la feina."),
        QStringLiteral(
            "No se ha podido imprimir: la impresora no está disponible o ha rechazado el trabajo.")));
    return false;
}

void ImprimeixDocuments(TipusFormat tipus, const QString& desde, const QString& fins, const QString& copies) {
    const int n = ui::StrToInt(copies.trimmed());
    const double de = numeroRang(desde), a = numeroRang(fins);
    std::unique_ptr<TFMTDocument> form = nouDocument(tipus);
    if (!AplicaFormatEmpresa(form->QRFmtFres, tipus)) form = nouDocument(tipus);
    form->Obre(de, a);
    const core::Globals& g = core::G();
    const bool previsualitza =
        tipus == TipusFormat::Albara ? g.PrevisualitzarAlbarans : g.PrevisualitzarFactures;
    for (int copia = 1; copia <= n; ++copia) {
        form->TableFres.first();
        if (!ExecutaInforme(form->QRFmtFres, previsualitza)) break;
    }
}

void BuscaNumero(ui::Edit* edit, int tipusCerca, const QString& camp, const QString& inicial) {
    core::TFrmBusca cerca;
    cerca.Tag = tipusCerca;
    cerca.BtnAltes->hide();
    cerca.OrdreInicial = 0;
    cerca.CampResultat = camp;
    const QString text = edit->Text().trimmed();
    const QString posicio = !text.isEmpty() && text != QLatin1String("0") ? text : inicial;
    if (!posicio.isEmpty()) {
        cerca.TextPosicio = posicio;
        cerca.OrdrePosicio = 0;
    }
    if (cerca.ShowModal() != ui::mrOk) return;
    edit->setText(core::TreuEspais(cerca.ValorResultat.str()));
}

void AmbCercaF4(ui::Edit* edit, std::function<void()> cerca) {
    edit->OnKeyDown = [cerca = std::move(cerca)](ui::Word& key, ui::TShiftState) {
        if (key != ui::VK_F4) return;
        key = 0;
        cerca();
    };
}

void OmpleFins(const ui::Edit* desde, ui::Edit* fins) {
    if (desde->Text().trimmed() != QLatin1String("0") && fins->Text().trimmed() == QLatin1String("0"))
        fins->setText(desde->Text().trimmed());
}

} // namespace printing
