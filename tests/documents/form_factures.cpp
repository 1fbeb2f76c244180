// The invoice list and form driven as a user does: numbering, lines, stock, delivery notes,
// collection, deleting, the checks that stop a save, and what other stations and failed or killed
// saves must never do to an invoice.
#include "form_documents.h"

#include "core/dbnum.h"
#include "documents/dfres.h"
#include "documents/impressio.h"
#include "documents/mfres.h"
#include "ui/exceptions.h"
#include "ui/messages.h"

using namespace documents;
using namespace mftest;

namespace {

// Each test starts from company A01 with the invoice counter at 11, so the first automatic invoice
// is 12. A test opens the list, run() presses a list button and drives the form it brings up, and
// the helpers then read the tables from disk, so what is checked is what was stored and not what
// the form still holds. The callbacks fill printed and receipts in place of real printing.
class Invoices : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        const QString a = dir("A01");
        // Four VAT types, one for each of the articles below. An invoice header keeps three bases,
        // so an invoice with A, B, C and D together has one type too many, which the refusal test
        // relies on.
        for (auto [tipus, iva, req] : {std::tuple{4, 16.0, 4.0}, {7, 7.0, 1.0}, {16, 4.0, 0.5}, {21, 21.0, 5.2}})
            append(a, "TIVA.DBF", {{"NTIPIVA", tipus}, {"XIVA", iva}, {"XREQ", req}});
        addClient(1, "CLIENT U");
        addClient(2, "CLIENT DOS", "Entitat", "", {{"XDTECL", 10.0}, {"LIRPF", true}, {"NTARIFA", 1.0}, {"LREQ", true}});
        article("A", "ARTICLE A", 10, 12, 4, 3);
        article("B", "ARTICLE B", 2.5, 3, 7, 0);
        article("C", "ARTICLE C", 1, 1, 16, 0);
        article("D", "ARTICLE D", 1, 1, 21, 0);
        // Only article A gets a stock row. B has none until a save moves its stock, which is why
        // selling 2 of B in the first test ends at -2.
        append(a, "ARTIEM.DBF", {{"CCODIART", "A"}, {"NSTOCAC", 5.0}});
        numberingOf("FRES.DBF", "S", 11);
        // The low stock notice is off by default because many tests compare the exact list of
        // messages shown; the one test about the notice turns it on.
        core::G().AvisEstoc = false;
        core::G().ImprimirFacturaAlta = true;
        core::G().ImprimirFacturaModificar = true;
        // The callbacks capture this fixture and only note the invoice number: the first is called
        // for a printed invoice, the third for a receipt. TearDown has to replace them, or they
        // would point to a fixture that no longer exists.
        RegistraImpressions({[this](double n) { printed.push_back(n); }, {},
                             [this](const CapcaleraRebut& c) { receipts.push_back(c.NNUMFRA); }});
    }
    void TearDown() override {
        // The list goes before the base class tears down, because its dataset works on the company
        // tables the fixture set up.
        list.reset();
        RegistraImpressions({});
        Companies::TearDown();
    }

    // The two prices go to NPV0 and NPV1. For client 1 the tests count on the first, so 3 of
    // article A at 10 make 30. LDTE is set, so the lines of these articles take the header's
    // discount.
    void article(const char* code, const char* name, double pv0, double pv1, int tipus, double minim) {
        append(dir("A01"), "ARTIC.DBF",
               {{"CCODIART", code}, {"CNOMART", name}, {"NPV0", pv0}, {"NPV1", pv1}, {"NTIPIVA", tipus},
                {"LDTE", true}, {"CODIG", 0.0}, {"NSTOCMIN", minim}});
    }
    void numberingOf(const char* table, const char* cauto, double last) {
        // The qualification is needed: this member hides the free function of the same name, so an
        // unqualified call with four arguments would not compile.
        mftest::numberingOf(dir("A01"), table, cauto, last);
    }
    double counter() { return lastNumberOf(dir("A01"), "FRES.DBF"); }
    // An empty result means the article has no stock row, which differs from a stock of zero.
    // Comparing it with a number therefore fails when the row is missing, even if the number
    // expected is 0.
    std::optional<double> stock(const char* code) {
        for (const Row& r : rows(dir("A01"), "ARTIEM.DBF"))
            if (r.at("CCODIART").toString() == code) return r.at("NSTOCAC").toDouble();
        return std::nullopt;
    }
    std::vector<Row> headers() { return rows(dir("A01"), "FRES.DBF"); }
    // The saved lines of an invoice, in line order, as (line number, article, quantity, description).
    std::vector<std::tuple<long long, std::string, double, std::string>> lines(double number, bool all = false) {
        // Line numbers from 10000 up are those of a replacement still being written (see the
        // killed save test), so they are left out unless `all` is set. Tests that must prove
        // nothing was left behind pass true. Sorting the tuples orders them by line number first,
        // whatever the order of the records in the table.
        std::vector<std::tuple<long long, std::string, double, std::string>> v;
        for (const Row& r : rows(dir("A01"), "FRESLIN.DBF"))
            if (r.at("NNUMFRA").toDouble() == number && (all || r.at("NNUMLIN").toInt() < 10000))
                v.emplace_back(r.at("NNUMLIN").toInt(), r.at("CCODIART").toString(), r.at("QUANT").toDouble(),
                               r.at("CDESCRI").toString());
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<Row> temporary() { return rows(core::G().DirDbgen, "TMPFLIN.DBF"); }
    // A stored invoice with its lines (article, quantity), totals left as they are.
    void storeInvoice(double number, double client, std::vector<std::pair<const char*, double>> ls,
                      const char* tipfra = "D") {
        // The total of 1 does not match the lines, and that is useful: a test can tell an
        // untouched header (still 1) from one whose totals were computed again. The rows are
        // written straight to the tables, so no stock moves and the counter stays where it was.
        append(dir("A01"), "FRES.DBF",
               {{"NNUMFRA", number}, {"DATFRA", dbf::Date{2024, 3, 1}}, {"NCODICL", client},
                {"CNOMCLI", "CLIENT U"}, {"TIPFRA", tipfra}, {"NTOTAL", 1.0}});
        // The increment sits inside the row, so the lines get 10, 20, 30 and so on, the numbering
        // a save gives. No description is written, so lines() returns an empty one for stored
        // lines.
        int n = 0;
        for (auto [code, q] : ls)
            append(dir("A01"), "FRESLIN.DBF",
                   {{"NNUMFRA", number}, {"NNUMLIN", n += 10}, {"CCODIART", code}, {"QUANT", q}, {"NPREU", 10.0},
                    {"NIMPORT", 10 * q}, {"NTIPIVA", 4}, {"LDTE", true}});
    }
    // NNUMFRA 0 makes the note pending. Only the first base is filled, so a note made here has one
    // VAT type.
    void note(double number, double client, dbf::Date date, double base, int tipus) {
        append(dir("A01"), "ALBA.DBF",
               {{"NNUMA", number}, {"NCODICL", client}, {"DATFRA", date}, {"NNUMFRA", 0.0}, {"NBASE1", base},
                {"NTIPIVA1", tipus}, {"NBASE2", 0.0}, {"NBASE3", 0.0}});
    }
    // Maps each note's number to the invoice that bills it, 0 while it is pending.
    std::map<double, double> noteMarks() {
        std::map<double, double> m;
        for (const Row& r : rows(dir("A01"), "ALBA.DBF"))
            m[r.at("NNUMA").toDouble()] = r.at("NNUMFRA").toDouble();
        return m;
    }

    void showList() { mftest::showList(list); }
    // Refreshes the list first, because tests write rows directly to the tables behind it. The
    // script is registered before the click, since it is the click that brings the form up. A save
    // in Afegir leaves the form open for another invoice, so those scripts finish with bbnSortir;
    // the scripts that save in Modificar or Cobrar end at the save.
    void run(int mode, std::function<void(TFrmDFRES&)> script) {
        list->TG.Refresh();
        whenUp<TFrmDFRES>(std::move(script));
        switch (mode) {
        case ui::ModeFitxa::Afegir:
            list->bbnAfegir->Click();
            break;
        case ui::ModeFitxa::Modificar:
            list->bbnModificar->Click();
            break;
        case ui::ModeFitxa::Cobrar:
            list->bbnCobrar->Click();
            break;
        default:
            list->bbnConsultar->Click();
            break;
        }
    }

    static void line(TFrmDFRES& f, const char* quantity, const char* code) { typeLine(f, quantity, code); }
    // Moving the focus to another field is part of typing the code: the client's data reach the
    // header when the field is left, not while it is typed in.
    static void client(TFrmDFRES& f, const char* code) {
        retype(f.EditNCODICL, code);
        focus(f.EditCONCEPTE1);
    }
    // A real mouse click and not a call to Click(), so a disabled button does not react, as for a
    // user.
    static void save(TFrmDFRES& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }
    // Deletes the invoice the list stands on, so the caller must move to it first. It answers the
    // confirmation with its own responder, whatever the answers of the test are.
    void deleteCurrent() {
        ui::ScopedMessageResponder answers(ui::mrYes);
        focus(list->GridTG);
        QTest::keyClick(list->GridTG, Qt::Key_Delete);
    }

    std::unique_ptr<TFrmMFRES> list;
    std::vector<double> printed, receipts;
};

