// The voucher list and form driven as a user does: quarter and year, numbering, article lines and
// the stock they add, typed bases without detail, the supplier's data, payment, deleting, the checks
// that stop a save, and what other stations and failed saves must never do to a voucher.
#include "form_documents.h"

#include "core/dbnum.h"
#include "documents/dcompres.h"
#include "documents/mcompres.h"
#include "ui/format.h"
#include "ui/messages.h"

using namespace documents;
using namespace mftest;

namespace {

// (line number, article, quantity) of a stored line.
using L = std::tuple<long long, std::string, double>;

// Fixture for the purchase voucher tests. SetUp fills company A01 with VAT types, suppliers,
// articles and stock. A test opens the list with showList, drives one form through run, then reads
// the DBF tables back, so it checks what was really stored and not what the form shows. The line,
// supplierCode, date and save helpers stand for the user's typing and act inside the script given
// to run.
class Vouchers : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        const QString a = dir("A01");
        // Type 1 is the default purchase VAT of the settings.
        for (auto [tipus, iva, req] :
             {std::tuple{1, 16.0, 4.0}, {4, 16.0, 4.0}, {7, 7.0, 1.0}, {16, 4.0, 0.5}, {21, 21.0, 5.2}})
            append(a, "TIVA.DBF", {{"NTIPIVA", tipus}, {"XIVA", iva}, {"XREQ", req}});
        // The two suppliers are opposites: 1 has neither withholding nor surcharge nor an expense
        // group, 2 has all three. Changing from one to the other shows which fields the form takes
        // and which it leaves.
        supplier(1, "PROVEIDOR U", "12345678Z", {});
        supplier(2, "PROVEIDOR DOS", "B00000000", {{"LIRPF", true}, {"LREQ", true}, {"NCTEEOS", 3.0}});
        append(a, "GREOS.DBF", {{"CODIG", 3.0}, {"NOMGRUP", "LLOGUERS"}});
        // Sale and purchase data differ, so that a purchase line shows which it took.
        article("A", "ARTICLE A", 10, 4);
        // The purchase types 4, 7, 16 and 21 of A to D differ, so a line of each article makes
        // four VAT groups, one more than a voucher can hold.
        article("B", "ARTICLE B", 2.5, 7);
        article("C", "ARTICLE C", 1, 16);
        article("D", "ARTICLE D", 1, 21);
        // A and B have a stock row, C and D have none, so stock() gives 5 and 0 for the first two
        // and nullopt for the others.
        append(a, "ARTIEM.DBF", {{"CCODIART", "A"}, {"NSTOCAC", 5.0}});
        append(a, "ARTIEM.DBF", {{"CCODIART", "B"}, {"NSTOCAC", 0.0}});
        // With 40 as the last number given, the first voucher saved gets 41. The tests that look
        // for voucher 41 rest on this.
        numberingOf("S", 40);
        core::G().AvisEstoc = true; // a purchase tells no low stock all the same
    }
    void TearDown() override {
        // The list goes before the base class tears down the companies whose tables it shows.
        list.reset();
        Companies::TearDown();
    }

    // Takes the extra fields by value and adds the common ones to them. The code, name, type and
    // tax number passed as arguments win over the same keys in more.
    void supplier(double code, const char* name, const char* nif, Row more) {
        more["NCODIPR"] = code;
        more["CNOM"] = name;
        more["CGENERE"] = "Entitat";
        more["CNIF"] = nif;
        // The expense group is 0 unless the caller gave one, so a group in more, like the 3 of
        // supplier 2, is kept.
        for (const char* f : {"NCTEEOS"})
            if (!more.count(f)) more[f] = 0.0;
        append(dir("A01"), "PROVEID.DBF", more);
    }
    // Every article sells at 99 with VAT type 21, so a line that wrongly took the sale price would
    // show 99. The minimum stock of 100 is far above what the tests reach, so a low-stock notice
    // would have cause to appear if purchases gave one.
    void article(const char* code, const char* name, double purchase, int purchaseType) {
        append(dir("A01"), "ARTIC.DBF",
               {{"CCODIART", code},
                {"CNOMART", name},
                {"NPV0", 99.0},
                {"NPCOM", purchase},
                {"NTIPIVA", 21},
                {"NTIPIVASOP", purchaseType},
                {"LDTE", true},
                {"CODIG", 0.0},
                {"NSTOCMIN", 100.0}});
    }
    // The call needs its mftest:: prefix: inside the class the bare name finds this member and
    // hides the free function.
    void numberingOf(const char* cauto, double last) {
        mftest::numberingOf(dir("A01"), "COMPRES.DBF", cauto, last);
    }
    double counter() { return lastNumberOf(dir("A01"), "COMPRES.DBF"); }
    // Tells an article without a stock row (nullopt) from one with a stock of 0. Comparing the
    // result with a number fails when the row is missing.
    std::optional<double> stock(const char* code) {
        for (const Row& r : rows(dir("A01"), "ARTIEM.DBF"))
            if (r.at("CCODIART").toString() == code) return r.at("NSTOCAC").toDouble();
        return std::nullopt;
    }
    std::vector<Row> headers() { return rows(dir("A01"), "COMPRES.DBF"); }
    // A missing voucher marks the test as failed but does not stop it, and the caller gets an
    // empty row.
    Row header(double number) {
        for (const Row& r : headers())
            if (r.at("NNUMC").toDouble() == number) return r;
        ADD_FAILURE() << "no voucher " << number;
        return {};
    }
    std::vector<L> lines(double number) {
        std::vector<L> v;
        for (const Row& r : rows(dir("A01"), "FRESLPRO.DBF"))
            if (r.at("NNUMFRA").toDouble() == number)
                v.emplace_back(r.at("NNUMLIN").toInt(), r.at("CCODIART").toString(),
                               r.at("QUANT").toDouble());
        // Tuples sort by line number first, so the comparisons do not depend on the order in which
        // the rows were written.
        std::sort(v.begin(), v.end());
        return v;
    }
    // Returns the temporary lines of every station, not just those of the form under test. An
    // empty result means that nobody left any behind.
    std::vector<Row> temporary() { return rows(core::G().DirDbgen, "TMPFLPRO.DBF"); }
    // A stored voucher of supplier 1 with detail and its lines (article, quantity) of type 4.
    void storeVoucher(double number, std::vector<std::pair<const char*, double>> ls, Row more = {}) {
        // Writes straight to the tables, without the form, so the stock does not move: a voucher
        // with 2 of A leaves A at 5. The total of 1 matches no lines, so a right total after a
        // save shows that it was worked out again.
        Row h{{"NNUMC", number},     {"DATFRA", dbf::Date{2024, 3, 1}},
              {"NCODIPR", 1.0},      {"CNOMP", "PROVEIDOR U"},
              {"CNIF", "12345678Z"}, {"LDETALL", true},
              {"NUMTRIM", 1},        {"NANYFIS", 2024},
              {"NTOTAL", 1.0}};
        // Fields in more replace the defaults above, such as another supplier name or quarter.
        for (auto& [k, v] : more)
            h[k] = v;
        append(dir("A01"), "COMPRES.DBF", h);
        // Lines are numbered 10, 20, 30, as the form's save numbers them.
        int n = 0;
        for (auto [code, q] : ls)
            append(dir("A01"), "FRESLPRO.DBF",
                   {{"NNUMFRA", number},
                    {"NNUMLIN", n += 10},
                    {"CCODIART", code},
                    {"QUANT", q},
                    {"NPREU", 10.0},
                    {"NIMPORT", 10 * q},
                    {"NTIPIVA", 4},
                    {"LDTE", true},
                    {"DCADUC", dbf::Date{2025, 6, 30}}});
    }

    void showList() { mftest::showList(list); }
    // Opens the form from the list's own button and runs the script on it. The script must end
    // with the form closed: by bbnSortir, or by a save in a mode where saving closes it.
    void run(int mode, std::function<void(TFrmDCOMPRES&)> script) {
        // Lets the list see vouchers that a test stored in the table after showList.
        list->TG.Refresh();
        // The script is registered before the click, because the click is what brings the form up.
        whenUp<TFrmDCOMPRES>(std::move(script));
        switch (mode) {
        case ui::ModeFitxa::Afegir:
            list->bbnAfegir->Click();
            break;
        case ui::ModeFitxa::Modificar:
            list->bbnModificar->Click();
            break;
        case ui::ModeFitxa::Cobrar:
            list->BtnCobrar->Click();
            break;
        // Any other mode opens the form for consulting.
        default:
            list->bbnConsultar->Click();
            break;
        }
    }

    // Types a new line in the grid: Insert, the quantity, Tab to the article, the code, Tab on.
    static void line(TFrmDCOMPRES& f, const char* quantity, const char* code) {
        ui::DBGrid* g = f.GrFRESLIN;
        focus(g);
        QTest::keyClick(g, Qt::Key_Insert);
        ui::DBGridModel& m = g->gridModel();
        // The line just inserted is taken to be the last row of the grid.
        const int row = m.rowCount() - 1;
        g->setCurrentIndex(m.index(row, 0));
        // A failed ASSERT leaves this helper but not the test that called it, which goes on
        // without the line.
        ASSERT_TRUE(m.setData(m.index(row, 0), quantity, Qt::EditRole));
        g->setCurrentIndex(m.index(row, 1));
        ASSERT_TRUE(m.setData(m.index(row, 1), code, Qt::EditRole));
        g->setCurrentIndex(m.index(row, 2));
        focus(f.EditCNIF); // leaving the grid posts the line and totals the voucher
    }
    // Leaving the code field is what makes the form look up the supplier, so the focus must move
    // after the typing.
    static void supplierCode(TFrmDCOMPRES& f, const char* code) {
        retype(f.EditNCODIPR, code);
        focus(f.EditCNIF);
    }
    // Takes the digits of day, month and year without separators. Moving on to the supplier code
    // makes the form take the date and, the first time, set quarter and year from it.
    static void date(TFrmDCOMPRES& f, const char* ddmmyyyy) {
        retype(f.EditDATFRA, ddmmyyyy);
        focus(f.EditNCODIPR);
    }
    // A number typed with the decimal separator in use.
    static QString number(QString text) { return text.replace('.', ui::Formats().DecimalSeparator); }
    static void save(TFrmDCOMPRES& f) { QTest::mouseClick(f.bbnGravar, Qt::LeftButton); }
    // Deletes the voucher the list stands on, so the caller must place the list first. The Yes
    // answers the confirmation.
    void deleteCurrent() {
        ui::ScopedMessageResponder answers(ui::mrYes);
        focus(list->GridTG);
        QTest::keyClick(list->GridTG, Qt::Key_Delete);
    }
    // Gives the text of one grid column as displayed, from the top row down, so it shows the order
    // of the list too.
    QStringList column(int c) {
        QStringList out;
        const ui::DBGridModel& m = list->GridTG->gridModel();
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.data(m.index(r, c), Qt::DisplayRole).toString();
        return out;
    }

    // Null until showList. Tests that loop over cases reset it themselves to start each case with
    // a new list.
    std::unique_ptr<TFrmMCOMPRES> list;
};

