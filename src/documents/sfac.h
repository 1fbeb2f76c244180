// The two dialogs of the batch invoicing runs (facturacio.h): by template and by delivery notes.
// "Facturar" checks the dates and the numbering, asks for confirmation, runs the process under the
// progress bar and tells how it ended; whatever it shows, the dialog then closes.
#pragma once

#include "documents/facturacio.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace documents {

// What both dialogs share: the invoice date, the buttons, the progress bar and the end of a run.
class TFrmSFacBase : public ui::Form {
    Q_OBJECT
public:
    ui::Label* LblDatfra = nullptr;
    ui::Edit* EdDatfra = nullptr;
    ui::Button* bbnFacturar = nullptr;
    ui::Button* bbnSortir = nullptr;
    ui::ProgressBar* Gauge1 = nullptr;

    virtual void FormShow();
    virtual void bbnFacturarClick() = 0;

protected:
    TFrmSFacBase(const char* nom, const QString& caption, const QString& hint, int alcada, QWidget* parent);

    // The date of a masked edit; false (after "S'han d'ompir les dates.") when it is empty.
    static bool LlegeixData(ui::Edit* edit, QDate& data);
    // The confirmation, with the run's own words; true on Yes.
    static bool Confirma(const QString& catala, const QString& castella);
    // The progress bar, shown for the run.
    ProgresLot Progres();
    // Tells how the run ended: where it stopped and how many invoices it made, what it left out.
    static void Informa(const ResultatLot& r);
};

class TFrmSFacPlan : public TFrmSFacBase {
    Q_OBJECT
public:
    explicit TFrmSFacPlan(QWidget* parent = nullptr);

    ui::Label* LblNNumPla = nullptr;
    ui::Edit* EdNNumPla = nullptr;
    ui::SpeedButton* SBtnPLAN = nullptr;
    ui::Label* LblPLAN_CNOMCLI = nullptr;

    void bbnFacturarClick() override;
    void SBtnPLANClick() { BuscaPLAN(); }
    void BuscaPLAN();
    void EdNNumPlaKeyDown(ui::Word& key, ui::TShiftState shift);
    void EdNNumPlaExit();
};

class TFrmSFacAlba : public TFrmSFacBase {
    Q_OBJECT
public:
    explicit TFrmSFacAlba(QWidget* parent = nullptr);

    ui::Label* LblDatfins = nullptr;
    ui::Edit* EdDatfins = nullptr;

    void FormShow() override;
    void bbnFacturarClick() override;
};

// The commands of the menu items "Facturacioplan1" and "Facturacioalba1".
void RegistraFacturacio();

} // namespace documents
