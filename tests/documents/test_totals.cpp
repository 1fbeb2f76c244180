/*
 * Runs documents::RecalculaFactura over a list of cases and checks the header it fills in. prepara
 * stores a case as a header numbered -1, with 777 in its totals, and its lines; comprova compares
 * the header with the expected figures or, for a failing case, demands that the 777 are still
 * there. The cases go through ui data sets on an invoice header and through engine tables on a
 * template header, and a few are repeated for the Spanish messages. They share the tables and the
 * number -1, so each loop must empty both tables before its next case.
 */
#include "documents/totals.h"
#include "documents_fixture.h"
#include "ui/table.h"

#include <QString>

#include <optional>
#include <vector>

using fixture::Afegeix;

namespace {

struct Linia {
    int tipus;
    double import;
    // Whether the header's line discount applies to this line. With 10 % and lines of 100 (true)
    // and 50 (false) the discount is 10, not 15.
    bool dte = false;
    // The delivery note the line came from, used when tipfra is "A". 0 adds no note: the case with
    // notes 1, 0 and 2 sums only 1 and 2.
    double numa = 0;
};

struct Tram {
    // A group's rates as the header must show them, then its base after both discounts and
    // rounding, its VAT and its surcharge.
    double xiva, xreq, base, iva, req;
};

struct Esperat {
    std::vector<Tram> trams = {}; // groups 1.. in order; the rest must be all 0
    // basedte is the sum of the lines with the discount flag, basedtpp the sum of all lines less
    // impdte, and total the bases plus VAT and surcharge less irpf. In the delivery-note cases the
    // first four are expected to keep kVell.
    double basedte = 0, impdte = 0, basedtpp = 0, impdtpp = 0, irpf = 0, total = 0;
};

// The cases use designated initializers, which must follow the order of declaration, so a new
// member's place matters; members left out take the defaults below.
struct Cas {
    const char* nom;
    // At 0 decimals bases, VAT, surcharge and withholding are rounded to whole units, halves to
    // even; at 1, 2 and 3 the cases expect no such rounding.
    int decimals = 2;
    // "D" adds up the lines themselves, "A" the bases stored in the delivery notes that the lines
    // name.
    const char* tipfra = "D";
    double xdte = 0, xdtepp = 0, xirpf = 0;
    bool lreq = true;
    std::vector<Linia> linies = {};
    std::optional<Esperat> esperat = {}; // nothing: the routine fails
    const char* missatge = "";
};

// VAT types of the company: type, VAT rate, surcharge rate.
constexpr struct {
    int tipus;
    double xiva, xreq;
} kTipus[] = {{1, 0, 0}, {4, 4, 0.5}, {7, 7, 1}, {10, 10, 1.4}, {16, 16, 4}, {21, 21, 5.2}, {25, 25, 0}};

// Totals that a failure must leave in place.
constexpr double kVell = 777;

// MessagesInSpanish picks entries by position, so a new case belongs at the end, or those indexes
// have to move with it. As a guide to the numbers, the second case: 10 % of the 100 flagged for
// discount is 10, which leaves 140; 2 % prompt payment is 2.8, which leaves a base of 137.2; 16 %
// VAT is 21.952 and 4 % surcharge 5.488, so the total is 164.64.
const Cas kCasos[] = {
    {.nom = "empty document", .esperat = Esperat{}},
    {.nom = "line discount before prompt payment, unrounded with two decimals",
     .xdte = 10,
     .xdtepp = 2,
     .linies = {{16, 100, true}, {16, 50, false}},
     .esperat = Esperat{.trams = {{16, 4, 137.2, 21.952, 5.488}},
                        .basedte = 100,
                        .impdte = 10,
                        .basedtpp = 140,
                        .impdtpp = 2.8,
                        .total = 164.64}},
    {.nom = "three groups in the order their types first appear",
     .linies = {{4, 100}, {7, 50}, {4, 20}, {16, 30}},
     .esperat = Esperat{.trams = {{4, 0.5, 120, 4.8, 0.6}, {7, 1, 50, 3.5, 0.5}, {16, 4, 30, 4.8, 1.2}},
                        .basedtpp = 200,
                        .total = 215.4}},
    {.nom = "a fourth type with amount 0 takes no group",
     .linies = {{4, 100}, {7, 50}, {16, 30}, {21, 0}},
     .esperat = Esperat{.trams = {{4, 0.5, 100, 4, 0.5}, {7, 1, 50, 3.5, 0.5}, {16, 4, 30, 4.8, 1.2}},
                        .basedtpp = 180,
                        .total = 194.5}},
    {.nom = "a fourth type with an amount fails",
     .xdte = 10,
     .linies = {{4, 100}, {7, 50}, {16, 30}, {21, 5}},
     .missatge = "Error: Articles amb més de tres tipus d'IVA diferents"},
    {.nom = "no surcharge when the header does not apply it",
     .lreq = false,
     .linies = {{4, 100}, {21, 200}},
     .esperat = Esperat{.trams = {{4, 0, 100, 4, 0}, {21, 0, 200, 42, 0}}, .basedtpp = 300, .total = 346}},
    {.nom = "zero decimals round bases half to even before the VAT",
     .decimals = 0,
     .linies = {{7, 100.5}, {25, 101.5}},
     .esperat = Esperat{.trams = {{7, 1, 100, 7, 1}, {25, 0, 102, 26, 0}}, .basedtpp = 202, .total = 236}},
    {.nom = "zero decimals round VAT half to even",
     .decimals = 0,
     .lreq = false,
     .linies = {{25, 50}, {7, 150}},
     .esperat = Esperat{.trams = {{25, 0, 50, 12, 0}, {7, 0, 150, 10, 0}}, .basedtpp = 200, .total = 222}},
    {.nom = "withholding on the sum of the bases, not per group",
     .decimals = 0,
     .xirpf = 25,
     .linies = {{1, 10.5}, {25, 12.5}},
     .esperat =
         Esperat{.trams = {{0, 0, 10, 0, 0}, {25, 0, 12, 3, 0}}, .basedtpp = 23, .irpf = 6, .total = 19}},
    {.nom = "withholding on the rounded bases",
     .decimals = 0,
     .xirpf = 20,
     .linies = {{1, 10.5}, {25, 12.5}},
     .esperat =
         Esperat{.trams = {{0, 0, 10, 0, 0}, {25, 0, 12, 3, 0}}, .basedtpp = 23, .irpf = 4, .total = 21}},
    {.nom = "withholding with two decimals",
     .xirpf = 15,
     .linies = {{21, 100}},
     .esperat = Esperat{.trams = {{21, 5.2, 100, 21, 5.2}}, .basedtpp = 100, .irpf = 15, .total = 111.2}},
    {.nom = "amounts that cancel out keep their group",
     .linies = {{7, 100}, {16, 40}, {7, -100}},
     .esperat = Esperat{.trams = {{7, 1, 0, 0, 0}, {16, 4, 40, 6.4, 1.6}}, .basedtpp = 40, .total = 48}},
    {.nom = "amounts that cancel out still need their type",
     .linies = {{99, 100}, {99, -100}},
     .missatge = "Error: Tipus IVA no existeix: 99"},
    {.nom = "a missing VAT type fails",
     .xdte = 10,
     .linies = {{7, 100, true}, {55, 50}},
     .missatge = "Error: Tipus IVA no existeix: 55"},
    {.nom = "an invoice from delivery notes adds the notes' bases by type",
     .tipfra = "A",
     .xdte = 10,
     .xdtepp = 5,
     // The lines' own amounts and types are not read: 99 does not exist.
     .linies = {{99, 1000, true, 1}, {99, 1000, true, 0}, {99, 1000, true, 2}},
     .esperat = Esperat{.trams = {{7, 1, 130, 9.1, 1.3}, {16, 4, 50, 8, 2}},
                        .basedte = kVell,
                        .impdte = kVell,
                        .basedtpp = kVell,
                        .impdtpp = kVell,
                        .total = 200.4}},
    {.nom = "an invoice from a deleted delivery note fails",
     .tipfra = "A",
     .linies = {{7, 0, false, 1}, {7, 0, false, 3}},
     .missatge = "Error: Albarà no existeix: 3"},

    // Exact amounts. The expected values are worked out by hand from the stored decimals; a field
    // keeps 3 decimals, so an amount with more digits is shown as stored (exact value beside it).
    {.nom = "zero decimals: VAT and surcharge on a half go to even",
     .decimals = 0,
     // 7 % of 150 = 10.5 -> 10, 1 % = 1.5 -> 2; 21 % of 50 = 10.5 -> 10, 5.2 % = 2.6 -> 3.
     .linies = {{7, 150}, {21, 50}},
     .esperat = Esperat{.trams = {{7, 1, 150, 10, 2}, {21, 5.2, 50, 10, 3}}, .basedtpp = 200, .total = 225}},
    {.nom = "zero decimals: the same halves on a credit note",
     .decimals = 0,
     .linies = {{7, -150}, {21, -50}},
     .esperat =
         Esperat{.trams = {{7, 1, -150, -10, -2}, {21, 5.2, -50, -10, -3}}, .basedtpp = -200, .total = -225}},
    {.nom = "zero decimals: bases of a credit note half to even",
     .decimals = 0,
     // -100.5 -> -100 (7 % = -7, 1 % = -1); -101.5 -> -102 (25 % = -25.5 -> -26).
     .linies = {{7, -100.5}, {25, -101.5}},
     .esperat =
         Esperat{.trams = {{7, 1, -100, -7, -1}, {25, 0, -102, -26, 0}}, .basedtpp = -202, .total = -236}},
    {.nom = "zero decimals: withholding on a half",
     .decimals = 0,
     .xirpf = 15, // 15 % of 30 = 4.5 -> 4
     .linies = {{1, 30}},
     .esperat = Esperat{.trams = {{0, 0, 30, 0, 0}}, .basedtpp = 30, .irpf = 4, .total = 26}},
    {.nom = "zero decimals: withholding on a half of a credit note",
     .decimals = 0,
     .xirpf = 15,
     .linies = {{1, -30}},
     .esperat = Esperat{.trams = {{0, 0, -30, 0, 0}}, .basedtpp = -30, .irpf = -4, .total = -26}},
    {.nom = "zero decimals: a discounted base just below a half",
     .decimals = 0,
     .xdte = 3.33,
     // d = 3.33 % of 13.965 = 0.4650345; base 13.4999655 -> 13 (the 3-decimal 13.500 would give 14);
     // 25 % of 13 = 3.25 -> 3.
     .linies = {{25, 13.965, true}},
     .esperat = Esperat{.trams = {{25, 0, 13, 3, 0}},
                        .basedte = 13.965,
                        .impdte = 0.465,
                        .basedtpp = 13.5,
                        .total = 16}},
    {.nom = "zero decimals: a discounted base just above a half",
     .decimals = 0,
     .xdte = 3.33,
     // d = 0.4650678; base 13.5009322 -> 14; 25 % of 14 = 3.5 -> 4.
     .linies = {{25, 13.966, true}},
     .esperat = Esperat{.trams = {{25, 0, 14, 4, 0}},
                        .basedte = 13.966,
                        .impdte = 0.465,
                        .basedtpp = 13.501,
                        .total = 18}},
    {.nom = "zero decimals: a discounted credit note just below a half",
     .decimals = 0,
     .xdte = 3.33,
     .linies = {{25, -13.965, true}},
     .esperat = Esperat{.trams = {{25, 0, -13, -3, 0}},
                        .basedte = -13.965,
                        .impdte = -0.465,
                        .basedtpp = -13.5,
                        .total = -16}},
    {.nom = "zero decimals: both discounts land a base on a half",
     .decimals = 0,
     .xdte = 10,
     .xdtepp = 10,
     // 50 - 5 = 45, 45 - 4.5 = 40.5 -> 40; 7 % = 2.8 -> 3, 1 % = 0.4 -> 0.
     .linies = {{7, 50, true}},
     .esperat = Esperat{.trams = {{7, 1, 40, 3, 0}},
                        .basedte = 50,
                        .impdte = 5,
                        .basedtpp = 45,
                        .impdtpp = 4.5,
                        .total = 43}},
    {.nom = "two decimals: the total of the exact amounts",
     .xdtepp = 1.5,
     // d = 18.5184; base 1216.0416; VAT 255.368736; surcharge 63.2341632; total 1534.6444992.
     // The parts as stored (1216.042 + 255.369 + 63.234) would give 1534.645.
     .linies = {{21, 1234.56, true}},
     .esperat = Esperat{.trams = {{21, 5.2, 1216.042, 255.369, 63.234}},
                        .basedte = 1234.56,
                        .basedtpp = 1234.56,
                        .impdtpp = 18.518,
                        .total = 1534.644}},
    {.nom = "three decimals: the total of the exact amounts",
     .decimals = 3,
     .xdte = 3.33,
     .xdtepp = 1.5,
     // Line discount 4.860135 on 145.95, bases before prompt payment 141.089865 and 333.33
     // (474.419865), prompt payment 2.116347975 + 4.99995 = 7.116297975; bases 138.973517025 and
     // 328.33005; VAT 29.18443857525 and 32.833005; surcharge 7.2266228853 and 4.5966207; total
     // 541.14425418555. The parts as stored add up to 541.145.
     .linies = {{21, 145.95, true}, {10, 333.33, false}},
     .esperat = Esperat{.trams = {{21, 5.2, 138.974, 29.184, 7.227}, {10, 1.4, 328.33, 32.833, 4.597}},
                        .basedte = 145.95,
                        .impdte = 4.86,
                        .basedtpp = 474.42,
                        .impdtpp = 7.116,
                        .total = 541.144}},
    {.nom = "one decimal: nothing is rounded to units",
     .decimals = 1,
     .linies = {{7, 150}, {25, 100.5}},
     .esperat = Esperat{.trams = {{7, 1, 150, 10.5, 1.5}, {25, 0, 100.5, 25.125, 0}},
                        .basedtpp = 250.5,
                        .total = 287.625}},
    {.nom = "a total too large for its field leaves the header as it was",
     // 9e10 + 21 % + 5.2 % = 113,580,000,000: 16 characters in a field of 15.
     .linies = {{21, 90000000000.0}},
     .missatge = "Error: Import massa gran per al camp NTOTAL"},
    {.nom = "zero decimals: a base beyond the rounding limit",
     .decimals = 0,
     .linies = {{1, 2147483648.0}},
     .missatge = "Error: Import massa gran per arrodonir a unitats: NBASE1"},
    {.nom = "zero decimals: a total beyond the rounding limit",
     .decimals = 0,
     // 25 % of 1,717,986,918 = 429,496,729.5 -> 429,496,730; total 2,147,483,648.
     .linies = {{25, 1717986918.0}},
     .missatge = "Error: Import massa gran per arrodonir a unitats: NTOTAL"},
    {.nom = "zero decimals: amounts at the rounding limit",
     .decimals = 0,
     .linies = {{1, -2147483647.0}},
     .esperat =
         Esperat{.trams = {{0, 0, -2147483647.0, 0, 0}}, .basedtpp = -2147483647.0, .total = -2147483647.0}},
    {.nom = "zero decimals: the delivery notes' bases are summed before rounding",
     .decimals = 0,
     .tipfra = "A",
     // 100 + 50.5 = 150.5 -> 150; 7 % = 10.5 -> 10, 1 % = 1.5 -> 2.
     .linies = {{99, 0, false, 1}, {99, 0, false, 4}},
     .esperat = Esperat{.trams = {{7, 1, 150, 10, 2}},
                        .basedte = kVell,
                        .impdte = kVell,
                        .basedtpp = kVell,
                        .impdtpp = kVell,
                        .total = 162}},
};

// Fills the tables the calculation looks things up in, and offers the two halves of each test:
// prepara before the call and comprova after it.
class Totals : public fixture::Documents {
protected:
    void SetUp() override {
        Documents::SetUp();
        // Types 55 and 99 are not in the list: the cases use them as VAT types that do not exist.
        for (const auto& t : kTipus)
            Afegeix(empresa, "TIVA.DBF", {{"NTIPIVA", t.tipus}, {"XIVA", t.xiva}, {"XREQ", t.xreq}});
        // Two delivery notes: the second has its type-7 base in its second group.
        Afegeix(empresa, "ALBA.DBF",
                {{"NNUMA", 1}, {"NBASE1", 100.0}, {"NTIPIVA1", 7}, {"NBASE2", 0.0}, {"NTIPIVA2", 16}});
        // With note 1 this gives type 7 a base of 100 + 30 = 130 and type 16 a base of 0 + 50 =
        // 50. Adding by group position would give 150 and 30, so the case shows that the type
        // decides.
        Afegeix(empresa, "ALBA.DBF",
                {{"NNUMA", 2}, {"NBASE1", 50.0}, {"NTIPIVA1", 16}, {"NBASE2", 30.0}, {"NTIPIVA2", 7}});
        // There is no note 3, which the failing case relies on. Together with note 1, this one
        // gives 150.5, a half that goes down to the even 150.
        Afegeix(empresa, "ALBA.DBF", {{"NNUMA", 4}, {"NBASE1", 50.5}, {"NTIPIVA1", 7}});
    }

