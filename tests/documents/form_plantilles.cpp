// The invoicing-template list and form driven as a user does: a new template's defaults, its
// concept, text and article lines and their totals, the checks that stop a save, modifying and
// deleting a template with its lines, and the ways the list is reached.
#include "form_documents.h"

#include "core/busca.h"
#include "core/dbnum.h"
#include "core/ordres.h"
#include "documents/dplan.h"
#include "documents/impressio.h"
#include "documents/mfres.h"
#include "documents/mplan.h"
#include "ui/messages.h"

using namespace documents;
using namespace mftest;

namespace {

using Line = std::tuple<long long, std::string, double, std::string>; // number, article, quantity, text

// Each test starts from a company with its own VAT types, articles and numbering, drives the real
// list and form through their widgets, and then reads the DBF files directly, so what is checked
// is what was stored and not what the form displays.
class Templates : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        const QString a = dir("A01");
        // There is one VAT type more than the three a template can hold, and each article below
        // uses a different one, so a template with A, B, C and D is refused.
        for (auto [tipus, iva, req] : {std::tuple{4, 16.0, 4.0}, {7, 7.0, 1.0}, {16, 4.0, 0.5}, {21, 21.0, 5.2}})
            append(a, "TIVA.DBF", {{"NTIPIVA", tipus}, {"XIVA", iva}, {"XREQ", req}});
        append(a, "VDORS.DBF", {{"NCODIVEN", 3.0}, {"CNOMVEN", "VENEDOR TRES"}});
        // NPV0 and NPV1 differ for A and B so that a total shows which tariff priced the line: two
        // of A come to 20 with the first and 24 with the second.
        for (auto [code, name, pv0, pv1, tipus] : {std::tuple{"A", "ARTICLE A", 10.0, 12.0, 4},
                                                   {"B", "ARTICLE B", 2.5, 3.0, 7},
                                                   {"C", "ARTICLE C", 1.0, 1.0, 16},
                                                   {"D", "ARTICLE D", 1.0, 1.0, 21}})
            append(a, "ARTIC.DBF",
                   {{"CCODIART", code}, {"CNOMART", name}, {"NPV0", pv0}, {"NPV1", pv1}, {"NTIPIVA", tipus},
                    {"LDTE", true}, {"CODIG", 0.0}, {"NSTOCMIN", 0.0}});
        append(a, "ARTIEM.DBF", {{"CCODIART", "A"}, {"NSTOCAC", 5.0}});
        // With "S" the form numbers new templates itself, one above the last: 4 here gives 5 to
        // the first one saved.
        numberingOf("S", 4);
        core::G().AvisEstoc = false;
        // Both print switches are on and both callbacks record, so an empty printed list shows
        // that saving a template prints nothing even when these documents would.
        core::G().ImprimirFacturaAlta = core::G().ImprimirAlbaraAlta = true;
        RegistraImpressions({[this](double n) { printed.push_back(n); }, [this](double n) { printed.push_back(n); }, {}});
    }
    // The list form goes first, before the base class takes down its own part. The callbacks
    // capture this fixture, so they are replaced before it is destroyed.
    void TearDown() override {
        list.reset();
        RegistraImpressions({});
        Companies::TearDown();
    }

    void numberingOf(const char* cauto, double last) { mftest::numberingOf(dir("A01"), "PLAN.DBF", cauto, last); }
    std::vector<Row> headers() { return rows(dir("A01"), "PLAN.DBF"); }
    // Gives a copy of the first header with that number, or nothing. Tests assert that it exists
    // before dereferencing it.
    std::optional<Row> header(double number) {
        for (const Row& r : headers())
            if (r.at("NNUMFRA").toDouble() == number) return r;
        return std::nullopt;
    }
    std::vector<Line> lines(double number) {
        std::vector<Line> v;
        for (const Row& r : rows(dir("A01"), "PLANLIN.DBF"))
            if (r.at("NNUMFRA").toDouble() == number)
                v.emplace_back(r.at("NNUMLIN").toInt(), r.at("CCODIART").toString(), r.at("QUANT").toDouble(),
                               r.at("CDESCRI").toString());
        // Tuples compare by line number first, so the expected lists don't depend on the physical
        // order of the records in the file.
        std::sort(v.begin(), v.end());
        return v;
    }
    double stockA() { return rows(dir("A01"), "ARTIEM.DBF").at(0).at("NSTOCAC").toDouble(); }
    // The form keeps its lines here while it is open. An empty table afterwards shows that it
    // cleaned up after itself.
    std::vector<Row> temporary() { return rows(core::G().DirDbgen, "TMPPLALI.DBF"); }
    // Writes the records directly, without the form's checks or calculations. NTOTAL is an
    // arbitrary 1, so a recalculated total is recognisable, and the lines carry no CDESCRI, which
    // is why they read back with an empty text.
    void storeTemplate(double number, const char* description, std::vector<std::pair<const char*, double>> ls) {
        append(dir("A01"), "PLAN.DBF",
               {{"NNUMFRA", number}, {"CNOMCLI", description}, {"TIPFRA", "D"}, {"NTOTAL", 1.0}});
        int n = 0;
        // Lines are numbered 10, 20 and so on. Each is priced at 10 with VAT type 4, so a quantity
        // of 2 gives an amount of 20.
        for (auto [code, q] : ls)
            append(dir("A01"), "PLANLIN.DBF",
                   {{"NNUMFRA", number}, {"NNUMLIN", n += 10}, {"CCODIART", code}, {"QUANT", q}, {"NPREU", 10.0},
                    {"NIMPORT", 10 * q}, {"NTIPIVA", 4}, {"LDTE", true}});
    }

    void showList() { mftest::showList(list); }
    // The script is registered before the click that opens the form, and callers check its results
    // as soon as run() returns. For modifying, the caller must first place the list on the wanted
    // row.
    void run(int mode, std::function<void(TFrmDPLAN&)> script) {
        list->TG.Refresh();
        whenUp<TFrmDPLAN>(std::move(script));
        if (mode == ui::ModeFitxa::Afegir)
            list->bbnAfegir->Click();
        else
            list->bbnModificar->Click();
    }

    static void line(TFrmDPLAN& f, const char* quantity, const char* code) { typeLine(f, quantity, code); }
    // Goes through the dataset and sets the text alone, so the line is saved with no article and a
    // quantity of 0.
    static void textLine(TFrmDPLAN& f, const char* text) {
        f.TableTMP.Append();
        f.TableTMP.FieldByName("CDESCRI").setAsString(text);
        f.TableTMP.Post();
    }
    // A number edit shows its value formatted ("0,00"): it is emptied before the new one is typed.
    static void retypeNumber(QLineEdit* e, const char* text) {
        focus(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    static void save(TFrmDPLAN& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }

    std::unique_ptr<TFrmMPLAN> list;
    std::vector<double> printed;
};

TEST_F(Templates, ANewTemplateTakesItsLinesAndTheInvoiceTotalsAndMovesNoStock) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    bool defaults = false, stayed = false;
    QString seller;
    run(ui::ModeFitxa::Afegir, [&](TFrmDPLAN& f) {
        EXPECT_EQ(f.Caption(), "Afegir Plantilles (A01 )");
        defaults = f.ChkLVENCLI->isChecked() && f.ChkLTARCLI->isChecked() && f.CHkLDTECLI->isChecked() &&
                   f.TM.FieldByName("TIPFRA").AsString() == "D" && !f.TM.FieldByName("LREQ").AsBoolean();
        type(f.EditCNOMCLI, "QUOTA mensual");
        retype(f.EditNCODIVEN, "3");
        // The salesperson's name is read after focus has left the code, as it would be for a user
        // tabbing on.
        focus(f.EditNTARIFA);
        seller = f.LblCNOMVEN->Caption();
        // The tariff is entered before the lines because they are expected at its prices.
        retype(f.EditNTARIFA, "1");
        retype(f.EditCONCEPTE1, "SERVEI DEL MES");
        textLine(f, "MANTENIMENT");
        line(f, "2", "A"); // tariff 1: 12
        line(f, "4", "B"); // tariff 1: 3
        retypeNumber(f.EditXDTE, "10");
        retypeNumber(f.EditXDTEPP, "2");
        retypeNumber(f.EditXIRPF, "15");
        focus(f.EditNOTAPEU);
        save(f);
        // After adding, the form stays open on another new record with no lines, so the script has
        // to close it with bbnSortir.
        stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert && f.TableTMP.IsEmpty();
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(defaults);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(seller, "VENEDOR TRES");
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 5"}));
    ASSERT_TRUE(header(5));
    const Row h = *header(5);
    // The description is stored in lower case, whereas the concept below keeps its capitals.
    EXPECT_EQ(h.at("CNOMCLI").toString(), "quota mensual");
    EXPECT_EQ(h.at("NCODIVEN").toDouble(), 3);
    EXPECT_EQ(h.at("NTARIFA").toInt(), 1);
    EXPECT_EQ(h.at("TIPFRA").toString(), "D");
    EXPECT_EQ(h.at("CONCEPTE1").toString(), "SERVEI DEL MES");
    for (const char* sw : {"LVENCLI", "LTARCLI", "LDTECLI"})
        EXPECT_TRUE(h.at(sw).toBool()) << sw;
    EXPECT_EQ(lines(5), (std::vector<Line>{{10, "", 0, "MANTENIMENT"}, {20, "A", 2, "ARTICLE A"}, {30, "B", 4, "ARTICLE B"}}));
    // 24 (type 4) and 12 (type 7), both discountable: 10 % off, then 2 % prompt payment; the
    // surcharge is never taken; 15 % withheld from the sum of the bases. The amounts are stored with
    // the three decimals of their fields.
    const std::vector<std::pair<const char*, double>> expected = {
        {"NBASEDTE", 36},     {"NIMPDTE", 3.6}, {"NBASEDTPP", 32.4}, {"NIMPDTPP", 0.648}, {"NBASE1", 21.168},
        {"NBASE2", 10.584},   {"NBASE3", 0},    {"NIVA1", 3.387},    {"NIVA2", 0.741},    {"NREQ1", 0},
        {"NREQ2", 0},         {"XREQ1", 0},     {"NIRPF", 4.763},
        {"NTOTAL", 21.168 + 10.584 + 3.387 + 0.741 - 4.763},
    };
    // For type 4: 24 less 10 % is 21.6, less 2 % is 21.168, and 16 % of that is 3.38688, stored as
    // 3.387. The tolerance covers binary representation only, so an amount left unrounded would
    // fail.
    for (auto [field, value] : expected)
        EXPECT_NEAR(h.at(field).toDouble(), value, 1e-9) << field;
    EXPECT_EQ(stockA(), 5);
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(temporary().empty());
}

TEST_F(Templates, OnlyATypedNumberAndAnExistingSalespersonAreRequired) {
    // With "N" the user types the number, so the form can't be saved until there is one.
    numberingOf("N", 0);
    storeTemplate(5, "quota", {});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDPLAN& f) {
        for (auto [text, enabled] : {std::pair{"", false}, {"0", false}, {"8", true}}) {
            SCOPED_TRACE(text);
            retype(f.EdNUMTMP, text);
            EXPECT_EQ(f.bbnGravar->isEnabled(), enabled);
        }
        // 5 is taken: the save is refused, naming the existing template, and the form stays open
        // for another number.
        retype(f.EdNUMTMP, "5");
        save(f);
        retype(f.EdNUMTMP, "8");
        save(f); // no description, no lines
        f.bbnSortir->Click();
    });
    // This is the sole message, so saving 8 under a typed number announces nothing, unlike
    // automatic numbering.
    EXPECT_EQ(texts(answers), QStringList({"El codi 5 ja existeix. Correspon a quota."}));
    ASSERT_TRUE(header(8));
    EXPECT_EQ(header(8)->at("CNOMCLI").toString(), "");
    EXPECT_TRUE(lines(8).empty());
}

