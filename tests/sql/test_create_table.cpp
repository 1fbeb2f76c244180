// CREATE TABLE through a query: the work tables the listings make, read back by the engine.
#include "fixture.h"

#include "sql/query.h"

#include <gtest/gtest.h>

using namespace sqltest;

namespace {

TEST(CreateTable, WorkTableOfTheStatisticsIsATable) {
    TempDir dir;
    sql::Query q(dir.path());
    q.addSql("create table \"XT4711.dbf\" ");
    for (const char* line :
         {"(     ", "CCODIART     char( 7 )           , ", "CODIG        numeric( 5)      , ",
          "CNOMART      CHAR(40)            , ", "Nquant       numeric( 15,3)      , ",
          "NIMPORT      numeric( 15,3)       ", ")     "})
        q.addSql(line);
    q.execSql();

    dbf::Table t;
    t.open(dir.path(), "XT4711.dbf");
    ASSERT_EQ(t.fields().size(), 5u);
    EXPECT_EQ(t.fields()[3].name, "NQUANT");
    EXPECT_EQ(t.fields()[3].type, dbf::FieldType::Numeric);
    EXPECT_EQ(t.fields()[3].width, 15);
    EXPECT_EQ(t.fields()[3].decimals, 3);
    EXPECT_EQ(t.recordCount(), 0);

    // It takes rows, and a query reads them back.
    t.append();
    t.setValue("CCODIART", "A1");
    t.setValue("NQUANT", 2.5);
    t.post();
    t.close();
    sql::Query r(dir.path());
    r.setSql("select * from \"XT4711.dbf\" where NQUANT > 2");
    r.open();
    EXPECT_EQ(column(r, "CCODIART"), (std::vector<std::string>{"A1"}));
}

TEST(CreateTable, DatesAndLogicalsOfTheOtherWorkTables) {
    TempDir dir;
    sql::Query q(dir.path());
    q.setSql(
        "create table \"XT1.dbf\" (CODIE char(3), NNUMFRA numeric(7), DATFRA date, NTOTAL numeric(15, 3), "
        "LDETALL boolean)");
    q.execSql();
    dbf::Table t;
    t.open(dir.path(), "xt1.DBF");
    ASSERT_EQ(t.fields().size(), 5u);
    EXPECT_EQ(t.fields()[2].type, dbf::FieldType::Date);
    EXPECT_EQ(t.fields()[4].type, dbf::FieldType::Logical);
}

TEST(CreateTable, NeverReplacesAnExistingTable) {
    TempDir dir;
    makeTable(dir.path(), "XT5.dbf", {C("A", 3)}, {{"x"}, {"y"}});
    sql::Query q(dir.path());
    q.setSql("create table \"xt5.dbf\" (B char(9))");
    try {
        q.execSql();
        ADD_FAILURE() << "replaced";
    } catch (const sql::Error& e) {
        EXPECT_NE(std::string(e.what()).find("xt5.dbf"), std::string::npos) << e.what();
    }
    dbf::Table t;
    t.open(dir.path(), "XT5.dbf");
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.fields()[0].name, "A");
}

TEST(CreateTable, AFailedStatementWritesNothing) {
    TempDir dir;
    sql::Query q(dir.path());
    for (const char* text :
         {"create table \"XT6.dbf\" (A char(3), B money)", "create table \"XT6.dbf\" (A char(3)",
          "create table \"../XT6.dbf\" (A char(3))"}) {
        q.setSql(text);
        EXPECT_THROW(q.execSql(), sql::Error) << text;
        EXPECT_FALSE(dir.has("XT6.dbf")) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()).parent_path() / "XT6.dbf"));
    q.setSql("create table \"XT6.dbf\" (A char(3))");
    EXPECT_THROW(q.open(), sql::Error); // returns no rows
    EXPECT_FALSE(dir.has("XT6.dbf"));
}

} // namespace
