// The layout designer, driven as its user drives it: the menu, presses and releases on the bands
// and controls, the stretch handle's keys, and the properties dialog answered while it is up. What
// it saves is read back as a layout file, and printed.
#include "printing_fixture.h"

#include "printing/disseny.h"
#include "printing/handles.h"
#include "printing/llistats.h"
#include "printing/prop.h"
#include "printing/simpalba.h"
#include "ui/messages.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <deque>

using namespace printing;

namespace {

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p = {2, 0}) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button,
                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void click(QWidget* w, Qt::MouseButton button) {
    mouse(w, QEvent::MouseButtonPress, button);
    mouse(w, QEvent::MouseButtonRelease, button);
}
void key(QWidget* w, Qt::Key k, int times = 1) {
    for (int i = 0; i < times; ++i) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
    }
}

// Runs `script` on the properties dialog once a release of the right button opened it.
void properties(QWidget* control, std::function<void(TFrmProp&)> script) {
    mftest::whenUp<TFrmProp>(std::move(script));
    click(control, Qt::RightButton);
}
void ok(TFrmProp& p) {
    p.BbnGravar->Click();
}

FilaFormat* rowOf(std::vector<FilaFormat>& rows, const std::string& name) {
    for (FilaFormat& f : rows)
        if (f.name == name) return &f;
    return nullptr;
}

FilaFormat line(const char* name, const char* band, int top) {
    FilaFormat f;
    f.name = name;
    f.band = band;
    f.cls = "TQRShape";
    f.rowKind = "R";
    f.visible = true;
    f.left = 10;
    f.top = top;
    f.width = 300;
    f.height = 1;
    f.shape = "HorLine";
    f.penWidth = 1;
    return f;
}

std::vector<FilaFormat> templateRows(TipusFormat t) {
    return install::LayoutTemplateRows(NomTipusFormat(t).toStdString());
}

class Designer : public prtest::Company {
protected:
    void SetUp() override {
        prtest::Company::SetUp();
        ui::SetCommonDialogResponder([this](ui::CommonDialogRequest& r) {
            asked.push_back(r);
            if (dialogs.empty()) return false;
            auto answer = std::move(dialogs.front());
            dialogs.pop_front();
            return answer(r);
        });
    }
    void TearDown() override {
        ui::SetCommonDialogResponder(nullptr);
        prtest::Company::TearDown();
    }

    // The next file dialog chooses `file` (a bare name is taken in the kind's directory).
    void choose(const QString& file) {
        dialogs.push_back([file](ui::CommonDialogRequest& r) {
            r.fileName = file.contains('/') ? file : r.initialDir + "/" + file;
            return true;
        });
    }

    std::unique_ptr<TFrmDisseny> designer(TipusFormat t = TipusFormat::Factura) {
        auto d = std::make_unique<TFrmDisseny>(t);
        d->Show();
        return d;
    }
    std::unique_ptr<TFrmDisseny> opened(const QString& file, TipusFormat t = TipusFormat::Factura) {
        auto d = designer(t);
        choose(file);
        d->Obrir1Click();
        return d;
    }
    void saveAs(TFrmDisseny& d, const QString& file) {
        choose(file);
        d.Gravarcom1Click();
    }
    // The band menu of a panel, and one of its items.
    static void bandMenu(TFrmDisseny& d, ui::Panel* panel, ui::MenuItem* item) {
        click(panel, Qt::RightButton);
        EXPECT_EQ(d.BandaActual, panel);
        item->trigger();
        d.PanelMenu->hide();
    }
    std::vector<FilaFormat> saved(const QString& file, TipusFormat t = TipusFormat::Factura) {
        return LlegeixFormat(DirFormat(t), file);
    }
    QStringList layoutFiles(TipusFormat t) const { return QDir(DirFormat(t)).entryList(QDir::Files); }

    std::deque<std::function<bool(ui::CommonDialogRequest&)>> dialogs;
    std::vector<ui::CommonDialogRequest> asked;
};

} // namespace

