#include "documents/mplan.h"

#include "core/globals.h"
#include "core/ordres.h"
#include "documents/dplan.h"
#include "documents/malba.h"

namespace documents {

TFrmMPLAN::TFrmMPLAN(QWidget* parent) : masterfiles::TFrmMBase(parent) {
    setObjectName(QStringLiteral("FrmMPLAN"));
    setCaption(QString::fromUtf8("Manteniment de Plantilles de facturació"));
    setHint(QString::fromUtf8("Mantenimiento de Plantillas de facturación"));
    HelpContext = 313;

    ui::Field& numero = TG.DeclareField(QStringLiteral("NNUMFRA"));
    numero.DisplayLabel = QString::fromUtf8("Número");
    numero.DisplayWidth = 10;
    ui::Field& nom = TG.DeclareField(QStringLiteral("CNOMCLI"));
    nom.DisplayLabel = QStringLiteral("Client");
    nom.DisplayWidth = 48;
    GridTG->setColumns({"NNUMFRA", "CNOMCLI"});

    FormCreate();
    CampNomLlista = QStringLiteral("CNOMCLI");
}

TFrmMPLAN::~TFrmMPLAN() = default;

QString TFrmMPLAN::DirectoriTaula() const {
    return core::G().DirEmpresa;
}

QString TFrmMPLAN::EmpresaCaption() const {
    return core::G().EmpresaActual;
}

std::vector<masterfiles::Ordre> TFrmMPLAN::Ordres() const {
    return {
        {"Número", "Número", "NNUMFRA", "NUMFRA", "N", 7},
        {"Descripció", "Descripción", "CNOMCLI", "NOMCLI", "C", 40},
    };
}

void TFrmMPLAN::EtiquetesCastella() {
    TG.FieldByName(QStringLiteral("CNOMCLI")).DisplayLabel = QString::fromUtf8("Descripción");
}

std::unique_ptr<ui::Form> TFrmMPLAN::CreaFitxa() {
    return std::make_unique<TFrmDPLAN>(this);
}

void TFrmMPLAN::EsborraFila() {
    EsborraDeLlista(TG, TipusPlantilla(), TG.FieldByName(QStringLiteral("NNUMFRA")).AsFloat());
}

void RegistraPlantilles() {
    RegistraLlista<TFrmMPLAN>(QStringLiteral("Plantilles1"));
}

} // namespace documents
