// The program's SELECT statements on small tables: their rows, order, result fields and errors.
#include "fixture.h"

#include "sql/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace sqltest;

namespace {

// The tables the statements read, one small set per test.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        // Delivery notes; the file's name is upper case while the statement names "alba.dbf".
        makeTable(dir.path(), "ALBA.DBF",
                  {N("NNUMA", 7), D("DATFRA"), N("NCODICL", 7), C("CNOMCLI", 50), N("NNUMFRA", 7)},
                  {{7, date(1999, 1, 10), 3, "BOSCH", 0},
                   {9, date(1999, 1, 20), 3, "BOSCH", 0},
                   {11, date(1999, 2, 5), 3, "BOSCH", 0},
                   {4, date(1999, 1, 15), 1, "AMAT", 0},
                   {5, date(1999, 1, 5), 1, "AMAT", 12},
                   {6, date(1999, 1, 2), 2, "CASALS", 0},
                   {8, dbf::Value(), 2, "CASALS", 0}});
        makeTable(dir.path(), "CLIENTS.DBF",
                  {N("NCODICL", 7), C("CNOM", 40), C("CADRECA", 60), C("CPOSTAL", 5), N("CODIG", 5),
                   N("NCODIVEN", 5)},
                  {{1, "PUIG", "C/ ROSSELLO 12", "08500", 3, 1},
                   {2, "VIDAL", "Av. Rosa 3", "8500", 3, 2},
                   {3, "SERRA", "PROSPERITAT 4", "08010", 0, 1},
                   {4, "ROS", "Major 1", "17001", 4, 1},
                   {5, "BLANC", "Nou 2", "0850", 3, 9}});
        makeTable(
            dir.path(), "NUMGEN.DBF", {C("CTAULA", 11), N("NNUM", 7)},
            {{"FRES.DBF", 100}, {"COMPRES.DBF", 200}, {"TIVA.DBF", 0}, {"PLAN.DBF", 1}, {"CLIENTS.DBF", 0}});
        // Purchase vouchers: quarter, year, expense group and bases.
        makeTable(dir.path(), "COMPRES.DBF",
                  {N("NNUMC", 7), N("NUMTRIM", 1), N("NANYFIS", 4), C("CNOMP", 50), N("NBASE1", 15, 3),
                   N("NBASE2", 15, 3), N("NBASE3", 15, 3), N("NCTEEOS", 5)},
                  {{1, 4, 1997, "PROV A", 100.0, 50.0, 0.0, 12},
                   {2, 1, 1998, "PROV B", 30.0, 0.0, 0.0, 12},
                   {3, 1, 1998, "PROV C", 20.0, 0.0, 0.0, 14},
                   {4, 3, 1997, "PROV D", 999.0, 0.0, 0.0, 12},
                   {5, 2, 1998, "PROV E", 5.0, 0.0, 0.0, 14},
                   {6, 0, 0, "PROV F", 7.0, 0.0, 0.0, 0}});
        // Purchase lines with expiry dates.
        makeTable(dir.path(), "freslpro.dbf",
                  {N("NNUMFRA", 7), N("NNUMLIN", 4), C("CCODIART", 7), D("DCADUC"), N("QUANT", 10, 3),
                   N("NCODICL", 7)},
                  {{1, 10, "A1", date(1999, 3, 1), 2.0, 30},
                   {1, 20, "A2", date(1999, 3, 31), 1.0, 10},
                   {2, 10, "A3", date(1999, 3, 15), 4.5, 20},
                   {2, 20, "A4", date(1999, 4, 1), 1.0, 10},
                   {3, 10, "A5", date(1999, 2, 28), 1.0, 10},
                   {3, 20, "A6", dbf::Value(), 1.0, 10}});
        // The statistics work tables.
        makeTable(
            dir.path(), "XT77.dbf",
            {C("CCODIART", 7), N("CODIG", 5), C("CNOMART", 40), N("NQUANT", 15, 3), N("NIMPORT", 15, 3)},
            {{"B1", 2, "BETA", 3.0, 100.0},
             {"A1", 1, "ZETA", 10.0, 50.0},
             {"A2", 1, "ALFA", 1.5, 300.0},
             {"C1", 2, "ALFA", 7.0, 20.0}});
        makeTable(dir.path(), "XE9.dbf",
                  {C("CODIE", 3), N("NANY", 4), N("NMES", 2), C("CPERIODE", 7), N("NBASE", 15, 3),
                   N("NTOTAL", 15, 3)},
                  {{"A", 1999, 2, "199902", 100.0, 116.0},
                   {"A", 1999, 2, "199902", 50.0, 58.0},
                   {"B", 1999, 2, "199902", 10.0, 11.6},
                   {"A", 1999, 1, "199901", 1.0, 1.16}});
    }

    TempDir dir;
};

