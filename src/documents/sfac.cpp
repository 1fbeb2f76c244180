/*
 * Two modal dialogs share a base that builds the date row, progress bar and buttons and wires
 * their events; the derived constructors add the controls above them. Showing a dialog translates
 * it and sets its dates to the end of the current month. A click on "Facturar" reads the dates,
 * makes the checks, asks for confirmation, and then hands the run the callbacks from Progres and
 * its result to Informa. The checks come first, so a refused run has created nothing. The
 * registered commands at the end build a new dialog at each call.
 */
#include "documents/sfac.h"

#include "core/arxius.h"
#include "core/busca.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "ui/format.h"
#include "ui/keys.h"

#include <QPalette>

#include <memory>

namespace documents {

using core::G;
using core::TextIdioma;

namespace {

// The 1 in the mask keeps the literal slashes in the edit's text, so an untouched date is not an
// empty string; LlegeixData therefore tests it with DataBuida.
constexpr const char* kMascaraData = "!99/99/9999;1;_";

// Looks the name up through a table object of its own, opened on the same NUMFRA order that the
// lookup names, so no other cursor on the templates moves.
QString nomPlantilla(const QString& numero) {
    dbf::Table plan;
    plan.open(core::s(G().DirEmpresa), "PLAN.DBF", dbf::OpenMode::Shared, "NUMFRA");
    return core::AgafaCamp(numero, plan, QStringLiteral("CNOMCLI"), QStringLiteral("NUMFRA"));
}

} // namespace

// ---- What both dialogs share

TFrmSFacBase::TFrmSFacBase(const char* nom, const QString& caption, const QString& hint, int alcada,
                           QWidget* parent)
    : ui::Form(parent) {
    setObjectName(QString::fromLatin1(nom));
    setCaption(caption);
    setHint(hint);
    HelpContext = 8;
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(420, alcada);
    // The shared rows hang from the bottom edge, leaving the top to the derived dialog: a height
    // of 200 puts the date at 112, the bar at 144 and the buttons at 160.
    const int y = alcada - 88;
    LblDatfra = ui::NewLabel(this, "LblDatfra", {16, y + 4, 240, 13}, QStringLiteral("Data factura:"),
                             QStringLiteral("Fecha factura:"));
    EdDatfra = ui::NewMaskEdit(this, "EdDatfra", {300, y, 88, 21}, QString::fromLatin1(kMascaraData));
    Gauge1 = ui::NewProgressBar(this, "Gauge1", {16, y + 32, 388, 12});
    QPalette p = Gauge1->palette();
    p.setColor(QPalette::Highlight, QColor(0, 0, 128));
    Gauge1->setPalette(p);
    Gauge1->hide();
    bbnFacturar = ui::NewButton(this, "bbnFacturar", {16, alcada - 40, 120, 30}, QStringLiteral("Facturar"),
                                QStringLiteral("Facturar"), ui::mrOk);
    bbnFacturar->setDefault(true);
    bbnSortir = ui::NewButton(this, "bbnSortir", {284, alcada - 40, 120, 30}, QStringLiteral("&Sortir"),
                              QStringLiteral("&Salir"), ui::mrCancel);
    bbnSortir->setCancel(true);
    // The pure virtual is reached through a lambda that runs after construction, so it resolves to
    // the derived dialog; a direct call from this constructor could not.
    bbnFacturar->OnClick = [this] { bbnFacturarClick(); };
    OnShow = [this] { FormShow(); };
}

// Runs when the dialog is shown, not in the constructor, so the translation also reaches the
// controls that the derived class added.
void TFrmSFacBase::FormShow() {
    ui::TradueixForm(this);
    EdDatfra->setText(ui::DateToStr(core::UltimDiaMes(QDate::currentDate())));
}

bool TFrmSFacBase::LlegeixData(ui::Edit* edit, QDate& data) {
    const QString text = edit->Text();
    if (!core::DataBuida(text)) {
        data = ui::StrToDate(text); // a text that is no date is an error of its own
        // 30/12/1899 is day zero of the date format and counts as no date: it falls through to the
        // same message as an empty edit.
        if (data != QDate(1899, 12, 30)) return true;
    }
    core::MissatgeError(TextIdioma("S'han d'ompir les dates.", "Deben llenarse las fechas"));
    return false;
}

bool TFrmSFacBase::Confirma(const QString& catala, const QString& castella) {
    return ui::MessageDlg(TextIdioma(catala, castella), ui::MsgDlgType::mtConfirmation, ui::mbYesNo) ==
           ui::mrYes;
}

// The returned callbacks capture this dialog, so it must outlive the run. The first sets the
// length and rewinds the bar, the second advances it by one.
ProgresLot TFrmSFacBase::Progres() {
    Gauge1->show();
    // The run holds the interface until it ends, as it always did: no events between invoices.
    return {[this](long maxim) {
                // At least 1, so that a run with nothing to do still gives the bar a valid range.
                Gauge1->setMaxValue(int(std::max(1L, maxim)));
                Gauge1->setProgress(0);
            },
            [this] { Gauge1->setProgress(Gauge1->Progress() + 1); }};
}

// A duplicate number takes precedence over a general error. The summary of where the run stopped
// exists just when the result names a client; otherwise it is empty.
void TFrmSFacBase::Informa(const ResultatLot& r) {
    const QString resum = r.Client.isEmpty()
                              ? QString()
                              : TextIdioma("Procés aturat al client ", "Proceso detenido en el cliente ") +
                                    r.Client + ". " + TextIdioma("Factures fetes: ", "Facturas hechas: ") +
                                    QString::number(r.Fetes) + ".";
    if (!r.Duplicat.isEmpty()) {
        ui::AvisCodiExisteix(r.Duplicat, r.DataDuplicat);
        core::MissatgeError(resum);
    } else if (!r.Error.isEmpty()) {
        // An error that came before any client, invoice or skipped entry is shown alone. After 4
        // invoices, with a client named, the text continues on a second line with that client and
        // "Factures fetes: 4."
        core::MissatgeError(
            r.Fetes == 0 && r.Saltats.isEmpty() && r.Client.isEmpty() ? r.Error : r.Error + "\n" + resum);
    }
    // Independent of how the run ended: skipped clients and warnings, one per line, can follow an
    // error or come before the message of a finished run.
    if (!r.Saltats.isEmpty() || !r.Avisos.isEmpty())
        core::MissatgeAvis((r.Saltats + r.Avisos).join(QLatin1Char('\n')));
    if (r.Error.isEmpty() && r.Duplicat.isEmpty())
        core::MissatgeInformacio(
            TextIdioma("Procés de facturació acabat.", "Proceso de facturación acabado."));
}

// ---- By template

TFrmSFacPlan::TFrmSFacPlan(QWidget* parent)
    : TFrmSFacBase("FrmSFacPlan", QString::fromUtf8("Facturació per plantilles"),
                   QString::fromUtf8("Facturación por plantillas"), 200, parent) {
    LblNNumPla =
        ui::NewLabel(this, "LblNNumPla", {16, 20, 240, 13}, QStringLiteral("Facturar clients amb plantilla:"),
                     QStringLiteral("Facturar clientes con plantilla:"));
    EdNNumPla = ui::NewEdit(this, "EdNNumPla", {300, 16, 66, 21}, 7);
    // "0" stands for no template chosen; EdNNumPlaExit does no lookup for it.
    EdNNumPla->setText(QStringLiteral("0"));
    SBtnPLAN = ui::NewSpeedButton(this, "SBtnPLAN", {368, 16, 21, 21}, QStringLiteral("..."));
    LblPLAN_CNOMCLI = ui::NewLabel(this, "LblPLAN_CNOMCLI", {16, 48, 388, 13}, QString());
    EdNNumPla->OnKeyDown = [this](ui::Word& key, ui::TShiftState shift) { EdNNumPlaKeyDown(key, shift); };
    EdNNumPla->OnExit = [this] { EdNNumPlaExit(); };
    SBtnPLAN->OnClick = [this] { SBtnPLANClick(); };
}

// A number already in the edit goes to the search as its start text, together with order 0; an
// empty edit leaves both unset. Cancelling changes neither the edit nor the name label.
void TFrmSFacPlan::BuscaPLAN() {
    core::TFrmBusca cerca;
    cerca.Tag = core::TipusCerca::Plantilla;
    cerca.OrdreInicial = 1;
    cerca.CampResultat = QStringLiteral("NNUMFRA");
    if (const QString actual = EdNNumPla->Text().trimmed(); !actual.isEmpty()) {
        cerca.TextPosicio = actual;
        cerca.OrdrePosicio = 0;
    }
    if (cerca.ShowModal() != ui::mrOk) return;
    EdNNumPla->setText(core::TreuEspais(cerca.ValorResultat));
    // Setting the text does not pass through EdNNumPlaExit, so the name is refreshed here.
    LblPLAN_CNOMCLI->setCaption(nomPlantilla(EdNNumPla->Text()));
}

void TFrmSFacPlan::EdNNumPlaKeyDown(ui::Word& key, ui::TShiftState) {
    if (key != ui::VK_F4) return;
    // Zeroing the key marks it as handled, so the edit does not process F4 again.
    key = 0;
    BuscaPLAN();
}

void TFrmSFacPlan::EdNNumPlaExit() {
    // This compares strings, not numbers: "" and "0" are not greater than "0" and leave the label
    // as it is, while "12" is looked up.
    if (EdNNumPla->Text() > QLatin1String("0")) LblPLAN_CNOMCLI->setCaption(nomPlantilla(EdNNumPla->Text()));
}

void TFrmSFacPlan::bbnFacturarClick() {
    QDate data;
    if (!LlegeixData(EdDatfra, data)) return;
    double plantilla = 0;
    dbf::Table plan;
    // Opened on NUMFRA because findKey searches the active index.
    plan.open(core::s(G().DirEmpresa), "PLAN.DBF", dbf::OpenMode::Shared, "NUMFRA");
    // The order of the two tests matters: findKey runs after the text has parsed, so it never
    // searches for a number that was not read. Both failures give the same message.
    if (!ui::TryStrToFloat(EdNNumPla->Text().trimmed(), plantilla) ||
        !plan.findKey({dbf::Value(plantilla)})) {
        core::MissatgeError(TextIdioma("Plantilla no existeix.", "Plantilla no existe"));
        return;
    }
    if (!NumeracioFacturesAutomatica()) {
        core::MissatgeError(TextNumeracioManual());
        return;
    }
    if (!Confirma(QString::fromUtf8(
                      "ATENCIÓ: Aquest procés creará una factura per cada client  que tingui assignada "
                      "la plantilla. Continuar ?"),
                  QString::fromUtf8(
                      "ATENCIÓN: este proceso creará una factura para cada cliente  que tenga asignada "
                      "la plantilla. ¿ Continuar ? ")))
        return;
    // Progres is evaluated as an argument, after the Yes, so a refused run never shows the bar.
    Informa(FacturaPlantilla(plantilla, data, Progres()));
}

// ---- By delivery notes

TFrmSFacAlba::TFrmSFacAlba(QWidget* parent)
    : TFrmSFacBase("FrmSFacAlba", QString::fromUtf8("Facturació per albarans"),
                   QString::fromUtf8("Facturación por albaranes"), 180, parent) {
    LblDatfins = ui::NewLabel(this, "LblDatfins", {16, 24, 280, 13},
                              QStringLiteral("Facturar albarans pendents fins a data:"),
                              QStringLiteral("Facturar albaranes pendientes hasta fecha:"));
    EdDatfins = ui::NewMaskEdit(this, "EdDatfins", {300, 20, 88, 21}, QString::fromLatin1(kMascaraData));
}

// The base's OnShow reaches this override through the virtual call. The base part must be called
// from here, since it translates the form and fills the invoice date.
void TFrmSFacAlba::FormShow() {
    TFrmSFacBase::FormShow();
    EdDatfins->setText(ui::DateToStr(core::UltimDiaMes(QDate::currentDate())));
}

void TFrmSFacAlba::bbnFacturarClick() {
    QDate fins, data;
    // The cut-off date is read first and a failure stops there, so two empty dates give one
    // message. The first date limits the delivery notes, the second goes on the invoices.
    if (!LlegeixData(EdDatfins, fins) || !LlegeixData(EdDatfra, data)) return;
    if (!NumeracioFacturesAutomatica()) {
        core::MissatgeError(TextNumeracioManual());
        return;
    }
    if (!Confirma(QString::fromUtf8(
                      "ATENCIÓ: Aquest procés creará una factura per cada client  que tingui albarans "
                      "pendents a la data. Continuar ?"),
                  QString::fromUtf8(
                      "ATENCIÓN: este proceso creará una factura para cada cliente  que tenga albaranes "
                      "pendientes a la fecha. ¿ Continuar ? ")))
        return;
    Informa(FacturaAlbarans(fins, data, Progres()));
}

// The dialog is destroyed when its command returns, so nothing typed carries over to the next
// opening. The modal result is ignored because the click handler has already done the work.
void RegistraFacturacio() {
    core::RegistraOrdre(QStringLiteral("Facturacioplan1"), [] {
        auto f = std::make_unique<TFrmSFacPlan>();
        f->ShowModal();
    });
    core::RegistraOrdre(QStringLiteral("Facturacioalba1"), [] {
        auto f = std::make_unique<TFrmSFacAlba>();
        f->ShowModal();
    });
}

} // namespace documents