// Only a layout of the designer's own kind is opened; the kind in its signature may have any case.
TEST_F(Designer, OpensOnlyLayoutsOfItsKind) {
    const QString dir = DirFormat(TipusFormat::Factura);
    auto majuscules = templateRows(TipusFormat::Factura);
    majuscules[0].band = "FMTFRES";
    auto nomMinuscules = templateRows(TipusFormat::Factura);
    nomMinuscules[0].name = "nomformat";
    auto senseSignatura = templateRows(TipusFormat::Factura);
    senseSignatura.erase(senseSignatura.begin());
    struct Case {
        const char* file;
        TipusFormat kind;
        std::vector<FilaFormat> rows;
        bool accepted;
    };
    for (const Case& c : {Case{"MAJ.DBF", TipusFormat::Factura, majuscules, true},
                          Case{"REBUT.DBF", TipusFormat::Rebut, templateRows(TipusFormat::Rebut), false},
                          Case{"MIN.DBF", TipusFormat::Factura, nomMinuscules, false},
                          Case{"SENSE.DBF", TipusFormat::Factura, senseSignatura, false}}) {
        SCOPED_TRACE(c.file);
        GravaFormat(c.kind, dir, c.file, c.rows);
        ui::ScopedMessageResponder answers;
        auto d = opened(c.file);
        EXPECT_EQ(d->isVisible(), c.accepted);
        EXPECT_EQ(!d->Panel1->isHidden(), c.accepted);
        EXPECT_EQ(d->Nou1->isEnabled(), !c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(d->Caption(), QString("Disseny de factures  : %1").arg(c.file));
            EXPECT_EQ(d->ArxiuFormat, c.file);
        } else {
            ASSERT_EQ(answers.requests().size(), 1u);
            EXPECT_EQ(answers.last().text, "Arxiu de format no vàlid.");
            EXPECT_EQ(answers.last().type, ui::MsgDlgType::mtError);
        }
    }
}

// A template of seven bands shows six; the seventh band and its controls are written back as read.
TEST_F(Designer, BandsBeyondTheSixthAreKeptUnshown) {
    auto rows = templateRows(TipusFormat::Factura);
    FilaFormat band = rows[1];
    std::vector<FilaFormat> extra;
    for (const char* name : {"Banda5", "Banda6", "Banda7"}) {
        band.name = name;
        band.top += 100;
        band.descCa = std::string("Banda ") + name;
        extra.push_back(band);
    }
    rows.insert(rows.begin() + 5, extra.begin(), extra.end());
    FilaFormat sisena = line("LSISENA", "Banda6", 4), setena = line("LSETENA", "Banda7", 5);
    setena.penWidth = 3;
    rows.insert(rows.begin() + 20, setena); // among the controls, not last
    rows.push_back(sisena);
    GravaFormat(TipusFormat::Factura, core::G().DirDbgen, "FmtFres.dbf", rows);

    auto d = designer();
    d->Nou1Click();
    for (ui::Panel* p : d->Panels)
        EXPECT_FALSE(p->isHidden()) << p->objectName().toStdString();
    EXPECT_EQ(d->LlistaBandes.size(), 7);
    EXPECT_EQ(d->Control("LSISENA")->parentWidget(), d->Panel6);
    EXPECT_EQ(d->Control("LSETENA"), nullptr);

    saveAs(*d, "SET.DBF");
    auto back = saved("SET.DBF");
    ASSERT_EQ(back.size(), rows.size());
    std::vector<std::string> names, expected;
    for (size_t i = 0; i < rows.size(); ++i) {
        names.push_back(back[i].name);
        expected.push_back(rows[i].name);
    }
    EXPECT_EQ(names, expected);
    for (const char* name : {"Banda7", "LSETENA"})
        EXPECT_EQ(install::LayoutRowFields(*rowOf(back, name)), install::LayoutRowFields(*rowOf(rows, name)))
            << name;
}