struct Param {
    const char* name;
    dbf::Value value;
};

struct SelectCase {
    const char* what;
    std::vector<const char*> lines;
    std::vector<Param> params;
    const char* keyField;
    std::vector<long long> keys; // the key field of each row, in order
};

void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.what;
}

class ProgramSelects : public Tables, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(ProgramSelects, GiveTheirRowsInOrder) {
    const SelectCase& c = GetParam();
    sql::Query q(dir.path());
    for (const char* line : c.lines)
        q.addSql(line);
    for (const Param& p : c.params)
        q.setParam(p.name, p.value);
    q.open();
    EXPECT_EQ(integers(q, c.keyField), c.keys);
    EXPECT_EQ(q.recordCount(), long(c.keys.size()));

    // Walked once from the tables, the rows and their fields are the snapshot's.
    const std::vector<dbf::FieldDef> fields = q.fields();
    std::vector<std::vector<std::string>> whole;
    for (q.first(); !q.eof(); q.next()) {
        whole.emplace_back();
        for (size_t i = 0; i < fields.size(); ++i)
            whole.back().push_back(q.value(int(i)).toString());
    }
    q.setUniDirectional(true);
    q.open();
    EXPECT_TRUE(q.streaming());
    ASSERT_EQ(q.fields().size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_TRUE(q.fields()[i].name == fields[i].name && q.fields()[i].type == fields[i].type &&
                    q.fields()[i].width == fields[i].width && q.fields()[i].decimals == fields[i].decimals)
            << fields[i].name;
    std::vector<std::vector<std::string>> walked;
    for (q.first(); !q.eof(); q.next()) {
        walked.emplace_back();
        for (size_t i = 0; i < fields.size(); ++i)
            walked.back().push_back(q.value(int(i)).toString());
    }
    EXPECT_EQ(walked, whole);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ProgramSelects,
    ::testing::Values(
        SelectCase{
            "pending notes at a date, by client and date",
            {"select * from \"alba.dbf\" where Nnumfra = 0 and datfra<= :data", "order by ncodicl, datfra "},
            {{"data", date(1999, 1, 31)}},
            "NNUMA",
            {4, 6, 7, 9}},
        SelectCase{"an empty date is never before a date",
                   {"select * from \"alba.dbf\" where datfra <= :data or datfra >= :data order by nnuma"},
                   {{"data", date(1999, 1, 10)}},
                   "NNUMA",
                   {4, 5, 6, 7, 9, 11}},
        SelectCase{"an empty date is null", {"select * from alba where DATFRA is null"}, {}, "NNUMA", {8}},
        SelectCase{"a null date parameter selects nothing",
                   {"select * from \"alba.dbf\" where datfra <= :data"},
                   {{"data", dbf::Date{}}},
                   "NNUMA",
                   {}},
        SelectCase{"fragment of an address, case counts",
                   {"select * from clients where Cadreca like :tros"},
                   {{"tros", "%ROS%"}},
                   "NCODICL",
                   {1, 3}},
        SelectCase{"fragment at the start",
                   {"select * from clients where Cadreca like :tros"},
                   {{"tros", "Av.%"}},
                   "NCODICL",
                   {2}},
        SelectCase{"blank-padded text in the condition",
                   {"select * from \"NUMGEN.DBF\" ", " where CTAULA ='FRES.DBF   '"},
                   {},
                   "NNUM",
                   {100}},
        SelectCase{"full-width text in the condition",
                   {"select * from \"NUMGEN.DBF\" ", " where CTAULA ='COMPRES.DBF'"},
                   {},
                   "NNUM",
                   {200}},
        SelectCase{"blank-padded text parameter",
                   {"select * from numgen where CTAULA = :t"},
                   {{"t", "TIVA.DBF   "}},
                   "NNUM",
                   {0}},
        SelectCase{"client listing: numeric ranges and a postal range compared as text",
                   {"select * from clients",
                    "where NCODICL between :cd and :cf and CODIG between :gd and :gf",
                    "and CPOSTAL between :pd and :pf and NCODIVEN between :vd and :vf", "order by CNOM"},
                   {{"cd", 0},
                    {"cf", 9999999},
                    {"gd", 0},
                    {"gf", 99999},
                    {"pd", "08000"},
                    {"pf", "08999"},
                    {"vd", 0},
                    {"vf", 99999}},
                   "NCODICL",
                   {5, 1, 3}},
        SelectCase{"client group 3 to 3",
                   {"select * from clients where CODIG between :gd and :gf order by NCODICL"},
                   {{"gd", 3}, {"gf", 3}},
                   "NCODICL",
                   {1, 2, 5}},
        SelectCase{"quarters by arithmetic in the condition",
                   {"select * from compres where NANYFIS * 10 + NUMTRIM between :desde and :fins",
                    "order by NCTEEOS, NNUMC"},
                   {{"desde", 19974}, {"fins", 19981}},
                   "NNUMC",
                   {1, 2, 3}},
        SelectCase{"expiry dates, both bounds included, by date",
                   {"select * from FRESLPRO ", "  where   DCADUC >= :desde  and  DCADUC <= :fins",
                    " order by DCADUC"},
                   {{"desde", date(1999, 3, 1)}, {"fins", date(1999, 3, 31)}},
                   "NNUMLIN",
                   {10, 10, 20}},
        SelectCase{"expiry dates by supplier",
                   {"select * from FRESLPRO ", "  where   DCADUC >= :desde  and  DCADUC <= :fins",
                    " order by NCODICL, DCADUC"},
                   {{"desde", date(1999, 3, 1)}, {"fins", date(1999, 3, 31)}},
                   "NCODICL",
                   {10, 20, 30}},
        SelectCase{"dates between",
                   {"select * from alba where DATFRA between :a and :b order by DATFRA desc"},
                   {{"a", date(1999, 1, 5)}, {"b", date(1999, 1, 20)}},
                   "NNUMA",
                   {9, 4, 7, 5}},
        SelectCase{"largest quantity first",
                   {" select  * ", " from \"XT77.dbf\" ", " order by NQUANT desc"},
                   {},
                   "NIMPORT",
                   {50, 20, 100, 300}},
        SelectCase{"by group, then name",
                   {" select  * ", " from \"XT77.dbf\" ", " order by CODIG, cnomart"},
                   {},
                   "NIMPORT",
                   {300, 50, 20, 100}}));

TEST_F(Tables, NamedTextsReadBack) {
    sql::Query q(dir.path());
    q.addSql(" select  * ");
    q.addSql(" from \"XT77.dbf\" ");
    q.addSql(" order by CNOMART, CCODIART");
    q.open();
    EXPECT_EQ(column(q, "CCODIART"), (std::vector<std::string>{"A2", "C1", "B1", "A1"}));
}

TEST_F(Tables, GroupByNamesSumsAsTheReportReadsThem) {
    sql::Query q(dir.path());
    q.addSql(" select  codie,cperiode, sum(nbase),sum(ntotal) ");
    q.addSql(" from \"XE9.dbf\" ");
    q.addSql(" group by codie, cperiode order by cperiode");
    q.open();
    std::vector<std::string> names;
    for (const auto& f : q.fields())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"CODIE", "CPERIODE", "SUM_OF_NBA", "SUM_OF_NTO"}));

    // Ordered by period; within a period the order is the engine's.
    struct Row {
        std::string periode, codie;
        double base, total;
        bool operator<(const Row& o) const { return std::tie(periode, codie) < std::tie(o.periode, o.codie); }
    };
    std::vector<Row> rows;
    for (q.first(); !q.eof(); q.next())
        rows.push_back(
            {q.asString("cperiode"), q.asString("CODIE"), q.asFloat("SUM_OF_NBA"), q.asFloat("SUM_OF_NTO")});
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1].periode, rows[i].periode);
    std::sort(rows.begin(), rows.end());
    const Row expected[] = {{"199901", "A", 1, 1.16}, {"199902", "A", 150, 174}, {"199902", "B", 10, 11.6}};
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].periode, expected[i].periode);
        EXPECT_EQ(rows[i].codie, expected[i].codie);
        EXPECT_NEAR(rows[i].base, expected[i].base, 1e-9);
        EXPECT_NEAR(rows[i].total, expected[i].total, 1e-9);
    }

    // A plain column keeps its field; a sum is a number with the field's decimals.
    EXPECT_EQ(q.fields()[0].type, dbf::FieldType::Character);
    EXPECT_EQ(q.fields()[0].width, 3);
    EXPECT_EQ(q.fields()[2].type, dbf::FieldType::Numeric);
    EXPECT_EQ(q.fields()[2].decimals, 3);
}

