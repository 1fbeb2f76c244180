// The client and supplier directories (ranges bound as numbers or texts, orders and their titles,
// the company shown) and the expense listing by group over a range of quarters.
#include "llistats_fixture.h"

#include "printing/lclients.h"
#include "printing/leos.h"
#include "ui/exceptions.h"

using namespace printing;
using lltest::ambText;
using lltest::joined;

namespace {

class MasterListings : public lltest::Listings {
protected:
    // The order in which the names appear in the lines.
    static std::vector<std::string> ordre(const std::vector<std::string>& lines,
                                          std::initializer_list<const char*> noms) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            for (const char* n : noms)
                if (l.find(n) != std::string::npos) out.push_back(n);
        return out;
    }
};

} // namespace

TEST_F(MasterListings, ClientRangesAndOrders) {
    addClient(1, "PUIG", "Dona", "Anna", {{"CPOSTAL", "08500"}, {"CODIG", 3.0}, {"NCODIVEN", 2.0}});
    addClient(2, "RIERA", "Home", "Pere", {{"CPOSTAL", "8500"}});
    addClient(3, "ALBA SL", "Entitat", "", {{"CPOSTAL", "08999"}, {"CODIG", 3.0}, {"NCODIVEN", 1.0}});
    addClient(4, "COMAS SA", "Entitat", "", {{"CPOSTAL", "09000"}, {"CODIG", 4.0}, {"NCODIVEN", 2.0}});
    const auto noms = {"PUIG, Anna", "RIERA, Pere", "ALBA SL", "COMAS SA"};
    struct Case {
        const char* name;
        const char* idioma;
        std::function<void(TFrmSClients&)> set;
        std::vector<std::string> llistats;
        const char* titolOrdre;
    };
    const Case cases[] = {
        {"postal codes compare as text", "C",
         [](TFrmSClients& d) {
             d.EdCPDes->setText("08000");
             d.EdCPFins->setText("08999");
         },
         {"PUIG, Anna", "ALBA SL"}, "Ordenat per Codi"},
        {"group 3 to 3", "C",
         [](TFrmSClients& d) {
             d.EdGrupDes->setText("3");
             d.EdGrupFins->setText("3");
         },
         {"PUIG, Anna", "ALBA SL"}, "Ordenat per Codi"},
        {"group 0: no group", "C",
         [](TFrmSClients& d) {
             d.EdGrupDes->setText("0");
             d.EdGrupFins->setText("0");
         },
         {"RIERA, Pere"}, "Ordenat per Codi"},
        {"salesperson 2, by name", "C",
         [](TFrmSClients& d) {
             d.EdCodiVDes->setText("2");
             d.EdCodiVFins->setText("2");
             d.RGOrdre->setItemIndex(1);
         },
         {"COMAS SA", "PUIG, Anna"}, "Ordenat per Client"},
        {"Spanish, by name", "E", [](TFrmSClients& d) { d.RGOrdre->setItemIndex(1); },
         {"ALBA SL", "COMAS SA", "PUIG, Anna", "RIERA, Pere"}, "Ordenado por Cliente"},
        {"by postal code", "C", [](TFrmSClients& d) { d.RGOrdre->setItemIndex(3); },
         {"PUIG, Anna", "ALBA SL", "COMAS SA", "RIERA, Pere"}, "Ordenat per C. Postal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::G().Idioma = c.idioma;
        previews.clear();
        TFrmSClients d;
        d.FormShow();
        c.set(d);
        d.bbnLlistarClick();
        const std::vector<std::string> lines = preview();
        EXPECT_EQ(ordre(lines, noms), c.llistats) << joined(lines);
        EXPECT_EQ(ambText(lines, {c.titolOrdre}).size(), 1u) << joined(lines);
    }
    core::G().Idioma = "C";
    // The detail: code, name, salesperson, NIF and group, then address, town and phones.
    previews.clear();
    TFrmSClients d;
    d.FormShow();
    d.EdCodides->setText("1");
    d.EdCodifins->setText("1");
    d.bbnLlistarClick();
    const std::vector<std::string> lines = preview();
    EXPECT_EQ(ambText(lines, {"1 | PUIG, Anna | 2", "3"}).size(), 1u) << joined(lines);
    EXPECT_EQ(ambText(lines, {"Telèfons:", "Fax:", "E-Mail:"}).size(), 1u) << joined(lines);
    EXPECT_EQ(ambText(lines, {"Des de Codi : 1    Fins a Codi: 1", "Des de Grup : 0    Fins a Grup: 99999"}).size(),
              1u)
        << joined(lines);
}

TEST_F(MasterListings, ARangeThatIsNotANumberPreviewsNothing) {
    addClient(1, "PUIG", "Dona", "Anna");
    struct Case {
        const char* text;
        ui::Edit* TFrmSClients::* edit;
        const char* nom;
    };
    for (const Case& c : {Case{"", &TFrmSClients::EdCodides, "Des de codi"},
                          Case{"A", &TFrmSClients::EdGrupFins, "Fins a grup"},
                          Case{"1,2,3", &TFrmSClients::EdCodiVDes, "Des de venedor"}}) {
        SCOPED_TRACE(c.nom);
        TFrmSClients d;
        d.FormShow();
        (d.*c.edit)->setText(c.text);
        try {
            d.bbnLlistarClick();
            ADD_FAILURE() << "no error";
        } catch (const ui::EConvertError& e) {
            EXPECT_TRUE(e.message().contains(c.nom)) << e.message().toStdString();
        }
        EXPECT_TRUE(previews.empty());
    }
    // Any text may be a postal bound.
    TFrmSClients d;
    d.FormShow();
    d.EdCPDes->setText("A");
    d.EdCPFins->setText("");
    EXPECT_NO_THROW(d.bbnLlistarClick());
}

TEST_F(MasterListings, TheHeaderShowsTheOpenCompanyAndSuppliersListByTheirRange) {
    addClient(1, "PUIG", "Dona", "Anna");
    prtest::append(empresa, "PROVEID.DBF", {{"NCODIPR", 5.0}, {"CNOM", "ZETA SL"}, {"CGENERE", "Entitat"},
                                            {"CCONTACTE", "Joan"}, {"CNIF", "B5"}});
    prtest::append(empresa, "PROVEID.DBF", {{"NCODIPR", 6.0}, {"CNOM", "BETA SL"}, {"CGENERE", "Entitat"}});
    prtest::append(empresa, "PROVEID.DBF", {{"NCODIPR", 9.0}, {"CNOM", "ALFA SL"}, {"CGENERE", "Entitat"}});
    TFrmSProveid p;
    p.FormShow();
    p.EdCodides->setText("5");
    p.EdCodifins->setText("6");
    p.RGOrdre->setItemIndex(1);
    p.bbnLlistarClick();
    std::vector<std::string> lines = preview();
    EXPECT_EQ(ordre(lines, {"ZETA SL", "BETA SL", "ALFA SL"}), (std::vector<std::string>{"BETA SL", "ZETA SL"}))
        << joined(lines);
    EXPECT_EQ(ambText(lines, {"5 | ZETA SL | B5 | Joan"}).size(), 1u) << joined(lines);
    EXPECT_EQ(ambText(lines, {"Ordenat per Nom"}).size(), 1u);
    EXPECT_EQ(ambText(lines, {"Des de Codi : 5    Fins a Codi: 6"}).size(), 1u);

    // B02 uses the client files of A01: its listing reads them and names B02.
    open("B02");
    previews.clear();
    TFrmSClients d;
    d.FormShow();
    d.bbnLlistarClick();
    lines = preview();
    EXPECT_EQ(lines.front().substr(0, lines.front().find(" | ")), "B02  Empresa B02") << joined(lines);
    EXPECT_EQ(ambText(lines, {"PUIG, Anna"}).size(), 1u) << joined(lines);
}

TEST_F(MasterListings, ExpensesByGroupOverARangeOfQuarters) {
    prtest::append(empresa, "GREOS.DBF", {{"CODIG", 12.0}, {"NOMGRUP", "Lloguers"}});
    const auto voucher = [this](double n, int trim, int any, double grup, double b1, double b2) {
        compra(n, 1, "PROVEIDOR", {{"NUMTRIM", trim}, {"NANYFIS", any}, {"NCTEEOS", grup}, {"NBASE1", b1},
                                   {"NBASE2", b2}});
    };
    voucher(1, 4, 1997, 12, 100, 50);
    voucher(2, 1, 1998, 12, 30, 0);
    voucher(3, 1, 1998, 14, 20, 0);
    voucher(4, 2, 1998, 12, 1000, 0);
    voucher(5, 0, 0, 12, 7, 0);
    struct Case {
        const char *mesDes, *anyDes, *mesFins, *anyFins;
        std::vector<const char*> grups; // the group footers
        const char* total;
    };
    const Case cases[] = {
        {"4", "1997", "1", "1998", {"TOTALS GRUP: | 12 | Lloguers | 180,00", "TOTALS GRUP: | 14 | 20,00"}, "200,00"},
        {"1", "1998", "1", "1998", {"TOTALS GRUP: | 12 | Lloguers | 30,00", "TOTALS GRUP: | 14 | 20,00"}, "50,00"},
        {"1", "1900", "4", "2100", {"| 1.180,00", "| 20,00"}, "1.200,00"},
        // An empty quarter leaves the bound at the year alone.
        {"", "1998", "", "1998", {}, "0,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mesDes) + "/" + c.anyDes + " " + c.mesFins + "/" + c.anyFins);
        previews.clear();
        TFrmSEOS d;
        d.FormShow();
        d.EdMesdes->setText(c.mesDes);
        d.EdAnyDes->setText(c.anyDes);
        d.EdMesfins->setText(c.mesFins);
        d.EdAnyFins->setText(c.anyFins);
        d.bbnLlistarClick();
        const std::vector<std::string> lines = preview();
        EXPECT_EQ(ambText(lines, {"TOTALS GRUP:"}).size(), c.grups.size()) << joined(lines);
        for (const char* g : c.grups)
            EXPECT_EQ(ambText(lines, {"TOTALS GRUP:", g}).size(), 1u) << g << "\n" << joined(lines);
        EXPECT_EQ(ambText(lines, {"TOTALS LLISTAT:", c.total}).size(), 1u) << joined(lines);
        EXPECT_EQ(ambText(lines, {"Llistat de Compres i despeses per grup"}).size(), 1u);
        EXPECT_EQ(ambText(lines, {(std::string("Des de Trimestre : ") + c.mesDes + "/" + c.anyDes).c_str()}).size(),
                  1u)
            << joined(lines);
    }

    TFrmSEOS d;
    d.FormShow(QDate(1998, 8, 10));
    EXPECT_EQ(d.EdMesdes->Text(), "3");
    EXPECT_EQ(d.EdAnyDes->Text(), "1998");
    EXPECT_EQ(d.EdMesfins->Text(), "");
    EXPECT_EQ(d.EdAnyFins->Text(), "");
    d.EdAnyDesExit();
    EXPECT_EQ(d.EdMesfins->Text(), "3");
    EXPECT_EQ(d.EdAnyFins->Text(), "1998");
    // A bound that is not a whole number previews nothing.
    previews.clear();
    d.EdAnyFins->setText("");
    d.EdMesfins->setText("");
    EXPECT_THROW(d.bbnLlistarClick(), ui::EConvertError);
    EXPECT_TRUE(previews.empty());
}