// The style of a text is exactly what the layout says, also where the template's is bold.
TEST_F(Designer, TextMadeNonBoldStaysNonBold) {
    auto d = designer();
    d->Nou1Click();
    QWidget* titol = d->Control("LNumfra");
    ASSERT_TRUE(titol && titol->font().bold());
    dialogs.push_back([](ui::CommonDialogRequest& r) {
        EXPECT_EQ(r.kind, ui::CommonDialogRequest::Kind::Font);
        r.font.setBold(false);
        return true;
    });
    properties(titol, [](TFrmProp& p) {
        EXPECT_FALSE(p.EdCaption->isHidden());
        p.BtnFont->Click();
        ok(p);
    });
    EXPECT_FALSE(titol->font().bold());
    saveAs(*d, "NEGRE.DBF");
    auto rows = saved("NEGRE.DBF");
    const FilaFormat* r = rowOf(rows, "LNumfra");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->bold);
    EXPECT_TRUE(r->underline);
    EXPECT_EQ(r->font, "Arial");
    EXPECT_EQ(r->fontSize, 10);

    auto again = opened("NEGRE.DBF");
    ASSERT_TRUE(again->Control("LNumfra"));
    EXPECT_FALSE(again->Control("LNumfra")->font().bold());
    EXPECT_TRUE(again->Control("LNumfra")->font().underline());
}

// Added lines count on from the lines loaded; added texts and lines never take a name in use.
TEST_F(Designer, AddedTextsAndLinesTakeFreeNames) {
    struct Case {
        const char* idioma;
        std::vector<const char*> loaded;
        std::vector<std::string> added;
    };
    const int controls = int(templateRows(TipusFormat::Factura).size()) - 5; // less signature and bands
    // The number the designer would try first for a text added after two lines.
    const std::string lusrTaken = "LUSR" + std::to_string(controls + 4 + 2 + 2);
    for (const Case& c : {Case{"C", {"LINIA1", "LINIA2", "LINIA3"}, {"LINIA4", "LINIA5"}},
                          Case{"C", {"LINIA2", "LINIA3", "LINIA4"}, {"LINIA5", "LINIA6"}},
                          Case{"E", {"LINEA1", "LINEA2", "LINEA3"}, {"LINEA4", "LINEA5"}}}) {
        SCOPED_TRACE(c.added[0]);
        core::G().Idioma = c.idioma;
        auto rows = templateRows(TipusFormat::Factura);
        for (const char* name : c.loaded)
            rows.push_back(line(name, "Peu", 150));
        FilaFormat text = rows.back();
        text.name = lusrTaken;
        text.cls = "TQRLabel";
        text.rowKind = "L";
        text.caption = "Ja hi era";
        rows.push_back(text);
        GravaFormat(TipusFormat::Factura, DirFormat(TipusFormat::Factura), "LIN.DBF", rows);

        auto d = opened("LIN.DBF");
        EXPECT_EQ(d->ComptadorLinies, 3);
        bandMenu(*d, d->Panel4, d->AfegirLinia1);
        bandMenu(*d, d->Panel4, d->AfegirLinia1);
        bandMenu(*d, d->Panel1, d->AfegirTexte1);
        const auto now = d->FilesDisseny();
        ASSERT_EQ(now.size(), rows.size() + 3);
        EXPECT_EQ(now[now.size() - 3].name, c.added[0]);
        EXPECT_EQ(now[now.size() - 2].name, c.added[1]);
        const FilaFormat& nou = now.back();
        EXPECT_EQ(nou.name.rfind("LUSR", 0), 0u);
        EXPECT_EQ(
            std::count_if(now.begin(), now.end(), [&](const FilaFormat& f) { return f.name == nou.name; }),
            1);
        EXPECT_EQ(nou.caption, "Texte");
        EXPECT_EQ(std::tuple(nou.left, nou.top, nou.width, nou.height), std::tuple(1, 1, 44, 16));
        EXPECT_EQ(nou.band, "Capcelera");
        EXPECT_EQ(now[now.size() - 2].band, "Peu");
        EXPECT_EQ(now[now.size() - 2].shape, "HorLine");
        EXPECT_TRUE(d->Modificat);
    }
}