TEST_F(Vouchers, ANewVoucherWithDetailTakesItsQuarterAddsItsLinesToTheStockAndStaysOpen) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    // Declared outside the script so that it can be checked once the form has closed.
    bool stayed = false;
    run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
        EXPECT_EQ(f.Caption(), "Afegir Compres i despeses (A01 )");
        EXPECT_TRUE(f.TM.FieldByName("DATFRA").IsNull());
        EXPECT_TRUE(f.ChkLDETALL->isChecked()); // the company keeps stock
        EXPECT_TRUE(f.GrFRESLIN->isVisible());
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        date(f, "15051998");
        EXPECT_EQ(f.TM.FieldByName("NUMTRIM").AsInteger(), 2);
        EXPECT_EQ(f.TM.FieldByName("NANYFIS").AsInteger(), 1998);
        // November alone would give quarter 4. The 2 set by the date in May must stay, and the
        // list shows 2-1998 at the end although the stored date is 20 November.
        date(f, "20111998"); // once set, the quarter and year are the user's
        EXPECT_EQ(f.TM.FieldByName("NUMTRIM").AsInteger(), 2);
        EXPECT_EQ(f.TM.FieldByName("NANYFIS").AsInteger(), 1998);
        supplierCode(f, "1");
        EXPECT_EQ(f.TM.FieldByName("CNOMP").AsString(), "PROVEIDOR U");
        EXPECT_EQ(f.TM.FieldByName("CNIF").AsString(), "12345678Z");
        EXPECT_TRUE(f.bbnGravar->isEnabled());
        line(f, "3", "A");
        line(f, "1", "B");
        line(f, "2", "B");
        // The purchase price and the VAT the article bears, not its sale data.
        f.TableTMP.First();
        EXPECT_EQ(f.TableTMP.FieldByName("NPREU").AsFloat(), 10);
        EXPECT_EQ(f.TableTMP.FieldByName("NTIPIVA").AsInteger(), 4);
        // The middle line goes: the saved ones are numbered again by position.
        f.TableTMP.Next();
        // First and Next put the cursor on the line with 1 of B. What remains is 3 of A and 2 of
        // B, which the save numbers 10 and 20.
        f.TableTMP.Delete();
        save(f);
        // After a save in Afegir the form is ready for another voucher: a new record in insert
        // state, no lines, and a negative number that stands in until the next save gives the real
        // one.
        stayed = f.isVisible() && f.TM.State() == ui::DataSetState::dsInsert && f.TableTMP.IsEmpty() &&
                 f.TM.FieldByName("NNUMC").AsFloat() < 0;
        // Saving a new voucher leaves the form open, so the script has to close it.
        f.bbnSortir->Click();
    });
    EXPECT_TRUE(stayed);
    // No low-stock notice for a purchase, whatever the minimum.
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 41"}));
    const Row h = header(41);
    EXPECT_EQ(h.at("NCODIPR").toDouble(), 1);
    EXPECT_EQ(h.at("DATFRA").toDate().toDtos(), "19981120");
    EXPECT_TRUE(h.at("LDETALL").toBool());
    // 3 x 10 of type 4 (16 %) and 2 x 2.5 of type 7 (7 %).
    EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), 30);
    EXPECT_DOUBLE_EQ(h.at("NBASE2").toDouble(), 5);
    // 16 % of 30 is 4.8 and 7 % of 5 is 0.35, which makes 40.15. The types bear surcharges too,
    // but supplier 1 is not subject to them.
    EXPECT_NEAR(h.at("NTOTAL").toDouble(), 30 + 4.8 + 5 + 0.35, 1e-9);
    EXPECT_EQ(lines(41), (std::vector<L>{{10, "A", 3}, {20, "B", 2}}));
    for (const Row& r : rows(dir("A01"), "FRESLPRO.DBF")) {
        EXPECT_EQ(r.at("NCODICL").toDouble(), 1); // the supplier
        EXPECT_EQ(r.at("DATAL").toDate().toDtos(), "19981120");
    }
    // A goes from 5 to 8 with the 3 bought. B goes from 0 to 2, because the deleted line of 1
    // never reaches the stock.
    EXPECT_EQ(stock("A"), 8);
    EXPECT_EQ(stock("B"), 2);
    EXPECT_TRUE(temporary().empty());
    EXPECT_EQ(counter(), 41);
    list->TG.First();
    EXPECT_EQ(column(4), QStringList({"2-1998"}));
}

