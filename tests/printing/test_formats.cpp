// Stored print layouts: the rules of each row, the templates of the installation, saving, and the
// documents printed with a layout, or as designed when the layout cannot be applied.
#include "printing_fixture.h"

#include "printing/lfmreb.h"
#include "printing/lfmtfres.h"
#include "printing/llistats.h"
#include "ui/messages.h"

#include <QFile>

#include <set>
#include <sstream>

using namespace printing;

namespace {

// Every row starts visible unless told otherwise, in 10-point, left-aligned text; a test then sets
// just the members its case is about (caption, shape, pen width). The four numbers are left, top,
// width and height, in that order.
FilaFormat fila(const char* cls, const char* name, const char* band, int l, int t, int w, int h,
                bool visible = true) {
    FilaFormat f;
    f.cls = cls;
    f.name = name;
    f.band = band;
    f.left = l;
    f.top = t;
    f.width = w;
    f.height = h;
    f.visible = visible;
    f.fontSize = 10;
    f.align = "L";
    return f;
}

// Takes the rows from the installation's generator rather than from a file, so they give a count
// to hold against what LlegeixFormat reads, and a complete layout for a test to alter.
std::vector<FilaFormat> plantilla(TipusFormat t) {
    return install::LayoutTemplateRows(NomTipusFormat(t).toStdString());
}

// Exact, case-sensitive search; throws on a missing name, so a test cannot go on with the wrong
// row. The result refers into the vector: use it before a push_back, which may move the rows.
FilaFormat& de(std::vector<FilaFormat>& rows, const char* name) {
    for (FilaFormat& f : rows)
        if (f.name == name) return f;
    throw std::runtime_error(std::string("no row ") + name);
}

// Splits a dump into its distinct lines. Repeated lines collapse and their order is lost, but the
// set is sorted, which std::set_difference needs.
std::set<std::string> linies(const std::string& dump) {
    std::set<std::string> out;
    std::istringstream in(dump);
    for (std::string l; std::getline(in, l);)
        out.insert(l);
    return out;
}

class Formats : public prtest::Company {
protected:
    // Clearing first makes previews hold this print alone; the preview stays there afterwards, for
    // a test to export. A count other than one is recorded as a failure but does not stop the
    // function, since a fatal ASSERT cannot be used where a value is returned; with no preview the
    // result is an empty string.
    std::string dumpFactura() {
        previews.clear();
        ImprimeixDocuments(TipusFormat::Factura, "9", "9", "1");
        EXPECT_EQ(previews.size(), 1u);
        return previews.empty() ? std::string() : previews.back()->dump();
    }
};

} // namespace