// A band made 20 higher pushes down the bands below it and nothing else; a size that is no number
// keeps the dialog open and changes nothing.
TEST_F(Designer, EnlargingABandMovesTheBandsBelow) {
    auto d = designer();
    d->Nou1Click();
    std::vector<QRect> before;
    for (ui::Panel* p : d->Panels)
        before.push_back(p->geometry());
    bool refused = false;
    mftest::whenUp<TFrmProp>([&](TFrmProp& p) {
        EXPECT_TRUE(p.EdTop->isReadOnly());
        EXPECT_EQ(p.LblNom->Caption(), "Banda de la factura");
        p.EdHeight->setText("3O");
        {
            ui::ScopedMessageResponder answers;
            ok(p);
            QTest::qWait(20);
            refused = p.isVisible() && answers.requests().size() == 1 && answers.last().text.contains("3O");
        }
        p.EdHeight->setText(QString::number(before[1].height() + 20));
        ok(p);
    });
    bandMenu(*d, d->Panel2, d->PropietatsBanda1);
    EXPECT_TRUE(refused);
    EXPECT_EQ(d->Panel1->geometry(), before[0]);
    EXPECT_EQ(d->Panel2->geometry(), before[1].adjusted(0, 0, 0, 20));
    EXPECT_EQ(d->Panel3->geometry(), before[2].translated(0, 20));
    EXPECT_EQ(d->Panel4->geometry(), before[3].translated(0, 20));
    EXPECT_TRUE(d->Modificat);
    const auto rows = d->FilesDisseny();
    EXPECT_EQ(rows[3].name, "DetallArtic");
    EXPECT_EQ(rows[3].top, before[2].top() + 20);
}

// A control hidden and saved comes back hidden, with its "&Recuperar" item, which shows it again.
TEST_F(Designer, HiddenControlsComeBackHidden) {
    auto d = designer();
    d->Nou1Click();
    properties(d->Control("LData"), [](TFrmProp& p) {
        p.ChkVisible->setChecked(false);
        ok(p);
    });
    EXPECT_TRUE(d->Control("LData")->isHidden());
    saveAs(*d, "OCULT.DBF");
    auto rows = saved("OCULT.DBF");
    EXPECT_FALSE(rowOf(rows, "LData")->visible);

    auto again = opened("OCULT.DBF");
    QWidget* data = again->Control("LData");
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isHidden());
    auto* item = again->Recuperar1->findChild<ui::MenuItem*>("RecLData");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Caption(), "Data:");
    EXPECT_FALSE(again->Modificat);
    item->trigger();
    EXPECT_FALSE(data->isHidden());
    EXPECT_TRUE(again->Modificat);
    QApplication::processEvents();
    EXPECT_FALSE(again->Recuperar1->findChild<ui::MenuItem*>("RecLData"));
    // The template's own hidden controls have their items too.
    EXPECT_TRUE(again->Recuperar1->findChild<ui::MenuItem*>("RecLCODCLI"));
}