TEST_F(Invoices, AutomaticNumberingSavesLinesNumberedByTenMovesStockAndStaysOpen) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    bool stayed = false;
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        EXPECT_EQ(f.Caption(), "Afegir Factures (A01 )");
        EXPECT_TRUE(f.EdNUMTMP->isVisible());
        EXPECT_EQ(f.TM.FieldByName("DATFRA").AsDate(), QDate::currentDate());
        client(f, "1");
        EXPECT_EQ(f.TM.FieldByName("CNOMCLI").AsString(), "CLIENT U");
        line(f, "3", "A");
        line(f, "1", "B");
        line(f, "2", "B");
        // The middle line goes: the saved ones are numbered again by position.
        f.TableTMP.First();
        f.TableTMP.Next();
        f.TableTMP.Delete();
        EXPECT_EQ(f.TableTMP.RecordCount(), 2);
        EXPECT_TRUE(f.bbnGravar->isEnabled());
        save(f);
        // Taken while the form is up, as the form is no longer there to ask once run() returns. An
        // emptied number, no lines and the insert state show that the form is ready for the next
        // invoice.
        stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert && f.EdNUMTMP->Text().isEmpty() &&
                 f.TableTMP.IsEmpty();
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 12"}));
    ASSERT_EQ(headers().size(), 1u);
    const Row h = headers()[0];
    EXPECT_EQ(h.at("NNUMFRA").toDouble(), 12);
    EXPECT_EQ(h.at("NCODICL").toDouble(), 1);
    EXPECT_EQ(h.at("TIPFRA").toString(), "D");
    // 3 x 10 (type 4, 16 %) and 2 x 2.5 (type 7, 7 %).
    EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), 30);
    EXPECT_DOUBLE_EQ(h.at("NBASE2").toDouble(), 5);
    EXPECT_NEAR(h.at("NTOTAL").toDouble(), 30 + 4.8 + 5 + 0.35, 1e-9);
    using L = std::tuple<long long, std::string, double, std::string>;
    EXPECT_EQ(lines(12), (std::vector<L>{{10, "A", 3, "ARTICLE A"}, {20, "B", 2, "ARTICLE B"}}));
    // Each line carries its own copy of the client and the date, which must agree with the header.
    for (const Row& r : rows(dir("A01"), "FRESLIN.DBF")) {
        EXPECT_EQ(r.at("NCODICL").toDouble(), 1);
        EXPECT_EQ(r.at("DATAL").toDate().toDays(), h.at("DATFRA").toDate().toDays());
    }
    // A had 5 and sold 3. B had no stock row, so the save has to create one, at -2; the deleted
    // line of 1 must not count.
    EXPECT_EQ(stock("A"), 2);
    EXPECT_EQ(stock("B"), -2);
    EXPECT_TRUE(temporary().empty());
    EXPECT_EQ(printed, std::vector<double>{12});
    EXPECT_EQ(counter(), 12);
}

