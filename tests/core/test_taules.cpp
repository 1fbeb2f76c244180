/*
 * Checks the lookup helpers against a four-row table that the fixture builds in a temporary
 * directory for each test. The table is opened exclusively while its two indexes are added, then
 * opened again in the default mode, filled, and left on the CNOM index. The tests look at what a
 * helper answers and also at the state it leaves in the table they share: the current row and the
 * selected index.
 */
#include "core/taules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

namespace {

class Lookups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path().toStdString();
        dbf::Table::createTable(dir, "CODES.DBF",
                                {{"NCODI", dbf::FieldType::Numeric, 5, 0}, {"CNOM", dbf::FieldType::Character, 20, 0}});
        t.open(dir, "CODES.DBF", dbf::OpenMode::Exclusive);
        t.addIndex({"NCODI", "NCODI", false, false});
        t.addIndex({"CNOM", "CNOM", false, false});
        t.close();
        t.open(dir, "CODES.DBF");
        // PRIMER is stored twice, in rows 2 and 4, so a search that goes on from the first match
        // has a second one to reach.
        for (auto [n, nom] : {std::pair{3, "TERCER"}, {1, "PRIMER"}, {2, "SEGON"}, {4, "PRIMER"}}) {
            t.append();
            t.setValue("NCODI", n);
            t.setValue("CNOM", nom);
            t.post();
        }
        t.setIndexName("CNOM");
    }
    QTemporaryDir tmp;
    std::string dir;
    dbf::Table t;
};

}  // namespace

TEST_F(Lookups, SequentialSearchFromTheStartOrOnwards) {
    // Under the CNOM index TERCER sorts after PRIMER; in append order it is row 1 and lies behind
    // row 4, as the third search needs.
    t.setIndexName("");
    ASSERT_TRUE(LocalitzaValor(t, "CNOM", "PRIMER"));
    EXPECT_EQ(t.recNo(), 2);
    ASSERT_TRUE(LocalitzaValor(t, "CNOM", "PRIMER", "cont"));
    EXPECT_EQ(t.recNo(), 4);
    // Only above the current row: not found, and the position does not change.
    EXPECT_FALSE(LocalitzaValor(t, "CNOM", "TERCER", "CONT"));
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_FALSE(LocalitzaValor(t, "CNOM", "primer"));  // case counts
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_FALSE(LocalitzaValor(t, "NOFIELD", "X"));
    dbf::Table closed;
    EXPECT_FALSE(LocalitzaValor(closed, "CNOM", "X"));
}

TEST_F(Lookups, KeyedTestsPutTheTagBack) {
    EXPECT_TRUE(ExisteixCodi("2", t, "NCODI", false, "N"));
    EXPECT_EQ(t.asString("CNOM"), "SEGON");
    EXPECT_EQ(t.indexName(), "CNOM");
    EXPECT_FALSE(ExisteixCodi("9", t, "NCODI", false, "N"));
    EXPECT_EQ(t.indexName(), "CNOM");
    // With the flag, empty texts and "0" pass without looking; an empty number is sought.
    EXPECT_TRUE(ExisteixCodi("", t, "CNOM", true, "C"));
    EXPECT_TRUE(ExisteixCodi("0", t, "NCODI", true, "N"));
    EXPECT_FALSE(ExisteixCodi("", t, "NCODI", true, "N"));
    EXPECT_FALSE(ExisteixCodi("", t, "CNOM", false, "C"));
    EXPECT_EQ(AgafaCamp("3", t, "CNOM", "NCODI"), "TERCER");
    // A missing code gives an empty text, just as a found row with an empty field would.
    EXPECT_EQ(AgafaCamp("7", t, "CNOM", "NCODI"), "");
    EXPECT_EQ(t.indexName(), "CNOM");
}

TEST_F(Lookups, EmptyTables) {
    EXPECT_FALSE(TaulaBuida(t));
    // No name equals ZZZ, so the range hides all four rows: the table counts as empty although the
    // rows are still stored.
    t.setRange({"ZZZ"}, {"ZZZ"});
    EXPECT_TRUE(TaulaBuida(t));
    t.cancelRange();
    dbf::Table closed;
    EXPECT_TRUE(TaulaBuida(closed));
}
