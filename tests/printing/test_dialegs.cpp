// The print dialogs: what they show, their edits and options, copies, and the silent path the
// document forms take after a save.
#include "printing_fixture.h"

#include "core/busca.h"
#include "core/ordres.h"
#include "documents/impressio.h"
#include "printing/llistats.h"
#include "printing/preview.h"
#include "printing/simpalba.h"
#include "printing/simpreb.h"
#include "ui/messages.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace printing;

namespace {

class Dialogs : public prtest::Company {
protected:
    // The numbers of the documents each preview shows, one list per preview.
    std::vector<std::vector<std::string>> previewedNumbers(const char* title) {
        std::vector<std::vector<std::string>> out;
        for (const auto& doc : previews) {
            std::vector<std::string> numbers;
            for (const report::Page& page : doc->pages)
                for (size_t i = 0; i + 1 < page.items.size(); ++i)
                    if (page.items[i].text == QString::fromUtf8(title))
                        numbers.push_back(page.items[i + 1].text.toStdString());
            out.push_back(numbers);
        }
        return out;
    }
};

// Runs `script` on the search form once it is up, then closes it.
void whenSearchUp(std::function<void(core::TFrmBusca&)> script) {
    QTimer::singleShot(10, [script] {
        auto* f = qobject_cast<core::TFrmBusca*>(QApplication::activeModalWidget());
        if (!f) return whenSearchUp(script);
        script(*f);
        f->QDialog::done(ui::mrCancel);
    });
}

} // namespace

TEST_F(Dialogs, OpeningShowsTheCompanysCopiesAndLayouts) {
    struct Case {
        const char* factura;
        const char* albara;
        const char* rebut;
        const char* shownFactura;
        const char* shownAlbara;
        const char* shownRebut;
    };
    for (const Case& c : {Case{"", "", "", "Estandard", "Estandard", "Estandard"},
                          Case{"FRA1.DBF", "", "", "FRA1.DBF", "Estandard", "Estandard"},
                          Case{"", "ALB.DBF", "REB.DBF", "Estandard", "ALB.DBF", "REB.DBF"}}) {
        core::G().FormatFactura = c.factura;
        core::G().FormatAlbara = c.albara;
        core::G().FormatRebut = c.rebut;
        core::G().CopiesFactura = 3;
        core::G().CopiesAlbara = 4;
        TFrmLlistats l;
        l.FormShow();
        EXPECT_EQ(l.LblFMT->Caption(), c.shownFactura);
        EXPECT_EQ(l.EdNUMCOP->Text(), "3");
        TFrmSImpAlba a;
        a.FormShow();
        EXPECT_EQ(a.LblFMT->Caption(), c.shownAlbara);
        EXPECT_EQ(a.EdNUMCOP->Text(), "4");
        TFrmSImpReb r(documents::CapcaleraRebut{});
        r.FormShow();
        EXPECT_EQ(r.LblFMT->Caption(), c.shownRebut);
    }
}

TEST_F(Dialogs, ReceiptDialogTakesTheInvoice) {
    documents::CapcaleraRebut cap;
    cap.NNUMFRA = 1234567;
    cap.DATFRA = {2024, 1, 31};
    cap.DATACOB = {2024, 2, 29};
    cap.NTOTAL = 1500.5;
    TFrmSImpReb r(cap);
    r.FormShow();
    EXPECT_EQ(r.EdData->Text(), "29/02/2024");
    EXPECT_EQ(r.EdTotal->Text(), "1500,5");
    EXPECT_EQ(r.EdConcepte->Text(), "N. Fra.  1.234.567  del  31/01/2024");
    EXPECT_EQ(r.EdLocal->Text(), "Manlleu");
}

TEST_F(Dialogs, SpanishTexts) {
    core::G().Idioma = "E";
    TFrmLlistats l;
    l.FormShow();
    EXPECT_EQ(l.RGOrdrefres->Items(), (QStringList{"Número Factura", "Código Cliente"}));
    EXPECT_EQ(l.RGVolumc->Items(),
              (QStringList{"Cualquier volumen", "Proveedores con operaciones superiores a:"}));
    EXPECT_EQ(l.LblCopies->Caption(), "Copias:");
    TFrmSImpAlba a;
    a.FormShow();
    EXPECT_EQ(a.Caption(), "Imprimir Albaranes");
    EXPECT_EQ(a.LblDesdeFra->Caption(), "Desde albarán:");
}

