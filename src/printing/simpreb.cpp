#include "printing/simpreb.h"

#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/pattern.h"
#include "printing/lfmreb.h"
#include "printing/llistats.h"
#include "ui/format.h"

#include <memory>

namespace printing {

namespace {

QString textData(const dbf::Date& d) {
    return ui::DateToStr(d.isNull() ? QDate() : QDate(d.y, d.m, d.d));
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The client of the invoice, from the invoice itself; empty when it is not there.
QString clientDeFactura(double numero) {
    dbf::Table fres;
    fres.open(core::G().DirEmpresa.str().toStdString(), "FRES.DBF", dbf::OpenMode::Shared, "NUMFRA2");
    if (!fres.findKey({dbf::Value(numero)})) return {};
    return ui::FloatToStr(fres.asFloat("NCODICL"));
}

} // namespace

TFrmSImpReb::TFrmSImpReb(const documents::CapcaleraRebut& capcalera, QWidget* parent)
    : ui::Form(parent), capcalera_(capcalera) {
    setObjectName("FrmSImpReb");
    setCaption("Imprimir Rebut");
    setHint("Imprimir recibo");
    setPosition(ui::FormPosition::poScreenCenter);
    setBorderStyle(ui::BorderStyle::bsDialog);
    setClientSize(440, 230);
    LblData = ui::NewLabel(this, "LblData", {16, 19, 110, 16}, "Data cobrament:", "Fecha de cobro:");
    EdData = ui::NewMaskEdit(this, "EdData", {130, 16, 90, 21}, "!99/99/9999;1;_");
    LblTotal = ui::NewLabel(this, "LblTotal", {16, 51, 110, 16}, "Import cobrat:", "Importe cobro:");
    EdTotal = ui::NewEdit(this, "EdTotal", {130, 48, 120, 21});
    LblConcepte = ui::NewLabel(this, "LblConcepte", {16, 83, 110, 16}, "Concepte:", "Concepto:");
    EdConcepte = ui::NewEdit(this, "EdConcepte", {130, 80, 300, 21});
    LblLocal = ui::NewLabel(this, "LblLocal", {16, 115, 110, 16}, "Expedit a:", "Expedido en:");
    EdLocal = ui::NewEdit(this, "EdLocal", {130, 112, 300, 21});
    LblFormat = ui::NewLabel(this, "LblFormat", {16, 147, 110, 16}, "Format actual:", "Formato actual:");
    LblFMT = ui::NewLabel(this, "LblFMT", {130, 147, 200, 16}, QString());
    bbnLlistar = ui::NewButton(this, "bbnLlistar", {120, 184, 89, 33}, "&Llistar", "&Listar");
    bbnLlistar->setDefault(true);
    bbnSortir = ui::NewButton(this, "bbnSortir", {230, 184, 89, 33}, "&Sortir", "&Salir", ui::mrCancel);
    bbnSortir->setCancel(true);

    OnShow = [this] { FormShow(); };
    bbnLlistar->OnClick = [this] { bbnLlistarClick(); };
}

void TFrmSImpReb::FormShow() {
    ui::TradueixForm(this);
    LblFMT->setCaption(FormatActual(TipusFormat::Rebut));
    EdData->setText(textData(capcalera_.DATACOB));
    EdTotal->setText(ui::FloatToStr(capcalera_.NTOTAL));
    EdConcepte->setText("N. Fra.  " + ui::FormatFloat(QStringLiteral("#,###,###"), capcalera_.NNUMFRA) +
                        "  del  " + textData(capcalera_.DATFRA));
    EdLocal->setText(core::G().PoblacioEmpresa);
}

void TFrmSImpReb::bbnLlistarClick() {
    // The amount is read before anything is built: a text that is no number prints nothing.
    const QString import = ImportRebut(ui::StrToFloat(EdTotal->Text().trimmed()));
    auto form = std::make_unique<TFMTReb>();
    if (!AplicaFormatEmpresa(form->QRFmtRebut, TipusFormat::Rebut)) form = std::make_unique<TFMTReb>();
    form->Posa("LblImport", import);
    form->Posa("LblDatemi", EdData->Text());
    form->Posa("LLocal", EdLocal->Text());
    form->Posa("LblLIN1", EdConcepte->Text());

    const core::Globals& g = core::G();
    dbf::Table& clients = masterfiles::TaulaCompartida(masterfiles::Arx().TableClients, g.DirClients,
                                                       QStringLiteral("CLIENTS.DBF"));
    const QString codi = clientDeFactura(capcalera_.NNUMFRA);
    if (!codi.isEmpty() &&
        core::ExisteixCodi(codi, clients, QStringLiteral("CODICL"), false, QStringLiteral("N"))) {
        form->Posa("LblNom", core::NomEntitat(q(clients.asString("CNOM")), q(clients.asString("CNOMPROPI")),
                                              q(clients.asString("CGENERE")), QStringLiteral("N")));
        form->Posa("LblAdreca", q(clients.asString("CADRECA")));
        form->Posa("LblPOBLA", q(clients.asString("CPOSTAL")) + "  " + q(clients.asString("CPOBLA")));
        form->Posa("LblNIF", "NIF: " + q(clients.asString("CNIF")));
    }
    ExecutaInforme(form->QRFmtRebut, true);
    form.reset();
    Close();
}

} // namespace printing
