#include "printing/preview.h"

#include "core/globals.h"
#include "core/ordres.h"
#include "printing/disseny.h"
#include "printing/lregistre.h"
#include "printing/registre.h"
#include "report/printer.h"

#include <QResizeEvent>

namespace printing {

TPrevForm::TPrevForm(QWidget* parent) : ui::Form(parent) {
    setObjectName("PrevForm");
    setCaption("Visualitzar Llistat");
    setPosition(ui::FormPosition::poScreenCenter);
    setClientSize(800, 600);
    Panel1 = ui::NewPanel(this, "Panel1", {0, 0, 800, 49});
    LblPag = ui::NewLabel(Panel1, "LblPag", {8, 16, 50, 16}, "Pàgina:");
    SpinEdit1 = ui::NewSpinEdit(Panel1, "SpinEdit1", {60, 12, 60, 24}, 1, 1, 1);
    Label2 = ui::NewLabel(Panel1, "Label2", {126, 16, 20, 16}, "de");
    EdTotPag = ui::NewEdit(Panel1, "EdTotPag", {148, 12, 50, 24});
    EdTotPag->setReadOnly(true);
    EdTotPag->setFocusPolicy(Qt::NoFocus);
    Label3 = ui::NewLabel(Panel1, "Label3", {214, 16, 36, 16}, "Zoom");
    SpinEdit2 = ui::NewSpinEdit(Panel1, "SpinEdit2", {252, 12, 64, 24}, 10, 300, 100);
    SpinEdit2->setSingleStep(10);
    BbnZoomVer = ui::NewButton(Panel1, "BbnZoomVer", {326, 10, 32, 28}, "▯");
    BbnZoomVer->setToolTip("Zoom Vertical");
    BBnZoomHor = ui::NewButton(Panel1, "BBnZoomHor", {362, 10, 32, 28}, "▭");
    BBnZoomHor->setToolTip("Zoom Horz.");
    bbn_Imprimir = ui::NewButton(Panel1, "bbn_Imprimir", {410, 10, 90, 28}, "&Imprimir");
    BtnSortir = ui::NewButton(Panel1, "BtnSortir", {506, 10, 90, 28}, "&Sortir");
    BtnSortir->setCancel(true);
    QRPreview1 = new report::PreviewWidget(ui::ContainerOf(this));
    ui::Place(QRPreview1, "QRPreview1", {0, 49, 800, 551});

    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    SpinEdit2->OnChange = [this] { SpinEdit2Change(); };
    BbnZoomVer->OnClick = [this] { BbnZoomVerClick(); };
    BBnZoomHor->OnClick = [this] { BBnZoomHorClick(); };
    bbn_Imprimir->OnClick = [this] { bbn_ImprimirClick(); };
    BtnSortir->OnClick = [this] { BtnSortirClick(); };
    OnShow = [this] { FormShow(); };
}

void TPrevForm::resizeEvent(QResizeEvent* e) {
    ui::Form::resizeEvent(e);
    Panel1->setGeometry(0, 0, ClientWidth(), 49);
    QRPreview1->setGeometry(0, 49, ClientWidth(), std::max(0, ClientHeight() - 49));
}

void TPrevForm::FormShow() {
    if (core::G().Idioma == "E") {
        LblPag->setCaption("Página:");
        BtnSortir->setText("&Salir");
        setCaption("Visualizar Listado");
    }
    report::ReportPrinter& printer = report::ReportPrinter::instance();
    QRPreview1->setDocument(printer.document());
    const int pages = printer.pageCount();
    syncing_ = true;
    SpinEdit1->setMinimum(1);
    SpinEdit1->setMaximum(std::max(1, pages));
    SpinEdit1->setValue(1);
    syncing_ = false;
    EdTotPag->setText(QString::number(pages));
    BBnZoomHorClick();
}

void TPrevForm::SpinEdit1Change() {
    if (!syncing_) QRPreview1->setPageNumber(SpinEdit1->Value());
}

void TPrevForm::SpinEdit2Change() {
    if (!syncing_) QRPreview1->setZoom(SpinEdit2->Value());
}

void TPrevForm::BbnZoomVerClick() {
    const int zoom = QRPreview1->zoomToFit();
    syncing_ = true;
    SpinEdit2->setValue(zoom);
    syncing_ = false;
}

void TPrevForm::BBnZoomHorClick() {
    const int zoom = QRPreview1->zoomToWidth();
    syncing_ = true;
    SpinEdit2->setValue(zoom);
    syncing_ = false;
}

void TPrevForm::bbn_ImprimirClick() {
    // The dialog hands the copies and the chosen pages to the printer object, which prints them
    // unless the run that made the pages was cancelled.
    report::ReportPrinter::instance().printWithDialog(this, QRPreview1->pageNumber());
}

void TPrevForm::BtnSortirClick() { Close(); }

void Registra() {
    core::RegistraOrdre("Visualitza", [] {
        TPrevForm form;
        form.setWindowState(Qt::WindowMaximized);
        form.ShowModal();
    });
    RegistraImpressions();
    RegistraLlistats();
    RegistraDisseny();
}

}  // namespace printing