// The passes depend on each other. The first finds 12 and 13 taken and saves as 14; the second
// starts again from 11, finds 14 taken as well and ends at 15. Changing the order or the number of
// cases changes the expected numbers.
TEST_F(Invoices, AnAutomaticNumberAlreadyUsedGoesToTheNextFreeOneKeepingTheTypedInvoice) {
    // Invoices 12 and 13 came from another company without its counter (still at 11).
    storeInvoice(12, 1, {{"B", 1}});
    storeInvoice(13, 1, {{"B", 1}});
    struct Case {
        const char* language;
        double taken;
        QString message;
    };
    const Case cases[] = {
        {"C", 14, "El codi 12 ja existia. Registre Gravat amb el codi: 14"},
        {"E", 15, QString::fromUtf8("El código 12 ya existía. Registro grabado con el código: 15")},
    };
    showList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Put back to 11 on each pass, because the previous one left the counter at the number it
        // saved. Without this, the next number would be free and the message about a used code
        // would not appear.
        numberingOf("FRES.DBF", "S", 11);
        core::G().Idioma = c.language;
        ui::ScopedMessageResponder answers(ui::mrYes);
        bool stayed = false;
        run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
            client(f, "1");
            line(f, "3", "A");
            save(f);
            stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert && f.TableTMP.IsEmpty();
            f.bbnSortir->Click();
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(texts(answers), QStringList({c.message}));
        using L = std::tuple<long long, std::string, double, std::string>;
        EXPECT_EQ(lines(c.taken), (std::vector<L>{{10, "A", 3, "ARTICLE A"}}));
        // Invoice 12 still has its single line of B with no description, so the new lines were not
        // mixed into it.
        EXPECT_EQ(lines(12), (std::vector<L>{{10, "B", 1, ""}}));
        EXPECT_EQ(counter(), c.taken);
        // printed grows across both passes, so only its last entry belongs to this one.
        EXPECT_EQ(printed.back(), c.taken);
        EXPECT_TRUE(temporary().empty());
    }
}

