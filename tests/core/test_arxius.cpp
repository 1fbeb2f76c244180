/*
 * Checks how TFArx hands out document numbers and keeps article stock, on real tables in a
 * temporary directory. Each test starts from tables built out of the data dictionary plus two
 * numbering rows, adds its own lines with Afegeix, calls TFArx and reads the outcome through a
 * table object opened separately. The settings in G() steer the code under test: the company
 * directory, composite articles and the variant code. SetUp calls ValorsInicials before it sets
 * the directories, and tests that need another setting change it afterwards. Errors meant for the
 * user are caught by a ScopedMessageResponder, which has to exist before the call that raises
 * them.
 */
#include "core/arxius.h"
#include "core/globals.h"
#include "core/registre.h"
#include "core_fixture.h"
#include "ui/messages.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace core;
using fixture::Afegeix;
using fixture::CreaTaula;

namespace {

class Company : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Ends in a slash, so file names can be appended to it directly, as the process test does
        // with "taken0".
        dir = tmp.path().toStdString() + "/";
        ValorsInicials();
        G().Idioma = "C";
        G().DirEmpresa = QString::fromStdString(dir);
        G().DirArticles = QString::fromStdString(dir);
        for (const char* t : {"NUMERA.DBF", "ARTIEM.DBF", "ARTIC.DBF", "COMPOA.DBF", "MAGAT.DBF", "FRESLIN.DBF",
                              "FRESLPRO.DBF", "ALBALIN.DBF"})
            CreaTaula(dir, t);
        // The last number used is 124, so the first one handed out must be 125.
        Afegeix(dir, "NUMERA.DBF", {{"CTAULA", "FRES.DBF"}, {"CAUTO", "S"}, {"NULTIM", 124.0}});
        Afegeix(dir, "NUMERA.DBF", {{"CTAULA", "CLIENTS.DBF"}, {"CAUTO", "N"}, {"NULTIM", 0.0}});
    }
    // Finds the article through the CODIART tag and returns its stock. NaN stands for "no row",
    // which keeps it apart from a row with stock 0; test it with isnan, since NaN equals nothing,
    // itself included.
    double estoc(const char* codi) {
        dbf::Table t;
        t.open(dir, "ARTIEM.DBF", dbf::OpenMode::Shared, "CODIART");
        return t.findKey({codi}) ? t.asFloat("NSTOCAC") : std::nan("");
    }
    long files(const char* file) {
        dbf::Table t;
        t.open(dir, file);
        return t.recordCount();
    }
    QTemporaryDir tmp;
    std::string dir;
    TFArx arx;
};

}  // namespace

TEST_F(Company, NumberingTakesAndKeepsEachNumber) {
    EXPECT_EQ(arx.NumAuto("FRES.DBF", G().DirEmpresa), "S");
    EXPECT_EQ(arx.NumAuto("CLIENTS.DBF", G().DirEmpresa), "N");
    EXPECT_EQ(arx.NumAuto("MISSING.DBF", G().DirEmpresa), "N");
    EXPECT_EQ(arx.Numeracio("FRES.DBF", G().DirEmpresa), "125");
    EXPECT_EQ(arx.Numeracio("FRES.DBF", G().DirEmpresa), "126");
    // A table without a numbering row gives an empty number, not an error.
    EXPECT_EQ(arx.Numeracio("MISSING.DBF", G().DirEmpresa), "");
    dbf::Table t;
    t.open(dir, "NUMERA.DBF");
    t.first();
    // FRES.DBF was appended first, so it is the first row. Reading 126 here shows that the counter
    // was written to the table and not just kept in memory.
    EXPECT_EQ(t.asFloat("NULTIM"), 126);
}