TEST_F(Tables, ResultFieldsKeepTheTableFields) {
    sql::Query q(dir.path());
    q.setSql("select nnuma, datfra, cnomcli as nom, count(*), max(datfra), nnuma * 2 + 0.5 from alba\n"
             "where nnuma = 7");
    q.open();
    const auto& f = q.fields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0].name, "NNUMA");
    EXPECT_EQ(f[0].type, dbf::FieldType::Numeric);
    EXPECT_EQ(f[0].width, 7);
    EXPECT_EQ(f[1].type, dbf::FieldType::Date);
    EXPECT_EQ(f[2].name, "NOM");
    EXPECT_EQ(f[2].type, dbf::FieldType::Character);
    EXPECT_EQ(f[2].width, 50);
    EXPECT_EQ(f[3].name, "COUNT");
    EXPECT_EQ(f[3].type, dbf::FieldType::Numeric);
    EXPECT_EQ(f[4].name, "MAX_OF_DAT");
    EXPECT_EQ(f[4].type, dbf::FieldType::Date);
    EXPECT_EQ(f[5].type, dbf::FieldType::Numeric);
    EXPECT_EQ(f[5].decimals, 1);

    q.first();
    EXPECT_EQ(q.value("DATFRA").kind(), dbf::Value::Kind::Date);
    EXPECT_EQ(q.asDate("DATFRA"), date(1999, 1, 10));
    EXPECT_EQ(q.asDate("MAX_OF_DAT"), date(1999, 1, 10));
    EXPECT_EQ(q.asInteger("COUNT"), 1);
    EXPECT_DOUBLE_EQ(q.asFloat("COLUMN6"), 14.5);
}