    // The header of invoice -1 with the case's percentages and old totals, and its lines.
    void prepara(const Cas& c, const char* capcalera = "FRES.DBF") {
        // A global that the result depends on, so each case sets it before the calculation, even
        // when it keeps the default of 2.
        core::G().DecimalsEmpresa = std::uint8_t(c.decimals);
        dbf::Table fres;
        fres.open(empresa, capcalera);
        fres.append();
        fres.setValue("NNUMFRA", -1);
        fres.setValue("TIPFRA", c.tipfra);
        fres.setValue("XDTE", c.xdte);
        fres.setValue("XDTEPP", c.xdtepp);
        fres.setValue("XIRPF", c.xirpf);
        fres.setValue("LREQ", c.lreq);
        // Old values in the result fields show both kinds of mistake: a field that success does
        // not write and one that failure does.
        for (const char* f : {"NBASEDTE", "NIMPDTE", "NBASEDTPP", "NIMPDTPP", "NIRPF", "NTOTAL"})
            fres.setValue(f, kVell);
        for (int k = 1; k <= 3; ++k)
            for (const char* f : {"XIVA", "XREQ", "NBASE", "NIVA", "NREQ"})
                fres.setValue(f + std::to_string(k), kVell);
        // Stored before the calculation, so that a later look at the table can tell whether the
        // calculation posted.
        fres.post();
        int n = 10;
        for (const Linia& l : c.linies) {
            // A line of another document in between must not count.
            Afegeix(dbgen, "TMPFLIN.DBF",
                    {{"NNUMFRA", -2}, {"NNUMLIN", n}, {"NIMPORT", 5.0}, {"NTIPIVA", 21}});
            // NNUMLIN rises in the order of the case's list. That fixes the order in which the VAT
            // types first appear, and with it the groups.
            Afegeix(dbgen, "TMPFLIN.DBF",
                    {{"NNUMFRA", -1},
                     {"NNUMLIN", n},
                     {"NTIPIVA", l.tipus},
                     {"NIMPORT", l.import},
                     {"LDTE", l.dte},
                     {"NNUMA", l.numa}});
            n += 10;
        }
    }

