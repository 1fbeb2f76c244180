#include "documents/dalba.h"

#include "core/busca.h"
#include "core/dbnum.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "documents/factures.h"
#include "documents/impressio.h"
#include "documents/linies.h"
#include "documents/malba.h"
#include "documents/totals.h"
#include "masterfiles/concepte.h"

namespace documents {

using core::G;
using core::TextIdioma;
using masterfiles::Arx;

namespace {

dbf::Table& clients() {
    return masterfiles::TaulaCompartida(Arx().TableClients, G().DirClients, QStringLiteral("CLIENTS.DBF"));
}

} // namespace

const TipusDocument& TipusAlbara() {
    static const TipusDocument t{
        "ALBA.DBF",
        "ALBALIN.DBF",
        "TMPLALB.DBF",
        "NNUMA",
        "NNUMA",
        "NUMA",
        "Resta",
        false,
        [](dbf::Table& origen, dbf::Table& desti, const DadesDocument& doc, int linia) {
            LiniaAlbara l;
            LlegeixLiniaAlbara(origen, l);
            l.NNUMA = doc.Numero;
            l.NNUMLIN = linia;
            l.NCODICL = doc.Client;
            l.DATAL = DiesDeData(doc.Data);
            desti.append();
            EscriuLiniaAlbara(desti, l);
            desti.post();
        },
        [](dbf::Table& cap, dbf::Table& linies, QString& missatge) { return TotalsAlbara(cap, linies, missatge); },
    };
    return t;
}

bool AlbaraFacturat(double numa) {
    dbf::Table alba;
    alba.open(core::s(G().DirEmpresa), "ALBA.DBF", dbf::OpenMode::Shared, "NUMA2");
    return alba.findKey({dbf::Value(numa)}) && alba.asFloat("NNUMFRA") != 0;
}

QString TextAlbaraFacturat() {
    return TextIdioma("Error: Albarà esta facturat.", "Error: Albaràn está facturado.");
}

TFrmDalba::TFrmDalba(TFrmMALBA* llista, QWidget* parent) : TFrmDocument(TipusAlbara(), llista, parent) {
    setObjectName(QStringLiteral("FrmDalba"));
    HelpContext = 3111;
    constexpr int amplada = 640, alcada = 456;
    setClientSize(amplada, alcada);
    TitolFitxa = (TextIdioma("Albarans", "Albaranes") + " (" + G().EmpresaActual + " )").left(50);

    const int dec = G().DecimalsEmpresa;

    Etiqueta("LblNNUMA", {8, 12, 50, 13}, "Número:");
    EdNUMTMP = ui::NewEdit(this, "EdNUMTMP", {60, 8, 64, 21}, 7);
    EditNNUMA = EditCamp("EditNNUMA", {60, 8, 64, 21}, "NNUMA", 7);
    EditNNUMA->setReadOnly(true);
    EditNNUMA->setDataReadOnly(true);
    EditClau = EditNNUMA;
    Etiqueta("LblDATFRA", {132, 12, 34, 13}, "Data:", "Fecha:");
    EditDATFRA = core::NewDBData(this, "EditDATFRA", {168, 8, 84, 21}, &dsTM, "DATFRA");
    Etiqueta("LblNCODICL", {262, 12, 42, 13}, "Client:", "Cliente:");
    EditNCODICL = EditCamp("EditNCODICL", {306, 8, 60, 21}, "NCODICL", 7, ui::CharCase::ecUpperCase);
    SBtnCLIENTS = ui::NewSpeedButton(this, "SBtnCLIENTS", {368, 8, 21, 21}, "...");
    DBTxtCNOMCLI = ui::NewDBText(this, "DBTxtCNOMCLI", {394, 12, 238, 13}, &dsTM, "CNOMCLI");

    Etiqueta("LblNTARIFA", {8, 38, 40, 13}, "Tarifa:");
    EditNTARIFA = EditCamp("EditNTARIFA", {60, 34, 22, 21}, "NTARIFA", 1);
    DBChkLREQ = ui::NewDBCheckBox(this, "DBChkLREQ", {132, 36, 136, 17}, "R.Equivalència", "R.Equivalencia",
                                  &dsTM, "LREQ");
    Etiqueta("LblNNUMF", {496, 38, 46, 13}, "Factura:");
    EditNNUMF = EditCamp("EditNNUMF", {548, 34, 84, 21}, "NNUMFRA", 7);
    EditNNUMF->setReadOnly(true);
    EditNNUMF->setDataReadOnly(true);
    EditNNUMF->setFocusPolicy(Qt::NoFocus);

    EditCONCEPTE1 = EditCamp("EditCONCEPTE1", {8, 62, 624, 21}, "CONCEPTE1", 95);
    EditCONCEPTE2 = EditCamp("EditCONCEPTE2", {8, 84, 624, 21}, "CONCEPTE2", 95);
    EditCONCEPTE3 = EditCamp("EditCONCEPTE3", {8, 106, 624, 21}, "CONCEPTE3", 95);

    CreaGraella({8, 132, 616, 160}, 3112);
    GrLinies->setObjectName(QStringLiteral("GrFRESLIN"));
    GrFRESLIN = GrLinies;

    Trams = NewEditsTrams(this, &dsTM, 298);
    Etiqueta("LblXDTE", {8, 370, 62, 13}, "Dpte. Art.:", "Dto.Art.");
    EditXDTE = EditNumero("EditXDTE", {72, 366, 44, 21}, "XDTE", 2, false);
    EditNIMPDTE = EditNumero("EditNIMPDTE", {118, 366, 76, 21}, "NIMPDTE", dec, true);
    Etiqueta("LblNOTAPEU", {8, 396, 66, 13}, "Nota al peu:", "Nota al pie:");
    EditNOTAPEU = EditCamp("EditNOTAPEU", {76, 392, 330, 21}, "NOTAPEU", 70);
    Etiqueta("LblNTOTAL", {420, 396, 80, 13}, "Total albaràn:");
    EditNTOTAL = EditNumero("EditNTOTAL", {504, 392, 128, 21}, "NTOTAL", dec, true);
    CreaBotons(amplada, alcada);
    PrimerControl = EditDATFRA;

    // A new line of a note belongs to no invoice yet.
    TableTMP.OnNewRecord = [this](ui::DataSet&) {
        TableTMPNewRecord();
        TableTMP.FieldByName(QStringLiteral("NNUMFRA")).setValue(dbf::Value(0.0));
    };
    EdNUMTMP->OnChange = [this] { DadesObligatories(); };
    EditNNUMA->OnChange = [this] { DadesObligatories(); };
    EditDATFRA->OnChange = [this] { DadesObligatories(); };
    EditNCODICL->OnChange = [this] { DadesObligatories(); };
    EditNCODICL->OnEnter = [this] { EditNCODICLEnter(); };
    EditNCODICL->OnExit = [this] { EditNCODICLExit(); };
    CampCodi(EditNCODICL, nullptr, [this] { BuscaCLIENTS(); });
    SBtnCLIENTS->OnClick = [this] {
        ClientAnterior = EditNCODICL->Text();
        BuscaCLIENTS();
    };
    for (ui::DBEdit* e : {EditCONCEPTE1, EditCONCEPTE2, EditCONCEPTE3})
        e->OnChange = [e] { masterfiles::SubstitueixConcepte(e); };
    EditXDTE->OnExit = [this] { Recalcula(); };
}

bool TFrmDalba::Facturat() const {
    return TM.Active() && !TM.IsEmpty() && TM.State() != ui::DataSetState::dsInsert &&
           TM.FieldByName(QStringLiteral("NNUMFRA")).AsFloat() != 0;
}

// ---- Opening and loading

void TFrmDalba::TMNewRecord() {
    TFrmDocument::TMNewRecord();
    InicialitzaCapFactura(TM);
    TM.FieldByName(QStringLiteral("NNUMFRA")).setValue(dbf::Value(0.0));
}

void TFrmDalba::DespresDeCarregar() {
    if (Mode() != ui::ModeFitxa::Modificar) return;
    // Moving in Modificar can reach a billed note: it is shown as in Consultar.
    const bool facturat = Facturat();
    CanviaGraella(facturat);
    dsTM.AutoEdit = !facturat;
    if (facturat)
        bbnGravar->setEnabled(false);
    else
        DadesObligatories();
}

bool TFrmDalba::DadesOmplertes() const {
    return !core::DataBuida(EditDATFRA->Text()) && !EditNCODICL->Text().trimmed().isEmpty();
}

// ---- Header look-ups

void TFrmDalba::BuscaCLIENTS() {
    if (Mode() == ui::ModeFitxa::Consultar || Facturat()) return;
    if (!Busca(EditNCODICL, core::TipusCerca::Client, 1, QStringLiteral("NCODICL"))) return;
    AgafaCampsClient();
    EditCONCEPTE1->setFocus(Qt::OtherFocusReason);
}

void TFrmDalba::AgafaCampsClient() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active() || Facturat()) return;
    const QString codi = EditNCODICL->Text().trimmed();
    if (Mode() == ui::ModeFitxa::Modificar && codi == ClientAnterior.trimmed()) return;
    dbf::Table& cli = clients();
    if (codi.isEmpty() || !core::ExisteixCodi(codi, cli, QStringLiteral("CODICL"), false, QStringLiteral("N"))) return;
    TM.Edit();
    auto text = [&](const char* camp) { return QString::fromStdString(cli.asString(camp)); };
    TM.FieldByName(QStringLiteral("CNOMCLI"))
        .setAsString(core::NomEntitat(text("CNOM"), text("CNOMPROPI"), text("CGENERE"), QStringLiteral("C")));
    TM.FieldByName(QStringLiteral("NTARIFA")).setValue(cli.value("NTARIFA"));
    TM.FieldByName(QStringLiteral("XDTE")).setValue(cli.value("XDTECL"));
    TM.FieldByName(QStringLiteral("LREQ")).setValue(cli.value("LREQ"));
    if (cli.asBoolean("LIRPF")) TM.FieldByName(QStringLiteral("XIRPF")).setValue(dbf::Value(double(G().PercentIRPF)));
}

