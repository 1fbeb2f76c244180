// Constraints on a field with a tag go through the tag: the same answer as a scan, reading only
// the rows of the key.
#include "fixture.h"

#include "sql/query.h"
#include "sql/stats.h"

#include <gtest/gtest.h>

using namespace sqltest;

namespace {

constexpr int kInvoices = 60, kLinesPerInvoice = 5;

std::vector<dbf::FieldDef> lineFields() {
    return {N("NNUMFRA", 7),  N("NNUMLIN", 4),   D("DATAL"),
            C("CCODIART", 7), N("QUANT", 10, 3), C("CDESCRI", 20)};
}

std::vector<dbf::Values> lineRows() {
    std::vector<dbf::Values> rows;
    for (int f = 1; f <= kInvoices; ++f)
        for (int l = 1; l <= kLinesPerInvoice; ++l) {
            dbf::Value day =
                (f % 17 == 0) ? dbf::Value() : dbf::Value(date(1999, 1 + f % 12, 1 + (f * l) % 28));
            std::string code = "A" + std::to_string(100 + (f * 7 + l) % 23);
            if (f == 5 && l == 1) code = "Ç01"; // beyond ASCII
            rows.push_back({f, l * 10, day, code, 0.5 * l, l % 2 ? "parell" : "senar"});
        }
    return rows;
}

class TagUse : public ::testing::Test {
protected:
    void SetUp() override {
        makeTable(dir.path(), "PLAIN.DBF", lineFields(), lineRows());
        makeTable(dir.path(), "KEYED.DBF", lineFields(), lineRows());
        dbf::Table t;
        t.open(dir.path(), "KEYED.DBF", dbf::OpenMode::Exclusive);
        // A tag the engine cannot build is a broken product, not a reason to skip.
        ASSERT_NO_THROW({
            t.addIndex({"NNUMFRA", "NNUMFRA", false, false});
            t.addIndex({"DATAL", "DATAL", false, false});
            t.addIndex({"CODIART", "CCODIART", false, false});
            t.addIndex({"FRALIN", "STR(NNUMFRA,7)+STR(NNUMLIN,4)", false, false});
            t.addIndex({"NUMDESC", "NNUMLIN", true, false});
        });
    }

    std::vector<dbf::Values> rows(const std::string& table, const std::string& where,
                                  const std::vector<std::pair<const char*, dbf::Value>>& params) {
        sql::Query q(dir.path());
        q.addSql("select * from " + table);
        q.addSql(where);
        q.addSql("order by NNUMFRA, NNUMLIN");
        for (const auto& [n, v] : params)
            q.setParam(n, v);
        q.open();
        std::vector<dbf::Values> out;
        for (q.first(); !q.eof(); q.next()) {
            dbf::Values r;
            for (int i = 0; i < int(q.fields().size()); ++i)
                r.push_back(q.value(i));
            out.push_back(r);
        }
        return out;
    }

    TempDir dir;
};

struct Where {
    const char* where;
    std::vector<std::pair<const char*, dbf::Value>> params;
};

TEST_F(TagUse, SameRowsAsAScan) {
    const Where cases[] = {
        {"where NNUMFRA = 7", {}},
        {"where NNUMFRA = :n", {{"n", 12}}},
        {"where NNUMFRA = '12'", {}}, // a text against a number: SQLite converts
        {"where NNUMFRA = 12.5", {}},
        {"where NNUMFRA = 99999999", {}}, // wider than the field
        {"where NNUMFRA > 10 and NNUMFRA < 14", {}},
        {"where NNUMFRA >= 2.5 and NNUMFRA <= 4.5", {}},
        {"where NNUMFRA <= 3", {}},
        {"where NNUMFRA > 57", {}},
        {"where NNUMFRA between -5 and 2", {}},
        {"where NNUMFRA in (3, 9)", {}},
        {"where NNUMFRA = null", {}},
        {"where DATAL = :d", {{"d", date(1999, 3, 3)}}},
        {"where DATAL between :a and :b", {{"a", date(1999, 2, 1)}, {"b", date(1999, 4, 30)}}},
        {"where DATAL <= :d", {{"d", date(1999, 2, 10)}}},
        {"where DATAL > :d", {{"d", date(1999, 11, 20)}}},
        {"where DATAL is null", {}},
        {"where CCODIART = 'A105   '", {}},
        {"where CCODIART = :c", {{"c", "A110"}}},
        {"where CCODIART = :c", {{"c", "Ç01"}}},
        {"where CCODIART between 'A103' and 'A107'", {}},
        {"where CCODIART >= 'A120'", {}},
        {"where CCODIART > 'B'", {}},
        {"where CCODIART = 'a105'", {}},
        {"where CCODIART = 'A105' collate nocase", {}},
        {"where NNUMLIN = 20 and NNUMFRA = 40", {}},
        {"where NNUMFRA = 8 and DATAL >= :d", {{"d", date(1999, 1, 1)}}},
        {"where NNUMFRA in (select NNUMFRA from keyed where NNUMLIN = 10 and NNUMFRA < 4)", {}},
    };
    for (const Where& w : cases) {
        SCOPED_TRACE(w.where);
        auto keyed = rows("keyed", w.where, w.params);
        auto plain = rows("plain", w.where, w.params);
        EXPECT_EQ(keyed, plain);
    }
    EXPECT_FALSE(rows("keyed", "where NNUMFRA = 7", {}).empty());
}

TEST_F(TagUse, AKeyReadsOnlyItsRows) {
    struct Case {
        const char* where;
        std::vector<std::pair<const char*, dbf::Value>> params;
        long long rowsOfKey;
    };
    const Case cases[] = {
        {"where NNUMFRA = :n", {{"n", 33}}, kLinesPerInvoice},
        {"where NNUMFRA between 10 and 12", {}, 3 * kLinesPerInvoice},
        {"where CCODIART = :c", {{"c", "A110"}}, -1},
        {"where DATAL between :a and :b", {{"a", date(1999, 3, 1)}, {"b", date(1999, 3, 31)}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const auto expected = rows("plain", c.where, c.params);
        if (c.rowsOfKey >= 0) {
            EXPECT_EQ(static_cast<long long>(expected.size()), c.rowsOfKey);
        }
        sql::stats::resetRowsRead();
        const auto got = rows("keyed", c.where, c.params);
        EXPECT_EQ(sql::stats::rowsRead(), static_cast<long long>(expected.size()));
        EXPECT_EQ(got, expected);
    }
    // Without a usable tag the whole table is read.
    sql::stats::resetRowsRead();
    rows("keyed", "where NNUMLIN = 10", {});
    EXPECT_EQ(sql::stats::rowsRead(), kInvoices * kLinesPerInvoice);
}

TEST_F(TagUse, ASelfJoinUsesTwoCursors) {
    sql::Query q(dir.path());
    q.setSql(
        "select a.NNUMFRA, a.NNUMLIN, b.NNUMLIN as OTHER from keyed a join keyed b on b.NNUMFRA = a.NNUMFRA "
        "where a.NNUMLIN = 10 and b.NNUMLIN = 50 and a.NNUMFRA <= 3 order by a.NNUMFRA");
    q.open();
    EXPECT_EQ(integers(q, "NNUMFRA"), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(integers(q, "OTHER"), (std::vector<long long>{50, 50, 50}));
}

} // namespace
