#include "masterfiles/dclients.h"

#include "core/busca.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/nif.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/edtnotes.h"
#include "masterfiles/mclients.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

namespace {

// A data label shows its text as it is, "&" included.
QString literal(QString s) {
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

TFrmDCLIENTS*& FrmDCLIENTS() {
    static TFrmDCLIENTS* f = nullptr;
    return f;
}

TFrmDCLIENTS::TFrmDCLIENTS(TFrmMCLIENTS* llista, QWidget* parent)
    : TFrmDBase(llista ? llista : FrmMCLIENTS(), parent) {
    setObjectName(QStringLiteral("FrmDCLIENTS"));
    HelpContext = 3011;
    constexpr int amplada = 580, alcada = 472;
    setClientSize(amplada, alcada);

    auto numeric = [this](const char* nom, ui::Rect r, const char* camp, int longitud, int decimals) {
        core::TDBNum* e = core::NewDBNum(this, nom, r, &dsTM, QString::fromLatin1(camp));
        e->setDecimals(decimals);
        e->setMaxLength(longitud);
        return e;
    };
    constexpr auto Maj = ui::CharCase::ecUpperCase;

    LblNCODICL = Etiqueta("LblNCODICL", {8, 12, 80, 13}, "Codi:", "Código:");
    EditNCODICL = EditCamp("EditNCODICL", {90, 8, 60, 21}, "NCODICL", 5, Maj);
    LblCGENERE = Etiqueta("LblCGENERE", {170, 12, 45, 13}, "Tipus:", "Tipo:");
    DBCboCGENERE = NewDBComboBoxFitxa(this, "DBCboCGENERE", {220, 8, 100, 21}, &dsTM, "CGENERE",
                                      {"Entitat", "Home", "Dona"});
    LblCNOM = Etiqueta("LblCNOM", {8, 38, 80, 13}, "Cognoms:");
    EditCNOM = EditCamp("EditCNOM", {90, 34, 305, 21}, "CNOM", 50);
    LblCNOMPROPI = Etiqueta("LblCNOMPROPI", {8, 64, 80, 13}, "Nom propi:", "Nombre:");
    EditCNOMPROPI = EditCamp("EditCNOMPROPI", {90, 60, 150, 21}, "CNOMPROPI", 20);
    LblDNEIX = Etiqueta("LblDNEIX", {250, 64, 68, 13}, "Data Naix:", "Fecha Nac.:");
    EditDNEIX = core::NewDBData(this, "EditDNEIX", {320, 60, 80, 21}, &dsTM, "DNEIX");
    LblEdat = Etiqueta("LblEdat", {410, 64, 80, 13}, "");
    LblCNOMFI = Etiqueta("LblCNOMFI", {8, 90, 80, 13}, "Nom Fiscal:", "Nombre Fiscal:");
    EditCNOMFI = EditCamp("EditCNOMFI", {90, 86, 305, 21}, "CNOMFI", 50);
    LblCCONTACTE = Etiqueta("LblCCONTACTE", {8, 116, 80, 13}, "Contacte:", "Contacto:");
    EditCCONTACTE = EditCamp("EditCCONTACTE", {90, 112, 220, 21}, "CCONTACTE", 30);
    LblCADRECA = Etiqueta("LblCADRECA", {8, 142, 80, 13}, "Adreça:", "Dirección:");
    EditCADRECA = EditCamp("EditCADRECA", {90, 138, 305, 21}, "CADRECA", 40);
    LblCPOSTAL = Etiqueta("LblCPOSTAL", {8, 168, 80, 13}, "C. Postal:");
    EditCPOSTAL = EditCamp("EditCPOSTAL", {90, 164, 50, 21}, "CPOSTAL", 5, Maj);
    LblCPOBLA = Etiqueta("LblCPOBLA", {150, 168, 58, 13}, "Població:", "Población:");
    EditCPOBLA = EditCamp("EditCPOBLA", {210, 164, 185, 21}, "CPOBLA", 40);
    LblCCOMARCA = Etiqueta("LblCCOMARCA", {8, 194, 80, 13}, "Comarca:", "Província:");
    EditCCOMARCA = EditCamp("EditCCOMARCA", {90, 190, 220, 21}, "CCOMARCA", 30);
    LblCTELF1 = Etiqueta("LblCTELF1", {8, 220, 80, 13}, "Telèfons:", "Teléfonos:");
    EditCTELF1 = EditCamp("EditCTELF1", {90, 216, 110, 21}, "CTELF1", 15, Maj);
    EditCTELF2 = EditCamp("EditCTELF2", {205, 216, 110, 21}, "CTELF2", 15, Maj);
    LblCFAX = Etiqueta("LblCFAX", {325, 220, 28, 13}, "Fax:");
    EditCFAX = EditCamp("EditCFAX", {355, 216, 110, 21}, "CFAX", 15, Maj);
    LblCEMAIL = Etiqueta("LblCEMAIL", {8, 246, 80, 13}, "E-Mail:");
    EditCEMAIL = EditCamp("EditCEMAIL", {90, 242, 220, 21}, "CEMAIL", 30);
    LblCNIF = Etiqueta("LblCNIF", {325, 246, 28, 13}, "NIF:");
    EditCNIF = EditCamp("EditCNIF", {355, 242, 90, 21}, "CNIF", 9, Maj);
    LblCODIG = Etiqueta("LblCODIG", {8, 272, 80, 13}, "Grup:", "Grupo:");
    EditCODIG = EditCamp("EditCODIG", {90, 268, 50, 21}, "CODIG", 5);
    SBtnGRCLI = ui::NewSpeedButton(this, "SBtnGRCLI", {142, 268, 21, 21}, "...");
    LblNOMGRUP = Etiqueta("LblNOMGRUP", {168, 272, 300, 13}, "");
    LblNCODIVEN = Etiqueta("LblNCODIVEN", {8, 298, 80, 13}, "Venedor:", "Vendedor:");
    EditNCODIVEN = EditCamp("EditNCODIVEN", {90, 294, 50, 21}, "NCODIVEN", 5);
    SBtnVDORS = ui::NewSpeedButton(this, "SBtnVDORS", {142, 294, 21, 21}, "...");
    LblCNOMVEN = Etiqueta("LblCNOMVEN", {168, 298, 300, 13}, "");
    LblNNUMPLA = Etiqueta("LblNNUMPLA", {8, 324, 80, 13}, "Plantilla:");
    EditNNUMPLA = EditCamp("EditNNUMPLA", {90, 320, 60, 21}, "NNUMPLA", 7);
    SBtnPLAN = ui::NewSpeedButton(this, "SBtnPLAN", {152, 320, 21, 21}, "...");
    LblPLAN_CNOMCLI = Etiqueta("LblPLAN_CNOMCLI", {178, 324, 290, 13}, "");
    LblXDTECL = Etiqueta("LblXDTECL", {8, 350, 80, 13}, "% Dpte:", "% Dto.:");
    EditXDTECL = numeric("EditXDTECL", {90, 346, 60, 21}, "XDTECL", 7, 2);
    LblXDTEPP = Etiqueta("LblXDTEPP", {160, 350, 78, 13}, "% Dpte P.P.:", "% Dto. P.P.:");
    EditXDTEPP = numeric("EditXDTEPP", {240, 346, 60, 21}, "XDTEPP", 7, 2);
    LblNTARIFA = Etiqueta("LblNTARIFA", {310, 350, 45, 13}, "Tarifa:");
    EditNTARIFA = numeric("EditNTARIFA", {360, 346, 25, 21}, "NTARIFA", 1, 0);
    LblCIDIOMA = Etiqueta("LblCIDIOMA", {8, 376, 80, 13}, "Idioma:");
    DBCboCIDIOMA = NewDBComboBoxFitxa(this, "DBCboCIDIOMA", {90, 372, 100, 21}, &dsTM, "CIDIOMA",
                                      {"Català", "Espanyol"});
    DBChkLREQ = ui::NewDBCheckBox(this, "DBChkLREQ", {200, 374, 110, 17}, "Req. Equival.", "", &dsTM, "LREQ");
    DBChkLIRPF = ui::NewDBCheckBox(this, "DBChkLIRPF", {320, 374, 60, 17}, "IRPF", "", &dsTM, "LIRPF");
    LblCOMPTE = Etiqueta("LblCOMPTE", {8, 402, 80, 13}, "Compte:", "Cuenta:");
    EditCOMPTE = EditCamp("EditCOMPTE", {90, 398, 90, 21}, "COMPTE", 10, Maj);
    ChkLCOMPTAB =
        ui::NewDBCheckBox(this, "ChkLCOMPTAB", {190, 400, 100, 17}, "Comptabil.", "", &dsTM, "LCOMPTAB");
    BbnNotes = ui::NewButton(this, "BbnNotes", {480, 8, 89, 30}, "&Notes", "&Notas");
    CreaBotons(amplada, alcada);

    CampClau = QStringLiteral("NCODICL");
    TitolFitxa = TextIdioma("Clients", "Clientes") + " (" + G().EmpresaClients + " )";
    TagClau = QStringLiteral("CODICL");
    CampNomRegistre = QStringLiteral("CNOM");
    EditClau = EditNCODICL;
    PrimerControl = DBCboCGENERE;

    EditNCODICL->OnChange = [this] { DadesObligatories(); };
    EditCNOM->OnChange = [this] { DadesObligatories(); };
    DBCboCGENERE->OnChange = [this] { DBCboCGENEREChange(); };
    EditDNEIX->OnExit = [this] { EditDNEIXExit(); };
    EditCNOMFI->OnEnter = [this] { EditCNOMFIEnter(); };
    EditCNIF->OnExit = [this] { EditCNIFExit(); };
    auto f4 = [](std::function<void()> cerca) {
        return [cerca = std::move(cerca)](ui::Word& key, ui::TShiftState) {
            if (key != ui::VK_F4) return;
            key = 0;
            cerca();
        };
    };
    EditCODIG->OnKeyDown = f4([this] { BuscaGRCLI(); });
    EditNCODIVEN->OnKeyDown = f4([this] { BuscaVDORS(); });
    EditNNUMPLA->OnKeyDown = f4([this] { BuscaPLAN(); });
    SBtnGRCLI->OnClick = [this] { BuscaGRCLI(); };
    SBtnVDORS->OnClick = [this] { BuscaVDORS(); };
    SBtnPLAN->OnClick = [this] { BuscaPLAN(); };
    EditCODIG->OnExit = [this] { OmpleGrup(); };
    EditNCODIVEN->OnExit = [this] { OmpleVenedor(); };
    EditNNUMPLA->OnExit = [this] { OmplePlantilla(); };
    BbnNotes->OnClick = [this] { BbnNotesClick(); };

    anterior_ = FrmDCLIENTS();
    FrmDCLIENTS() = this;
}

TFrmDCLIENTS::~TFrmDCLIENTS() {
    if (FrmDCLIENTS() == this) FrmDCLIENTS() = anterior_;
}

void TFrmDCLIENTS::PresetsFormShow() {
    ItemsGenere(DBCboCGENERE);
    for (QWidget* w : std::initializer_list<QWidget*>{LblCOMPTE, EditCOMPTE, ChkLCOMPTAB})
        w->setVisible(G().MostraComptes);
    // The templates are the open company's own.
    TablePlan.close();
}

void TFrmDCLIENTS::TMNewRecord() {
    for (const char* camp : {"CODIG", "NCODIVEN", "XDTECL", "NTARIFA", "XDTEPP", "NNUMPLA"})
        TM.FieldByName(QString::fromLatin1(camp)).setAsFloat(0);
    for (const char* camp : {"LREQ", "LIRPF", "LCOMPTAB"})
        TM.FieldByName(QString::fromLatin1(camp)).setAsBoolean(false);
}

bool TFrmDCLIENTS::DadesOmplertes() const {
    return DBCboCGENERE->ItemIndex() >= 0 && !EditCNOM->Text().isEmpty();
}

void TFrmDCLIENTS::OmpleGrup() {
    dbf::Table& grups = TaulaCompartida(Arx().TableGRCLI, G().DirClients, QStringLiteral("GRCLI.DBF"));
    LblNOMGRUP->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("CODIG").AsString(), grups, "NOMGRUP", "CODIG")));
}