TEST_F(Dialogs, LeavingTheFirstNumberFillsTheLast) {
    struct Case {
        const char* first;
        const char* last;
        const char* after;
    };
    for (const Case& c : {Case{"10", "0", "10"}, Case{"10", "12", "12"}, Case{"0", "0", "0"}}) {
        TFrmLlistats l;
        TFrmSImpAlba a;
        for (auto [first, last, exit] :
             {std::tuple{l.EdDesdeFra, l.EdFinsFra, std::function<void()>([&] { l.EdDesdeFraExit(); })},
              {l.EdDesdefra1, l.EdFinsFRA1, [&] { l.EdDesdefra1Exit(); }},
              {a.EdDesdeFra, a.EdFinsFra, [&] { a.EdDesdeFraExit(); }}}) {
            first->setText(c.first);
            last->setText(c.last);
            exit();
            EXPECT_EQ(last->Text(), c.after)
                << first->objectName().toStdString() << " " << c.first << "/" << c.last;
        }
    }
}

TEST_F(Dialogs, CopiesRunTheReportOncePerCopy) {
    addDocument(false, 21, 1, 1, {{"NTOTAL", 10.5}});
    addDocument(true, 31, 1, 1, {{"NTOTAL", 10.5}});
    struct Case {
        const char* copies;
        size_t previews;
        bool error;
    };
    for (const Case& c : {Case{"2", 2, false}, Case{" 1", 1, false}, Case{"0", 0, false},
                          Case{"-3", 0, false}, Case{"dos", 0, true}, Case{"1.5", 0, true}}) {
        SCOPED_TRACE(c.copies);
        TFrmLlistats l;
        l.MostraPagina("Factures");
        l.EdDesdeFra->setText("21");
        l.EdFinsFra->setText("21");
        l.EdNUMCOP->setText(c.copies);
        TFrmSImpAlba a;
        a.EdDesdeFra->setText("31");
        a.EdFinsFra->setText("31");
        a.EdNUMCOP->setText(c.copies);
        for (ui::Button* b : {l.bbnLlistar, a.bbnLlistar}) {
            previews.clear();
            ui::ScopedMessageResponder answers;
            b->Click();
            EXPECT_EQ(previews.size(), c.previews);
            EXPECT_EQ(answers.requests().size(), c.error ? 1u : 0u);
        }
    }
}

// After a save the document forms print without showing the dialog: the range of the one number,
// the company's copies.
TEST_F(Dialogs, DocumentFormsPrintThroughTheRegisteredDialogs) {
    addDocument(false, 124, 1, 1);
    addDocument(false, 125, 1, 2);
    addDocument(false, 126, 1, 1);
    addDocument(true, 125, 1, 1);
    addDocument(true, 77, 1, 1);
    core::G().CopiesFactura = 2;
    core::G().CopiesAlbara = 1;
    Registra();
    EXPECT_TRUE(documents::ImprimeixFactura(125));
    EXPECT_EQ(previewedNumbers("Factura Número:"), (std::vector<std::vector<std::string>>{{"125"}, {"125"}}));
    previews.clear();
    EXPECT_TRUE(documents::ImprimeixAlbara(77));
    EXPECT_EQ(previewedNumbers("Albarà Número:"), (std::vector<std::vector<std::string>>{{"77"}}));

    // The receipt dialog is shown.
    previews.clear();
    QTimer::singleShot(10, [] {
        if (auto* r = qobject_cast<TFrmSImpReb*>(QApplication::activeModalWidget())) r->bbnLlistar->Click();
    });
    documents::CapcaleraRebut cap;
    cap.NNUMFRA = 125;
    cap.NTOTAL = 42;
    EXPECT_TRUE(documents::ImprimeixRebut(cap));
    EXPECT_EQ(previews.size(), 1u);

    EXPECT_TRUE(core::OrdreDe("ImprimirFactures1"));
    EXPECT_TRUE(core::OrdreDe("ImprimirAlbarans1"));
}