TEST_F(Vouchers, TypedBasesWithoutDetailGiveTheTaxesAndTotalAndStoreNoLines) {
    struct Case {
        const char* name;
        int decimals;
        bool linesFirst; // a line and a discount entered before the detail was unchecked
        const char* base;
        double xiva1, niva, ntotal;
    };
    // Rates of group 1 at 0 take the default purchase VAT (type 1: 16 % and 4 %); without LREQ no
    // surcharge.
    const Case cases[] = {
        {"a base of 1000 takes the default VAT", 2, false, "1000", 16, 160, 1160},
        {"no decimals: the base stays 100.5, 16.08 is 16 and 116.5 is 116", 0, false, "100.5", 16, 16, 116},
        {"lines entered first count for nothing; their rate stays", 2, true, "1000", 7, 70, 1070},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::G().DecimalsEmpresa = c.decimals;
        // Each case starts without vouchers or lines. The stock needs no reset, since a voucher
        // saved without detail adds none.
        for (const char* t : {"COMPRES.DBF", "FRESLPRO.DBF"}) {
            dbf::Table x;
            x.open(dir("A01").toStdString(), t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
        showList();
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
            date(f, "10012024");
            supplierCode(f, "1");
            // The line of 4 B is of type 7, so group 1 already has a rate of 7 when the detail is
            // unchecked. The base of 1000 then gives 70 of VAT and not the 160 of the default
            // type.
            if (c.linesFirst) {
                line(f, "4", "B");
                retype(f.EditXDTE, "10");
                focus(f.EditCNIF);
            }
            // The box starts checked because the company keeps stock, so one click unchecks it.
            QTest::mouseClick(f.ChkLDETALL, Qt::LeftButton);
            EXPECT_FALSE(f.TM.FieldByName("LDETALL").AsBoolean());
            EXPECT_FALSE(f.GrFRESLIN->isVisible());
            EXPECT_FALSE(f.EditXDTE->isVisible());
            EXPECT_EQ(f.TableTMP.RecordCount(), c.linesFirst ? 1 : 0); // kept until the save decides
            retype(f.EditNBASE[0], number(c.base));
            focus(f.EditCNIF);
            EXPECT_EQ(f.TM.FieldByName("XIVA1").AsFloat(), c.xiva1);
            EXPECT_EQ(f.TM.FieldByName("NIVA1").AsFloat(), c.niva);
            save(f);
            f.bbnSortir->Click();
        });
        // The numbering runs on from case to case while the tables are emptied, so the voucher is
        // found as the only row and not by its number.
        ASSERT_EQ(headers().size(), 1u);
        const Row h = headers()[0];
        // The expected base is read back with the same decimal separator it was typed with, so the
        // check holds under any regional format.
        EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), ui::StrToFloat(number(c.base)));
        EXPECT_DOUBLE_EQ(h.at("XIVA1").toDouble(), c.xiva1);
        EXPECT_DOUBLE_EQ(h.at("XREQ1").toDouble(), 0);
        EXPECT_DOUBLE_EQ(h.at("NIVA1").toDouble(), c.niva);
        EXPECT_DOUBLE_EQ(h.at("NREQ1").toDouble(), 0);
        EXPECT_DOUBLE_EQ(h.at("NTOTAL").toDouble(), c.ntotal);
        // The discount of 10 entered with the lines must not survive: with the detail off, every
        // discount field is stored as 0.
        for (const char* camp : {"XDTE", "NIMPDTE", "NBASEDTE", "XDTEPP", "NBASEDTPP", "NIMPDTPP"})
            EXPECT_EQ(h.at(camp).toDouble(), 0) << camp;
        EXPECT_FALSE(h.at("LDETALL").toBool());
        EXPECT_TRUE(rows(dir("A01"), "FRESLPRO.DBF").empty());
        EXPECT_EQ(stock("B"), 0);
        EXPECT_TRUE(temporary().empty());
        // The next case opens the tables in exclusive mode, so the list that shows them is
        // destroyed first.
        list.reset();
    }
}

