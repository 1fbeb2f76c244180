#include "masterfiles/mproveid.h"

#include "core/globals.h"
#include "core/rutines.h"
#include "masterfiles/dproveid.h"
#include "ui/exceptions.h"

namespace masterfiles {

TFrmMPROVEID*& FrmMPROVEID() {
    static TFrmMPROVEID* f = nullptr;
    return f;
}

TFrmMPROVEID::TFrmMPROVEID(QWidget* parent) : TFrmMBase(parent), anterior_(FrmMPROVEID()) {
    setObjectName(QStringLiteral("FrmMPROVEID"));
    setCaption(QStringLiteral("Manteniment de Proveïdors"));
    setHint(QStringLiteral("Mantenimiento de Proveedores"));
    HelpContext = 303;

    auto columna = [this](const char* nom, const char* etiqueta, int amplada) {
        ui::Field& f = TG.DeclareField(QString::fromLatin1(nom));
        f.DisplayLabel = QString::fromUtf8(etiqueta);
        if (amplada > 0) f.DisplayWidth = amplada;
    };
    columna("NCODIPR", "Codi", 7);
    TG.AddCalcField(QStringLiteral("nomtot"), dbf::FieldType::Character, 50);
    columna("nomtot", "Nom", 50);
    columna("CNIF", "NIF", 0);
    GridTG->setColumns({"NCODIPR", "nomtot", "CNIF"});
    TG.OnCalcFields = [this](ui::DataSet& ds) { TGCalcFields(ds); };

    FormCreate();
    CampNomLlista = QStringLiteral("CNOM");
    FrmMPROVEID() = this;
}

TFrmMPROVEID::~TFrmMPROVEID() {
    if (FrmMPROVEID() == this) FrmMPROVEID() = anterior_;
}

QString TFrmMPROVEID::DirectoriTaula() const {
    return core::G().DirArticles;
}
QString TFrmMPROVEID::EmpresaCaption() const {
    return core::G().EmpresaArticles;
}

std::vector<Ordre> TFrmMPROVEID::Ordres() const {
    return {
        {"Codi", "Código", "NCODIPR", "CODIPR", "N", 7},
        {"Nom", "Nombre", "CNOM", "NOM", "C", 50},
        {"NIF", "NIF", "CNIF", "NIF", "C", 9},
    };
}

void TFrmMPROVEID::EtiquetesCastella() {
    TG.FieldByName("NCODIPR").DisplayLabel = QStringLiteral("Código");
    TG.FieldByName("nomtot").DisplayLabel = QStringLiteral("Nombre");
    TG.FieldByName("CNIF").DisplayLabel = QStringLiteral("NIF");
}

void TFrmMPROVEID::TGCalcFields(ui::DataSet& ds) {
    ds.FieldByName("nomtot").setAsString(core::NomEntitat(ds.FieldByName("CNOM").AsString(),
                                                          ds.FieldByName("CNOMPROPI").AsString(),
                                                          ds.FieldByName("CGENERE").AsString(), "C"));
}

std::unique_ptr<ui::Form> TFrmMPROVEID::CreaFitxa() {
    return std::make_unique<TFrmDPROVEID>(this);
}

void TFrmMPROVEID::TgBeforeDelete() {
    const QString codi = TG.FieldByName("NCODIPR").AsString();
    const QString propietaria = core::G().EmpresaArticles;
    // The articles live with the suppliers: only the owner has them. Vouchers belong to every
    // company that buys from these suppliers.
    const std::vector<Prova> articles{{"ARTIC.DBF", "CODIPR", "Articles", "CCODIART"}};
    const std::vector<Prova> compres{{"COMPRES.DBF", "CODIPR", "Compres i despeses", "NNUMC"}};
    if (CodiUsat(codi, propietaria, {}, articles)) ui::Abort();
    if (CodiUsat(codi, propietaria, QStringLiteral("A"), compres)) ui::Abort();
}

} // namespace masterfiles