// Each row kind on the form it describes.
TEST_F(Formats, RowsApplyByTheComponentsOwnClass) {
    TFMTFres f;
    report::Report& r = f.QRFmtFres;
    // Together with "HorLine" below and "vertline" in the next test, shows that the kind of shape
    // is matched whatever its case.
    auto vert = fila("TQRShape", "LIN9", "Capcelera", 5, 6, 4, 300);
    vert.shape = "VERTLINE";
    vert.penWidth = 3;
    auto lusr = fila("TQRLabel", "LUSR40", "Capcelera", 400, 20, 120, 18);
    lusr.caption = "Tel. 93 850 00 00";
    lusr.fontSize = 14;
    lusr.align = "R";
    lusr.bold = lusr.italic = true;
    auto titol = fila("TQRLabel", "LNumfra", "Capcelera", 30, 330, 140, 20);
    titol.caption = "Núm. factura:";
    titol.align = "X"; // unknown alignment: kept
    auto camp = fila("TQRDBText", "CDATFRA", "Capcelera", 160, 360, 80, 17, false);
    camp.caption = "ignored";
    // The row says TQRDBText, yet LCODCLI is read back below with Lbl, as LNumfra is: the
    // component on the form decides how a row applies, not the class stored in the row.
    auto mostra = fila("TQRDBText", "LCODCLI", "Capcelera", 322, 176, 95, 14, true);
    auto banda = fila("TQRBand", "Peu", "", 0, 0, 737, 180);
    // Names nothing on the form: the row must be passed over, without an error and without adding
    // a component.
    auto altra = fila("TQRSysData", "Inexistent", "Capcelera", 0, 0, 1, 1);
    // A row with no class, carrying FmtFres as its band. It must not stop the rows after it from
    // being applied.
    FilaFormat signatura;
    signatura.name = "NOMFORMAT";
    signatura.band = "FmtFres";
    // Differs from LNumfra by case alone, so it must become a second label instead of changing the
    // first; both are looked up at the end.
    auto majuscules = fila("TQRLabel", "lnumfra", "Capcelera", 1, 1, 10, 10);
    majuscules.caption = "segona";
    auto linia = fila("TQRShape", "LINIA1", "Peu", 0, 100, 700, 1);
    linia.shape = "HorLine";

    AplicaFiles(r, {signatura, altra, vert, lusr, titol, camp, mostra, banda, majuscules, linia},
                "PROVA.DBF");

    auto* s = r.find<report::Shape>("LIN9");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->shape, report::Shape::Type::VertLine);
    EXPECT_EQ(s->penWidth, 3);
    EXPECT_FALSE(s->brush.isValid());
    // The row gives its band by name; the shape must end up on the form's own band object.
    EXPECT_EQ(s->band(), f.Capcelera);
    auto* l = r.find<report::Label>("LUSR40");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->caption, "Tel. 93 850 00 00");
    EXPECT_EQ(l->font.size, 14);
    EXPECT_TRUE(l->font.bold && l->font.italic && !l->font.underline);
    EXPECT_EQ(l->alignment, report::Alignment::Right);
    EXPECT_EQ(std::tuple(l->left(), l->top(), l->width(), l->height()), std::tuple(400, 20, 120, 18));

    auto* t = f.Lbl("LNumfra");
    EXPECT_EQ(t->caption, "Núm. factura:");
    EXPECT_EQ(t->alignment, report::Alignment::Left);
    EXPECT_FALSE(t->font.bold); // the style is exactly the row's flags
    auto* d = r.find<report::DataText>("CDATFRA");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->left(), 160);
    EXPECT_TRUE(f.Lbl("LCODCLI")->isVisible()); // hidden on the form, shown by its row
    EXPECT_EQ(f.Peu->height(), 180);
    EXPECT_EQ(r.find<report::Label>("lnumfra")->caption, "segona"); // names are case-sensitive
    EXPECT_EQ(f.Lbl("LNumfra")->caption, "Núm. factura:");
    EXPECT_EQ(r.find<report::Shape>("LINIA1")->shape, report::Shape::Type::HorLine);
    EXPECT_EQ(r.findComponent("Inexistent"), nullptr);
}

TEST_F(Formats, ShapeKindsAndPictures) {
    TFMTReb reb;
    report::Report& r = reb.QRFmtRebut;
    auto lin2 = fila("TQRShape", "LIN2", "Titol", 200, 72, 480, 4);
    lin2.shape = "Diagonal"; // unknown kind: kept
    auto lin3 = fila("TQRShape", "LIN3", "Titol", 33, 200, 4, 100);
    lin3.shape = "vertline";
    AplicaFiles(r, {lin2, lin3}, "R.DBF");
    EXPECT_EQ(r.find<report::Shape>("LIN2")->shape, report::Shape::Type::HorLine);
    EXPECT_EQ(r.find<report::Shape>("LIN3")->shape, report::Shape::Type::VertLine);

    // A picture: an empty path keeps the form's, a missing file falls back on dbgen\logo1.bmp.
    auto logo = fila("TImage", "LOGO1", "Titol", 40, 40, 153, 97);
    AplicaFiles(r, {logo}, "R.DBF");
    // The form's own picture is null here, so a null one afterwards shows that an empty path does
    // not bring in the fallback.
    EXPECT_TRUE(r.find<report::Image>("LOGO1")->picture.isNull());
    logo.caption = "C:\\FOTOS\\NOEXISTEIX.BMP";
    logo.stretch = true;
    AplicaFiles(r, {logo}, "R.DBF");
    const auto* im = r.find<report::Image>("LOGO1");
    // 200 × 100 is the size of the fallback bitmap; the row's 153 × 97 bounds the component, not
    // the picture.
    EXPECT_EQ(im->picture.size(), QSize(200, 100));
    EXPECT_TRUE(im->stretch);
    // Asserted, because the next check means nothing while the fallback is still there. With both
    // files gone, the layout cannot be applied.
    ASSERT_TRUE(QFile::remove(core::G().DirDbgen + "/logo1.bmp"));
    EXPECT_THROW(AplicaFiles(r, {logo}, "R.DBF"), FormatError);
}