// "&Gravar" asks a name for a new layout and overwrites an opened one; the name fits the company's
// field or is refused.
TEST_F(Designer, SavingNamesANewLayoutAndOverwritesAnOpenedOne) {
    auto d = designer();
    d->Nou1Click();
    d->Gravar1Click(); // no name given: nothing saved
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ui::CommonDialogRequest::Kind::Save);
    EXPECT_EQ(asked[0].initialDir, DirFormat(TipusFormat::Factura));
    EXPECT_TRUE(layoutFiles(TipusFormat::Factura).isEmpty());
    {
        ui::ScopedMessageResponder answers;
        choose("FACTURES2024.dbf");
        d->Gravar1Click();
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.last().text.contains("12"));
        EXPECT_TRUE(layoutFiles(TipusFormat::Factura).isEmpty());
    }
    choose(tmp.path() + "/NOU"); // another directory, no extension: written as the kind's NOU.dbf
    d->Gravar1Click();
    EXPECT_EQ(layoutFiles(TipusFormat::Factura), QStringList{"NOU.dbf"});
    EXPECT_EQ(d->Caption(), "Disseny de factures  : NOU.dbf");
    EXPECT_FALSE(d->Modificat);

    auto o = opened("NOU.dbf");
    const size_t shown = asked.size();
    click(o->Control("LData"), Qt::LeftButton);
    key(o->StretchHandle1, Qt::Key_Down, 3);
    o->Gravar1Click();
    EXPECT_EQ(asked.size(), shown);
    auto rows = saved("NOU.dbf");
    EXPECT_EQ(rowOf(rows, "LData")->top, 357 + 3);
    EXPECT_FALSE(o->Modificat);
}

// A save that cannot finish leaves the old layout whole and says so; the changes stay on screen.
TEST_F(Designer, FailedSaveKeepsTheOldLayout) {
    GravaFormat(TipusFormat::Factura, DirFormat(TipusFormat::Factura), "VELL.DBF",
                templateRows(TipusFormat::Factura));
    auto d = opened("VELL.DBF");
    properties(d->Control("LData"), [](TFrmProp& p) {
        p.EdCaption->setText(QString(400, 'x'));
        ok(p);
    });
    ui::ScopedMessageResponder answers;
    d->Gravar1Click();
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_TRUE(
        answers.last().text.startsWith("Error Gravant:" + DirFormat(TipusFormat::Factura) + "/VELL.DBF"))
        << answers.last().text.toStdString();
    EXPECT_EQ(answers.last().type, ui::MsgDlgType::mtError);
    auto rows = saved("VELL.DBF");
    EXPECT_EQ(rowOf(rows, "LData")->caption, "Data:");
    EXPECT_EQ(layoutFiles(TipusFormat::Factura), QStringList{"VELL.DBF"});
    EXPECT_TRUE(d->Modificat);
}

// The test print runs the real print dialog of the kind with the layout on screen, and leaves
// neither its file nor the company's layout changed.
TEST_F(Designer, TestPrintUsesTheLayoutOnScreenAndLeavesNothing) {
    addDocument(false, 9, 1, 1, {{"NTOTAL", 10.5}});
    addDocument(true, 9, 1, 1, {{"NTOTAL", 10.5}});
    for (TipusFormat t : {TipusFormat::Factura, TipusFormat::Albara}) {
        SCOPED_TRACE(NomTipusFormat(t).toStdString());
        core::G().FormatFactura = "EMPRESA.DBF";
        core::G().FormatAlbara = "EMPRESA.DBF";
        auto d = designer(t);
        EXPECT_FALSE(d->Provar1->isEnabled());
        d->Nou1Click();
        EXPECT_TRUE(d->Provar1->isEnabled());
        properties(d->Control("CDATFRA"), [](TFrmProp& p) {
            p.ChkVisible->setChecked(false);
            ok(p);
        });
        previews.clear();
        QString shown;
        const auto script = [&](ui::Form& f, ui::Edit* desde, ui::Edit* fins, ui::Label* fmt,
                                ui::Button* imprimir, ui::Button* sortir) {
            shown = fmt->Caption();
            EXPECT_TRUE(QFileInfo::exists(DirFormat(t) + "/" + shown));
            EXPECT_EQ(f.Caption(), t == TipusFormat::Factura ? "Imprimir factures" : "Imprimir Albarans");
            desde->setText("9");
            fins->setText("9");
            imprimir->Click();
            sortir->Click();
        };
        if (t == TipusFormat::Factura)
            mftest::whenUp<TFrmLlistats>([&](TFrmLlistats& l) {
                EXPECT_EQ(l.PaginaActiva(), "Factures");
                script(l, l.EdDesdeFra, l.EdFinsFra, l.LblFMT, l.bbnLlistar, l.bbnSortir);
            });
        else
            mftest::whenUp<TFrmSImpAlba>([&](TFrmSImpAlba& a) {
                script(a, a.EdDesdeFra, a.EdFinsFra, a.LblFMT, a.bbnLlistar, a.bbnSortir);
            });
        d->Provar1->trigger();
        EXPECT_TRUE(shown.startsWith("Zp")) << shown.toStdString();
        ASSERT_EQ(previews.size(), 1u);
        const std::string page = previews[0]->dump();
        EXPECT_EQ(page.find("15/03/2024"), std::string::npos) << page;
        EXPECT_NE(page.find(t == TipusFormat::Factura ? "Factura Número:" : "Albarà Número:"),
                  std::string::npos);
        EXPECT_TRUE(layoutFiles(t).isEmpty()) << layoutFiles(t).join(" ").toStdString();
        EXPECT_EQ(core::G().FormatFactura.str(), "EMPRESA.DBF");
        EXPECT_EQ(core::G().FormatAlbara.str(), "EMPRESA.DBF");
        EXPECT_TRUE(d->Modificat); // the test print saves nothing
        EXPECT_TRUE(d->ArxiuFormat.isEmpty());
    }
}

