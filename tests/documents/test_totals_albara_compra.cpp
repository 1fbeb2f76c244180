// The totals of delivery notes and purchase vouchers: what they do otherwise than an invoice's.
#include "documents/totals.h"
#include "documents_fixture.h"
#include "ui/table.h"

#include <string>
#include <utility>
#include <vector>

using fixture::Afegeix;

namespace {

class AltresTotals : public fixture::Documents {
protected:
    void SetUp() override {
        Documents::SetUp();
        for (const auto& [tipus, xiva, xreq] : {std::tuple{7, 7.0, 1.0}, {16, 16.0, 4.0}, {21, 21.0, 5.2}})
            Afegeix(empresa, "TIVA.DBF", {{"NTIPIVA", tipus}, {"XIVA", xiva}, {"XREQ", xreq}});
    }

    // A header with old totals, and lines (type, amount, line discount) under number -1.
    void prepara(const char* capcalera, bool lreq, const std::vector<std::tuple<int, double, bool>>& linies) {
        dbf::Table t;
        t.open(empresa, capcalera);
        t.append();
        t.setValue(capcalera == std::string("ALBA.DBF") ? "NNUMA" : "NNUMC", -1);
        t.setValue("XDTE", 10.0);
        t.setValue("XIRPF", 15.0);
        t.setValue("LREQ", lreq);
        t.setValue("NTOTAL", 777.0);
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
        lin.SetRange({-1.0, 0}, {-1.0, 9999});
    }
};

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
    EXPECT_EQ(cap.asInteger("NTIPIVA2"), 0);
    EXPECT_EQ(cap.asInteger("NTIPIVA3"), 0);
    EXPECT_DOUBLE_EQ(cap.asFloat("XREQ1"), 0);
    EXPECT_DOUBLE_EQ(cap.asFloat("NTOTAL"), 121);
}

TEST_F(AltresTotals, FourthTypeFailsBothAndLeavesTheTotals) {
    for (const char* capcalera : {"ALBA.DBF", "COMPRES.DBF"}) {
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
        EXPECT_FALSE(lin.ControlsDisabled());
        cap.Close();
        lin.Close();
        dbf::Table x;
        x.open(dbgen, "TMPLALB.DBF", dbf::OpenMode::Exclusive);
        x.emptyTable();
    }
}

TEST_F(AltresTotals, VoucherWithDetailWithholdsOnTheBases) {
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
    for (const auto& [camp, valor] : esperat)
        EXPECT_DOUBLE_EQ(cap.asFloat(camp), valor) << camp;
}

// A voucher without detail: typed bases and rates.
TEST_F(AltresTotals, TaxesOfTypedBases) {
    const struct {
        const char* nom;
        int decimals;
        bool lreq;
        double base1, xiva1, xreq1, xirpf;
        double iva1, req1, irpf, total;
    } casos[] = {
        {"two decimals, surcharge applied", 2, true, 100.5, 21, 5.2, 0, 21.105, 5.226, 0, 126.831},
        {"surcharge off clears its rate", 2, false, 100, 21, 5.2, 15, 21, 0, 15, 106},
        // The typed base stays 100.5; VAT 25.125 rounds to 25 and the total 125.5 to 126 (even).
        {"zero decimals leave typed bases alone", 0, false, 100.5, 25, 0, 0, 25, 0, 0, 126},
    };
    for (const auto& c : casos) {
        core::G().DecimalsEmpresa = std::uint8_t(c.decimals);
        dbf::Table cap;
        cap.open(empresa, "COMPRES.DBF");
        cap.append();
        cap.setValue("LREQ", c.lreq);
        cap.setValue("NBASE1", c.base1);
        cap.setValue("XIVA1", c.xiva1);
        cap.setValue("XREQ1", c.xreq1);
        cap.setValue("XIRPF", c.xirpf);
        documents::CalculImpostos(cap);
        EXPECT_DOUBLE_EQ(cap.asFloat("NBASE1"), c.base1) << c.nom;
        EXPECT_DOUBLE_EQ(cap.asFloat("XREQ1"), c.lreq ? c.xreq1 : 0) << c.nom;
        EXPECT_DOUBLE_EQ(cap.asFloat("NIVA1"), c.iva1) << c.nom;
        EXPECT_DOUBLE_EQ(cap.asFloat("NREQ1"), c.req1) << c.nom;
        EXPECT_DOUBLE_EQ(cap.asFloat("NIRPF"), c.irpf) << c.nom;
        EXPECT_DOUBLE_EQ(cap.asFloat("NTOTAL"), c.total) << c.nom;
        cap.cancel();
    }
}

} // namespace