TEST_F(Templates, ARefusedSaveWritesNothing) {
    struct Case {
        const char* name;
        const char* seller;
        std::vector<const char*> articles;
        int missingType; // a line of a VAT type the company does not have
        QString message;
    };
    // Each case breaks one rule and satisfies the others. A blank salesperson is accepted, so the
    // last two cases can fail only on VAT.
    const Case cases[] = {
        {"a missing salesperson", "9", {"A"}, 0, " Venedor no existeix.."},
        {"four VAT types", "", {"A", "B", "C", "D"}, 0, "Error: Articles amb més de tres tipus d'IVA diferents"},
        {"a missing VAT type", "", {"A"}, 9, "Error: Tipus IVA no existeix: 9"},
    };
    showList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Afegir, [&](TFrmDPLAN& f) {
            retype(f.EditNCODIVEN, c.seller);
            for (const char* a : c.articles)
                line(f, "1", a);
            // No article has the missing type, so the line is put straight into the temporary
            // table through a second handle. It needs the form's own NumeroLinies() to count as
            // one of its lines, and the Refresh to be seen by the form.
            if (c.missingType) {
                dbf::Table t;
                t.open(core::G().DirDbgen.str().toStdString(), "TMPPLALI.DBF");
                t.append();
                t.setValue("NNUMFRA", f.NumeroLinies());
                t.setValue("NNUMLIN", 500);
                t.setValue("NIMPORT", 10.0);
                t.setValue("NTIPIVA", c.missingType);
                t.post();
                f.TableTMP.Refresh();
            }
            // Messages raised while filling in the form are dropped, so the first one recorded
            // comes from the save.
            answers.clear();
            save(f);
            EXPECT_TRUE(f.isVisible());
            f.bbnSortir->Click();
        });
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.requests()[0].text, c.message);
        EXPECT_TRUE(headers().empty());
        EXPECT_TRUE(rows(dir("A01"), "PLANLIN.DBF").empty());
        // Leaving without saving also removes the temporary lines, including the one inserted by
        // hand.
        EXPECT_TRUE(temporary().empty());
    }
}

