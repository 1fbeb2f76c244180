// The pending collection listing (dates, two companies sharing client files, a company that cannot
// be read), the company chooser, and the work table every such listing gathers its rows in.
#include "llistats_fixture.h"

#include "printing/llistat.h"
#include "printing/lpencob.h"
#include "ui/exceptions.h"

#include <set>

using namespace printing;
using lltest::ambText;
using lltest::joined;

namespace {

class PendingListing : public lltest::Listings {
protected:
    // The invoice numbers of the detail lines, in print order.
    static std::vector<std::string> numeros(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& l : lines) {
            if (l.find("Codi client |") != std::string::npos) {
                in = true;
                continue;
            }
            if (in && l.find(" | ") != std::string::npos && l.find("TOTAL") == std::string::npos)
                out.push_back(l.substr(0, l.find(" | ")));
        }
        return out;
    }
    static QStringList items(const ui::ListBox* l) {
        QStringList out;
        for (int i = 0; i < l->Count(); ++i)
            out << l->item(i)->text();
        return out;
    }
};

} // namespace

TEST_F(PendingListing, IssuedUpToAndPendingAtDates) {
    factura(1, 7, "SET SL", {2024, 3, 10}, {100, 0, 0});
    factura(2, 7, "SET SL", {2024, 3, 1}, {200, 0, 0}, {{"DATACOB", dbf::Date{2024, 4, 15}}});
    factura(3, 8, "VUIT SL", {2024, 3, 2}, {1000, 0, 0}, {{"DATACOB", dbf::Date{2024, 3, 2}}});
    struct Case {
        const char* emeses;
        const char* pendent;
        std::vector<std::string> numeros;
    };
    const Case cases[] = {
        {"10/03/2024", "01/01/2025", {"1"}},
        {"09/03/2024", "15/04/2024", {"2"}},
        {"31/12/2024", "16/04/2024", {"1"}},
        {"31/12/2024", "14/04/2024", {"2", "1"}},
        {"28/02/2024", "01/01/2024", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.emeses) + " " + c.pendent);
        previews.clear();
        OpcionsPendents o;
        o.EmesesFins = c.emeses, o.PendentA = c.pendent, o.Empreses = {"A01"};
        LlistaPendents(o);
        const std::vector<std::string> lines = preview();
        EXPECT_EQ(numeros(lines), c.numeros) << joined(lines);
        EXPECT_EQ(ambText(lines, {"Pendent de Cobrament a: "}),
                  std::vector<std::string>{std::string("Pendent de Cobrament a: ") + c.pendent});
        if (c.numeros.size() == 2) EXPECT_EQ(ambText(lines, {"2 |", "15/04/2024"}).size(), 1u) << joined(lines);
        EXPECT_TRUE(taulesTreball().isEmpty()) << taulesTreball().join(",").toStdString();
    }
}

TEST_F(PendingListing, TwoCompaniesSharingClientFilesPrintOneTotalPerClient) {
    factura(10, 7, "SET SL", {2024, 3, 5}, {100, 0, 0});
    factura(12, 7, "SET SL", {2024, 3, 20}, {300, 0, 0});
    factura(13, 8, "VUIT SL", {2024, 3, 1}, {40, 0, 0}, {}, dir("B02"));
    factura(11, 7, "SET SL", {2024, 3, 10}, {200, 0, 0}, {}, dir("B02"));
    factura(14, 9, "NOU SA", {2024, 3, 1}, {1, 0, 0}, {}, dir("B02"));

    TFrmSPenCob d;
    d.FormShow();
    EXPECT_EQ(d.Caption(), "Llistat de Pendents de Cobrament (A01 )");
    ASSERT_EQ(items(d.SrcList), QStringList{"B02"});
    d.SrcList->item(0)->setSelected(true);
    d.IncludeBtnClick();
    EXPECT_EQ(items(d.DstList), QStringList{"B02"});
    d.EdNCODICLFins->setText("8");
    d.MaskEmiFins->setText("31/12/2024");
    d.MaskDatPen->setText("31/12/2024");
    d.bbnLlistarClick();
    const std::vector<std::string> lines = preview();
    EXPECT_EQ(numeros(lines), (std::vector<std::string>{"10", "11", "12", "13"})) << joined(lines);
    // Client 7: 121 + 242 + 363 = 726; client 8: 48.40; the sums print whole units.
    EXPECT_EQ(ambText(lines, {"TOTAL CLIENT:"}), (std::vector<std::string>{"TOTAL CLIENT: | 726", "TOTAL CLIENT: | 48"}))
        << joined(lines);
    EXPECT_EQ(ambText(lines, {"TOTAL PENDENT:"}), std::vector<std::string>{"TOTAL PENDENT: | 774"}) << joined(lines);
    EXPECT_FALSE(ambText(lines, {"Des de Codi client: 0", "Fins a Codi client: 8"}).empty()) << joined(lines);
    EXPECT_FALSE(ambText(lines, {"Factures emeses fins a data: 31/12/2024"}).empty());
    EXPECT_EQ(lines.front().substr(0, lines.front().find(" | ")), "Empresa A01");
    EXPECT_TRUE(taulesTreball().isEmpty());
}