TEST_F(Vouchers, LinesFillThreeGroupsAndAVatTypeTheCompanyLacksKeepsRatesZeroWithoutAMessage) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
        date(f, "10012024");
        supplierCode(f, "1");
        line(f, "1", "B"); // type 7
        line(f, "1", "C"); // type 16
        // A line of a type since deleted from the VAT types (entry refuses a type that is missing).
        dbf::Table t;
        // The line is added through a separate handle on the temporary table, which goes round the
        // checks the grid makes on entry.
        t.open(core::G().DirDbgen.str().toStdString(), "TMPFLPRO.DBF");
        t.append();
        // The form's own line number marks the row as belonging to this voucher. With another
        // value the form would not count it.
        t.setValue("NNUMFRA", f.NumeroLinies());
        t.setValue("NNUMLIN", 500);
        t.setValue("NIMPORT", 50.0);
        t.setValue("NTIPIVA", 9);
        t.post();
        // The form reads its lines again to see the row written through the other handle.
        f.TableTMP.Refresh();
        // Drops whatever was said during entry, so that the check below sees just the messages
        // from the save onwards.
        answers.clear();
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 41"}));
    const Row h = header(41);
    EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(h.at("XIVA1").toDouble(), 7);
    EXPECT_DOUBLE_EQ(h.at("NBASE2").toDouble(), 1);
    EXPECT_DOUBLE_EQ(h.at("XIVA2").toDouble(), 4);
    EXPECT_DOUBLE_EQ(h.at("NBASE3").toDouble(), 50);
    EXPECT_DOUBLE_EQ(h.at("XIVA3").toDouble(), 0);
    EXPECT_DOUBLE_EQ(h.at("NIVA3").toDouble(), 0);
    // The VAT is 0.175 on 2.5 and 0.04 on 1. The 50 of the unknown type enters the total without
    // tax, giving 53.715.
    EXPECT_NEAR(h.at("NTOTAL").toDouble(), 2.5 + 0.175 + 1 + 0.04 + 50, 1e-9);
    EXPECT_EQ(lines(41).size(), 3u);
}