void TFrmDCLIENTS::OmpleVenedor() {
    dbf::Table& venedors = TaulaCompartida(Arx().TableVDORS, G().DirClients, QStringLiteral("VDORS.DBF"));
    LblCNOMVEN->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("NCODIVEN").AsString(), venedors, "CNOMVEN", "CODIVEN")));
}

void TFrmDCLIENTS::OmplePlantilla() {
    dbf::Table& plantilles = TaulaCompartida(TablePlan, G().DirEmpresa, QStringLiteral("PLAN.DBF"));
    LblPLAN_CNOMCLI->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("NNUMPLA").AsString(), plantilles, "CNOMCLI", "NUMFRA")));
}

void TFrmDCLIENTS::OmpleLbl() {
    if (!TM.Active()) return;
    OmpleGrup();
    OmpleVenedor();
    Genere();
}

void TFrmDCLIENTS::posaEdat() {
    const QDate naixement = TM.Active() ? TM.FieldByName("DNEIX").AsDate() : QDate();
    if (core::DataBuida(EditDNEIX->Text()) || !naixement.isValid()) return;
    LblEdat->setCaption(TextIdioma("Edat: ", "Edad:") +
                        QString::number(core::AnysEntre(naixement, QDate::currentDate())));
}

void TFrmDCLIENTS::Genere() {
    LblEdat->setCaption(QString());
    if (DBCboCGENERE->ItemIndex() == 0) {
        // An entity has neither a first name nor a birth date. Only what is there to clear puts the
        // record in edit, so that showing an entity is no change.
        if (Mode() != ui::ModeFitxa::Consultar && TM.Active()) {
            ui::Field& propi = TM.FieldByName("CNOMPROPI");
            ui::Field& naix = TM.FieldByName("DNEIX");
            if (!propi.AsString().isEmpty() || !naix.IsNull()) {
                TM.Edit();
                if (!propi.AsString().isEmpty()) propi.Clear();
                if (!naix.IsNull()) naix.Clear();
            }
        }
        EditCNOMPROPI->setText(QString());
        EditCNOMPROPI->setEnabled(false);
        EditCNOMPROPI->hide();
        LblCNOMPROPI->hide();
        LblCNOM->setCaption(TextIdioma("Nom:", "Nombre:"));
        EditDNEIX->hide();
        LblDNEIX->hide();
        return;
    }
    EditCNOMPROPI->setEnabled(true);
    EditCNOMPROPI->show();
    LblCNOMPROPI->show();
    LblCNOM->setCaption(TextIdioma("Cognoms:", "Apellidos:"));
    EditDNEIX->show();
    LblDNEIX->show();
    posaEdat();
}