// Nothing is saved here: the totals are read from the header dataset while the form is open. Each
// rate is typed and then left for the next field, since leaving it is what computes the totals
// again.
TEST_F(Invoices, RatesTypedInTheHeaderRecomputeTheTotalsAsTheyAreLeft) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        client(f, "1");
        line(f, "3", "A"); // 30, VAT type 4 (16 %), takes the line discount
        retype(f.EditXDTE, "10");
        focus(f.EditXDTEPP);
        EXPECT_DOUBLE_EQ(f.TM.FieldByName("NIMPDTE").AsFloat(), 3);
        retype(f.EditXDTEPP, "2");
        focus(f.EditXIRPF);
        retype(f.EditXIRPF, "15");
        focus(f.EditNOTAPEU);
        // 30 - 3 = 27; - 2 % = 26.46; VAT 4.2336; withholding 15 % of 26.46 = 3.969; the total
        // 26.7246 is held to the field's three decimals.
        EXPECT_DOUBLE_EQ(f.TM.FieldByName("NBASE1").AsFloat(), 26.46);
        EXPECT_DOUBLE_EQ(f.TM.FieldByName("NIRPF").AsFloat(), 3.969);
        EXPECT_DOUBLE_EQ(f.TM.FieldByName("NTOTAL").AsFloat(), 26.725);
        // Drops the unsaved header before leaving, as this test is only about the computed
        // amounts.
        f.TM.Cancel();
        f.bbnSortir->Click();
    });
}

// With the numbering row at "N" the user types the number. An empty one or 0 keeps the save button
// disabled. A number in use passes that check and is only refused at the save, which must leave
// the form open with its lines so that another number can be tried.
TEST_F(Invoices, ManualNumbersNeedANumberAndADuplicateWritesNothing) {
    numberingOf("FRES.DBF", "N", 0);
    storeInvoice(55, 1, {{"B", 1}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        client(f, "1");
        for (auto [text, enabled] : {std::pair{"", false}, {"0", false}, {"56", true}}) {
            SCOPED_TRACE(text);
            retype(f.EdNUMTMP, text);
            EXPECT_EQ(f.bbnGravar->isEnabled(), enabled);
        }
        line(f, "1", "A");
        retype(f.EdNUMTMP, "55");
        save(f);
        EXPECT_TRUE(f.isVisible());
        // The refusal puts the focus back on the number, the field to correct.
        EXPECT_EQ(QApplication::focusWidget(), f.EdNUMTMP);
        EXPECT_EQ(f.TableTMP.RecordCount(), 1); // the typed lines are still there
        retype(f.EdNUMTMP, "56");
        save(f);
        f.bbnSortir->Click();
    });
    ASSERT_FALSE(texts(answers).isEmpty());
    // The message gives the date of the invoice that has the number, 1 March 2024 from
    // storeInvoice. Only the first message is checked, as the later save of 56 shows its own.
    EXPECT_EQ(texts(answers)[0], "El codi 55 ja existeix. Correspon a 01/03/2024.");
    EXPECT_EQ(lines(55).size(), 1u);
    using L = std::tuple<long long, std::string, double, std::string>;
    EXPECT_EQ(lines(56), (std::vector<L>{{10, "A", 1, "ARTICLE A"}}));
}

