#include "masterfiles/dproveid.h"

#include "core/busca.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/nif.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/edtnotes.h"
#include "masterfiles/mproveid.h"

namespace masterfiles {

using core::G;
using core::TextIdioma;

namespace {

// A data label shows its text as it is, "&" included.
QString literal(QString s) {
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

dbf::Table& grupsDespeses() {
    return TaulaCompartida(Arx().TableGREOS, G().DirArticles, QStringLiteral("GREOS.DBF"));
}

} // namespace

TFrmDPROVEID*& FrmDPROVEID() {
    static TFrmDPROVEID* f = nullptr;
    return f;
}

TFrmDPROVEID::TFrmDPROVEID(TFrmMPROVEID* llista, QWidget* parent)
    : TFrmDBase(llista ? llista : FrmMPROVEID(), parent) {
    setObjectName(QStringLiteral("FrmDPROVEID"));
    HelpContext = 3031;
    constexpr int amplada = 580, alcada = 400;
    setClientSize(amplada, alcada);

    // The field's width limits what is stored; the edits themselves take any length.
    constexpr auto Maj = ui::CharCase::ecUpperCase;

    LblNCODIPR = Etiqueta("LblNCODIPR", {8, 12, 80, 13}, "Codi:", "Código:");
    EditNCODIPR = EditCamp("EditNCODIPR", {90, 8, 60, 21}, "NCODIPR", 0, Maj);
    LblCGENERE = Etiqueta("LblCGENERE", {170, 12, 45, 13}, "Tipus:", "Tipo:");
    DBCboCGENERE = NewDBComboBoxFitxa(this, "DBCboCGENERE", {220, 8, 100, 21}, &dsTM, "CGENERE",
                                      {"Entitat", "Home", "Dona"});
    LblCNOM = Etiqueta("LblCNOM", {8, 38, 80, 13}, "Cognoms:", "Apellidos:");
    EditCNOM = EditCamp("EditCNOM", {90, 34, 305, 21}, "CNOM");
    LblCNOMPROPI = Etiqueta("LblCNOMPROPI", {8, 64, 80, 13}, "Nom Propi:", "Nombre:");
    EditCNOMPROPI = EditCamp("EditCNOMPROPI", {90, 60, 150, 21}, "CNOMPROPI");
    LblCCONTACTE = Etiqueta("LblCCONTACTE", {8, 90, 80, 13}, "Contacte:", "Contacto:");
    EditCCONTACTE = EditCamp("EditCCONTACTE", {90, 86, 220, 21}, "CCONTACTE");
    LblCNIF = Etiqueta("LblCNIF", {325, 90, 28, 13}, "NIF:");
    EditCNIF = EditCamp("EditCNIF", {355, 86, 90, 21}, "CNIF", 0, Maj);
    LblCADRECA = Etiqueta("LblCADRECA", {8, 116, 80, 13}, "Adreça:", "Dirección:");
    EditCADRECA = EditCamp("EditCADRECA", {90, 112, 305, 21}, "CADRECA");
    LblCCPOSTAL = Etiqueta("LblCCPOSTAL", {8, 142, 80, 13}, "C.Postal:");
    EditCCPOSTAL = EditCamp("EditCCPOSTAL", {90, 138, 50, 21}, "CCPOSTAL", 0, Maj);
    LblCPOBLA = Etiqueta("LblCPOBLA", {150, 142, 58, 13}, "Població:");
    EditCPOBLA = EditCamp("EditCPOBLA", {210, 138, 185, 21}, "CPOBLA");
    LblCCOMARCA = Etiqueta("LblCCOMARCA", {8, 168, 80, 13}, "Provincia:", "Província:");
    EditCCOMARCA = EditCamp("EditCCOMARCA", {90, 164, 220, 21}, "CCOMARCA");
    LblCTELF1 = Etiqueta("LblCTELF1", {8, 194, 80, 13}, "Telèfons:", "Teléfonos:");
    EditCTELF1 = EditCamp("EditCTELF1", {90, 190, 110, 21}, "CTELF1", 0, Maj);
    EditCTELF2 = EditCamp("EditCTELF2", {205, 190, 110, 21}, "CTELF2", 0, Maj);
    LblCFAX = Etiqueta("LblCFAX", {325, 194, 28, 13}, "Fax:");
    EditCFAX = EditCamp("EditCFAX", {355, 190, 110, 21}, "CFAX", 0, Maj);
    LblCEMAIL = Etiqueta("LblCEMAIL", {8, 220, 80, 13}, "E-Mail:");
    EditCEMAIL = EditCamp("EditCEMAIL", {90, 216, 220, 21}, "CEMAIL");
    LblNCTEEOS = Etiqueta("LblNCTEEOS", {8, 246, 80, 13}, "Grup despeses:", "Grupo Gastos:");
    EditNCTEEOS = EditCamp("EditNCTEEOS", {90, 242, 50, 21}, "NCTEEOS", 0, Maj);
    SBtnGREOS = ui::NewSpeedButton(this, "SBtnGREOS", {142, 242, 21, 21}, "...");
    LblNOMGRUP = Etiqueta("LblNOMGRUP", {168, 246, 300, 13}, "");
    DBChkLREQ = ui::NewDBCheckBox(this, "DBChkLREQ", {90, 272, 110, 17}, "Req. Equival.", "R. Equival.",
                                  &dsTM, "LREQ");
    DBChkLIRPF = ui::NewDBCheckBox(this, "DBChkLIRPF", {210, 272, 60, 17}, "IRPF", "", &dsTM, "LIRPF");
    LblCOMPTE = Etiqueta("LblCOMPTE", {8, 302, 80, 13}, "Compte:", "Cuenta:");
    EditCOMPTE = EditCamp("EditCOMPTE", {90, 298, 90, 21}, "COMPTE", 0, Maj);
    DBChkLCOMPTAB = ui::NewDBCheckBox(this, "DBChkLCOMPTAB", {190, 300, 120, 17},
                                      "Comptabilitzat:", "Contabilizado", &dsTM, "LCOMPTAB");
    BbnNotes = ui::NewButton(this, "BbnNotes", {480, 8, 89, 30}, "&Notes", "Notas");
    CreaBotons(amplada, alcada);

    CampClau = QStringLiteral("NCODIPR");
    TitolFitxa = TextIdioma("Proveïdors", "Proveedores") + " (" + G().EmpresaArticles + " )";
    TagClau = QStringLiteral("CODIPR");
    CampNomRegistre = QStringLiteral("CNOM");
    EditClau = EditNCODIPR;
    PrimerControl = DBCboCGENERE;

    EditNCODIPR->OnChange = [this] { DadesObligatories(); };
    EditCNOM->OnChange = [this] { DadesObligatories(); };
    DBCboCGENERE->OnChange = [this] { DBCboCGENEREChange(); };
    EditCNIF->OnExit = [this] { EditCNIFExit(); };
    EditNCTEEOS->OnKeyDown = [this](ui::Word& key, ui::TShiftState) {
        if (key != ui::VK_F4) return;
        key = 0;
        BuscaGREOS();
    };
    SBtnGREOS->OnClick = [this] { BuscaGREOS(); };
    EditNCTEEOS->OnExit = [this] { OmpleGrup(); };
    BbnNotes->OnClick = [this] { BbnNotesClick(); };

    anterior_ = FrmDPROVEID();
    FrmDPROVEID() = this;
}

TFrmDPROVEID::~TFrmDPROVEID() {
    if (FrmDPROVEID() == this) FrmDPROVEID() = anterior_;
}

void TFrmDPROVEID::PresetsFormShow() {
    ItemsGenere(DBCboCGENERE);
    for (QWidget* w : std::initializer_list<QWidget*>{LblCOMPTE, EditCOMPTE, DBChkLCOMPTAB})
        w->setVisible(G().MostraComptes);
}

void TFrmDPROVEID::TMNewRecord() {
    TM.FieldByName("NCTEEOS").setAsFloat(0);
    for (const char* camp : {"LCOMPTAB", "LREQ", "LIRPF"})
        TM.FieldByName(QString::fromLatin1(camp)).setAsBoolean(false);
}

bool TFrmDPROVEID::DadesOmplertes() const {
    return DBCboCGENERE->ItemIndex() >= 0 && !EditCNOM->Text().isEmpty();
}

void TFrmDPROVEID::OmpleGrup() {
    if (!TM.Active()) return;
    LblNOMGRUP->setCaption(
        literal(core::AgafaCamp(TM.FieldByName("NCTEEOS").AsString(), grupsDespeses(), "NOMGRUP", "CODIG")));
}

void TFrmDPROVEID::OmpleLbl() {
    if (!TM.Active()) return;
    Genere();
    OmpleGrup();
}

void TFrmDPROVEID::Genere() {
    if (DBCboCGENERE->ItemIndex() == 0) {
        // An entity has no first name. Only a name that is there to clear puts the record in edit,
        // so that showing an entity is no change.
        if (Mode() != ui::ModeFitxa::Consultar && TM.Active()) {
            ui::Field& propi = TM.FieldByName("CNOMPROPI");
            if (!propi.AsString().isEmpty()) {
                TM.Edit();
                propi.Clear();
            }
        }
        EditCNOMPROPI->setText(QString());
        EditCNOMPROPI->setEnabled(false);
        EditCNOMPROPI->hide();
        LblCNOMPROPI->hide();
        LblCNOM->setCaption(TextIdioma("Nom:", "Nombre:"));
        return;
    }
    EditCNOMPROPI->setEnabled(true);
    EditCNOMPROPI->show();
    LblCNOMPROPI->show();
    LblCNOM->setCaption(TextIdioma("Cognoms:", "Apellidos:"));
}

void TFrmDPROVEID::DBCboCGENEREChange() {
    Genere();
    DadesObligatories();
}

void TFrmDPROVEID::EditCNIFExit() {
    const QString nif = EditCNIF->Text();
    if (Mode() != ui::ModeFitxa::Afegir || nif.trimmed().isEmpty()) return;
    ui::Table& tg = Llista().TG;
    if (!tg.Active()) return;
    tg.setIndexName(QStringLiteral("nif"));
    const bool trobat = tg.FindKey({dbf::Value(nif.toStdString())});
    const QString codi = trobat ? tg.FieldByName("NCODIPR").AsString() : QString();
    const QString nom = trobat ? tg.FieldByName("CNOM").AsString() : QString();
    // The list goes back to its own order whatever was found.
    tg.setIndexName(IndexLlista);
    if (trobat)
        core::MissatgeAvis(
            nif +
            TextIdioma(" ja existeix aquest NIF al proveïdor: ", " este NIF ya existe en el proveedor: ") +
            codi + " " + nom);
}

bool TFrmDPROVEID::Validacions() {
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
    // The expense group is not checked: a code with no group is kept as typed.
    return true;
}

void TFrmDPROVEID::BuscaGREOS() {
    if (Busca(EditNCTEEOS, core::TipusCerca::GrupDespeses, 0, QStringLiteral("CODIG"))) OmpleGrup();
}

void TFrmDPROVEID::BbnNotesClick() {
    if (!TM.Active()) return;
    TFrmNotes notes;
    notes.LblNomNotes->setCaption(literal(TextIdioma("Proveïdor: ", "Proveedor:") + EditNCODIPR->Text() +
                                          "  " + core::TreuEspais(EditCNOMPROPI->Text()) + " " +
                                          EditCNOM->Text()));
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