TEST_F(Vouchers, ASaveThatIsRefusedSaysWhyAndWritesNothing) {
    struct Case {
        const char* name;
        // Spoils a voucher that is valid up to then, so the refusal can come only from what this
        // step changed.
        std::function<void(TFrmDCOMPRES&)> entry;
        QString message;
    };
    // The first case repeats the type of the line already there and adds three more, which makes
    // four. For the tax number, 12345678 leaves 14 when divided by 23, which calls for the letter
    // Z, so A is refused.
    const Case cases[] = {
        {"a fourth VAT type",
         [](TFrmDCOMPRES& f) {
             for (const char* a : {"A", "B", "C", "D"})
                 line(f, "1", a);
         },
         "Error: Articles amb més de tres tipus d'IVA diferents"},
        // The name of supplier 1 stays, so the save is offered; the code is checked all the same.
        {"a supplier that does not exist", [](TFrmDCOMPRES& f) { supplierCode(f, "99"); },
         "CODI PROVEIDOR no existeix.."},
        {"a wrong tax number", [](TFrmDCOMPRES& f) { retype(f.EditCNIF, "12345678A"); },
         "NIF incorrecte .DIGIT: Z"},
        {"an expense group that does not exist", [](TFrmDCOMPRES& f) { retype(f.EditNCTEEOS, "77"); },
         "Grup de despeses no existeix.."},
    };
    showList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
            date(f, "10012024");
            supplierCode(f, "1");
            line(f, "2", "A");
            c.entry(f);
            // Leaves the field the case typed in, so that its exit runs now. Anything said on that
            // exit is cleared before the save and cannot pass for the save's message.
            focus(f.EditDATAPAG);
            answers.clear();
            save(f);
            EXPECT_TRUE(f.isVisible());
            f.bbnSortir->Click();
        });
        ASSERT_FALSE(answers.empty());
        // Only the first message counts as the refusal, since leaving the unsaved form may ask
        // something more.
        EXPECT_EQ(answers.requests()[0].text, c.message);
        EXPECT_TRUE(headers().empty());
        EXPECT_TRUE(rows(dir("A01"), "FRESLPRO.DBF").empty());
        // A refused save must not use up a number: the counter stays at 40 and the next voucher
        // would still be 41.
        EXPECT_EQ(counter(), 40);
        EXPECT_EQ(stock("A"), 5);
        EXPECT_TRUE(temporary().empty());
    }
}

