// The window every previewed report is shown in: pages, zoom, print, leave.
#pragma once

#include "report/preview.h"
#include "ui/form.h"

namespace printing {

class TPrevForm : public ui::Form {
    Q_OBJECT
public:
    explicit TPrevForm(QWidget* parent = nullptr);

    ui::Panel* Panel1;
    ui::Label *LblPag, *Label2, *Label3;
    ui::SpinEdit *SpinEdit1, *SpinEdit2;
    ui::Edit* EdTotPag;
    ui::Button *BbnZoomVer, *BBnZoomHor, *bbn_Imprimir, *BtnSortir;
    report::PreviewWidget* QRPreview1;

    void FormShow();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void BbnZoomVerClick();
    void BBnZoomHorClick();
    void bbn_ImprimirClick();
    void BtnSortirClick();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool syncing_ = false;
};

// Registers the preview window as the reports' preview (the main window's Visualitza).
void Registra();

}  // namespace printing