// Two child processes take 150 numbers each at the same time and write them to files of their own,
// which the parent compares once both have ended.
TEST_F(Company, TwoProcessesNeverTakeTheSameNumber) {
    constexpr int kEach = 150;
    std::vector<pid_t> pids;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FILE* out = std::fopen((dir + "taken" + std::to_string(p)).c_str(), "w");
            // Each child makes its own object instead of using the one inherited from the parent's
            // fixture.
            TFArx own;
            int code = 0;
            // An exception must not leave this block, or the child would carry on inside its copy
            // of the test runner. It becomes exit code 1 for the parent to see.
            try {
                for (int i = 0; i < kEach; ++i)
                    std::fprintf(out, "%s\n", own.Numeracio("FRES.DBF", G().DirEmpresa).toLatin1().constData());
            } catch (...) {
                code = 1;
            }
            // Has to precede _exit, which does not flush stdio buffers; the numbers still in
            // memory would be lost.
            std::fclose(out);
            // Ends the child without running destructors, so it does not remove the temporary
            // directory that the parent and the other child still use.
            _exit(code);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<long> taken;
    for (int p = 0; p < 2; ++p) {
        FILE* in = std::fopen((dir + "taken" + std::to_string(p)).c_str(), "r");
        ASSERT_NE(in, nullptr);
        long n = 0;
        while (std::fscanf(in, "%ld", &n) == 1) EXPECT_TRUE(taken.insert(n).second) << "number " << n << " twice";
        std::fclose(in);
    }
    EXPECT_EQ(taken.size(), size_t(2 * kEach));
    EXPECT_EQ(*taken.begin(), 125);
    // 300 different numbers from 125 to 424 leave no room for a gap, so none was skipped either.
    EXPECT_EQ(*taken.rbegin(), 124 + 2 * kEach);
}

TEST_F(Company, StockMovements) {
    Afegeix(dir, "ARTIC.DBF", {{"CCODIART", "COMP"}, {"NPES", 2.0}});
    Afegeix(dir, "ARTIC.DBF", {{"CCODIART", "10035"}, {"NPES", 1.0}});
    Afegeix(dir, "COMPOA.DBF", {{"CCODIART", "COMP"}, {"CCODICOM", "A"}, {"XCOMPO", 60.0}});
    Afegeix(dir, "COMPOA.DBF", {{"CCODIART", "COMP"}, {"CCODICOM", "B"}, {"XCOMPO", 40.0}});
    Afegeix(dir, "COMPOA.DBF", {{"CCODIART", "10035"}, {"CCODICOM", "C"}, {"XCOMPO", 100.0}});

    // Plain articles: a missing stock row is created.
    arx.OperaEstoc2("NEW", 3, "Resta");
    EXPECT_EQ(estoc("NEW"), -3);
    arx.OperaEstoc2("NEW", 5, "Suma");
    EXPECT_EQ(estoc("NEW"), 2);
    arx.OperaEstoc2("", 5, "Suma");
    // The empty code was ignored: the single row is the one of NEW.
    EXPECT_EQ(files("ARTIEM.DBF"), 1);

    // Composite: weight 2, 60 % A and 40 % B, quantity 10 sold.
    G().ArticlesCompostos = true;
    arx.OperaEstoc2("COMP", 10, "Resta");
    // 10 units of weight 2 make 20; 60 % of that is 12 for A and 40 % is 8 for B. The composite
    // gets no stock row of its own.
    EXPECT_EQ(estoc("A"), -12);
    EXPECT_EQ(estoc("B"), -8);
    EXPECT_TRUE(std::isnan(estoc("COMP")));

    // Variant 105 links 10035 to 30035 by 50 per unit, in the same direction.
    G().CodiVariant = 105;
    arx.OperaEstoc2("10035", 2, "Suma");
    // 2 units of weight 1, all of it C, give 2; the linked 30035 gets 2 × 50 = 100.
    EXPECT_EQ(estoc("C"), 2);
    EXPECT_EQ(estoc("30035"), 100);

    // A missing article shows the error and moves nothing.
    ui::ScopedMessageResponder answers;
    arx.OperaEstoc2("GHOST", 1, "Suma");
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.last().text, "Article no existeix:GHOST");
    EXPECT_TRUE(std::isnan(estoc("GHOST")));
}

