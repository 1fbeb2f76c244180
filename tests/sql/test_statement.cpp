// Statement handling that needs no table: CREATE TABLE parsing, result names, table file names.
#include "sql/error.h"
#include "sql/statement.h"

#include <gtest/gtest.h>

using dbf::FieldType;
using sql::parseCreateTable;

namespace {

struct Col {
    const char* name;
    FieldType type;
    int width, decimals;
};

struct CreateCase {
    const char* text;
    const char* file;
    std::vector<Col> cols;
};

class CreateTableParse : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateTableParse, GivesFileAndFields) {
    const CreateCase& c = GetParam();
    sql::CreateTableStatement ct = parseCreateTable(c.text);
    EXPECT_EQ(ct.file, c.file);
    ASSERT_EQ(ct.fields.size(), c.cols.size());
    for (size_t i = 0; i < c.cols.size(); ++i) {
        SCOPED_TRACE(c.cols[i].name);
        EXPECT_EQ(ct.fields[i].name, c.cols[i].name);
        EXPECT_EQ(ct.fields[i].type, c.cols[i].type);
        EXPECT_EQ(ct.fields[i].width, c.cols[i].width);
        EXPECT_EQ(ct.fields[i].decimals, c.cols[i].decimals);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProgramStatements, CreateTableParse,
    ::testing::Values(
        // The statistics work table, line by line as the listing adds them.
        CreateCase{"create table \"XT4711.dbf\" \n(     \nCCODIART     char( 7 )           , \n"
                   "CODIG        numeric( 5)      , \nCNOMART      CHAR(40)            , \n"
                   "Nquant       numeric( 15,3)      , \nNIMPORT      numeric( 15,3)       \n)     ",
                   "XT4711.dbf",
                   {{"CCODIART", FieldType::Character, 7, 0},
                    {"CODIG", FieldType::Numeric, 5, 0},
                    {"CNOMART", FieldType::Character, 40, 0},
                    {"NQUANT", FieldType::Numeric, 15, 3},
                    {"NIMPORT", FieldType::Numeric, 15, 3}}},
        // The pending-collection work table: dates and a two-figure scale with a blank.
        CreateCase{
            "create table \"XT12.dbf\" (CODIE char(3), NNUMFRA numeric(7), DATFRA date, NCODICL numeric(7), "
            "CNOMCLI char(50), NTOTAL numeric(15, 3), DATACOB date)",
            "XT12.dbf",
            {{"CODIE", FieldType::Character, 3, 0},
             {"NNUMFRA", FieldType::Numeric, 7, 0},
             {"DATFRA", FieldType::Date, 8, 0},
             {"NCODICL", FieldType::Numeric, 7, 0},
             {"CNOMCLI", FieldType::Character, 50, 0},
             {"NTOTAL", FieldType::Numeric, 15, 3},
             {"DATACOB", FieldType::Date, 8, 0}}},
        // Bare name, other spellings of the types.
        CreateCase{
            "CREATE TABLE work (A varchar(2), B boolean, C logical, D smallint, E integer, F float(10,2), "
            "G memo, H decimal(9,2))",
            "work.dbf",
            {{"A", FieldType::Character, 2, 0},
             {"B", FieldType::Logical, 1, 0},
             {"C", FieldType::Logical, 1, 0},
             {"D", FieldType::Numeric, 6, 0},
             {"E", FieldType::Numeric, 11, 0},
             {"F", FieldType::Float, 10, 2},
             {"G", FieldType::Memo, 10, 0},
             {"H", FieldType::Numeric, 9, 2}}}));

TEST(CreateTableParse, RejectsWithTheOffendingName) {
    struct Bad {
        const char* text;
        const char* mentions;
    };
    const Bad cases[] = {
        {"create table \"x.dbf\" (A char(3), B money)", "money"},
        {"create table \"x.dbf\" (A char(0))", "A"},
        {"create table \"x.dbf\" (A char(300))", "A"},
        {"create table \"x.dbf\" (A numeric(21))", "A"},
        {"create table \"x.dbf\" (A numeric(5,4))", "A"},
        {"create table \"x.dbf\" (A char(3), a char(4))", "A"},
        {"create table \"x.dbf\" (TOOLONGNAME1 char(3))", "TOOLONGNAME1"},
        {"create table \"x.dbf\" (A char(3)) extra", "extra"},
        {"create table \"x.dbf\" (A char(3)", "x.dbf"},
        {"create table \"../evil.dbf\" (A char(3))", "../evil.dbf"},
        {"create table \"/tmp/evil.dbf\" (A char(3))", "/tmp/evil.dbf"},
        {"create table \"sub\\evil.dbf\" (A char(3))", "evil"},
        {"create table (A char(3))", "create table"},
        {"create table \"x.dbf\" (A char(x))", "A"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.text);
        try {
            parseCreateTable(b.text);
            ADD_FAILURE() << "accepted";
        } catch (const sql::Error& e) {
            EXPECT_NE(std::string(e.what()).find(b.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(ResultColumnName, FollowsTheOriginalNaming) {
    struct Case {
        const char* sqlite;
        const char* expected;
    };
    const Case cases[] = {
        {"sum(nbase)", "SUM_OF_NBA"},
        {"sum(ntotal)", "SUM_OF_NTO"},
        {"SUM( NBASE )", "SUM_OF_NBA"},
        {"count(ncodicl)", "COUNT_OF_N"},
        {"max(datfra)", "MAX_OF_DAT"},
        {"avg(x)", "AVG_OF_X"},
        {"min(\"CODIG\")", "MIN_OF_COD"},
        {"count(*)", "COUNT"},
        {"codie", "CODIE"},
        {"CPERIODE", "CPERIODE"},
        {"nbase1+nbase2", "COLUMN3"},
        {"sum(a+b)", "COLUMN3"},
        {"summary", "SUMMARY"},
        {"sum(distinct nbase)", "SUM_OF_NBA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sql::resultColumnName(c.sqlite, 3), c.expected) << c.sqlite;
}

TEST(TableFileName, KeepsStatementsInsideTheirDirectory) {
    EXPECT_EQ(sql::tableFileName("clients"), "clients.dbf");
    EXPECT_EQ(sql::tableFileName("alba.dbf"), "alba.dbf");
    EXPECT_EQ(sql::tableFileName("TmpMovAr.DBF"), "TmpMovAr.DBF");
    for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "x\"y", "c:x", "a..b"})
        EXPECT_EQ(sql::tableFileName(bad), "") << bad;
}

TEST(StatementKind, ByFirstKeyword) {
    EXPECT_EQ(sql::statementKind(" select * from x"), sql::StatementKind::Select);
    EXPECT_EQ(sql::statementKind("\n  create   table x (a char(1))"), sql::StatementKind::CreateTable);
    EXPECT_EQ(sql::statementKind("create index i on x(a)"), sql::StatementKind::Other);
    EXPECT_EQ(sql::statementKind("drop table x"), sql::StatementKind::Other);
}

} // namespace