// The receipt's test print previews sample data; when the layout cannot be applied the error is
// reported and the test layout is gone all the same.
TEST_F(Designer, ReceiptTestPrintAndItsErrors) {
    const QString picture = tmp.path() + "/logo.bmp";
    QImage im(30, 20, QImage::Format_RGB32);
    im.fill(Qt::red);
    ASSERT_TRUE(im.save(picture));
    auto d = designer(TipusFormat::Rebut);
    d->Nou1Click();
    choose(picture);
    properties(d->Control("LOGO1"), [](TFrmProp& p) {
        EXPECT_FALSE(p.EdTop->isReadOnly());
        p.BtnGrafic->Click();
        p.EdTop->setText("50");
        ok(p);
    });
    EXPECT_EQ(d->Control("LOGO1")->y(), 50);
    d->Provar1->trigger();
    ASSERT_EQ(previews.size(), 1u);
    const std::string page = previews[0]->dump();
    for (const char* sample : {"NIF: 99999999x", "999.999.999,-", "Manlleu"})
        EXPECT_NE(page.find(sample), std::string::npos) << sample << "\n" << page;
    const report::Document& doc = *previews[0];
    const auto logo =
        std::find_if(doc.pages.at(0).items.begin(), doc.pages.at(0).items.end(),
                     [](const report::PageItem& it) { return it.kind == report::PageItem::Kind::Image; });
    ASSERT_NE(logo, doc.pages.at(0).items.end());
    EXPECT_NEAR(logo->rect.top(), report::mmToUnits(doc.setup.topMargin) + 50, 0.01);
    EXPECT_TRUE(layoutFiles(TipusFormat::Rebut).isEmpty());

    // The picture gone, and the fallback too: applying the layout fails.
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_TRUE(QFile::remove(core::G().DirDbgen + "/logo1.bmp"));
    previews.clear();
    ui::ScopedMessageResponder answers;
    d->Provar1->trigger();
    EXPECT_TRUE(previews.empty());
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_TRUE(answers.last().text.contains("logo1.bmp")) << answers.last().text.toStdString();
    EXPECT_TRUE(layoutFiles(TipusFormat::Rebut).isEmpty());
}