// Follows article A through the life of one voucher: 5 in stock, 10 after buying 5, 8 once the
// line is lowered to 3, and 5 again when the voucher is deleted.
TEST_F(Vouchers, ModifyingMovesTheStockByTheDifferenceAndDeletingTakesItAllBack) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
        date(f, "10012024");
        supplierCode(f, "1");
        line(f, "5", "A");
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(stock("A"), 10);
    list->TG.First();
    run(ui::ModeFitxa::Modificar, [&](TFrmDCOMPRES& f) {
        EXPECT_EQ(f.Caption(), "Modificar Compres i despeses (A01 )");
        ui::DBGridModel& m = f.GrFRESLIN->gridModel();
        f.GrFRESLIN->setCurrentIndex(m.index(0, 0));
        ASSERT_TRUE(m.setData(m.index(0, 0), "3", Qt::EditRole));
        f.GrFRESLIN->setCurrentIndex(m.index(0, 1));
        // Moving out of the grid posts the changed quantity and totals the voucher, so this has to
        // come before the save.
        focus(f.EditCNIF);
        save(f);
        // In Modificar a successful save closes the form, so this script does not press bbnSortir.
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(stock("A"), 8);
    EXPECT_EQ(lines(41), (std::vector<L>{{10, "A", 3}}));
    EXPECT_NEAR(header(41).at("NTOTAL").toDouble(), 30 * 1.16, 1e-9);
    list->TG.First();
    deleteCurrent();
    EXPECT_TRUE(headers().empty());
    EXPECT_TRUE(rows(dir("A01"), "FRESLPRO.DBF").empty());
    EXPECT_EQ(stock("A"), 5);
}

TEST_F(Vouchers, UncheckingTheDetailDropsTheLinesAndTheirStockWhicheverWayTheVoucherIsSaved) {
    struct Case {
        const char* name;
        bool moving; // saved by answering Yes when moving with Anterior, not by the save button
    };
    for (const Case c : {Case{"the save button", false}, Case{"Anterior and Yes", true}}) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"COMPRES.DBF", "FRESLPRO.DBF"}) {
            dbf::Table x;
            x.open(dir("A01").toStdString(), t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
        // Voucher 12 added 2 of A when it was saved; voucher 11 is where Anterior goes.
        storeVoucher(11, {{"B", 1}});
        // The discount of 10 is there to show that dropping the detail clears it as well.
        storeVoucher(12, {{"A", 2}}, {{"XDTE", 10.0}});
        showList();
        list->TG.First(); // newest first: 12
        ui::ScopedMessageResponder answers(ui::mrYes);
        run(ui::ModeFitxa::Modificar, [&](TFrmDCOMPRES& f) {
            // Opening the voucher has copied its one stored line to the temporary table.
            EXPECT_EQ(f.TableTMP.RecordCount(), 1);
            QTest::mouseClick(f.ChkLDETALL, Qt::LeftButton);
            retype(f.EditNBASE[0], "100");
            focus(f.EditCNIF);
            if (c.moving) {
                // Moving away from a changed voucher asks whether to save it, and the responder
                // says Yes. The form then shows voucher 11 and stays open, so this branch has to
                // close it.
                QTest::mouseClick(f.bbnAnterior, Qt::LeftButton);
                EXPECT_EQ(f.TM.FieldByName("NNUMC").AsFloat(), 11);
                f.bbnSortir->Click();
            } else {
                save(f);
            }
        });
        const Row h = header(12);
        EXPECT_FALSE(h.at("LDETALL").toBool());
        EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), 100);
        EXPECT_DOUBLE_EQ(h.at("NTOTAL").toDouble(), 116);
        EXPECT_EQ(h.at("XDTE").toDouble(), 0);
        EXPECT_TRUE(lines(12).empty());
        // Voucher 11 keeps its line although the form moved onto it right after dropping the lines
        // of 12.
        EXPECT_EQ(lines(11), (std::vector<L>{{10, "B", 1}}));
        // The stock goes from 5 to 3 as the 2 units of voucher 12 are taken back.
        EXPECT_EQ(stock("A"), 3);
        EXPECT_TRUE(temporary().empty());
        list.reset();
        // SetUp runs once per test and not once per case, so the stock of A is put back to 5 by
        // hand. Its row is the first because SetUp added it first.
        dbf::Table s;
        s.open(dir("A01").toStdString(), "ARTIEM.DBF");
        s.first();
        s.edit();
        s.setValue("NSTOCAC", 5.0);
        s.post();
    }
}

