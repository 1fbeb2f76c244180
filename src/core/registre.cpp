#include "core/registre.h"

#include "core/arxius.h"
#include "core/cataleg.h"
#include "core/cfg.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/ordres.h"

namespace core {

void RegistraOrdresCore() {
    RegistraOrdresEmpreses();
    RegistraOrdre("REIN", [] {
        TFrmGauge gauge;
        gauge.setCaption(G().TitolAplicacio.str() +
                         (G().Idioma == "C" ? ": Reindexant..." : ": Reindexando..."));
        gauge.Tag = 1;
        GaugeActiu() = &gauge;
        struct Fi {
            ~Fi() { GaugeActiu() = nullptr; }
        } fi;
        gauge.Show();
        gauge.FormActivate();
        gauge.Close();
    });
    RegistraOrdre("Preferencies", [] {
        TFrmCFG cfg;
        cfg.ShowModal();
    });
    RegistraOrdre("Numeracions1", [] {
        TFrmNumera numera;
        numera.ShowModal();
    });
    RegistraOrdre("RecalcularEstoc1", [] {
        TFrmGauge gauge;
        gauge.setCaption(TextIdioma("Recalculant estoc", "Recalculando estoc"));
        gauge.Show();
        bool iniciat = false;
        FArx()->RecalculaEstoc([&](long fet, long maxim) {
            if (!iniciat) {
                gauge.setMaxim(maxim);
                iniciat = true;
            }
            (void)fet;
            gauge.avanca(1);
        });
        gauge.Close();
    });
}

}  // namespace core