// The installation's templates describe the forms as designed: applied, they change nothing.
TEST_F(Formats, TemplatesOfTheInstallationAreTheFormsAsDesigned) {
    addDocument(false, 9, 1, 3, {{"NTOTAL", 31.5}, {"XDTE", 5.0}});
    // The reference print, taken before this test sets FormatFactura and from the same document
    // that is printed again below.
    const std::string designed = dumpFactura();
    ASSERT_FALSE(designed.empty());
    for (TipusFormat t : {TipusFormat::Factura, TipusFormat::Albara, TipusFormat::Rebut}) {
        SCOPED_TRACE(NomTipusFormat(t).toStdString());
        const auto rows = LlegeixFormat(core::G().DirDbgen, PlantillaFormat(t));
        EXPECT_TRUE(EsFormatDe(rows, t));
        EXPECT_EQ(rows.size(), plantilla(t).size());
    }
    // FormatFactura is a bare file name looked up in the folder of the invoice layouts, so the
    // template is copied there first, under another name.
    QFile::copy(core::G().DirDbgen + "/FmtFres.dbf", DirFormat(TipusFormat::Factura) + "/COPIA.DBF");
    core::G().FormatFactura = "COPIA.DBF";
    EXPECT_EQ(dumpFactura(), designed);
    // A readable layout of receipts is still refused as one of invoices.
    EXPECT_FALSE(EsFormatDe(LlegeixFormat(core::G().DirDbgen, "FmtReb.dbf"), TipusFormat::Factura));
}

TEST_F(Formats, StoredLayoutReshapesTheInvoice) {
    addDocument(false, 9, 1, 2, {{"NTOTAL", 21.0}});
    const std::string designed = dumpFactura();

    // Starts from the full template, which by itself changes nothing, so the differences in the
    // print come from the changes made here.
    auto rows = plantilla(TipusFormat::Factura);
    de(rows, "CDATFRA").visible = false;
    de(rows, "LNumfra").left = 300;
    // The designed invoice prints this same caption (gone[1] has it too), so the title differs in
    // its position alone.
    de(rows, "LNumfra").caption = "Factura Número:";
    auto lusr = fila("TQRLabel", "LUSR60", "Capcelera", 500, 20, 200, 16);
    lusr.caption = "Horari: de 8 a 13";
    auto linia = fila("TQRShape", "LINIA1", "Capcelera", 10, 300, 1, 150);
    linia.shape = "VertLine";
    linia.penWidth = 2;
    rows.push_back(lusr);
    rows.push_back(linia);
    GravaFormat(TipusFormat::Factura, DirFormat(TipusFormat::Factura), "NOU.DBF", rows);
    core::G().FormatFactura = "NOU.DBF";
    const std::string shaped = dumpFactura();

    const auto a = linies(designed), b = linies(shaped);
    std::vector<std::string> gone, added;
    // Position is part of a line, so a moved text counts on both sides: the date and the old title
    // are gone, while the title in its new place, the text and the line are added.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    // The date is hidden and the number's title moved; a text and a line are new.
    ASSERT_EQ(gone.size(), 2u) << shaped;
    // The differences come out sorted, so the text starting with a digit precedes the title.
    EXPECT_NE(gone[0].find("15/03/2024"), std::string::npos) << gone[0] << gone[1];
    EXPECT_NE(gone[1].find("Factura Número:"), std::string::npos);
    ASSERT_EQ(added.size(), 3u) << shaped;
    // Left 300 plus a margin of 56.69 gives 356.69.
    EXPECT_NE(shaped.find("text \"Factura Número:\" 356.69"), std::string::npos) << shaped;
    EXPECT_NE(shaped.find("\"Horari: de 8 a 13\""), std::string::npos);
    // Left 10 gives 66.69, and top 300 plus a margin of 37.8 gives 337.8. A vertical line prints
    // with width 0, not the row's 1, and with its full height of 150.
    EXPECT_NE(shaped.find("line \"\" 66.69 337.8 0 150"), std::string::npos) << shaped; // margin + left, top

    const prtest::Pdf p = pdf(previews.back());
    EXPECT_TRUE(p.text().contains("Horari: de 8 a 13"));
    EXPECT_FALSE(p.text().contains("15/03/2024"));
}