TEST_F(Tables, ReopensWithNewParameters) {
    sql::Query q(dir.path());
    q.addSql("select * from \"alba.dbf\" where Nnumfra = 0 and datfra<= :data");
    q.addSql("order by ncodicl, datfra ");
    q.setParam(":DATA", date(1999, 1, 31));
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    q.close();
    EXPECT_FALSE(q.isOpen());
    q.setParam("data", date(1999, 2, 28));
    q.open();
    EXPECT_EQ(integers(q, "NNUMA"), (std::vector<long long>{4, 6, 7, 9, 11}));
}

TEST_F(Tables, ResultIsASnapshot) {
    sql::Query q(dir.path());
    q.setSql("select * from alba order by NNUMA");
    q.open();
    q.first();
    EXPECT_EQ(q.asInteger("NNUMA"), 4);

    // Another cursor moves a row to the front, renumbers one and deletes one.
    dbf::Table t;
    t.open(dir.path(), "alba.dbf");
    for (t.first(); !t.eof(); t.next()) {
        long long n = t.asInteger("NNUMA");
        if (n == 11 || n == 6) {
            t.edit();
            t.setValue("NNUMA", n == 11 ? 1 : 60);
            t.post();
        }
    }
    t.first();
    t.deleteRecord(); // note 7

    std::vector<long long> seen{q.asInteger("NNUMA")};
    for (q.next(); !q.eof(); q.next())
        seen.push_back(q.asInteger("NNUMA"));
    EXPECT_EQ(seen, (std::vector<long long>{4, 5, 6, 7, 8, 9, 11}));

    // Opening again sees the changes: the deleted row is gone.
    q.close();
    q.open();
    EXPECT_EQ(integers(q, "NNUMA"), (std::vector<long long>{1, 4, 5, 8, 9, 60}));
}

