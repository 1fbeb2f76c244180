// The totals of delivery notes and purchase vouchers: what they do otherwise than an invoice's.
#include "documents/totals.h"
#include "documents_fixture.h"
#include "ui/table.h"

#include <string>
#include <utility>
#include <vector>

using fixture::Afegeix;

namespace {

// Every number the totals routines write.
constexpr const char* kResultats[] = {"XIVA1",    "XIVA2",   "XIVA3",     "XREQ1",    "XREQ2",  "XREQ3",
                                      "NBASEDTE", "NIMPDTE", "NBASEDTPP", "NIMPDTPP", "NBASE1", "NBASE2",
                                      "NBASE3",   "NIVA1",   "NIVA2",     "NIVA3",    "NREQ1",  "NREQ2",
                                      "NREQ3",    "NIRPF",   "NTOTAL"};

// Serves the delivery-note and voucher tests: SetUp stores the VAT types, prepara writes a header
// full of old totals with its lines, and obreLinies opens those lines as a ranged data set. Each
// test opens the header itself, since some use an engine table and others a data set.
class AltresTotals : public fixture::Documents {
protected:
    void SetUp() override {
        Documents::SetUp();
        // Types 4 and 99 are missing here. The tests use 99 for a group without rates, and 4 as
        // the fourth type, where the error about more than three types is expected although 4 has
        // no rates.
        for (const auto& [tipus, xiva, xreq] : {std::tuple{1, 0.0, 0.0},
                                                {7, 7.0, 1.0},
                                                {10, 10.0, 1.4},
                                                {16, 16.0, 4.0},
                                                {21, 21.0, 5.2},
                                                {25, 25.0, 0.0}})
            Afegeix(empresa, "TIVA.DBF", {{"NTIPIVA", tipus}, {"XIVA", xiva}, {"XREQ", xreq}});
    }

    // A header whose totals all hold 777, and lines (type, amount, line discount) under number -1.
    void prepara(const char* capcalera, bool lreq, const std::vector<std::tuple<int, double, bool>>& linies,
                 double xdte = 10, double xdtepp = 0, double xirpf = 15) {
        dbf::Table t;
        t.open(empresa, capcalera);
        t.append();
        // The two headers number their records in different fields. The comparison needs a
        // std::string, as two char pointers would compare addresses.
        t.setValue(capcalera == std::string("ALBA.DBF") ? "NNUMA" : "NNUMC", -1);
        for (const char* f : kResultats)
            t.setValue(f, 777.0);
        t.setValue("XDTE", xdte);
        t.setValue("XDTEPP", xdtepp);
        // Unless a test says otherwise this is 15 %, so a delivery note that took a withholding
        // would show it in NIRPF and NTOTAL.
        t.setValue("XIRPF", xirpf);
        t.setValue("LREQ", lreq);
        // Only a header that has the group types gets them. 9 is neither a type used by the tests
        // nor 0, so a group whose type is not written stands out.
        if (t.fieldIndex("NTIPIVA1") >= 0)
            for (const char* f : {"NTIPIVA1", "NTIPIVA2", "NTIPIVA3"})
                t.setValue(f, 9);
        t.post();
        int n = 10;
        for (const auto& [tipus, import, dte] : linies) {
            Afegeix(dbgen, "TMPLALB.DBF",
                    {{"NNUMA", -1}, {"NNUMLIN", n}, {"NTIPIVA", tipus}, {"NIMPORT", import}, {"LDTE", dte}});
            n += 10;
        }
    }