// Going to another invoice with changes pending asks whether to save them, and the answer here is
// no. The 9 typed over the 2 must be lost, while the move to invoice 11 still takes place.
TEST_F(Invoices, AnteriorReachesTheLowerNumberAndNoToSavingKeepsTheStoredInvoice) {
    storeInvoice(11, 1, {{"A", 1}});
    storeInvoice(12, 1, {{"A", 2}, {"B", 4}});
    showList();
    list->TG.First(); // newest first: invoice 12
    ASSERT_EQ(list->TG.FieldByName("NNUMFRA").AsFloat(), 12);
    ui::ScopedMessageResponder answers(ui::mrNo);
    double shown = 0;
    run(ui::ModeFitxa::Modificar, [&](TFrmDFRES& f) {
        EXPECT_EQ(f.Caption(), "Modificar Factures (A01 )");
        EXPECT_FALSE(f.ChkAlba->isEnabled());
        ui::DBGridModel& m = f.GrFRESLIN->gridModel();
        EXPECT_EQ(m.rowCount(), 2);
        f.GrFRESLIN->setCurrentIndex(m.index(0, 0));
        ASSERT_TRUE(m.setData(m.index(0, 0), "9", Qt::EditRole));
        // Leaving the grid posts the changed line, so the form has a change to ask about when
        // bbnAnterior is pressed.
        focus(f.EditNOTAPEU);
        QTest::mouseClick(f.bbnAnterior, Qt::LeftButton);
        shown = f.TM.FieldByName("NNUMFRA").AsFloat();
        f.bbnSortir->Click();
    });
    EXPECT_EQ(shown, 11);
    // Exactly one question: leaving from invoice 11, where nothing was changed, must not ask
    // again.
    EXPECT_EQ(texts(answers), QStringList({"Gravar les modificacions?"}));
    using L = std::tuple<long long, std::string, double, std::string>;
    EXPECT_EQ(lines(12), (std::vector<L>{{10, "A", 2, ""}, {20, "B", 4, ""}}));
    list->TG.First();
    // Opening invoice 12 again must load its two stored lines afresh, with no remains of the
    // abandoned change in the temporary table.
    run(ui::ModeFitxa::Modificar, [&](TFrmDFRES& f) {
        EXPECT_EQ(f.TableTMP.RecordCount(), 2);
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(temporary().empty());
}

// Stock of A step by step: 5 at the start, 0 after selling 5, 2 after the change to 3 (0 + 5 - 3),
// and 5 again once the invoice is deleted (2 + 3). Taking only the new quantity without giving
// back the old would leave -3.
TEST_F(Invoices, AQuantityChangeGivesBackTheOldAndTakesTheNewAndDeletingGivesAllBack) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        client(f, "1");
        line(f, "5", "A");
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(stock("A"), 0);
    list->TG.First();
    run(ui::ModeFitxa::Modificar, [&](TFrmDFRES& f) {
        ui::DBGridModel& m = f.GrFRESLIN->gridModel();
        f.GrFRESLIN->setCurrentIndex(m.index(0, 0));
        ASSERT_TRUE(m.setData(m.index(0, 0), "3", Qt::EditRole));
        // Moves off the quantity column before the focus goes to the footnote, so the cell is left
        // as when a user moves along the line; the total checked after the save is that of the new
        // quantity, 34.80.
        f.GrFRESLIN->setCurrentIndex(m.index(0, 1));
        focus(f.EditNOTAPEU);
        save(f);
    });
    EXPECT_EQ(stock("A"), 2);
    ASSERT_EQ(lines(12).size(), 1u);
    EXPECT_EQ(std::get<2>(lines(12)[0]), 3);
    EXPECT_NEAR(headers()[0].at("NTOTAL").toDouble(), 30 * 1.16, 1e-9);
    list->TG.First();
    deleteCurrent();
    EXPECT_TRUE(headers().empty());
    EXPECT_TRUE(lines(12, true).empty());
    EXPECT_EQ(stock("A"), 5);
}

// A quantity of 3 would leave 2, below the minimum, and gives the notice; 2 leaves exactly 3,
// which is not below it. The notice quotes the stock before the line, 5, and does not reject the
// line. The second message comes from leaving without saving.
TEST_F(Invoices, TheLowStockNoticeShowsBelowTheMinimumOnly) {
    core::G().AvisEstoc = true;
    struct Case {
        const char* quantity;
        bool notice;
    };
    // Stock 5, minimum 3.
    for (const Case c : {Case{"3", true}, Case{"2", false}}) {
        SCOPED_TRACE(c.quantity);
        showList();
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
            client(f, "1");
            line(f, c.quantity, "A");
            EXPECT_EQ(f.TableTMP.RecordCount(), 1);
            f.bbnSortir->Click();
        });
        const QStringList expected = c.notice ? QStringList{"Article: A per sota de l'estoc mínim. Estoc actual:5 "
                                                            "Estoc mínim: 3",
                                                            "¿Perdre les modificacions?"}
                                              : QStringList{"¿Perdre les modificacions?"};
        EXPECT_EQ(texts(answers), expected);
        // The old list has to go here: showList() builds the new one before the assignment would
        // release the old, so for a moment both would exist.
        list.reset();
    }
}

// Works on the dataset directly, so the check is seen as an exception from Post() and not as a
// message box.
TEST_F(Invoices, ATextLineNeedsNoVatTypeUnlessItHasAnAmount) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        f.TableTMP.Append();
        f.TableTMP.FieldByName("CDESCRI").setAsString("NOMES TEXT");
        EXPECT_NO_THROW(f.TableTMP.Post());
        f.TableTMP.Append();
        f.TableTMP.FieldByName("CDESCRI").setAsString("AMB IMPORT");
        f.TableTMP.FieldByName("QUANT").setAsFloat(1);
        f.TableTMP.FieldByName("NPREU").setAsFloat(10);
        f.TableTMP.FieldByName("NIMPORT").setAsFloat(10); // as leaving the price column does
        EXPECT_THROW(f.TableTMP.Post(), ui::ECamps);
        EXPECT_EQ(f.TableTMP.State(), ui::DataSetState::dsInsert);
        // The refused line is still in insert state, so it has to be cancelled before the form can
        // be left.
        f.TableTMP.Cancel();
        f.bbnSortir->Click();
    });
}

