/*
 * Walks an article table once and rewrites the chosen price fields of the rows whose code and
 * group lie within the typed bounds. The two radio groups drive everything: their item indexes
 * pick the fields to change, the edit that supplies the amount and the formula. bbnActuClick
 * checks the input, reopens the shared table, then filters, edits and posts row by row, calling
 * Actualitza for each price. The remaining handlers fill the range edits from search windows.
 * FormShow has to run before the user acts, since it sets the starting mode and the conversion
 * rate.
 */
#include "masterfiles/actpreu.h"

#include "core/arxius.h"
#include "core/busca.h"
#include "core/buscal.h"
#include "core/cataleg.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "core/rutines.h"
#include "dbf/codepage.h"
#include "dbf/table.h"
#include "masterfiles/pattern.h"
#include "ui/exceptions.h"
#include "ui/format.h"

#include <memory>

namespace masterfiles {

using core::G;
using core::TextIdioma;

namespace {

// Article codes compare by the character codes of the tables' code page, not by Unicode.
std::string codis(const QString& s) {
    // Strings built from these bytes compare position by position, so codes order as text and not
    // as numbers: "10" comes before "9", and an upper bound of "9" leaves out "95".
    return dbf::fromUtf8(dbf::CodePage::Cp1252, s.toStdString());
}

// The progress window lives only for the run, whichever way the run ends.
struct Progres {
    std::unique_ptr<core::TFrmGauge> gauge = std::make_unique<core::TFrmGauge>();
    // The body runs before the member is destroyed, so the window is closed first and freed after.
    ~Progres() { gauge->Close(); }
};

// A row left in edit by a failure is given back, so that the shared table is usable afterwards.
struct EdicioPendent {
    dbf::Table& t;
    ~EdicioPendent() {
        // Testing isOpen first keeps the state from being asked of a closed table. After a normal
        // run the last row is already posted and nothing is cancelled.
        if (t.isOpen() && (t.state() == dbf::State::Edit || t.state() == dbf::State::Insert)) t.cancel();
    }
};

} // namespace

TFrmActuPreus::TFrmActuPreus(QWidget* parent) : ui::Form(parent) {
    setObjectName(QStringLiteral("FrmActuPreus"));
    setCaption(QStringLiteral("Actualitzar Preus"));
    setHint(QStringLiteral("Actualizar precios"));
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(420, 330);

    constexpr auto Maj = ui::CharCase::ecUpperCase;
    Label1 = ui::NewLabel(this, "Label1", {8, 12, 100, 13}, QStringLiteral("Des d'article:"),
                          QString::fromUtf8("Desde artículo:"));
    EdArticdes = ui::NewEdit(this, "EdArticdes", {112, 8, 80, 21}, 7, Maj);
    SBArticDes = ui::NewSpeedButton(this, "SBArticDes", {194, 8, 21, 21}, QStringLiteral("..."));
    Label2 = ui::NewLabel(this, "Label2", {8, 40, 100, 13}, QStringLiteral("Fins a article:"),
                          QString::fromUtf8("Hasta artículo:"));
    EdArticfins = ui::NewEdit(this, "EdArticfins", {112, 36, 80, 21}, 7, Maj);
    SBArticfins = ui::NewSpeedButton(this, "SBArticfins", {194, 36, 21, 21}, QStringLiteral("..."));
    Label3 = ui::NewLabel(this, "Label3", {228, 12, 80, 13}, QStringLiteral("Des de grup:"),
                          QStringLiteral("Desde grupo:"));
    EdGrupDes = ui::NewEdit(this, "EdGrupDes", {310, 8, 70, 21}, 5);
    SBGRDes = ui::NewSpeedButton(this, "SBGRDes", {382, 8, 21, 21}, QStringLiteral("..."));
    Label4 = ui::NewLabel(this, "Label4", {228, 40, 80, 13}, QStringLiteral("Fins a grup:"),
                          QStringLiteral("Hasta grupo:"));
    EdGrupFins = ui::NewEdit(this, "EdGrupFins", {310, 36, 70, 21}, 5);
    SBGrFins = ui::NewSpeedButton(this, "SBGrFins", {382, 36, 21, 21}, QStringLiteral("..."));
    // The opening bounds take in groups 0 to 99999, so the group filter only narrows the run once
    // the user changes them.
    EdGrupDes->setText(QStringLiteral("0"));
    EdGrupFins->setText(QStringLiteral("99999"));

    // The order of the items is a contract: PreusActualitzats returns the item index, and
    // bbnActuClick switches on it. The translated items in FormShow must keep the same order.
    RGCamps = ui::NewRadioGroup(
        this, "RGCamps", {8, 68, 404, 86}, QStringLiteral("Actualitzar"), QStringLiteral("Actualizar"),
        {QStringLiteral("Tarifa :"), QStringLiteral("Totes les tarifes"), QStringLiteral("Preu de compra")},
        1, 0);
    EdTarifa = ui::NewEdit(RGCamps, "EdTarifa", {240, 16, 30, 21}, 1);
    EdTarifa->setText(QStringLiteral("0"));

    // The same holds here: the index selects both the edit in editQuantitat and the formula in
    // Actualitza.
    RGActu = ui::NewRadioGroup(this, "RGActu", {8, 160, 404, 110}, QString::fromUtf8("Tipus actualització"),
                               QString::fromUtf8("Tipo de actualización"),
                               {QString::fromUtf8("Actualització lineal de:"),
                                QString::fromUtf8("Actualització percentual de (%):"),
                                QString::fromUtf8("Conversió a Euros. Canvi:")},
                               1, 0);
    EdLineal = ui::NewEdit(RGActu, "EdLineal", {240, 18, 100, 21});
    EdPercen = ui::NewEdit(RGActu, "EdPercen", {240, 48, 100, 21});
    EdEuro = ui::NewEdit(RGActu, "EdEuro", {240, 78, 100, 21});
    for (ui::Edit* e : {EdLineal, EdPercen, EdEuro})
        e->setText(QStringLiteral("0"));

    bbnActu = ui::NewButton(this, "bbnActu", {8, 284, 120, 33}, QStringLiteral("&Actualitzar"),
                            QStringLiteral("&Actualizar"));
    bbnSortir = ui::NewButton(this, "bbnSortir", {292, 284, 120, 33}, QStringLiteral("&Sortir"),
                              QStringLiteral("&Salir"), ui::mrCancel);
    bbnSortir->setCancel(true);

    OnShow = [this] { FormShow(); };
    RGActu->OnClick = [this] { RGActuClick(); };
    bbnActu->OnClick = [this] { bbnActuClick(); };
    // The edit is captured by value, so one handler serves both edits and still knows which of
    // them is to receive the search result.
    for (ui::Edit* e : {EdArticdes, EdArticfins})
        e->OnKeyDown = [this, e](ui::Word& key, ui::TShiftState shift) { EdArticdesKeyDown(e, key, shift); };
    for (ui::Edit* e : {EdGrupDes, EdGrupFins})
        e->OnKeyDown = [this, e](ui::Word& key, ui::TShiftState shift) { EdGrupDesKeyDown(e, key, shift); };
    SBArticDes->OnClick = [this] { SBArticDesClick(); };
    SBArticfins->OnClick = [this] { SBArticfinsClick(); };
    SBGRDes->OnClick = [this] { SBGRDesClick(); };
    SBGrFins->OnClick = [this] { SBGrFinsClick(); };
}

TFrmActuPreus::~TFrmActuPreus() = default;

void TFrmActuPreus::FormShow() {
    ui::TradueixForm(this);
    // The rate is reloaded from the global settings at each showing, replacing whatever was typed
    // before.
    EdEuro->setText(ui::FloatToStr(G().CanviEuro));
    setCaption(TextIdioma("Actualitzar Preus", "Actualizar precios") + " (" + G().EmpresaArticles + " )");
    if (G().Idioma == "E") {
        RGCamps->setItems({QStringLiteral("Tarifa:"), QStringLiteral("Todas las tarifas:"),
                           QStringLiteral("Precio de compra:")});
        RGActu->setItems({QString::fromUtf8("Actualización lineal de:"),
                          QString::fromUtf8("Actualización porcentual de (%):"),
                          QString::fromUtf8("Conversión a EUROS. Cambio:")});
    }
    EdPercen->setText(QStringLiteral("0"));
    // These three states must agree with mode 0, which is selected at the end of the method.
    EdLineal->setEnabled(true);
    EdPercen->setEnabled(false);
    EdEuro->setEnabled(false);
    RGActu->setItemIndex(0);
}

// Keeps one amount edit enabled, the one editQuantitat will read. The conversion rate is not
// cleared on a change of mode, so it is still there when that mode is chosen again.
void TFrmActuPreus::RGActuClick() {
    const int mode = ModeActualitzacio();
    EdLineal->setEnabled(mode == 0);
    EdPercen->setEnabled(mode == 1);
    EdEuro->setEnabled(mode == 2);
    // Only the chosen amount takes part: the others go back to nothing.
    if (mode != 0) EdLineal->setText(QStringLiteral("0"));
    if (mode != 1) EdPercen->setText(QStringLiteral("0"));
}

// The validation and the calculation both come through here, so the amount checked is the amount
// applied.
ui::Edit* TFrmActuPreus::editQuantitat() const {
    switch (ModeActualitzacio()) {
    case 1:
        return EdPercen;
    case 2:
        return EdEuro;
    default:
        return EdLineal;
    }
}

// Reads the edit afresh for each price and relies on bbnActuClick having refused a zero rate. With
// an amount of 10, a price of 50 becomes 60 in mode 0, 55 in mode 1 (50 + 50 / 100 * 10) and 5 in
// mode 2. A negative amount lowers the price in the first two modes.
double TFrmActuPreus::Actualitza(double x) const {
    const double quantitat = ui::StrToFloat(editQuantitat()->Text());
    switch (ModeActualitzacio()) {
    case 1:
        return x + x / 100 * quantitat;
    case 2:
        return x / quantitat;
    default:
        return x + quantitat;
    }
}

void TFrmActuPreus::bbnActuClick() {
    // An empty upper bound would sort before every code and select nothing. An empty lower bound
    // needs no check, because it simply starts the range at the first code.
    if (EdArticfins->Text().isEmpty()) {
        core::MissatgeError(
            TextIdioma("S'ha d'omplir camp fins article. ", "Debe llenarse campo hasta artículo. "));
        EdArticfins->setFocus();
        return;
    }
    const QString tarifa = EdTarifa->Text();
    // The tariff matters only when a single one is updated. The comparison is between texts, and
    // an empty edit sorts before "0", so it is refused too.
    if (PreusActualitzats() == 0 && (tarifa < QLatin1String("0") || tarifa > QLatin1String("9"))) {
        core::MissatgeError(TextIdioma("Tarifes vaàlides de 0 a 9. ", "Tarifas válidas de 0 a 9. "));
        EdTarifa->setFocus();
        return;
    }
    // A bad amount stops the run before any article is touched.
    const double quantitat = ui::StrToFloat(editQuantitat()->Text());
    if (ModeActualitzacio() == 2 && quantitat == 0) {
        // Dividing by zero would store infinities in every selected price.
        core::MissatgeError(
            TextIdioma("El canvi ha de ser diferent de zero. ", "El cambio debe ser distinto de cero. "));
        EdEuro->setFocus();
        return;
    }

    QStringList camps;
    switch (PreusActualitzats()) {
    case 0:
        // The typed digit completes the field name: tariff 3 updates NPV3.
        camps << QStringLiteral("NPV") + tarifa;
        break;
    case 1:
        for (int t = 0; t <= 9; ++t)
            camps << QStringLiteral("NPV%1").arg(t);
        break;
    default:
        camps << QStringLiteral("NPCOM");
        break;
    }
    std::vector<std::string> noms;
    for (const QString& c : camps)
        noms.push_back(c.toStdString());

    // The table object is shared, so it is closed and opened again on the articles' directory,
    // whatever it was showing before. It stays open after the run, past the last row.
    dbf::Table& t = Arx().TableArtic;
    t.close();
    t.open(G().DirArticles.str().toStdString(), "ARTIC.DBF");
    t.setIndexName("");
    t.first();

    Progres progres;
    progres.gauge->setCaption(TextIdioma("Actualitzant preus", "Actualizando precios"));
    progres.gauge->setMaxim(t.recordCount());
    progres.gauge->Show();

    const std::string des = codis(EdArticdes->Text());
    const std::string fins = codis(EdArticfins->Text());
    // Declared after the progress window, so it is destroyed first: a pending row is cancelled
    // before the window closes. Rows already posted keep their new prices.
    EdicioPendent pendent{t};
    for (; !t.eof(); t.next()) {
        // Advances before the filters, because the maximum counts all the records and not just the
        // selected ones.
        progres.gauge->avanca(1);
        const std::string codi = codis(QString::fromStdString(t.asString("CCODIART")));
        if (codi < des || codi > fins) continue;
        // Groups compare as numbers, unlike the codes: group 10 lies above group 9. Both bounds
        // are parsed before a row can enter edit state, so an unreadable bound stops the run with
        // no price changed.
        const double grup = t.value("CODIG").toDouble();
        if (grup < ui::StrToFloat(EdGrupDes->Text()) || grup > ui::StrToFloat(EdGrupFins->Text())) continue;
        t.edit();
        for (const std::string& camp : noms)
            t.setValue(camp, dbf::Value(Actualitza(t.value(camp).toDouble())));
        // One post per article writes all its chosen prices together, ten of them when every
        // tariff is updated.
        t.post();
    }
}

void TFrmActuPreus::EdArticdesKeyDown(ui::Edit* sender, ui::Word& key, ui::TShiftState) {
    // Setting the key to 0 marks it as used, so it is not handled again after the search.
    if (key == ui::VK_F4) {
        key = 0;
        BuscaArtic(sender);
    } else if (key == ui::VK_F8) {
        key = 0;
        BuscaLArtic(sender);
    }
}

void TFrmActuPreus::SBArticDesClick() {
    BuscaArtic(EdArticdes);
}

void TFrmActuPreus::SBArticfinsClick() {
    BuscaArtic(EdArticfins);
}

namespace {

// The search of one kind, standing on what the edit holds (empty or "0" is nothing to stand on),
// with no way into the maintenance list; the chosen key goes into the edit.
void busca(ui::Edit* desti, int tipus, const QString& camp) {
    core::TFrmBusca cerca;
    cerca.Tag = tipus;
    cerca.BtnAltes->hide();
    cerca.OrdreInicial = 0;
    cerca.CampResultat = camp;
    if (const QString text = desti->Text(); !text.isEmpty() && text != QLatin1String("0")) {
        cerca.TextPosicio = text;
        cerca.OrdrePosicio = 0;
    }
    // A search left without a choice keeps the edit's text as it was.
    if (cerca.ShowModal() != ui::mrOk) return;
    desti->setText(core::TreuEspais(cerca.ValorResultat.str()));
}

} // namespace

void TFrmActuPreus::BuscaArtic(ui::Edit* desti) {
    busca(desti, core::TipusCerca::Article, QStringLiteral("CCODIART"));
}

// Unlike BuscaArtic, this search does not start from the text already in the edit.
void TFrmActuPreus::BuscaLArtic(ui::Edit* desti) {
    core::TFrmBuscaL cerca;
    cerca.Tag = core::TipusCerca::Article;
    cerca.CampResultat = QStringLiteral("CCODIART");
    if (cerca.ShowModal() != ui::mrOk) return;
    desti->setText(core::TreuEspais(cerca.ValorResultat.str()));
}

void TFrmActuPreus::EdGrupDesKeyDown(ui::Edit* sender, ui::Word& key, ui::TShiftState) {
    if (key != ui::VK_F4) return;
    key = 0;
    BuscaGRARTIC(sender);
}

void TFrmActuPreus::SBGRDesClick() {
    BuscaGRARTIC(EdGrupDes);
}

void TFrmActuPreus::SBGrFinsClick() {
    BuscaGRARTIC(EdGrupFins);
}

void TFrmActuPreus::BuscaGRARTIC(ui::Edit* desti) {
    busca(desti, core::TipusCerca::GrupArticles, QStringLiteral("CODIg"));
}

void RegistraActuPreus() {
    // The window is built at each call and freed when ShowModal returns, so no typed range or
    // amount carries over to the next opening.
    core::RegistraOrdre(QStringLiteral("Actualitzarpreus1"), [] {
        auto f = std::make_unique<TFrmActuPreus>();
        f->ShowModal();
    });
}

} // namespace masterfiles