    // The lines of -1 in the delivery-note temporary table (the voucher tests reuse its layout).
    void obreLinies(ui::Table& lin) {
        lin.DatabaseName = QString::fromStdString(dbgen);
        lin.TableName = "TMPLALB.DBF";
        lin.setIndexName("FRALIN");
        lin.Open();
        // The keys of FRALIN have two parts here, document number and line number. Both ends name
        // -1, so only that document's lines can appear.
        lin.SetRange({-1.0, 0}, {-1.0, 9999});
    }
};

// With the default 10 % the first line's 100 becomes 90; the others keep 50 and 30, so the bases
// add up to 170. Type 99 has no rates in TIVA.DBF, which makes an invoice fail but is accepted for
// delivery notes and vouchers.
const std::vector<std::tuple<int, double, bool>> kTresGrups = {
    {7, 100, true}, {99, 50, false}, {16, 30, false}};

TEST_F(AltresTotals, DeliveryNoteKeepsGroupTypesAndTakesNoWithholding) {
    prepara("ALBA.DBF", true, kTresGrups);
    dbf::Table cap;
    cap.open(empresa, "ALBA.DBF");
    ui::Table lin;
    obreLinies(lin);
    QString missatge;
    ASSERT_TRUE(documents::TotalsAlbara(cap, lin.engine(), missatge));
    // A VAT type missing from the table leaves its group's rates at 0.
    const std::vector<std::pair<const char*, double>> esperat = {
        {"NTIPIVA1", 7},   {"NTIPIVA2", 99}, {"NTIPIVA3", 16},   {"NBASE1", 90}, {"NBASE2", 50},
        {"NBASE3", 30},    {"XIVA1", 7},     {"XREQ1", 1},       {"XIVA2", 0},   {"XREQ2", 0},
        {"NIVA1", 6.3},    {"NREQ1", 0.9},   {"NIVA2", 0},       {"NIVA3", 4.8}, {"NREQ3", 1.2},
        {"NBASEDTE", 100}, {"NIMPDTE", 10},  {"NBASEDTPP", 170}, {"NIRPF", 0},   {"NTOTAL", 183.2}};
    // The total is 170 + 6.3 + 0.9 + 4.8 + 1.2 = 183.2: type 99 adds its base and no tax, and the
    // 15 % in XIRPF takes nothing off.
    for (const auto& [camp, valor] : esperat)
        EXPECT_DOUBLE_EQ(cap.asFloat(camp), valor) << camp;
}

TEST_F(AltresTotals, DeliveryNoteFreeGroupsHaveType0) {
    prepara("ALBA.DBF", false, {{21, 100, false}});
    dbf::Table cap;
    cap.open(empresa, "ALBA.DBF");
    ui::Table lin;
    obreLinies(lin);
    QString missatge;
    ASSERT_TRUE(documents::TotalsAlbara(cap, lin.engine(), missatge));
    EXPECT_EQ(cap.asInteger("NTIPIVA1"), 21);
    // Both fields held 9 before the call, so the free groups have to be written as 0.
    EXPECT_EQ(cap.asInteger("NTIPIVA2"), 0);
    EXPECT_EQ(cap.asInteger("NTIPIVA3"), 0);
    // The 5.2 % of type 21 must not appear, as the header does not apply the surcharge; the total
    // is then 100 + 21.
    EXPECT_DOUBLE_EQ(cap.asFloat("XREQ1"), 0);
    EXPECT_DOUBLE_EQ(cap.asFloat("NTOTAL"), 121);
}

TEST_F(AltresTotals, FourthTypeFailsBothAndLeavesTheTotals) {
    // Each header has its own table, so only the lines, which both share, need emptying at the
    // end.
    for (const char* capcalera : {"ALBA.DBF", "COMPRES.DBF"}) {
        // Each amount is 1 and not 0, because on an invoice a fourth type with amount 0 takes no
        // group and does not fail.
        prepara(capcalera, true, {{7, 1, false}, {16, 1, false}, {21, 1, false}, {4, 1, false}});
        ui::Table cap, lin;
        cap.DatabaseName = QString::fromStdString(empresa);
        cap.TableName = capcalera;
        cap.Open();
        obreLinies(lin);
        QString missatge;
        const bool ok = std::string(capcalera) == "ALBA.DBF" ? documents::TotalsAlbara(cap, lin, missatge)
                                                             : documents::TotalsCompra(cap, lin, missatge);
        EXPECT_FALSE(ok) << capcalera;
        EXPECT_EQ(missatge, QString::fromUtf8("Error: Articles amb més de tres tipus d'IVA diferents"));
        EXPECT_DOUBLE_EQ(cap.FieldByName("NTOTAL").AsFloat(), 777) << capcalera;
        // The routine must give the controls back on its failing path too.
        EXPECT_FALSE(lin.ControlsDisabled());
        cap.Close();
        lin.Close();
        dbf::Table x;
        x.open(dbgen, "TMPLALB.DBF", dbf::OpenMode::Exclusive);
        x.emptyTable();
    }
}

TEST_F(AltresTotals, VoucherWithDetailWithholdsOnTheBases) {
    // The surcharge is off, so XREQ must come out as 0 although type 7 has 1 % and type 16 has 4
    // %.
    prepara("COMPRES.DBF", false, kTresGrups);
    dbf::Table cap;
    cap.open(empresa, "COMPRES.DBF");
    ui::Table lin;
    obreLinies(lin);
    QString missatge;
    ASSERT_TRUE(documents::TotalsCompra(cap, lin.engine(), missatge));
    const std::vector<std::pair<const char*, double>> esperat = {
        {"NBASE1", 90}, {"NBASE2", 50}, {"NBASE3", 30}, {"XIVA1", 7},    {"XREQ1", 0},    {"XREQ3", 0},
        {"NIVA1", 6.3}, {"NREQ1", 0},   {"NIVA3", 4.8}, {"NIRPF", 25.5}, {"NIMPDTE", 10}, {"NTOTAL", 155.6}};
    // Withholding is 15 % of the bases 90 + 50 + 30 = 170, thus 25.5, with VAT left out; the total
    // is 170 + 6.3 + 4.8 - 25.5 = 155.6.
    for (const auto& [camp, valor] : esperat)
        EXPECT_DOUBLE_EQ(cap.asFloat(camp), valor) << camp;
}

// Exact amounts, by hand from the stored decimals (a field keeps 3; exact values in the comments).
struct CasExacte {
    const char* nom;
    const char* capcalera; // "ALBA.DBF": TotalsAlbara; "COMPRES.DBF": TotalsCompra
    int decimals = 0;
    double xdte = 0, xdtepp = 0, xirpf = 0;
    bool lreq = true;
    std::vector<std::tuple<int, double, bool>> linies = {};
    // On success only the fields listed here are checked; on failure the fields of kResultats must
    // still hold 777.
    std::vector<std::pair<const char*, double>> esperat = {}; // empty: the routine fails
    const char* missatge = "";
};

// The voucher just below a half, worked out: 3.33 % of 13.965 is 0.4650345, which leaves
// 13.4999655 and rounds to 13, where the stored 13.5 would give 14. VAT is 25 % of 13 = 3.25, so
// 3, and the total 16. In the case of the oversized total, 90,000,000,000 with 21 % and 5.2 %
// makes 113,580,000,000; written with three decimals that is 16 characters for a field of 15.
const CasExacte kExactes[] = {
    {.nom = "delivery note, zero decimals: VAT and surcharge on a half go to even",
     .capcalera = "ALBA.DBF",
     .xirpf = 15, // no withholding on a delivery note
     // 7 % of 150 = 10.5 -> 10, 1 % = 1.5 -> 2; 21 % of 50 = 10.5 -> 10, 5.2 % = 2.6 -> 3.
     .linies = {{7, 150, false}, {21, 50, false}},
     .esperat = {{"NTIPIVA1", 7},
                 {"NTIPIVA2", 21},
                 {"NTIPIVA3", 0},
                 {"NBASE1", 150},
                 {"NIVA1", 10},
                 {"NREQ1", 2},
                 {"NBASE2", 50},
                 {"NIVA2", 10},
                 {"NREQ2", 3},
                 {"NIRPF", 0},
                 {"NTOTAL", 225}}},
    {.nom = "delivery note, zero decimals: a discounted credit note just below a half",
     .capcalera = "ALBA.DBF",
     .xdte = 3.33,
     // d = -0.4650345; base -13.4999655 -> -13; 25 % = -3.25 -> -3.
     .linies = {{25, -13.965, true}},
     .esperat = {{"NBASEDTE", -13.965},
                 {"NIMPDTE", -0.465},
                 {"NBASEDTPP", -13.5},
                 {"NBASE1", -13},
                 {"NIVA1", -3},
                 {"NTOTAL", -16}}},
    {.nom = "delivery note, zero decimals: a discounted base just above a half",
     .capcalera = "ALBA.DBF",
     .xdte = 3.33,
     // d = 0.4650678; base 13.5009322 -> 14; 25 % = 3.5 -> 4.
     .linies = {{25, 13.966, true}},
     .esperat = {{"NBASEDTPP", 13.501}, {"NBASE1", 14}, {"NIVA1", 4}, {"NTOTAL", 18}}},
    {.nom = "delivery note, three decimals: the total of the exact amounts",
     .capcalera = "ALBA.DBF",
     .decimals = 3,
     .xdte = 3.33,
     .xdtepp = 1.5,
     // Bases 138.973517025 and 328.33005, VAT 29.18443857525 and 32.833005, surcharge 7.2266228853
     // and 4.5966207: total 541.14425418555, where the parts as stored add up to 541.145.
     .linies = {{21, 145.95, true}, {10, 333.33, false}},
     .esperat = {{"NBASE1", 138.974},
                 {"NIVA1", 29.184},
                 {"NREQ1", 7.227},
                 {"NBASE2", 328.33},
                 {"NIVA2", 32.833},
                 {"NREQ2", 4.597},
                 {"NTOTAL", 541.144}}},
    {.nom = "delivery note, one decimal: nothing is rounded to units",
     .capcalera = "ALBA.DBF",
     .decimals = 1,
     .linies = {{7, 150, false}, {25, 100.5, false}},
     .esperat = {{"NBASE1", 150},
                 {"NIVA1", 10.5},
                 {"NREQ1", 1.5},
                 {"NBASE2", 100.5},
                 {"NIVA2", 25.125},
                 {"NTOTAL", 287.625}}},
    {.nom = "delivery note: a total too large for its field",
     .capcalera = "ALBA.DBF",
     .decimals = 2,
     .linies = {{21, 90000000000.0, false}},
     .missatge = "Error: Import massa gran per al camp NTOTAL"},
    {.nom = "voucher, zero decimals: withholding on a half",
     .capcalera = "COMPRES.DBF",
     .xirpf = 15, // 15 % of 30 = 4.5 -> 4
     .linies = {{1, 30, false}},
     .esperat = {{"NBASE1", 30}, {"NIRPF", 4}, {"NTOTAL", 26}}},
    {.nom = "voucher, zero decimals: withholding on a half of a credit note",
     .capcalera = "COMPRES.DBF",
     .xirpf = 15,
     .linies = {{1, -30, false}},
     .esperat = {{"NBASE1", -30}, {"NIRPF", -4}, {"NTOTAL", -26}}},
    {.nom = "voucher, zero decimals: VAT on a half without surcharge",
     .capcalera = "COMPRES.DBF",
     .lreq = false,
     .linies = {{7, 150, false}},
     .esperat = {{"XIVA1", 7}, {"XREQ1", 0}, {"NIVA1", 10}, {"NREQ1", 0}, {"NTOTAL", 160}}},
    {.nom = "voucher, zero decimals: a discounted base just below a half",
     .capcalera = "COMPRES.DBF",
     .xdte = 3.33,
     .linies = {{25, 13.965, true}},
     .esperat = {{"NIMPDTE", 0.465}, {"NBASE1", 13}, {"NIVA1", 3}, {"NTOTAL", 16}}},
    {.nom = "voucher, two decimals: the total of the exact amounts",
     .capcalera = "COMPRES.DBF",
     .decimals = 2,
     .xdtepp = 1.5,
     .xirpf = 15,
     // Base 1216.0416, VAT 255.368736, surcharge 63.2341632, withholding 182.40624: total
     // 1352.2382592, where the parts as stored give 1352.239.
     .linies = {{21, 1234.56, true}},
     .esperat = {{"NIMPDTPP", 18.518},
                 {"NBASE1", 1216.042},
                 {"NIVA1", 255.369},
                 {"NREQ1", 63.234},
                 {"NIRPF", 182.406},
                 {"NTOTAL", 1352.238}}},
    {.nom = "voucher, one decimal: nothing is rounded to units",
     .capcalera = "COMPRES.DBF",
     .decimals = 1,
     .xirpf = 15, // 22.5, not 22
     .linies = {{7, 150, false}},
     .esperat = {{"NBASE1", 150}, {"NIVA1", 10.5}, {"NREQ1", 1.5}, {"NIRPF", 22.5}, {"NTOTAL", 139.5}}},
    {.nom = "voucher, zero decimals: a base beyond the rounding limit",
     .capcalera = "COMPRES.DBF",
     .linies = {{1, 2147483648.0, false}},
     .missatge = "Error: Import massa gran per arrodonir a unitats: NBASE1"},
};

TEST_F(AltresTotals, ExactAmounts) {
    for (const CasExacte& c : kExactes) {
        SCOPED_TRACE(c.nom);
        core::G().DecimalsEmpresa = std::uint8_t(c.decimals);
        // Passes the percentages explicitly, so prepara's defaults of 10 % and 15 % do not reach
        // these cases.
        prepara(c.capcalera, c.lreq, c.linies, c.xdte, c.xdtepp, c.xirpf);
        ui::Table cap, lin;
        cap.DatabaseName = QString::fromStdString(empresa);
        cap.TableName = c.capcalera;
        cap.Open();
        obreLinies(lin);
        QString missatge;
        const bool ok = std::string(c.capcalera) == "ALBA.DBF" ? documents::TotalsAlbara(cap, lin, missatge)
                                                               : documents::TotalsCompra(cap, lin, missatge);
        // Whether the routine succeeds or fails, it leaves the header in edit and does not post
        // it; this test cancels the edit below.
        EXPECT_EQ(cap.State(), ui::DataSetState::dsEdit);
        // An empty list marks a failing case, so a case expected to succeed must list at least one
        // field.
        if (c.esperat.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(missatge, QString::fromUtf8(c.missatge));
            // All twenty-one results are checked, so a routine that wrote some groups before it
            // noticed the error would be caught here.
            for (const char* f : kResultats)
                EXPECT_EQ(cap.FieldByName(f).AsFloat(), 777) << f;
        } else {
            EXPECT_TRUE(ok) << missatge.toStdString();
            for (const auto& [camp, valor] : c.esperat)
                EXPECT_DOUBLE_EQ(cap.FieldByName(camp).AsFloat(), valor) << camp;
        }
        cap.Cancel();
        cap.Close();
        lin.Close();
        // Header and lines both go, because the next case uses -1 again, often in the same header
        // table. The loop pairs each table with its directory.
        for (const auto& [dir, t] : {std::pair{empresa, c.capcalera}, std::pair{dbgen, "TMPLALB.DBF"}}) {
            dbf::Table x;
            x.open(dir, t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
    }
}

// A voucher without detail: typed bases and rates.
TEST_F(AltresTotals, TaxesOfTypedBases) {
    // The positional entries depend on the order of these members, so one added in the middle
    // would shift their numbers. The last two entries name their members, which lets them skip the
    // expected amounts and set missatge.
    const struct {
        const char* nom;
        int decimals;
        bool lreq;
        // The rates are input here: CalculImpostos gets the header alone, with no lines to take
        // VAT types from.
        double base1, xiva1, xreq1, xirpf;
        double iva1 = 0, req1 = 0, irpf = 0, total = 0;
        const char* missatge = nullptr; // the routine fails and writes nothing
    } casos[] = {
        {"two decimals, surcharge applied", 2, true, 100.5, 21, 5.2, 0, 21.105, 5.226, 0, 126.831},
        {"surcharge off clears its rate", 2, false, 100, 21, 5.2, 15, 21, 0, 15, 106},
        // The typed base stays 100.5; VAT 25.125 rounds to 25 and the total 125.5 to 126 (even).
        {"zero decimals leave typed bases alone", 0, false, 100.5, 25, 0, 0, 25, 0, 0, 126},
        {"one decimal: nothing is rounded", 1, false, 100.5, 25, 0, 15, 25.125, 0, 15.075, 110.55},
        // 7 % of 150 = 10.5 -> 10, 1 % = 1.5 -> 2.
        {"zero decimals: VAT and surcharge on a half", 0, true, 150, 7, 1, 0, 10, 2, 0, 162},
        {"zero decimals: the same halves on a credit note", 0, true, -150, 7, 1, 0, -10, -2, 0, -162},
        {"zero decimals: withholding on a half", 0, false, 30, 0, 0, 15, 0, 0, 4, 26},
        // VAT 7.98756 and surcharge 1.977872: total 48.001432, where the parts as stored give 48.002.
        {"three decimals: the total of the exact amounts", 3, true, 38.036, 21, 5.2, 0, 7.988, 1.978, 0,
         48.001},
        // 2,147,483,647.5 is not rounded as a base, but as the total it goes to 2,147,483,648.
        {.nom = "zero decimals: a total beyond the rounding limit",
         .decimals = 0,
         .lreq = false,
         .base1 = 2147483647.5,
         .xiva1 = 0,
         .xreq1 = 0,
         .xirpf = 0,
         .missatge = "Error: Import massa gran per arrodonir a unitats: NTOTAL"},
        // VAT 20,999,999,999.79 fits; the total 120,999,999,998.79 takes 16 characters of 15.
        {.nom = "a total too large for its field",
         .decimals = 2,
         .lreq = true,
         .base1 = 99999999999,
         .xiva1 = 21,
         .xreq1 = 0,
         .xirpf = 0,
         .missatge = "Error: Import massa gran per al camp NTOTAL"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nom);
        core::G().DecimalsEmpresa = std::uint8_t(c.decimals);
        dbf::Table cap;
        cap.open(empresa, "COMPRES.DBF");
        // The record is never posted: CalculImpostos works on the pending record and the cancel at
        // the end drops it, so there is nothing to empty between cases.
        cap.append();
        // Must come before the inputs: kResultats also names the bases and rates, which the lines
        // below then overwrite.
        for (const char* f : kResultats)
            cap.setValue(f, 777.0);
        cap.setValue("LREQ", c.lreq);
        cap.setValue("NBASE1", c.base1);
        // Groups 2 and 3 get bases and rates of 0 and so add nothing to the total; left at 777
        // they would count.
        cap.setValue("NBASE2", 0.0);
        cap.setValue("NBASE3", 0.0);
        cap.setValue("XIVA1", c.xiva1);
        cap.setValue("XREQ1", c.xreq1);
        for (const char* f : {"XIVA2", "XIVA3", "XREQ2", "XREQ3"})
            cap.setValue(f, 0.0);
        cap.setValue("XIRPF", c.xirpf);
        QString missatge;
        const bool ok = documents::CalculImpostos(cap, missatge);
        // Checked in the failing cases too: the typed base stays as it was, whatever the number of
        // decimals.
        EXPECT_DOUBLE_EQ(cap.asFloat("NBASE1"), c.base1);
        if (c.missatge) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(missatge, QString::fromUtf8(c.missatge));
            EXPECT_DOUBLE_EQ(cap.asFloat("XREQ1"), c.xreq1);
            // The error is about the total, yet VAT, surcharge and withholding must keep 777 as
            // well: amounts worked out before the error may not be left in the header.
            for (const char* f : {"NIVA1", "NREQ1", "NIRPF", "NTOTAL"})
                EXPECT_EQ(cap.asFloat(f), 777) << f;
        } else {
            EXPECT_TRUE(ok) << missatge.toStdString();
            // Without surcharge the typed 5.2 is replaced by 0 in the header, and the total
            // becomes 100 + 21 - 15 = 106.
            EXPECT_DOUBLE_EQ(cap.asFloat("XREQ1"), c.lreq ? c.xreq1 : 0);
            EXPECT_DOUBLE_EQ(cap.asFloat("NIVA1"), c.iva1);
            EXPECT_DOUBLE_EQ(cap.asFloat("NREQ1"), c.req1);
            // Withholding follows the typed base: 15 % of 100.5 is 15.075 with one decimal, and 15
            // % of 30 is 4.5, so 4, with none.
            EXPECT_DOUBLE_EQ(cap.asFloat("NIRPF"), c.irpf);
            EXPECT_DOUBLE_EQ(cap.asFloat("NTOTAL"), c.total);
        }
        cap.cancel();
    }
}

} // namespace