// The notes offered depend on the invoice's date and client, so both are typed before the box is
// ticked. With 15 February 1999 and client 1, notes 12 and 13 are offered; 14 is later and 15 is
// another client's. Their bases give 100 + 50 = 150.
TEST_F(Invoices, AnInvoiceFromDeliveryNotesMarksThemAndDeletingSetsThemPendingAgain) {
    note(12, 1, {1999, 2, 3}, 100, 4);
    note(13, 1, {1999, 2, 10}, 50, 4);
    note(14, 1, {1999, 3, 1}, 70, 4); // after the invoice's date
    note(15, 2, {1999, 2, 1}, 80, 4); // another client's
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        retype(f.EditDATFRA, "15021999");
        client(f, "1");
        QTest::mouseClick(f.ChkAlba, Qt::LeftButton);
        EXPECT_TRUE(f.PanelAlba->isVisible());
        EXPECT_EQ(f.TM.FieldByName("TIPFRA").AsString(), "A");
        EXPECT_EQ(f.TableAlba.RecordCount(), 2);
        QTest::mouseClick(f.BtnTots, Qt::LeftButton);
        f.TableAlba.First();
        // Taking a note that was already taken with the rest must add no second line; the list of
        // descriptions below would show it.
        QTest::mouseClick(f.BtUn, Qt::LeftButton); // note 12 is there already
        QStringList descriptions;
        for (f.TableTMP.First(); !f.TableTMP.Eof(); f.TableTMP.Next())
            descriptions << f.TableTMP.FieldByName("CDESCRI").AsString();
        EXPECT_EQ(descriptions, QStringList({"Albarà núm.: 12 del 03/02/1999", "Albarà núm.: 13 del 10/02/1999"}));
        EXPECT_DOUBLE_EQ(f.TM.FieldByName("NBASE1").AsFloat(), 150);
        save(f);
        f.bbnSortir->Click();
    });
    // In the pair 12, 12 the first is the note and the second the invoice, which has the same
    // number only because the counter started at 11. The stock of A stays at 5, as this invoice
    // has no article lines.
    EXPECT_EQ(noteMarks(), (std::map<double, double>{{12, 12}, {13, 12}, {14, 0}, {15, 0}}));
    EXPECT_EQ(stock("A"), 5);
    list->TG.First();
    deleteCurrent();
    EXPECT_EQ(noteMarks(), (std::map<double, double>{{12, 0}, {13, 0}, {14, 0}, {15, 0}}));
}

// Opening with bbnCobrar puts the focus on the collection date. Printing on modification is
// switched on in SetUp, so the empty printed list shows that the receipt takes the place of the
// invoice and is not added to it.
TEST_F(Invoices, CollectingStartsOnTheDateAndPrintsTheReceiptInstead) {
    storeInvoice(11, 1, {{"B", 1}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Cobrar, [&](TFrmDFRES& f) {
        EXPECT_EQ(QApplication::focusWidget(), f.EditDATACOB);
        retype(f.EditDATACOB, "05032024");
        focus(f.EditCONCEPTE1);
        save(f);
    });
    EXPECT_EQ(receipts, std::vector<double>{11});
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(headers()[0].at("DATACOB").toDate().toDtos(), "20240305");
}

// After each refusal the tables, the counter and the stock must be as before, so the cases can
// share one list and start from the same state. The counter staying at 11 shows that the checks
// come before a number is taken.
TEST_F(Invoices, ASaveThatIsRefusedWritesNothing) {
    struct Case {
        const char* name;
        const char* client;
        std::vector<const char*> articles;
        int missingType; // a line of a VAT type the company does not have
        QString message;
    };
    const Case cases[] = {
        {"four VAT types", "1", {"A", "B", "C", "D"}, 0, "Error: Articles amb més de tres tipus d'IVA diferents"},
        {"a missing VAT type", "1", {"A"}, 9, "Error: Tipus IVA no existeix: 9"},
        {"a missing client", "99", {"A"}, 0, "Codi client no existeix.."},
    };
    showList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
            client(f, c.client);
            for (const char* a : c.articles)
                line(f, "1", a);
            if (c.missingType) {
                dbf::Table t;
                // The articles all have a VAT type that exists, so the bad line is written
                // straight to the temporary table. It needs the form's own provisional number to
                // be taken as one of its lines, and a Refresh for the form to see it.
                t.open(core::G().DirDbgen.str().toStdString(), "TMPFLIN.DBF");
                t.append();
                t.setValue("NNUMFRA", f.NumeroLinies());
                t.setValue("NNUMLIN", 500);
                t.setValue("NIMPORT", 10.0);
                t.setValue("NTIPIVA", c.missingType);
                t.post();
                f.TableTMP.Refresh();
            }
            // Messages shown while the client or the lines were typed are dropped, so the first
            // one kept is the reason the save was refused.
            answers.clear();
            save(f);
            EXPECT_TRUE(f.isVisible());
            f.bbnSortir->Click();
        });
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.requests()[0].text, c.message);
        EXPECT_TRUE(headers().empty());
        EXPECT_TRUE(rows(dir("A01"), "FRESLIN.DBF").empty());
        EXPECT_EQ(counter(), 11);
        EXPECT_EQ(stock("A"), 5);
        EXPECT_TRUE(temporary().empty());
    }
}