// A layout that cannot be applied: the document prints as designed, and the user is told which.
TEST_F(Formats, DamagedLayoutPrintsAsDesignedWithAMessage) {
    addDocument(false, 9, 1, 2, {{"NTOTAL", 21.0}});
    const std::string designed = dumpFactura();
    const QString dirFmt = DirFormat(TipusFormat::Factura);

    struct Case {
        const char* name;
        std::function<void(const QString& file)> make;
    };
    // Turns a change to the rows into a maker: take the template, change it, save it. canvi is
    // captured by copy because the parameter is gone by the time the maker runs; dirFmt, captured
    // by reference, outlives the cases.
    const auto amb = [&](std::function<void(std::vector<FilaFormat>&)> canvi) {
        return [&, canvi](const QString& file) {
            auto rows = plantilla(TipusFormat::Factura);
            canvi(rows);
            GravaFormat(TipusFormat::Factura, dirFmt, file, rows);
        };
    };
    const std::vector<Case> cases = {
        {"missing file", [](const QString&) {}},
        {"not a table",
         [&](const QString& file) {
             QFile f(dirFmt + "/" + file);
             // On failure this leaves the lambda only; the loop still goes on to print the case.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("this is no dBase table at all, just text");
         }},
        {"a field missing",
         [&](const QString& file) {
             // A real table, but with the name column alone.
             dbf::Table::createTable(dirFmt.toStdString(), file.toStdString(),
                                     {{"CNOMCTL", dbf::FieldType::Character, 20, 0}});
         }},
        {"a label on a band the form lacks",
         amb([](auto& rows) { rows.push_back(fila("TQRLabel", "LUSR70", "Resum", 0, 0, 50, 16)); })},
        {"a line on a control that is no band",
         amb([](auto& rows) { rows.push_back(fila("TQRShape", "LINIA4", "LNOMCLI", 0, 0, 50, 1)); })},
        {"a data field the form lacks", amb([](auto& rows) { de(rows, "CDATFRA").name = "cdatfra"; })},
        {"a layout of receipts",
         [&](const QString& file) {
             // Whole and valid, but of another kind, and saved among the invoice layouts, so the
             // folder alone cannot vouch for a file.
             GravaFormat(TipusFormat::Rebut, dirFmt, file, plantilla(TipusFormat::Rebut));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case, DANY1.DBF to DANY7.DBF, keeps the file of an earlier case out
        // of the way and lets the message be checked for the right one.
        const QString file = QString("DANY%1.DBF").arg(++n);
        c.make(file);
        core::G().FormatFactura = file;
        // Made anew in each round, so the count below covers the messages of this case only.
        ui::ScopedMessageResponder answers;
        EXPECT_EQ(dumpFactura(), designed);
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_TRUE(answers.requests()[0].text.contains(file)) << answers.requests()[0].text.toStdString();
        EXPECT_EQ(answers.requests()[0].type, ui::MsgDlgType::mtWarning);
    }
}

TEST_F(Formats, SavingReplacesTheLayoutOnlyWhenTheNewOneIsWhole) {
    const QString dirFmt = DirFormat(TipusFormat::Albara);
    auto rows = plantilla(TipusFormat::Albara);
    GravaFormat(TipusFormat::Albara, dirFmt, "ALB.DBF", rows);
    // Read back as alb.dbf: the name is matched whatever its case.
    EXPECT_EQ(LlegeixFormat(dirFmt, "alb.dbf").size(), rows.size());

    // Saved again, shorter, under the name in another case: the same file, replaced.
    rows.resize(5);
    GravaFormat(TipusFormat::Albara, dirFmt, "Alb.dbf", rows);
    EXPECT_EQ(LlegeixFormat(dirFmt, "ALB.DBF").size(), 5u);

    // A save that cannot finish (a caption too long for its field) leaves the old layout.
    auto dolenta = rows;
    // The bad row is the sixth, after five good ones, so a count of five afterwards means the old
    // file, not a partly written new one.
    dolenta.push_back(fila("TQRLabel", "LUSR9", "Capcelera", 0, 0, 1, 1));
    dolenta.back().caption = std::string(400, 'x');
    EXPECT_THROW(GravaFormat(TipusFormat::Albara, dirFmt, "ALB.DBF", dolenta), FormatError);
    EXPECT_EQ(LlegeixFormat(dirFmt, "ALB.DBF").size(), 5u);
    // A missing template too, and no temporary file is left behind.
    core::G().DirDbgen = root + "/NOHIES";
    // The rows are good this time: saving itself needs the template folder.
    EXPECT_THROW(GravaFormat(TipusFormat::Albara, dirFmt, "ALB.DBF", rows), FormatError);
    // A single name, in its first spelling, also proves that saving as Alb.dbf made no second
    // file.
    EXPECT_EQ(QDir(dirFmt).entryList(QDir::Files), QStringList{"ALB.DBF"});
}