TEST_F(Dialogs, ListingOptions) {
    TFrmLlistats l;
    l.MostraPagina("LlisFres");
    l.FormShow();
    const auto shown = [](QWidget* w) { return !w->isHidden(); };
    EXPECT_FALSE(l.ChkDetFres->isEnabled());
    EXPECT_FALSE(shown(l.RGVolum));
    l.RGOrdrefres->setItemIndex(1);
    EXPECT_TRUE(l.ChkDetFres->isEnabled());
    EXPECT_TRUE(shown(l.RGVolum));
    EXPECT_TRUE(shown(l.EdSuperior));
    EXPECT_FALSE(l.EdSuperior->isEnabled());
    l.RGVolum->setItemIndex(1);
    EXPECT_TRUE(l.EdSuperior->isEnabled());
    EXPECT_EQ(l.EdSuperior->focusPolicy(), Qt::StrongFocus);
    l.RGVolum->setItemIndex(0);
    EXPECT_FALSE(l.EdSuperior->isEnabled());
    EXPECT_EQ(l.EdSuperior->focusPolicy(), Qt::NoFocus);
    l.ChkDetFres->setChecked(true);
    EXPECT_FALSE(shown(l.RGVolum));
    l.ChkDetFres->setChecked(false);
    EXPECT_TRUE(shown(l.RGVolum));
    l.ChkDetFres->setChecked(true);
    l.RGOrdrefres->setItemIndex(0);
    EXPECT_FALSE(l.ChkDetFres->isChecked());
    EXPECT_FALSE(l.ChkDetFres->isEnabled());
    EXPECT_FALSE(shown(l.RGVolum));
    EXPECT_FALSE(shown(l.EdSuperior));
    // The vouchers' page follows the same rules with its own controls.
    l.RGOrdreComp->setItemIndex(1);
    EXPECT_TRUE(l.ChkDetComp->isEnabled());
    EXPECT_TRUE(shown(l.RGVolumc));
    EXPECT_FALSE(l.ChkDetFres->isEnabled());

    // Each listing page hands over to its listing.
    Registra();
    for (const char* page : {"LlisFres", "Compres"}) {
        SCOPED_TRACE(page);
        l.MostraPagina(page);
        ui::ScopedMessageResponder answers;
        previews.clear();
        l.bbnLlistarClick();
        for (const ui::MessageRequest& r : answers.requests())
            EXPECT_NE(r.text, "Aquesta funció encara no està disponible.");
        EXPECT_EQ(previews.size(), 1u);
    }
    EXPECT_EQ(FrmLlistats(), &l);
}

// F4 in a number edit opens the search of its kind, at the highest numbers when the edit holds none.
TEST_F(Dialogs, F4SearchesFromTheEditsNumber) {
    for (double n : {12, 57, 90})
        addDocument(false, n, 1, 0);
    struct Case {
        const char* text;
        const char* position;
    };
    for (const Case& c : {Case{"", "9999999"}, Case{"0", "9999999"}, Case{"57", "57"}}) {
        TFrmLlistats l;
        l.show();
        l.EdDesdeFra->setText(c.text);
        QString position;
        int kind = -1;
        bool maintenance = true;
        whenSearchUp([&](core::TFrmBusca& f) {
            position = f.TextPosicio;
            kind = f.Tag;
            maintenance = f.BtnAltes->isVisible();
        });
        l.EdDesdeFra->setFocus();
        QTest::keyClick(l.EdDesdeFra, Qt::Key_F4);
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_EQ(kind, core::TipusCerca::Factura);
        EXPECT_FALSE(maintenance);
    }
    // The chosen number goes into the edit.
    addDocument(true, 31, 1, 0);
    TFrmSImpAlba a;
    a.show();
    QTimer::singleShot(10, [] {
        if (auto* f = qobject_cast<core::TFrmBusca*>(QApplication::activeModalWidget())) f->BtnSelecClick();
    });
    a.SpBFFRESFins->OnClick();
    EXPECT_EQ(a.EdFinsFra->Text(), "31");
}