// Unsaved lines of several stations share one table and are told apart by a negative provisional
// number. The other process holds -1, so this form must get another, -100001, and start without
// lines. Were the number shared, the invoice would also save the two lines of the other station.
TEST_F(Invoices, StationsOfOneUserKeepTheirTemporaryLinesApart) {
    // Another station, logged in as the same user, is entering an invoice of two lines.
    Station other({"claim", core::G().DirDbgen, "TMPFLIN.DBF", "1", "2"});
    ASSERT_EQ(other.line(), "-1");
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    double ours = 0;
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        ours = f.NumeroLinies();
        EXPECT_TRUE(f.TableTMP.IsEmpty());
        client(f, "1");
        line(f, "1", "A");
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(ours, -100001);
    using L = std::tuple<long long, std::string, double, std::string>;
    EXPECT_EQ(lines(12), (std::vector<L>{{10, "A", 1, "ARTICLE A"}}));
    // The other station's lines are as it left them.
    int others = 0;
    for (const Row& r : temporary())
        if (r.at("NNUMFRA").toDouble() == -1 && r.at("CDESCRI").toString() == "STATION") ++others;
    EXPECT_EQ(others, 2);
    // A station that dies gives its number back; the next claim drops what it left.
    other.kill();
    // With the other process gone, -1 can be claimed again. Its two lines are still in the table,
    // so the claim has to delete them before the form shows its lines.
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        EXPECT_EQ(f.NumeroLinies(), -1);
        EXPECT_TRUE(f.TableTMP.IsEmpty());
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(temporary().empty());
}

// The lock is on the second record of ALBA.DBF, note 13, so the save can fail after other parts of
// the invoice have been written. The header, the lines and the mark on note 12 must then all be
// undone, while the form keeps the client and both lines for another try.
TEST_F(Invoices, ASaveThatFailsHalfwayUndoesEverythingAndKeepsWhatWasTyped) {
    note(12, 1, {1999, 2, 3}, 100, 4);
    note(13, 1, {1999, 2, 10}, 50, 4);
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        retype(f.EditDATFRA, "15021999");
        client(f, "1");
        QTest::mouseClick(f.ChkAlba, Qt::LeftButton);
        QTest::mouseClick(f.BtnTots, Qt::LeftButton);
        {
            // Another station is editing the second note while the invoice is saved.
            Station other({"lock", dir("A01"), "ALBA.DBF", "2"});
            ASSERT_EQ(other.line(), "locked");
            answers.clear();
            save(f);
            EXPECT_FALSE(answers.empty()); // the error, told by the application's handler
            EXPECT_TRUE(headers().empty());
            EXPECT_TRUE(rows(dir("A01"), "FRESLIN.DBF").empty());
            EXPECT_EQ(noteMarks(), (std::map<double, double>{{12, 0}, {13, 0}}));
            EXPECT_EQ(f.TM.State(), ui::DataSetState::dsInsert);
            EXPECT_EQ(f.TM.FieldByName("NCODICL").AsFloat(), 1);
            EXPECT_EQ(f.TableTMP.RecordCount(), 2);
        }
        answers.clear();
        // The block above has ended, which stops the other station and frees the note, so the same
        // save now goes through with nothing typed again.
        save(f);
        f.bbnSortir->Click();
    });
    ASSERT_EQ(headers().size(), 1u);
    // The number is read and not assumed, as the failed attempt may have used one up.
    const double number = headers()[0].at("NNUMFRA").toDouble();
    EXPECT_EQ(noteMarks(), (std::map<double, double>{{12, number}, {13, number}}));
    EXPECT_EQ(lines(number).size(), 2u);
}

