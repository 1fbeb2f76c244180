#include "documents/dplan.h"

#include "core/busca.h"
#include "core/dbnum.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "documents/linies.h"
#include "documents/mplan.h"
#include "documents/totals.h"
#include "masterfiles/concepte.h"

namespace documents {

using core::G;
using core::TextIdioma;
using masterfiles::Arx;

namespace {

dbf::Table& venedors() {
    return masterfiles::TaulaCompartida(Arx().TableVDORS, G().DirClients, QStringLiteral("VDORS.DBF"));
}

// The numbers a new template starts from: no rates, no totals, no discounts, no salesperson.
constexpr const char* kCampsZero[] = {"XIVA1",    "XIVA2",   "XIVA3",     "XREQ1",    "XREQ2",   "XREQ3",
                                      "NBASE1",   "NBASE2",  "NBASE3",    "NIVA1",    "NIVA2",   "NIVA3",
                                      "NREQ1",    "NREQ2",   "NREQ3",     "XIRPF",    "NIRPF",   "NTOTAL",
                                      "XDTE",     "NBASEDTE", "NIMPDTE",  "XDTEPP",   "NBASEDTPP", "NIMPDTPP",
                                      "NCODIVEN", "NTARIFA"};

} // namespace

const TipusDocument& TipusPlantilla() {
    static const TipusDocument t{
        "PLAN.DBF",
        "PLANLIN.DBF",
        "TMPPLALI.DBF",
        "NNUMFRA",
        "NNUMFRA",
        "NUMFRA",
        nullptr,
        false,
        [](dbf::Table& origen, dbf::Table& desti, const DadesDocument& doc, int linia) {
            LiniaPlantilla l;
            LlegeixLiniaPlantilla(origen, l);
            l.NNUMFRA = doc.Numero;
            l.NNUMLIN = linia;
            desti.append();
            EscriuLiniaPlantilla(desti, l);
            desti.post();
        },
        [](dbf::Table& cap, dbf::Table& linies, QString& missatge) { return RecalculaFactura(cap, linies, missatge); },
    };
    return t;
}

TFrmDPLAN::TFrmDPLAN(TFrmMPLAN* llista, QWidget* parent) : TFrmDocument(TipusPlantilla(), llista, parent) {
    setObjectName(QStringLiteral("FrmDPLAN"));
    HelpContext = 3131;
    constexpr int amplada = 640, alcada = 480;
    setClientSize(amplada, alcada);
    TitolFitxa = (TextIdioma("Plantilles", "Plantillas") + " (" + G().EmpresaActual + " )").left(50);

    auto interruptor = [this](const char* nom, ui::Rect r, const char* ca, const char* es, const char* camp) {
        return ui::NewDBCheckBox(this, nom, r, QString::fromUtf8(ca), QString::fromUtf8(es), &dsTM,
                                 QString::fromLatin1(camp));
    };

    Etiqueta("LblNNUMFRA", {8, 12, 50, 13}, "Plantilla:");
    EdNUMTMP = ui::NewEdit(this, "EdNUMTMP", {60, 8, 64, 21}, 7);
    EditNNUMFRA = EditCamp("EditNNUMFRA", {60, 8, 64, 21}, "NNUMFRA", 7);
    EditClau = EditNNUMFRA;
    Etiqueta("LblCNOMCLI", {134, 12, 70, 13}, "Descripció:", "Descripción:");
    EditCNOMCLI = EditCamp("EditCNOMCLI", {206, 8, 426, 21}, "CNOMCLI", 50, ui::CharCase::ecLowerCase);

    Etiqueta("LblNCODIVEN", {8, 38, 50, 13}, "Venedor:", "Vendedor:");
    EditNCODIVEN = EditCamp("EditNCODIVEN", {60, 34, 50, 21}, "NCODIVEN", 5);
    SBtnVDORS = ui::NewSpeedButton(this, "SBtnVDORS", {112, 34, 21, 21}, "...");
    LblCNOMVEN = Etiqueta("LblCNOMVEN", {138, 38, 240, 13}, "");
    Etiqueta("LblNTARIFA", {422, 38, 40, 13}, "Tarifa:");
    EditNTARIFA = EditCamp("EditNTARIFA", {464, 34, 22, 21}, "NTARIFA", 1);

    ChkLVENCLI = interruptor("ChkLVENCLI", {8, 62, 180, 17}, "Venedor del client", "Vendedor del cliente", "LVENCLI");
    ChkLTARCLI = interruptor("ChkLTARCLI", {196, 62, 180, 17}, "Tarifa del client", "Tarifa del cliente", "LTARCLI");
    CHkLDTECLI =
        interruptor("CHkLDTECLI", {384, 62, 200, 17}, "Descomptes del client", "Descuentos del cliente", "LDTECLI");

    EditCONCEPTE1 = EditCamp("EditCONCEPTE1", {8, 86, 624, 21}, "CONCEPTE1", 95);
    EditCONCEPTE2 = EditCamp("EditCONCEPTE2", {8, 108, 624, 21}, "CONCEPTE2", 95);
    EditCONCEPTE3 = EditCamp("EditCONCEPTE3", {8, 130, 624, 21}, "CONCEPTE3", 95);

    CreaGraella({8, 156, 616, 154}, 3132);
    GrLinies->setObjectName(QStringLiteral("GrFRESLIN"));
    GrFRESLIN = GrLinies;

    Trams = NewEditsTrams(this, &dsTM, 316);
    static_cast<EditsPeuFactura&>(*this) = NewEditsPeuFactura(this, &dsTM, 384);
    CreaBotons(amplada, alcada);
    PrimerControl = EditCNOMCLI;

    EdNUMTMP->OnChange = [this] { DadesObligatories(); };
    EditNNUMFRA->OnChange = [this] { DadesObligatories(); };
    EditNCODIVEN->OnExit = [this] { OmpleLbl(); };
    CampCodi(EditNCODIVEN, SBtnVDORS, [this] { BuscaVDORS(); });
    for (ui::DBEdit* e : {EditCONCEPTE1, EditCONCEPTE2, EditCONCEPTE3})
        e->OnChange = [e] { masterfiles::SubstitueixConcepte(e); };
    for (core::TDBNum* e : {EditXDTE, EditXDTEPP, EditXIRPF})
        e->OnExit = [this] { Recalcula(); };
}

// ---- Opening and loading

void TFrmDPLAN::TMNewRecord() {
    TFrmDocument::TMNewRecord();
    TM.FieldByName(QStringLiteral("TIPFRA")).setAsString(QStringLiteral("D"));
    for (const char* camp : kCampsZero)
        TM.FieldByName(QString::fromLatin1(camp)).setValue(dbf::Value(0.0));
    TM.FieldByName(QStringLiteral("LREQ")).setValue(dbf::Value(false));
    for (const char* camp : {"LVENCLI", "LTARCLI", "LDTECLI"})
        TM.FieldByName(QString::fromLatin1(camp)).setValue(dbf::Value(true));
}

void TFrmDPLAN::OmpleLbl() {
    if (!TM.Active()) return;
    LblCNOMVEN->setCaption(core::AgafaCamp(TM.FieldByName(QStringLiteral("NCODIVEN")).AsString(), venedors(),
                                           QStringLiteral("CNOMVEN"), QStringLiteral("CODIVEN")));
}

QString TFrmDPLAN::NomRegistreExistent(dbf::Table& capcalera) const {
    return QString::fromStdString(capcalera.asString("CNOMCLI"));
}

// ---- Header look-ups

void TFrmDPLAN::BuscaVDORS() {
    if (Busca(EditNCODIVEN, core::TipusCerca::Venedor, 0, QStringLiteral("NCODIVEN"))) OmpleLbl();
}

// ---- Checks and totals

bool TFrmDPLAN::Validacions() {
    const QString v = EditNCODIVEN->Text().trimmed();
    if (v.isEmpty() || v == QLatin1String("0") ||
        core::ExisteixCodi(v, venedors(), QStringLiteral("CODIVEN"), false, QStringLiteral("N")))
        return true;
    core::MissatgeError(TextIdioma(" Venedor no existeix..", "Vendedor no existe."));
    EditNCODIVEN->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TFrmDPLAN::TotalsDocument(QString& missatge) {
    if (TableTMP.Editing()) TableTMP.Post();
    return RecalculaFactura(TM, TableTMP, missatge);
}

} // namespace documents