TEST_F(Vouchers, TheSupplierFillsItsDataButAnUnchangedCodeInModificarKeepsWhatWasTyped) {
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
        date(f, "10012024");
        supplierCode(f, "2");
        EXPECT_EQ(f.TM.FieldByName("XIRPF").AsFloat(), 20); // subject to withholding
        EXPECT_TRUE(f.TM.FieldByName("LREQ").AsBoolean());
        EXPECT_EQ(f.TM.FieldByName("NCTEEOS").AsFloat(), 3);
        EXPECT_EQ(f.LblNOMGRUP->Caption(), "LLOGUERS");
        supplierCode(f, "1"); // not subject: the percentage stays
        EXPECT_EQ(f.TM.FieldByName("XIRPF").AsFloat(), 20);
        EXPECT_FALSE(f.TM.FieldByName("LREQ").AsBoolean());
        // In Afegir every exit of the code takes the supplier's data again.
        retype(f.EditCNIF, "B00000000");
        supplierCode(f, "1");
        EXPECT_EQ(f.TM.FieldByName("CNIF").AsString(), "12345678Z");
        f.bbnSortir->Click();
    });
    // Stored while the list is already open; the Refresh in run brings it in.
    storeVoucher(12, {});
    list->TG.First();
    run(ui::ModeFitxa::Modificar, [&](TFrmDCOMPRES& f) {
        retype(f.EditCNIF, "B00000000");
        // Group 3 exists, so the save accepts it. Supplier 1 has group 0, so a 3 found in the
        // stored voucher shows that the supplier's data was not taken again.
        retype(f.EditNCTEEOS, "3");
        supplierCode(f, "1"); // entered and left unchanged
        EXPECT_EQ(f.TM.FieldByName("CNIF").AsString(), "B00000000");
        save(f);
    });
    EXPECT_EQ(header(12).at("CNIF").toString(), "B00000000");
    EXPECT_EQ(header(12).at("NCTEEOS").toDouble(), 3);
}