TEST_F(Tables, ParametersStayData) {
    const char* hostile[] = {"PUIG' OR '1'='1", "PUIG\"; drop table clients; --", "%",
                             "' union select * from alba --"};
    for (const char* text : hostile) {
        sql::Query q(dir.path());
        q.setSql("select * from clients where CNOM = :n");
        q.setParam("n", text);
        q.open();
        EXPECT_EQ(q.recordCount(), 0) << text;
    }
    sql::Query q(dir.path());
    q.setSql("select * from clients where CNOM = :n");
    q.setParam("n", "PUIG");
    q.open();
    EXPECT_EQ(integers(q, "NCODICL"), (std::vector<long long>{1}));
    EXPECT_TRUE(dbf::Table::exists(dir.path(), "clients.dbf"));
}

TEST_F(Tables, ErrorsNameTheStatementAndTheName) {
    struct Bad {
        std::string sql;
        std::vector<std::string> mentions;
        bool bindName = false;
    };
    const Bad cases[] = {
        {"select * frm clients", {"select * frm clients", "frm"}},
        {"select * from clientsx", {"select * from clientsx", "clientsx"}},
        {"select Cadreca2 from clients", {"Cadreca2"}},
        {"select * from clients where CNOM = :nom", {":nom"}},
        {"select * from \"../clients.dbf\"", {"../clients.dbf"}},
        {"select * from clients; select * from alba", {"one statement"}},
        {"select * from clients where CNOM like :n escape 'ab'", {"ESCAPE"}, true},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.sql);
        sql::Query q(dir.path());
        q.setSql(b.sql);
        if (b.bindName) q.setParam("n", "x");
        try {
            q.open();
            ADD_FAILURE() << "opened";
        } catch (const sql::Error& e) {
            for (const auto& m : b.mentions)
                EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what();
        }
        EXPECT_FALSE(q.isOpen());
    }
}

TEST_F(Tables, ReadsNoDeletedRows) {
    {
        dbf::Table t;
        t.open(dir.path(), "CLIENTS.DBF");
        ASSERT_TRUE(t.locate({"NCODICL"}, {4}));
        t.deleteRecord();
    }
    sql::Query q(dir.path());
    q.setSql("select NCODICL from clients order by NCODICL");
    q.open();
    EXPECT_EQ(integers(q, "NCODICL"), (std::vector<long long>{1, 2, 3, 5}));
}

TEST_F(Tables, ExecSqlRunsOnlyWhatItCanDo) {
    sql::Query q(dir.path());
    q.setSql("drop table clients");
    EXPECT_THROW(q.execSql(), sql::Error);
    q.setSql("select * from clients");
    EXPECT_NO_THROW(q.execSql());
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(dbf::Table::exists(dir.path(), "clients.dbf"));
}

