#include "documents/mfres.h"

#include "core/globals.h"
#include "core/ordres.h"
#include "documents/desa.h"
#include "documents/dfres.h"
#include "documents/mcompres.h"
#include "documents/malba.h"
#include "documents/mplan.h"
#include "documents/sfac.h"
#include "core/dialegs.h"

namespace documents {

TFrmMFRES::TFrmMFRES(QWidget* parent) : masterfiles::TFrmMBase(parent) {
    setObjectName(QStringLiteral("FrmMFRES"));
    setCaption(QStringLiteral("Manteniment de Factures"));
    setHint(QStringLiteral("Mantenimiento de Facturas"));
    HelpContext = 302;

    auto columna = [this](const char* nom, const char* etiqueta, int amplada, bool visible = true) {
        ui::Field& f = TG.DeclareField(QString::fromLatin1(nom));
        f.DisplayLabel = QString::fromUtf8(etiqueta);
        if (amplada > 0) f.DisplayWidth = amplada;
        f.Visible = visible;
    };
    columna("NNUMFRA", "Número", 7);
    columna("DATFRA", "Data", 0);
    columna("CNOMCLI", "Client", 40);
    columna("NCODICL", "Client", 0, false);
    columna("TIPFRA", "Tipus", 0, false);
    GridTG->setColumns({"NNUMFRA", "DATFRA", "CNOMCLI"});

    bbnCobrar = ui::NewButton(this, "bbnCobrar", {538, 152, 94, 30}, "Cob&rar", "Cob&rar");
    bbnCobrar->OnClick = [this] { bbnCobrarClick(); };

    FormCreate();
    CampNomLlista = QStringLiteral("CNOMCLI");
}

TFrmMFRES::~TFrmMFRES() = default;

QString TFrmMFRES::DirectoriTaula() const {
    return core::G().DirEmpresa;
}

QString TFrmMFRES::EmpresaCaption() const {
    return core::G().EmpresaActual;
}

std::vector<masterfiles::Ordre> TFrmMFRES::Ordres() const {
    return {
        {"Número", "Número", "NNUMFRA", "NUMFRA", "N", 7},
        {"Data", "Fecha", "DATFRA", "DATFRA", "D", 10},
        {"Nom client", "Cliente", "CNOMCLI", "NOMCLI", "C", 40},
    };
}

void TFrmMFRES::EtiquetesCastella() {
    TG.FieldByName(QStringLiteral("DATFRA")).DisplayLabel = QStringLiteral("Fecha");
    TG.FieldByName(QStringLiteral("CNOMCLI")).DisplayLabel = QStringLiteral("Cliente");
}

void TFrmMFRES::ActivaBotons(bool actius) {
    masterfiles::TFrmMBase::ActivaBotons(actius);
    if (bbnCobrar) bbnCobrar->setEnabled(actius);
}

std::unique_ptr<ui::Form> TFrmMFRES::CreaFitxa() {
    return std::make_unique<TFrmDFRES>(this);
}

void TFrmMFRES::EsborraFila() {
    EsborraDeLlista(TG, TipusFactura(), TG.FieldByName(QStringLiteral("NNUMFRA")).AsFloat());
}

void Registra() {
    RegistraLlista<TFrmMFRES>(QStringLiteral("Vendes1"));
    RegistraAlbarans();
    RegistraPlantilles();
    RegistraCompres();
    RegistraFacturacio();
}

} // namespace documents