// ---- Checks and totals

bool TFrmDalba::Validacions() {
    auto falla = [](QWidget* w, const QString& text) {
        core::MissatgeError(text);
        if (w && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (core::DataBuida(EditDATFRA->Text()))
        return falla(EditDATFRA, TextIdioma("Data fra. és obligatòria.", "Fecha Fra. es obligatoria."));
    if (!core::ExisteixCodi(EditNCODICL->Text().trimmed(), clients(), QStringLiteral("CODICL"), false,
                            QStringLiteral("N")))
        return falla(EditNCODICL, TextIdioma("Codi client no existeix..", "Cliente no existe."));
    // The stored row is asked too: an invoice may have billed the note since it was loaded.
    if (Mode() == ui::ModeFitxa::Modificar &&
        (Facturat() || AlbaraFacturat(TM.FieldByName(CampClau).AsFloat())))
        return falla(nullptr, TextAlbaraFacturat());
    return true;
}

bool TFrmDalba::TotalsDocument(QString& missatge) {
    if (TableTMP.Editing()) TableTMP.Post();
    return TotalsAlbara(TM, TableTMP, missatge);
}

// ---- Printing

void TFrmDalba::ImprimeixFra() {
    ImprimeixAlbara(TM.FieldByName(QStringLiteral("NNUMA")).AsFloat());
}

void TFrmDalba::DespresDeGravar(bool nou) {
    if (nou ? G().ImprimirAlbaraAlta : G().ImprimirAlbaraModificar) ImprimeixFra();
}

} // namespace documents