TEST_F(PendingListing, ACompanyThatCannotBeReadIsNamedAndNothingIsPrinted) {
    factura(1, 7, "SET SL", {2024, 3, 10}, {100, 0, 0});
    for (const QString& f : QDir(dir("B02")).entryList({"fres.*"}, QDir::Files))
        ASSERT_TRUE(QFile::remove(dir("B02") + "/" + f));
    struct Case {
        QStringList empreses;
        const char* emeses;
        const char* esperat; // in the message
    };
    const Case cases[] = {
        {{"A01", "B02"}, "31/12/2024", "B02"},
        {{"A01", "Z09"}, "31/12/2024", "Z09"},
        {{"A01"}, "31/02/2024", "Factures Emeses fins a Data"},
        {{"A01"}, "  /  /    ", "Factures Emeses fins a Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.esperat);
        OpcionsPendents o;
        o.EmesesFins = c.emeses, o.PendentA = "01/01/2024", o.Empreses = c.empreses;
        try {
            LlistaPendents(o);
            ADD_FAILURE() << "no error";
        } catch (const ui::Exception& e) {
            EXPECT_TRUE(e.message().contains(c.esperat)) << e.message().toStdString();
        }
        EXPECT_TRUE(previews.empty());
        EXPECT_TRUE(taulesTreball().isEmpty()) << taulesTreball().join(",").toStdString();
    }
}

TEST_F(PendingListing, TheCompanyChooserMovesSelectionsAndKeepsItsButtonsRight) {
    company("C03", "A01");
    company("D04", "A01");
    company("E05", ""); // keeps its own client files: never offered
    TFrmSPenCob d;
    d.FormShow();
    ASSERT_EQ(items(d.SrcList), (QStringList{"B02", "C03", "D04"}));
    struct Step {
        const char* what;
        std::vector<int> select; // rows selected first, in the list the step moves from
        QStringList src, dst;
        bool include, exclude; // ">" and ">>", "<" and "<<"
    };
    const Step steps[] = {
        {"start", {}, {"B02", "C03", "D04"}, {}, true, false},
        {">", {0, 2}, {"C03"}, {"B02", "D04"}, true, true},
        {">>", {}, {}, {"B02", "D04", "C03"}, false, true},
        {"<", {1}, {"D04"}, {"B02", "C03"}, true, true},
        {"<<", {}, {"D04", "B02", "C03"}, {}, true, false},
        {">", {}, {"D04", "B02", "C03"}, {}, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string w = s.what;
        ui::ListBox* from = w[0] == '<' ? d.DstList : d.SrcList;
        from->clearSelection();
        for (int i : s.select)
            from->item(i)->setSelected(true);
        if (w == ">") d.IncludeBtnClick();
        if (w == ">>") d.IncAllBtnClick();
        if (w == "<") d.ExcludeBtnClick();
        if (w == "<<") d.ExAllBtnClick();
        EXPECT_EQ(items(d.SrcList), s.src);
        EXPECT_EQ(items(d.DstList), s.dst);
        EXPECT_EQ(d.IncludeBtn->isEnabled(), s.include);
        EXPECT_EQ(d.IncAllBtn->isEnabled(), s.include);
        EXPECT_EQ(d.ExcludeBtn->isEnabled(), s.exclude);
        EXPECT_EQ(d.ExAllBtn->isEnabled(), s.exclude);
    }
    EXPECT_EQ(d.EmpresesALlistar(), QStringList{"A01"});
}

TEST_F(PendingListing, WorkTablesAreUniqueOursAloneAndGoneOnEveryWayOut) {
    {
        std::vector<std::unique_ptr<TaulaTemporal>> taules;
        std::set<QString> noms;
        for (int i = 0; i < 40; ++i) {
            taules.push_back(std::make_unique<TaulaTemporal>("XT", kColumnesPendents));
            const QString nom = taules.back()->Nom();
            EXPECT_TRUE(nom.startsWith("XT") && nom.endsWith(".dbf") && nom.size() <= 12) << nom.toStdString();
            EXPECT_TRUE(noms.insert(nom.toUpper()).second) << nom.toStdString();
            EXPECT_TRUE(QFile::exists(taules.back()->Cami()));
        }
        // Filled exclusively: another cursor cannot open it meanwhile.
        dbf::Table other;
        EXPECT_THROW(other.open(root.toStdString(), taules[0]->Nom().toStdString()), dbf::Error);
        taules[0]->Taula().append();
        taules[0]->Taula().setValue("CODIE", dbf::Value("A01"));
        taules[0]->Taula().post();
        EXPECT_EQ(taules[0]->Taula().recordCount(), 1);
    }
    EXPECT_TRUE(taulesTreball().isEmpty()) << taulesTreball().join(",").toStdString();
    try {
        TaulaTemporal t("XT", kColumnesPendents);
        throw std::runtime_error("a failure while filling");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(taulesTreball().isEmpty());
    // Columns that do not make a table leave nothing behind either.
    EXPECT_THROW(TaulaTemporal("XT", "CODIE char(3), 9BAD numeric(7)"), std::exception);
    EXPECT_TRUE(taulesTreball().isEmpty());
}
