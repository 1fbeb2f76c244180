#include "printing/registre.h"

#include "core/dialegs.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "documents/impressio.h"
#include "printing/llistats.h"
#include "printing/simpalba.h"
#include "printing/simpreb.h"
#include "ui/format.h"

namespace printing {

void RegistraImpressions() {
    documents::Impressions impressions;
    // After a save the dialogs run without showing: the number, the company's copies, print.
    impressions.Factura = [](double numero) {
        TFrmLlistats d;
        d.MostraPagina(QStringLiteral("Factures"));
        d.setCaption(QStringLiteral("LListar factures"));
        d.setHint(QStringLiteral("Listar facturas"));
        d.EdDesdeFra->setText(ui::FloatToStr(numero));
        d.EdFinsFra->setText(ui::FloatToStr(numero));
        d.EdNUMCOP->setText(QString::number(core::G().CopiesFactura));
        d.bbnLlistarClick();
    };
    impressions.Albara = [](double numero) {
        TFrmSImpAlba d;
        d.EdDesdeFra->setText(ui::FloatToStr(numero));
        d.EdFinsFra->setText(ui::FloatToStr(numero));
        d.EdNUMCOP->setText(QString::number(core::G().CopiesAlbara));
        d.bbnLlistarClick();
    };
    impressions.Rebut = [](const documents::CapcaleraRebut& capcalera) {
        TFrmSImpReb d(capcalera);
        d.ShowModal();
    };
    documents::RegistraImpressions(std::move(impressions));

    core::RegistraOrdre(QStringLiteral("ImprimirFactures1"), [] {
        TFrmLlistats d;
        d.MostraPagina(QStringLiteral("Factures"));
        d.setCaption(QStringLiteral("Imprimir factures"));
        d.setHint(QStringLiteral("Imprimir facturas"));
        d.ShowModal();
    });
    core::RegistraOrdre(QStringLiteral("ImprimirAlbarans1"), [] {
        TFrmSImpAlba d;
        d.ShowModal();
    });
}

} // namespace printing