// The other station locks the second line record, so the save cannot replace the stored lines as a
// whole. The invoice must keep quantities 1 and 2 and its total of 1, with no 7 from the attempt.
TEST_F(Invoices, AModificationRefusedHalfwayLeavesTheStoredInvoiceAsItWas) {
    storeInvoice(20, 1, {{"A", 1}, {"A", 2}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Modificar, [&](TFrmDFRES& f) {
        ui::DBGridModel& m = f.GrFRESLIN->gridModel();
        f.GrFRESLIN->setCurrentIndex(m.index(0, 0));
        ASSERT_TRUE(m.setData(m.index(0, 0), "7", Qt::EditRole));
        focus(f.EditNOTAPEU);
        {
            // Another station holds the invoice's second stored line while this one saves.
            Station other({"lock", dir("A01"), "FRESLIN.DBF", "2"});
            ASSERT_EQ(other.line(), "locked");
            answers.clear();
            save(f);
            EXPECT_FALSE(answers.empty());
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.TM.State(), ui::DataSetState::dsEdit);
        }
        f.TM.Cancel();
        f.bbnSortir->Click();
    });
    using L = std::tuple<long long, std::string, double, std::string>;
    EXPECT_EQ(lines(20, true), (std::vector<L>{{10, "A", 1, ""}, {20, "A", 2, ""}}));
    EXPECT_EQ(headers()[0].at("NTOTAL").toDouble(), 1);
    // Nothing is left for a repair to finish.
    list->TG.First();
    // Opening an invoice is what finishes or drops a change left half done, so it is opened once
    // more: if the refused save had left such lines behind, this would alter the invoice.
    run(ui::ModeFitxa::Modificar, [&](TFrmDFRES& f) { f.bbnSortir->Click(); });
    EXPECT_EQ(lines(20, true), (std::vector<L>{{10, "A", 1, ""}, {20, "A", 2, ""}}));
    EXPECT_EQ(stock("A"), 5);
}

// A save first writes the new lines with 10000 added to their numbers and then a marker line,
// 19999. With the marker, opening the invoice turns 10010 into 10 and removes the old 10 and 20.
// Without it the new lines may be incomplete, so 10010 is dropped and the old ones stay.
TEST_F(Invoices, AChangeAKilledSaveLeftHalfDoneIsFinishedOrDropped) {
    struct Case {
        const char* name;
        bool marker; // the new lines were all written
        std::vector<std::pair<long long, double>> expected; // (line, quantity) of article A
    };
    const Case cases[] = {
        {"the new lines were complete: they take their place", true, {{10, 4}}},
        {"the new lines were not complete: the stored ones stay", false, {{10, 1}, {20, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"FRES.DBF", "FRESLIN.DBF"}) {
            dbf::Table x;
            // Both tables are emptied between cases, in exclusive mode, which needs nobody else to
            // have them open. That is also why the list is released at the end of each pass.
            x.open(dir("A01").toStdString(), t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
        storeInvoice(20, 1, {{"A", 1}, {"A", 2}});
        append(dir("A01"), "FRESLIN.DBF",
               {{"NNUMFRA", 20.0}, {"NNUMLIN", 10010}, {"CCODIART", "A"}, {"QUANT", 4.0}, {"NPREU", 10.0},
                {"NIMPORT", 40.0}, {"NTIPIVA", 4}, {"LDTE", true}});
        if (c.marker) append(dir("A01"), "FRESLIN.DBF", {{"NNUMFRA", 20.0}, {"NNUMLIN", 19999}});
        showList();
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Modificar, [&](TFrmDFRES& f) {
            EXPECT_EQ(f.TableTMP.RecordCount(), long(c.expected.size()));
            f.bbnSortir->Click();
        });
        std::vector<std::pair<long long, double>> got;
        for (auto [n, a, q, d] : lines(20, true))
            got.emplace_back(n, q);
        EXPECT_EQ(got, c.expected);
        if (c.marker) {
            // Once the new line is in place the header must follow it: 40 plus 16 % is 46.40, and
            // no longer the 1 that was stored.
            EXPECT_NEAR(headers()[0].at("NTOTAL").toDouble(), 40 * 1.16, 1e-9);
        }
        list.reset();
    }
}

// The stray line has the same invoice and line number, 30 and 10, that the new invoice will use.
// If it were not removed at the save, invoice 30 would show two lines numbered 10.
TEST_F(Invoices, LinesNoHeaderOwnsAreDroppedWhenTheirNumberIsSaved) {
    numberingOf("FRES.DBF", "N", 0);
    append(dir("A01"), "FRESLIN.DBF", {{"NNUMFRA", 30.0}, {"NNUMLIN", 10}, {"CDESCRI", "ORFE"}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDFRES& f) {
        retype(f.EdNUMTMP, "30");
        client(f, "1");
        line(f, "1", "B");
        save(f);
        f.bbnSortir->Click();
    });
    using L = std::tuple<long long, std::string, double, std::string>;
    EXPECT_EQ(lines(30, true), (std::vector<L>{{10, "B", 1, "ARTICLE B"}}));
}

} // namespace