TEST_F(Company, RecalculationFromEveryMovementTable) {
    Afegeix(dir, "ARTIC.DBF", {{"CCODIART", "P1"}});
    Afegeix(dir, "ARTIC.DBF", {{"CCODIART", "P2"}});
    // A wrong stock value, which the recalculation must replace and not add to.
    Afegeix(dir, "ARTIEM.DBF", {{"CCODIART", "P1"}, {"NSTOCAC", 999.0}});
    Afegeix(dir, "MAGAT.DBF", {{"CCODIART", "P1"}, {"QUANT", 10.0}});
    Afegeix(dir, "FRESLPRO.DBF", {{"CCODIART", "P1"}, {"QUANT", 5.0}});
    Afegeix(dir, "FRESLIN.DBF", {{"CCODIART", "P1"}, {"QUANT", 3.0}});
    Afegeix(dir, "ALBALIN.DBF", {{"CCODIART", "P1"}, {"QUANT", 4.0}});
    Afegeix(dir, "FRESLIN.DBF", {{"CCODIART", ""}, {"QUANT", 7.0}});       // a text line
    Afegeix(dir, "MAGAT.DBF", {{"CCODIART", "GONE"}, {"QUANT", 2.0}});     // no longer an article
    long calls = 0, maximum = 0;
    arx.RecalculaEstoc([&](long, long max) {
        ++calls;
        maximum = max;
    });
    // Warehouse entries and FRESLPRO lines add, FRESLIN and ALBALIN lines subtract: 10 + 5 - 3 - 4
    // = 8.
    EXPECT_EQ(estoc("P1"), 8);
    EXPECT_EQ(estoc("P2"), 0);
    EXPECT_EQ(estoc("GONE"), 2);
    EXPECT_EQ(files("ARTIEM.DBF"), 3);
    // The 2 articles plus the lines of MAGAT, FRESLPRO, FRESLIN and ALBALIN. The text line without
    // a code moves no stock but counts as a step, and there is one call per step.
    EXPECT_EQ(maximum, 2 + 2 + 1 + 2 + 1);
    EXPECT_EQ(calls, maximum);
}

// With composite articles, warehouse entries move the article itself and the other lines move its
// components by their share of the weight; a line whose article is gone says so and moves nothing.
TEST_F(Company, RecalculationWithCompositeArticles) {
    G().ArticlesCompostos = true;
    for (const char* c : {"COMP", "A", "B"}) Afegeix(dir, "ARTIC.DBF", {{"CCODIART", c}, {"NPES", 2.0}});
    Afegeix(dir, "COMPOA.DBF", {{"CCODIART", "COMP"}, {"CCODICOM", "A"}, {"XCOMPO", 60.0}});
    Afegeix(dir, "COMPOA.DBF", {{"CCODIART", "COMP"}, {"CCODICOM", "B"}, {"XCOMPO", 40.0}});
    struct Line {
        const char* table;
        const char* code;
        double quantity;
    };
    const Line lines[] = {
        {"MAGAT.DBF", "COMP", 10},   // COMP +10 itself
        {"MAGAT.DBF", "A", 5},       // A +5
        {"MAGAT.DBF", "GONE", 2},    // no longer an article: its own row comes back
        {"FRESLPRO.DBF", "COMP", 5}, // weight 10: A +6, B +4
        {"FRESLIN.DBF", "COMP", 1},  // A -1.2, B -0.8
        {"ALBALIN.DBF", "COMP", 0.5}, // A -0.6, B -0.4
        {"FRESLPRO.DBF", "GONE", 1}, {"FRESLIN.DBF", "GONE", 1}, {"ALBALIN.DBF", "GONE", 1},
    };
    for (const Line& l : lines) Afegeix(dir, l.table, {{"CCODIART", l.code}, {"QUANT", l.quantity}});
    ui::ScopedMessageResponder answers;
    arx.RecalculaEstoc();
    EXPECT_NEAR(estoc("COMP"), 10, 1e-9);
    // A: 5 + 6 - 1.2 - 0.6 = 9.2. B has no entry of its own: 4 - 0.8 - 0.4 = 2.8.
    EXPECT_NEAR(estoc("A"), 9.2, 1e-9);
    EXPECT_NEAR(estoc("B"), 2.8, 1e-9);
    EXPECT_NEAR(estoc("GONE"), 2, 1e-9);
    EXPECT_EQ(files("ARTIEM.DBF"), 4);
    // The warehouse line of GONE raises no error; the three come from the other movement tables.
    ASSERT_EQ(answers.requests().size(), 3u) << "one error for each line of the missing article";
    for (const auto& r : answers.requests()) EXPECT_EQ(r.text, "Article no existeix:GONE");
}

TEST_F(Company, RecalculationRefusedWhileAMovementTableIsInUse) {
    Afegeix(dir, "ARTIC.DBF", {{"CCODIART", "P1"}});
    Afegeix(dir, "ARTIEM.DBF", {{"CCODIART", "P1"}, {"NSTOCAC", 42.0}});
    dbf::Table other;
    // Merely having one movement table open elsewhere is enough for the recalculation to throw,
    // and it must do so before touching the stored 42.
    other.open(dir, "ALBALIN.DBF");
    EXPECT_THROW(arx.RecalculaEstoc(), dbf::Error);
    other.close();
    EXPECT_EQ(estoc("P1"), 42);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