TEST_F(Tables, AUniDirectionalQueryGoesForwardOnce) {
    sql::Query q(dir.path());
    q.setUniDirectional(true);
    q.setSql("select * from alba where NNUMA >= :desde order by NNUMA");
    q.setParam("desde", 6);
    q.open();
    ASSERT_TRUE(q.streaming());
    q.first(); // before any step it is where it started
    EXPECT_EQ(q.asInteger("NNUMA"), 6);
    q.next();
    EXPECT_EQ(q.asInteger("NNUMA"), 7);
    EXPECT_THROW(q.first(), sql::Error);
    EXPECT_THROW(q.prior(), sql::Error);
    EXPECT_THROW(q.last(), sql::Error);
    EXPECT_THROW(q.recordCount(), sql::Error);
    EXPECT_THROW(q.gotoBookmark(0), sql::Error);
    std::vector<long long> rest;
    for (q.next(); !q.eof(); q.next())
        rest.push_back(q.asInteger("NNUMA"));
    EXPECT_EQ(rest, (std::vector<long long>{8, 9, 11}));
    EXPECT_TRUE(q.value("NNUMA").isNull()); // past the end

    // No row at all: at its end from the start.
    q.setParam("desde", 1000);
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
}

TEST_F(Tables, AUniDirectionalQueryHoldsItsTablesUntilItsEnd) {
    sql::Query q(dir.path());
    q.setUniDirectional(true);
    q.setSql("select * from clients order by NCODICL");
    q.open();
    q.next();
    auto takeExclusively = [&] {
        dbf::Table t;
        t.open(dir.path(), "CLIENTS.DBF", dbf::OpenMode::Exclusive);
    };
    EXPECT_THROW(takeExclusively(), dbf::LockError);

    // Another query of this thread over the same directory runs beside it.
    sql::Query other(dir.path());
    other.setSql("select NCODICL from clients where NCODICL = 5");
    other.open();
    EXPECT_EQ(integers(other, "NCODICL"), (std::vector<long long>{5}));
    EXPECT_EQ(q.asInteger("NCODICL"), 2);

    while (!q.eof())
        q.next();
    EXPECT_NO_THROW(takeExclusively());

    // Closed halfway, it lets go as well.
    q.open();
    q.next();
    q.close();
    EXPECT_NO_THROW(takeExclusively());
}

TEST_F(Tables, AUniDirectionalQueryOfExpressionsIsReadWhole) {
    sql::Query q(dir.path());
    q.setUniDirectional(true);
    q.setSql("select NCODICL * 2 as DOBLE from clients order by NCODICL");
    q.open();
    EXPECT_FALSE(q.streaming());
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(integers(q, "DOBLE"), (std::vector<long long>{2, 4, 6, 8, 10}));
    q.setSql("select * from nowhere");
    EXPECT_THROW(q.open(), sql::Error);
    EXPECT_FALSE(q.isOpen());
}

TEST(QueryDataset, ClosedQueryRefusesRows) {
    sql::Query q;
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(q.fields().empty());
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.first(), sql::Error);
}

} // namespace

namespace {

// LIKE counts case and characters, not bytes, whatever the text's UTF-8 length.
TEST(Like, MatchesCharactersWithCaseCounting) {
    struct Case {
        const char* text;
        const char* pattern;
        bool escape; // ESCAPE '!'
        bool matches;
    };
    const Case cases[] = {
        {"preu 5€ net", "%5€%", false, true},
        {"€àç", "___", false, true},
        {"€àç", "____", false, false},
        {"€a", "%___", false, false},
        {"x€a", "%€_", false, true},
        {"aXb", "a%b", false, true},
        {"ab", "a%b", false, true},
        {"aXc", "a%b", false, false},
        {"ROSA", "%ros%", false, false},
        {"ROSA", "%OS%", false, true},
        {"100%", "100!%", true, true},
        {"1000", "100!%", true, false},
        {"a_b", "%!_%", true, true},
        {"ab", "%!_%", true, false},
        {"", "%%", false, true},
        {"", "_", false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        sql::Query q(dir.path());
        q.setSql(c.escape ? "select :t like :p escape '!'" : "select :t like :p");
        q.setParam("t", c.text);
        q.setParam("p", c.pattern);
        q.open();
        EXPECT_EQ(q.value(0).toInt(), c.matches ? 1 : 0);
    }
}

} // namespace