void TFrmDCLIENTS::DBCboCGENEREChange() {
    Genere();
    DadesObligatories();
}

void TFrmDCLIENTS::EditDNEIXExit() {
    posaEdat();
}

void TFrmDCLIENTS::EditCNOMFIEnter() {
    if (Mode() == ui::ModeFitxa::Consultar || !TM.Active() || !EditCNOMFI->Text().isEmpty()) return;
    const QString nom = core::NomEntitat(EditCNOM->Text(), EditCNOMPROPI->Text(),
                                         TM.FieldByName("CGENERE").AsString(), QStringLiteral("N"));
    if (nom.trimmed().isEmpty()) return; // nothing to propose yet
    TM.Edit();
    TM.FieldByName("CNOMFI").setAsString(nom);
}

void TFrmDCLIENTS::EditCNIFExit() {
    const QString nif = EditCNIF->Text();
    if (Mode() != ui::ModeFitxa::Afegir || nif.trimmed().isEmpty()) return;
    ui::Table& tg = Llista().TG;
    if (!tg.Active()) return;
    tg.setIndexName(QStringLiteral("nif"));
    const bool trobat = tg.FindKey({dbf::Value(nif.toStdString())});
    if (trobat) {
        const QString codi = tg.FieldByName("NCODICL").AsString();
        const QString nom = tg.FieldByName("CNOM").AsString();
        tg.setIndexName(IndexLlista);
        core::MissatgeAvis(
            nif + TextIdioma(" ja existeix aquest NIF al client: ", " este NIF ya existe en el cliente: ") +
            codi + " " + nom);
        return;
    }
    tg.setIndexName(IndexLlista);
}