    static double camp(const dbf::Dataset& d, const std::string& f) { return d.asFloat(f); }

    // Takes the engine's dataset, so that both ways of calling share one set of checks: a
    // dbf::Table passes as it is, a ui::Table through engine().
    void comprova(const Cas& c, const dbf::Dataset& cap, bool ok, const QString& missatge) {
        SCOPED_TRACE(c.nom);
        if (!c.esperat) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(missatge, QString::fromUtf8(c.missatge));
            // Nothing of the results was written: rates, discounts, bases, amounts and total.
            for (int k = 1; k <= 3; ++k)
                for (const char* f : {"XIVA", "XREQ", "NBASE", "NIVA", "NREQ"})
                    EXPECT_EQ(camp(cap, f + std::to_string(k)), kVell) << f << k;
            for (const char* f : {"NBASEDTE", "NIMPDTE", "NBASEDTPP", "NIMPDTPP", "NIRPF", "NTOTAL"})
                EXPECT_EQ(camp(cap, f), kVell) << f;
            // Must leave here: esperat is empty and is dereferenced below.
            return;
        }
        EXPECT_TRUE(ok) << missatge.toStdString();
        const Esperat& e = *c.esperat;
        for (int k = 1; k <= 3; ++k) {
            const std::string s = std::to_string(k);
            // Groups past the listed ones are expected at 0, so the calculation has to clear their
            // old 777. The empty document thus checks fifteen zeros.
            const Tram t = size_t(k) <= e.trams.size() ? e.trams[size_t(k - 1)] : Tram{0, 0, 0, 0, 0};
            // EXPECT_DOUBLE_EQ allows a few units in the last binary place, enough for a value
            // such as 21.952 but far less than a thousandth.
            EXPECT_DOUBLE_EQ(camp(cap, "XIVA" + s), t.xiva) << "group " << k;
            EXPECT_DOUBLE_EQ(camp(cap, "XREQ" + s), t.xreq) << "group " << k;
            EXPECT_DOUBLE_EQ(camp(cap, "NBASE" + s), t.base) << "group " << k;
            EXPECT_DOUBLE_EQ(camp(cap, "NIVA" + s), t.iva) << "group " << k;
            EXPECT_DOUBLE_EQ(camp(cap, "NREQ" + s), t.req) << "group " << k;
        }
        EXPECT_DOUBLE_EQ(camp(cap, "NBASEDTE"), e.basedte);
        EXPECT_DOUBLE_EQ(camp(cap, "NIMPDTE"), e.impdte);
        EXPECT_DOUBLE_EQ(camp(cap, "NBASEDTPP"), e.basedtpp);
        EXPECT_DOUBLE_EQ(camp(cap, "NIMPDTPP"), e.impdtpp);
        // Two cases pin what this is taken from. Bases 10.5 and 12.5 round to 10 and 12; 25 % of
        // their sum 22 is 5.5, so 6, where 2 + 3 per group would give 5. And 20 % of 22 is 4.4, so
        // 4, where the unrounded 23 would give 4.6, so 5.
        EXPECT_DOUBLE_EQ(camp(cap, "NIRPF"), e.irpf);
        EXPECT_DOUBLE_EQ(camp(cap, "NTOTAL"), e.total);
    }
};