// Closing asks to lose the changes only when there are changes: No keeps the designer open.
TEST_F(Designer, ClosingAsksOnlyAfterChanges) {
    GravaFormat(TipusFormat::Factura, DirFormat(TipusFormat::Factura), "F.DBF",
                templateRows(TipusFormat::Factura));
    struct Case {
        const char* name;
        std::function<void(TFrmDisseny&)> change;
    };
    const std::vector<Case> cases = {
        {"only opened", [](TFrmDisseny&) {}},
        {"right click on a text, properties cancelled",
         [](TFrmDisseny& d) { properties(d.Control("LNOMCLI"), [](TFrmProp& p) { p.BtnCancel->Click(); }); }},
        {"a line nudged with the keyboard",
         [](TFrmDisseny& d) {
             bandMenu(d, d.Panel1, d.AfegirLinia1);
             d.Modificat = false;
             QWidget* l = d.Control("LINIA1");
             ASSERT_TRUE(l);
             d.StretchHandle1->Attach(l);
             key(d.StretchHandle1, Qt::Key_Right);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = opened("F.DBF");
        c.change(*d);
        const bool changed = c.name != std::string("only opened");
        ui::ScopedMessageResponder answers(ui::mrNo);
        d->Sortir1Click();
        EXPECT_EQ(d->isVisible(), changed);
        if (!changed) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_EQ(answers.last().text, "¿Perdre les modificacions?");
        answers.queue(ui::mrYes);
        d->Sortir1Click();
        EXPECT_FALSE(d->isVisible());
    }
}

// The round trip: a text moved with the keyboard, a font size changed, a text and a line added,
// saved, and an invoice printed to PDF with that layout shows them where they were put.
TEST_F(Designer, RoundTripToAPrintedInvoice) {
    addDocument(false, 9, 1, 2, {{"NTOTAL", 21.0}});
    auto d = designer();
    d->Nou1Click();

    QWidget* titol = d->Control("LNumfra");
    click(titol, Qt::LeftButton);
    ASSERT_EQ(d->StretchHandle1->AttachedControl(), titol);
    key(d->StretchHandle1, Qt::Key_Right, 30);
    key(d->StretchHandle1, Qt::Key_Down, 5);
    EXPECT_EQ(titol->pos(), QPoint(52, 339));
    dialogs.push_back([](ui::CommonDialogRequest& r) {
        r.font.setPointSize(14);
        return true;
    });
    properties(titol, [](TFrmProp& p) {
        p.BtnFont->Click();
        ok(p);
    });
    EXPECT_GT(titol->width(), 106); // the text took the size that fits it at 14 points

    bandMenu(*d, d->Panel1, d->AfegirTexte1);
    QWidget* nou = d->Control(QString::fromStdString(d->FilesDisseny().back().name));
    ASSERT_TRUE(nou);
    properties(nou, [](TFrmProp& p) {
        EXPECT_EQ(p.LblNom->Caption(), "Texte:");
        p.EdCaption->setText("Horari de 8 a 13");
        p.EdLeft->setText("400");
        p.EdTop->setText("20");
        ok(p);
    });
    bandMenu(*d, d->Panel1, d->AfegirLinia1);
    QWidget* linia = d->Control("LINIA1");
    ASSERT_TRUE(linia);
    properties(linia, [](TFrmProp& p) {
        EXPECT_FALSE(p.EdGruix->isHidden());
        p.EdLeft->setText("10");
        p.EdTop->setText("300");
        p.EdWidth->setText("700");
        p.EdGruix->setText("2");
        ok(p);
    });
    EXPECT_EQ(linia->geometry(), QRect(10, 300, 700, 2));
    saveAs(*d, "VOLTA.DBF");

    core::G().FormatFactura = "VOLTA.DBF";
    previews.clear();
    ImprimeixDocuments(TipusFormat::Factura, "9", "9", "1");
    ASSERT_EQ(previews.size(), 1u);
    const report::Page& page = previews[0]->pages.at(0);
    const report::PageItem *titolItem = nullptr, *horari = nullptr, *line = nullptr;
    for (const report::PageItem& it : page.items) {
        if (it.text == "Factura Número:") titolItem = &it;
        if (it.text == "Horari de 8 a 13") horari = &it;
        if (it.kind == report::PageItem::Kind::Line && it.penWidth == 2) line = &it;
    }
    ASSERT_TRUE(titolItem && horari && line);
    const double margin = report::mmToUnits(15);
    EXPECT_NEAR(titolItem->rect.left(), margin + 52, 0.01);
    EXPECT_NEAR(horari->rect.left(), margin + 400, 0.01);
    EXPECT_NEAR(line->rect.left(), margin + 10, 0.01);
    EXPECT_NEAR(line->rect.width(), 700, 0.01);

    // In the PDF: the words where the page put them (points are 3/4 of a unit), the moved title at
    // 14 points, and the line drawn.
    const prtest::Pdf p = pdf(previews[0]);
    const QString boxes = prtest::run("pdftotext", {"-bbox", p.path, "-"});
    const auto word = [&](const QString& w) {
        const auto m =
            QRegularExpression(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">)re" +
                               QRegularExpression::escape(w) + "</word>")
                .match(boxes);
        return m.hasMatch() ? std::tuple(m.captured(1).toDouble() * 4 / 3, m.captured(2).toDouble() * 4 / 3,
                                         (m.captured(3).toDouble() - m.captured(2).toDouble()) * 4 / 3)
                            : std::tuple(-1.0, -1.0, -1.0);
    };
    const auto [fx, fy, fh] = word("Factura");
    EXPECT_NEAR(fx, titolItem->rect.left(), 1.5) << boxes.toStdString();
    EXPECT_NEAR(fy, titolItem->rect.top(), 4);
    const auto [hx, hy, hh] = word("Horari");
    EXPECT_NEAR(hx, horari->rect.left(), 1.5);
    EXPECT_NEAR(hy, horari->rect.top(), 4);
    EXPECT_GT(fh, hh * 1.25) << "14 points against 10";

    const QString png = tmp.path() + "/volta";
    prtest::run("pdftoppm", {"-r", "96", "-gray", "-png", "-f", "1", "-l", "1", "-singlefile", p.path, png});
    const QImage rendered(png + ".png");
    ASSERT_FALSE(rendered.isNull());
    const int y = int(line->rect.top());
    const auto dark = [&](int x, int yy) { return qGray(rendered.pixel(x, yy)) < 100; };
    int darkOnLine = 0;
    for (int x = int(line->rect.left()) + 5; x < int(line->rect.right()) - 5; x += 25)
        darkOnLine += dark(x, y) || dark(x, y + 1) ? 1 : 0;
    EXPECT_GE(darkOnLine, 26); // every sample along the 700 units
    EXPECT_FALSE(dark(int(line->rect.left()) + 350, y - 6));
}

// In Spanish the template shows its Spanish texts and the designer its Spanish menus.
TEST_F(Designer, SpanishDesigner) {
    core::G().Idioma = "E";
    auto d = designer(TipusFormat::Albara);
    EXPECT_EQ(d->Caption(), "Diseño de albaranes");
    EXPECT_EQ(d->Format1->title(), "&Formato");
    EXPECT_EQ(d->Provar1->text(), "&Probar");
    EXPECT_EQ(d->FrmProp->cbAli->Items(), (QStringList{"Izquierda", "Derecha", "Centro"}));
    d->Nou1Click();
    EXPECT_EQ(d->Caption(), "Diseño de albaranes: Nuevo");
    EXPECT_EQ(static_cast<QLabel*>(d->Control("LData"))->text(), "Fecha:");
    EXPECT_EQ(static_cast<QLabel*>(d->Control("CNUMFRA"))->text(), "ALBARÁN->NÚMERO");
    EXPECT_EQ(ui::hint(d->Panel1), "Banda de Cabecera");
    saveAs(*d, "ESP.DBF");
    auto rows = saved("ESP.DBF", TipusFormat::Albara);
    EXPECT_EQ(rowOf(rows, "LData")->caption, "Fecha:");
    EXPECT_TRUE(rowOf(rows, "LData")->descEs.empty());
}