TEST_F(Vouchers, PagarStartsOnThePaymentDateAndTheSaveClosesTheForm) {
    storeVoucher(12, {{"A", 1}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    bool focusOnSave = false;
    run(ui::ModeFitxa::Cobrar, [&](TFrmDCOMPRES& f) {
        EXPECT_EQ(f.Caption(), "Modificar Compres i despeses (A01 )");
        EXPECT_EQ(QApplication::focusWidget(), f.EditDATAPAG);
        retype(f.EditDATAPAG, "05032024");
        // The focus is sent to the tax number but ends on the save button, because the exit of the
        // payment date redirects it.
        focus(f.EditCNIF); // leaving the date sends the focus to the save button
        focusOnSave = QApplication::focusWidget() == f.bbnGravar;
        save(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(focusOnSave);
    EXPECT_EQ(header(12).at("DATAPAG").toDate().toDtos(), "20240305");
    EXPECT_EQ(lines(12), (std::vector<L>{{10, "A", 1}}));
    // The save takes back the 1 unit of the old line and adds the 1 of the new: 5 - 1 + 1 is 5.
    EXPECT_EQ(stock("A"), 5); // the same line taken back and added again
    const Row l = rows(dir("A01"), "FRESLPRO.DBF").at(0);
    EXPECT_EQ(l.at("DCADUC").toDate().toDtos(), "20250630"); // the expiry date is carried
}

TEST_F(Vouchers, TheListOrdersByNumberNewestFirstBySupplierAndByTaxNumber) {
    // Names, tax numbers and voucher numbers are chosen to run in different orders, so each of the
    // three choices gives its own sequence and none can pass for another.
    storeVoucher(10, {}, {{"CNOMP", "ALFA"}, {"CNIF", "C3"}, {"NUMTRIM", 4}, {"NANYFIS", 2023}});
    storeVoucher(12, {}, {{"CNOMP", "BETA"}, {"CNIF", "C2"}});
    storeVoucher(11, {}, {{"CNOMP", "CASA"}, {"CNIF", "C1"}});
    showList();
    EXPECT_EQ(list->Caption(), "Manteniment de Compres i despeses (A01 )");
    EXPECT_EQ(list->rgrOrdre->Items(), QStringList({"Comprovant", "Proveïdor", "NIF"}));
    const ui::DBGridModel& m = list->GridTG->gridModel();
    QStringList heads;
    for (int i = 0; i < m.columnCount(); ++i)
        heads << m.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(heads, QStringList({"Comprovant", "Data", "Nom proveidor", "NIF", "Trim."}));
    struct Case {
        int order;
        QStringList numbers;
    };
    for (const Case& c :
         {Case{0, {"12", "11", "10"}}, Case{1, {"10", "12", "11"}}, Case{2, {"11", "12", "10"}}}) {
        SCOPED_TRACE(c.order);
        list->rgrOrdre->setItemIndex(c.order);
        list->TG.First();
        EXPECT_EQ(column(0), c.numbers);
    }
    // Back to number order, where voucher 10, the one of quarter 4 of 2023, comes last.
    list->rgrOrdre->setItemIndex(0);
    EXPECT_EQ(column(4), QStringList({"1-2024", "1-2024", "4-2023"}));
}

TEST_F(Vouchers, ManualNumbersRefuseADuplicateNamingItsSupplier) {
    numberingOf("N", 0);
    storeVoucher(55, {{"B", 1}});
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
        date(f, "10012024");
        supplierCode(f, "1");
        // The button follows the text while it is typed, before the field is left: empty and 0
        // give no valid number, 56 does.
        for (auto [text, enabled] : {std::pair{"", false}, {"0", false}, {"56", true}}) {
            SCOPED_TRACE(text);
            retype(f.EdNUMTMP, text);
            EXPECT_EQ(f.bbnGravar->isEnabled(), enabled);
        }
        line(f, "1", "A");
        retype(f.EdNUMTMP, "55");
        // Number 55 is taken, so this save is refused. The focus returns to the number and the
        // typed line stays, so the user need only correct the number and save again.
        save(f);
        EXPECT_EQ(QApplication::focusWidget(), f.EdNUMTMP);
        EXPECT_EQ(f.TableTMP.RecordCount(), 1);
        retype(f.EdNUMTMP, "56");
        save(f);
        f.bbnSortir->Click();
    });
    ASSERT_FALSE(texts(answers).isEmpty());
    EXPECT_EQ(texts(answers)[0], "El codi 55 ja existeix. Correspon a PROVEIDOR U.");
    // The refused save must not touch the voucher that already has the number.
    EXPECT_EQ(lines(55), (std::vector<L>{{10, "B", 1}}));
    EXPECT_EQ(lines(56), (std::vector<L>{{10, "A", 1}}));
}

TEST_F(Vouchers, StationsOfOneUserKeepTheirTemporaryLinesApart) {
    // Another station, logged in as the same user, is entering a voucher of two lines.
    Station other({"claim", core::G().DirDbgen, "TMPFLPRO.DBF", "1", "2"});
    // The other station's claim must be in place before the form opens. If it did not get -1, the
    // test stops here, as the checks below would prove nothing.
    ASSERT_EQ(other.line(), "-1");
    showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    run(ui::ModeFitxa::Afegir, [&](TFrmDCOMPRES& f) {
        // With -1 taken, this form gets a number from another range, so its lines and those of the
        // other station never share one.
        EXPECT_EQ(f.NumeroLinies(), -100001);
        EXPECT_TRUE(f.TableTMP.IsEmpty());
        date(f, "10012024");
        supplierCode(f, "1");
        line(f, "1", "A");
        save(f);
        f.bbnSortir->Click();
    });
    EXPECT_EQ(lines(41), (std::vector<L>{{10, "A", 1}}));
    // Counts the other station's lines after this form has saved and cleared its own. Both must
    // still be there.
    int others = 0;
    for (const Row& r : temporary())
        if (r.at("NNUMFRA").toDouble() == -1 && r.at("CDESCRI").toString() == "STATION") ++others;
    EXPECT_EQ(others, 2);
}

} // namespace