bool TFrmDCLIENTS::Validacions() {
    const QString nif = EditCNIF->Text();
    if (!nif.trimmed().isEmpty()) {
        // The field is 9 wide: a number typed without its control character has a blank ninth.
        core::ComprovaNIF(nif.left(9).leftJustified(9, QLatin1Char(' ')));
        if (core::ErrorNIF > 0) {
            QString text = core::TreuEspais(core::MissatgeNIF);
            if (!core::DigitNIF.trimmed().isEmpty()) text += " .DIGIT: " + core::DigitNIF;
            core::MissatgeAvis(text);
            EditCNIF->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    dbf::Table& grups = TaulaCompartida(Arx().TableGRCLI, G().DirClients, QStringLiteral("GRCLI.DBF"));
    if (!core::ExisteixCodi(EditCODIG->Text(), grups, "CODIG", true, "N")) {
        core::MissatgeError(TextIdioma("Grup no existeix.", "Grupo no existe."));
        EditCODIG->setFocus(Qt::OtherFocusReason);
        return false;
    }
    dbf::Table& venedors = TaulaCompartida(Arx().TableVDORS, G().DirClients, QStringLiteral("VDORS.DBF"));
    if (!core::ExisteixCodi(EditNCODIVEN->Text(), venedors, "CODIVEN", true, "N")) {
        core::MissatgeError(TextIdioma("Venedor no existeix.", "Vendedor no existe."));
        EditNCODIVEN->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void TFrmDCLIENTS::BuscaGRCLI() {
    if (Busca(EditCODIG, core::TipusCerca::GrupClients, 0, QStringLiteral("CODIG"))) OmpleGrup();
}

void TFrmDCLIENTS::BuscaVDORS() {
    if (Busca(EditNCODIVEN, core::TipusCerca::Venedor, 0, QStringLiteral("NCODIVEN"))) OmpleVenedor();
}

void TFrmDCLIENTS::BuscaPLAN() {
    if (Busca(EditNNUMPLA, core::TipusCerca::Plantilla, 1, QStringLiteral("NNUMFRA"))) OmplePlantilla();
}

void TFrmDCLIENTS::BbnNotesClick() {
    if (!TM.Active()) return;
    TFrmNotes notes;
    notes.LblNomNotes->setCaption(literal(TextIdioma("Client: ", "Cliente:") + EditNCODICL->Text() + "  " +
                                          core::TreuEspais(EditCNOMPROPI->Text()) + " " + EditCNOM->Text()));
    notes.DBMNOTES->setDataSource(&dsTM);
    notes.ShowModal();
    if (Mode() == ui::ModeFitxa::Afegir || Mode() == ui::ModeFitxa::Modificar) {
        // Stored by the record's next save; text that did not change starts no edit.
        const QString text = notes.DBMNOTES->Text();
        ui::Field& camp = TM.FieldByName("MNOTES");
        if (text != camp.AsString()) {
            TM.Edit();
            camp.setAsString(text);
        }
    }
    notes.DBMNOTES->setDataSource(nullptr);
}

} // namespace masterfiles