// The invoice form's way: data sets over the header and the ranged temporary lines.
TEST_F(Totals, InvoiceThroughDataSets) {
    for (const Cas& c : kCasos) {
        prepara(c);
        ui::Table cap, lin;
        cap.DatabaseName = QString::fromStdString(empresa);
        cap.TableName = "FRES.DBF";
        cap.setIndexName("NUMFRA");
        cap.Open();
        lin.DatabaseName = QString::fromStdString(dbgen);
        lin.TableName = "TMPFLIN.DBF";
        lin.setIndexName("FRALIN");
        lin.Open();
        // The range covers line numbers 0 to 9999 of document -1 in the order of FRALIN, which
        // keeps out the lines of -2 that prepara puts in between.
        lin.SetRange({-1.0, 0}, {-1.0, 9999});
        QString missatge;
        const bool ok = documents::RecalculaFactura(cap, lin, missatge);
        {
            SCOPED_TRACE(c.nom);
            // Holds for failing cases too: the header is left in edit, and posting or cancelling
            // is up to the caller.
            EXPECT_EQ(cap.State(), ui::DataSetState::dsEdit);
            // Whatever the calculation does to the controls while it reads the lines, they must be
            // enabled again on success and on failure.
            EXPECT_FALSE(lin.ControlsDisabled());
        }
        comprova(c, cap.engine(), ok, missatge);
        cap.Close();
        lin.Close();
        // Nothing was posted: the stored header still holds the old total.
        dbf::Table fres;
        // A second table object reads the stored record, not the edit that cap held.
        fres.open(empresa, "FRES.DBF");
        EXPECT_EQ(fres.asFloat("NTOTAL"), kVell) << c.nom;
        fres.close();
        arx.TancaTaules();
        for (const char* t : {"FRES.DBF"}) {
            dbf::Table x;
            // Opened exclusively to be emptied; otherwise the next case would find this header as
            // well as its own under -1.
            x.open(empresa, t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
        dbf::Table x;
        // The old lines must go too, or the next case would add them to its own.
        x.open(dbgen, "TMPFLIN.DBF", dbf::OpenMode::Exclusive);
        x.emptyTable();
    }
}

// The batch runs' way: engine tables, a template header.
TEST_F(Totals, TemplateThroughTables) {
    for (const Cas& c : kCasos) {
        if (std::string(c.tipfra) == "A") continue; // templates are always direct
        prepara(c, "PLAN.DBF");
        dbf::Table cap, lin;
        cap.open(empresa, "PLAN.DBF");
        lin.open(dbgen, "TMPFLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
        lin.setRange({-1.0, 0}, {-1.0, 9999});
        QString missatge;
        const bool ok = documents::RecalculaFactura(cap, lin, missatge);
        // The engine's own state this time, with the same rule: left in edit whether the case
        // succeeds or fails.
        EXPECT_EQ(cap.state(), dbf::State::Edit) << c.nom;
        comprova(c, cap, ok, missatge);
        // Drops the pending edit with its results before the table is closed; comprova has already
        // read them.
        cap.cancel();
        cap.close();
        lin.close();
        arx.TancaTaules();
        for (const auto& [dir, t] : {std::pair{empresa, "PLAN.DBF"}, std::pair{dbgen, "TMPFLIN.DBF"}}) {
            dbf::Table x;
            x.open(dir, t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
    }
}

TEST_F(Totals, MessagesInSpanish) {
    const struct {
        // A copy of the chosen case. Its data and the fact that it fails are used, but not its own
        // missatge, which castella replaces.
        Cas cas;
        const char* castella;
    } casos[] = {
        {kCasos[4], "Error Artículos con más de tres tipos de IVA distintos"},
        {kCasos[13], "Error: Tipo IVA no existe: 55"},
        {kCasos[15], "Error Albarán no existe: 3"},
        {kCasos[28], "Error: Importe demasiado grande para el campo NTOTAL"},
        {kCasos[29], "Error: Importe demasiado grande para redondear a unidades: NBASE1"},
    };
    // Set before the calculation, since the expected text depends on this language.
    core::G().Idioma = "E";
    for (const auto& [c, text] : casos) {
        prepara(c);
        dbf::Table cap, lin;
        cap.open(empresa, "FRES.DBF");
        lin.open(dbgen, "TMPFLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
        lin.setRange({-1.0, 0}, {-1.0, 9999});
        QString missatge;
        EXPECT_FALSE(documents::RecalculaFactura(cap, lin, missatge));
        // Compared whole, so the number or field name put into the text counts as well.
        EXPECT_EQ(missatge, QString::fromUtf8(text));
        cap.cancel();
        cap.close();
        lin.close();
        arx.TancaTaules();
        for (const auto& [dir, t] : {std::pair{empresa, "FRES.DBF"}, std::pair{dbgen, "TMPFLIN.DBF"}}) {
            dbf::Table x;
            x.open(dir, t, dbf::OpenMode::Exclusive);
            x.emptyTable();
        }
    }
}

} // namespace