TEST_F(Templates, ModifyingRewritesTheLinesAndDeletingTakesThemAllAndLeavesTheClients) {
    storeTemplate(5, "quota", {{"A", 1}, {"A", 2}});
    storeTemplate(6, "altra", {{"A", 7}});
    // This client refers to template 5, and the reference must survive the deletion of the
    // template.
    addClient(1, "CLIENT U", "Entitat", "", {{"NNUMPLA", 5.0}});
    showList();
    list->TG.Last(); // newest first: template 5 is the last row
    ASSERT_EQ(list->TG.FieldByName("NNUMFRA").AsFloat(), 5);
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Modificar, [&](TFrmDPLAN& f) {
        EXPECT_EQ(f.Caption(), "Modificar Plantilles (A01 )");
        ui::DBGridModel& m = f.GrFRESLIN->gridModel();
        EXPECT_EQ(m.rowCount(), 2);
        f.TableTMP.First();
        f.TableTMP.Delete();
        line(f, "3", "B");
        save(f);
    });
    EXPECT_EQ(lines(5), (std::vector<Line>{{10, "A", 2, ""}, {20, "B", 3, "ARTICLE B"}}));
    // The stored template has no tariff, so B is priced at NPV0: 3 at 2.5 is 7.5. With 20 of A,
    // plus VAT at 16 % and 7 %, the total is 31.225.
    EXPECT_NEAR(header(5)->at("NTOTAL").toDouble(), 20 * 1.16 + 7.5 * 1.07, 1e-9);
    EXPECT_EQ(stockA(), 5);
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(temporary().empty());

    list->TG.Refresh();
    list->TG.Last();
    answers.clear();
    focus(list->GridTG);
    QTest::keyClick(list->GridTG, Qt::Key_Delete);
    EXPECT_EQ(texts(answers), QStringList({"Esborrar el registre corresponent a quota"}));
    EXPECT_FALSE(header(5));
    EXPECT_TRUE(lines(5).empty());
    // Template 6 keeps its line, so the deletion is limited to the lines of the chosen number.
    EXPECT_EQ(lines(6).size(), 1u);
    EXPECT_EQ(client(dir("A01"), 1).at("NNUMPLA").toDouble(), 5);
}

TEST_F(Templates, TheMenuItemAndTheTemplateSearchOpenTheList) {
    // Registration comes before the menu command is executed by name below.
    documents::Registra();
    int opened = 0;
    // The count rises only when the caption is right, but the list is closed either way so the
    // test can go on.
    auto close = [&](TFrmMPLAN& l) {
        if (l.Caption() == QString::fromUtf8("Manteniment de Plantilles de facturació (A01 )")) ++opened;
        l.bbnSortir->Click();
    };
    whenUp<TFrmMPLAN>(close);
    core::ExecutaOrdre(QStringLiteral("Plantilles1"));
    EXPECT_EQ(opened, 1);

    core::TFrmBusca search;
    search.Tag = core::TipusCerca::Plantilla;
    // The handlers are nested because one window opens from the other: the list's handler must be
    // in place before BtnAltes is clicked inside the search.
    whenUp<core::TFrmBusca>([&](core::TFrmBusca& b) {
        whenUp<TFrmMPLAN>(close);
        b.BtnAltes->Click();
        // The qualified call runs the QDialog version directly, bypassing any override in the
        // search form.
        b.QDialog::done(ui::mrCancel);
    });
    search.ShowModal();
    EXPECT_EQ(opened, 2);
}

} // namespace
