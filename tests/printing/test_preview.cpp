#include "core/globals.h"
#include "core/ordres.h"
#include "core/ppal.h"
#include "dbf/memory_dataset.h"
#include "printing/preview.h"
#include "report/printer.h"
#include "report/report.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace printing;

namespace {

// A listing of `rows` rows, one band of 100 pixels each: about ten rows a page.
std::shared_ptr<const report::Document> listing(int rows) {
    dbf::MemoryDataset data("rows", {{"N", dbf::FieldType::Numeric, 5, 0}});
    for (int i = 0; i < rows; ++i) data.addRow({dbf::Value(i)});
    data.first();
    report::Report r;
    r.setDataset(&data);
    report::Band& detail = r.addBand(report::BandType::Detail, "Detail", 100);
    r.create<report::Label>("Text", &detail).setCaption("row");
    return r.prepare();
}

}  // namespace

TEST(PreviewWindow, PagesAndZoom) {
    core::ValorsInicials();
    core::G().Idioma = "C";
    report::ReportPrinter::instance().setDocument(listing(1));
    TPrevForm one;
    one.FormShow();
    EXPECT_EQ(one.SpinEdit1->maximum(), 1);
    EXPECT_EQ(one.EdTotPag->Text(), "1");
    EXPECT_EQ(one.SpinEdit2->minimum(), 10);
    EXPECT_EQ(one.SpinEdit2->maximum(), 300);
    EXPECT_EQ(one.SpinEdit2->singleStep(), 10);

    report::ReportPrinter::instance().setDocument(listing(40));
    TPrevForm w;
    w.resize(900, 700);
    w.FormShow();
    const int pages = report::ReportPrinter::instance().pageCount();
    ASSERT_GT(pages, 1);
    EXPECT_EQ(w.EdTotPag->Text(), QString::number(pages));
    EXPECT_EQ(w.SpinEdit2->Value(), w.QRPreview1->zoom());  // fitted to the width on opening
    w.SpinEdit2->setValue(150);
    EXPECT_EQ(w.QRPreview1->zoom(), 150);
    w.SpinEdit1->setValue(2);
    EXPECT_EQ(w.QRPreview1->pageNumber(), 2);
    EXPECT_EQ(w.QRPreview1->zoom(), 150);  // changing the page keeps the zoom
    w.BbnZoomVerClick();
    EXPECT_EQ(w.SpinEdit2->Value(), w.QRPreview1->zoom());
}

TEST(PreviewWindow, SpanishTexts) {
    core::ValorsInicials();
    core::G().Idioma = "E";
    report::ReportPrinter::instance().setDocument(listing(3));
    TPrevForm w;
    w.FormShow();
    EXPECT_EQ(w.Caption(), "Visualizar Listado");
    EXPECT_EQ(w.LblPag->Caption(), "Página:");
}

TEST(PreviewWindow, ReportsPreviewThroughTheMainWindow) {
    core::ValorsInicials();
    Registra();
    core::TFrmPpal ppal;  // hooks the reports' preview to the program's window
    int shown = 0;
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<TPrevForm*>(QApplication::activeModalWidget())) {
            ++shown;
            w->BtnSortirClick();
        }
    });
    report::ReportPrinter::instance().setDocument(listing(3));
    report::ReportPrinter::instance().preview();
    EXPECT_EQ(shown, 1);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
