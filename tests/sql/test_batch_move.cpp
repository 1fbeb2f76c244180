// Batch moves: appending another file's rows by field name with a problem table, and copying a
// table or a query result into a new table.
#include "fixture.h"

#include "sql/batch_move.h"
#include "sql/query.h"

#include <gtest/gtest.h>

using namespace sqltest;

namespace {

// Runs batch moves on small table files and reads the results back from disk. Each test starts
// with two new directories: SetUp writes a source table below src and a destination table in dst,
// and appendNumgen does the plain append that two of the tests build on. A move is made from an
// opened source, executed, and only then asked for its counts and its problem file. The tests
// compare stored rows afterwards, either through a table opened anew or by refreshing the one the
// move used.
class Moves : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(std::filesystem::path(src.path()) / "dbgen");
        srcDir = src.path() + "/dbgen";
        // The source has a field the destination lacks (NOTA) and wider amounts.
        makeTable(srcDir, "NUMGEN.DBF", {C("CTAULA", 11), N("NNUM", 10), C("NOTA", 5)},
                  {{"FRES.DBF", 100, "a"},
                   {"COMPRES.DBF", 1234567, "b"},
                   {"TIVA.DBF", 7, "c"},
                   {"PLAN.DBF", 99999999, "d"},
                   {"ALBA.DBF", 3, "e"}});
        // One row is there beforehand, so that an append can be told from a replacement. NNUM has
        // five places here against ten in the source: 100, 7 and 3 fit, while 1234567 and 99999999
        // do not. NEXTRA has no counterpart in the source.
        makeTable(dst.path(), "NUMERA.DBF", {C("CTAULA", 11), N("NNUM", 5), N("NEXTRA", 3)},
                  {{"CLIENTS.DBF", 1, 9}});
    }

    // Appends the whole of NUMGEN.DBF into NUMERA.DBF.
    struct Moved {
        // Copied out of the move, because the move, its query and its table end with appendNumgen.
        long moved, problems;
        std::string problemFile;
    };
    // Everything opened here is local, so a caller can open the destination afterwards or call
    // this again for a second, separate move.
    Moved appendNumgen() {
        sql::Query q(srcDir);
        q.addSql("select * from \"NUMGEN.DBF\" ");
        q.open();
        dbf::Table numera;
        numera.open(dst.path(), "NUMERA.DBF");
        // This form appends to an open table; the one with a directory and a file name, used
        // further down, makes the table.
        sql::BatchMove move(q, numera);
        move.execute();
        return {move.movedCount(), move.problemCount(), move.problemTableFile()};
    }

    // Two directories, so that a test can tell on which side a problem table was written.
    TempDir src, dst;
    std::string srcDir;
};

// A row that does not fit must not stop the move: ALBA.DBF comes after both rejected rows and
// still arrives.
TEST_F(Moves, AppendTakesTheRowsThatConvertAndCountsTheOthers) {
    const Moved move = appendNumgen();
    EXPECT_EQ(move.moved, 3);
    EXPECT_EQ(move.problems, 2);

    dbf::Table numera;
    numera.open(dst.path(), "NUMERA.DBF");
    EXPECT_EQ(column(numera, "CTAULA"),
              (std::vector<std::string>{"CLIENTS.DBF", "FRES.DBF", "TIVA.DBF", "ALBA.DBF"}));
    EXPECT_EQ(integers(numera, "NNUM"), (std::vector<long long>{1, 100, 7, 3}));

    // The rejected rows, whole, in a problem table of this move beside the destination.
    const std::string file = move.problemFile;
    // An ASSERT, since the rest of the test opens the file by this name.
    ASSERT_TRUE(file.starts_with("problem") && file.ends_with(".dbf")) << file;
    EXPECT_NE(file, "problem.dbf");
    ASSERT_TRUE(dbf::Table::exists(dst.path(), file));
    EXPECT_FALSE(dbf::Table::exists(srcDir, file));
    dbf::Table problem;
    problem.open(dst.path(), file);
    // The problem table follows the source's fields, not the destination's: 1234567 is kept in
    // full, and NOTA is there although NUMERA.DBF has no such field.
    EXPECT_EQ(integers(problem, "NNUM"), (std::vector<long long>{1234567, 99999999}));
    EXPECT_EQ(column(problem, "NOTA"), (std::vector<std::string>{"b", "d"}));
}

TEST_F(Moves, EachMoveKeepsItsProblemRowsApart) {
    // Another station's problem table under the plain name, and a move of our own before this one.
    makeTable(dst.path(), "problem.dbf", {C("X", 3)}, {{"old"}});
    // The declarators run in order, so the second move starts when the first is complete. The same
    // two rows fail again, as the width of NNUM decides and not what is already in the table.
    const Moved first = appendNumgen(), second = appendNumgen();
    EXPECT_EQ(first.problems, 2);
    EXPECT_EQ(second.problems, 2);
    const std::string primer = first.problemFile, segon = second.problemFile;
    EXPECT_NE(primer, segon);
    for (const std::string& f : {primer, segon}) {
        dbf::Table problem;
        problem.open(dst.path(), f);
        EXPECT_EQ(problem.recordCount(), 2) << f;
    }
    dbf::Table old;
    old.open(dst.path(), "problem.dbf");
    EXPECT_EQ(column(old, "X"), (std::vector<std::string>{"old"}));
}

// NNUM is text in this source, so each value has to be read as a number: 12 and 7 can be, the
// other two cannot.
TEST_F(Moves, AmountsThatAreNotNumbersAreProblems) {
    makeTable(srcDir, "AMOUNTS.DBF", {C("CTAULA", 11), C("NNUM", 8)},
              {{"A.DBF", "12"}, {"B.DBF", "abc"}, {"C.DBF", "1,2,3"}, {"D.DBF", "7"}});
    sql::Query q(srcDir);
    q.setSql("select * from amounts");
    q.open();
    dbf::Table numera;
    numera.open(dst.path(), "NUMERA.DBF");
    sql::BatchMove move(q, numera);
    move.execute();
    EXPECT_EQ(move.movedCount(), 2);
    EXPECT_EQ(move.problemCount(), 2);
    // This table stayed open through the move, so it is refreshed before its rows are compared.
    numera.refresh();
    EXPECT_EQ(integers(numera, "NNUM"), (std::vector<long long>{1, 12, 7}));
    dbf::Table problem;
    problem.open(dst.path(), move.problemTableFile());
    // NNUM is still text in the problem table, so the rejected values read back unchanged.
    EXPECT_EQ(column(problem, "NNUM"), (std::vector<std::string>{"abc", "1,2,3"}));
}

TEST_F(Moves, AppendWithAConditionAndPaddedText) {
    sql::Query q(srcDir);
    q.addSql("select * from \"NUMGEN.DBF\" ");
    q.addSql(" where CTAULA ='TIVA.DBF   '");
    q.open();
    dbf::Table numera;
    numera.open(dst.path(), "NUMERA.DBF");
    sql::BatchMove move(q, numera);
    move.execute();
    EXPECT_EQ(move.movedCount(), 1);
    EXPECT_EQ(move.problemCount(), 0);
    // Without rejected rows there is no problem table, and the name stays empty.
    EXPECT_TRUE(move.problemTableFile().empty());
    EXPECT_FALSE(dbf::Table::exists(dst.path(), "problem.dbf"));
    numera.refresh();
    EXPECT_EQ(column(numera, "CTAULA"), (std::vector<std::string>{"CLIENTS.DBF", "TIVA.DBF"}));
}

// Three tries at a table whose only field is X: matching by name finds nothing, a mapping names a
// missing field, and the last mapping works. The first two must throw without adding a row.
TEST_F(Moves, AppendWithoutACommonFieldWritesNothing) {
    makeTable(dst.path(), "OTHER.DBF", {C("X", 3)}, {});
    sql::Query q(srcDir);
    q.setSql("select * from \"NUMGEN.DBF\" ");
    q.open();
    dbf::Table other;
    other.open(dst.path(), "OTHER.DBF");
    sql::BatchMove move(q, other);
    EXPECT_THROW(move.execute(), sql::Error);
    other.refresh();
    EXPECT_EQ(other.recordCount(), 0);
    EXPECT_FALSE(dbf::Table::exists(dst.path(), "problem.dbf"));

    sql::BatchMove named(q, other);
    // The destination field stands left of the sign and the source field right of it.
    named.addMapping("X=NOPE");
    EXPECT_THROW(named.execute(), sql::Error);
    // The same move is used again, so the bad mapping has to go before the good one is added.
    named.clearMappings();
    named.addMapping("X=NOTA");
    named.execute();
    // NOTA is wider than X, but each note is a single letter, so all five rows fit.
    EXPECT_EQ(named.movedCount(), 5);
}

// The two names differ only in case and the table objects are separate, so neither the spelling
// nor the object gives the match away.
TEST_F(Moves, AppendOfATableToItselfIsRefused) {
    dbf::Table source, numera;
    source.open(dst.path(), "numera.dbf");
    numera.open(dst.path(), "NUMERA.DBF");
    sql::BatchMove move(source, numera);
    EXPECT_THROW(move.execute(), sql::Error);
    numera.refresh();
    EXPECT_EQ(numera.recordCount(), 1);
}

TEST_F(Moves, CopyMakesATableWithTheSourceFieldsAndRows) {
    // A query with its where and order-by clause, copied into a new table elsewhere.
    sql::Query q(srcDir);
    q.addSql(" select * from \"NUMGEN.DBF\" ");
    q.addSql("where NNUM < 1000 order by NNUM desc");
    q.open();
    sql::BatchMove move(q, dst.path(), "COPIA.DBF");
    move.execute();
    EXPECT_EQ(move.movedCount(), 3);

    dbf::Table copy;
    copy.open(dst.path(), "COPIA.DBF");
    ASSERT_EQ(copy.fields().size(), 3u);
    EXPECT_EQ(copy.fields()[1].name, "NNUM");
    EXPECT_EQ(copy.fields()[1].type, dbf::FieldType::Numeric);
    EXPECT_EQ(copy.fields()[1].width, 10);
    EXPECT_EQ(copy.fields()[2].width, 5);
    // The condition leaves 100, 7 and 3, and the copy must store them in the order of the query.
    EXPECT_EQ(integers(copy, "NNUM"), (std::vector<long long>{100, 7, 3}));
}

// The old copy differs in field, row count and case of its name, so anything left of it would
// show.
TEST_F(Moves, CopyOfATableReplacesAnOldCopyWhole) {
    makeTable(dst.path(), "copia.dbf", {C("OLD", 2)}, {{"x"}, {"y"}, {"z"}});
    dbf::Table source;
    source.open(srcDir, "NUMGEN.DBF");
    sql::BatchMove move(source, dst.path(), "COPIA.DBF");
    move.execute();
    EXPECT_EQ(move.movedCount(), 5);

    dbf::Table copy;
    copy.open(dst.path(), "COPIA.DBF");
    EXPECT_EQ(copy.fields()[0].name, "CTAULA");
    EXPECT_EQ(copy.recordCount(), 5);
    // One table file only: the old one was replaced, not kept beside the new one.
    int tables = 0;
    for (const auto& e : std::filesystem::directory_iterator(dst.path()))
        if (dbf::equalsNoCase(e.path().filename().string(), "copia.dbf")) ++tables;
    EXPECT_EQ(tables, 1);
}

TEST_F(Moves, CopyOntoATableInUseChangesNothing) {
    makeTable(dst.path(), "BUSY.DBF", {C("OLD", 2)}, {{"x"}});
    dbf::Table holder;
    holder.open(dst.path(), "BUSY.DBF");
    dbf::Table source;
    source.open(srcDir, "NUMGEN.DBF");
    sql::BatchMove move(source, dst.path(), "BUSY.DBF");
    EXPECT_THROW(move.execute(), dbf::Error);
    // The holder must let go first; the table is then opened anew to see what is on disk.
    holder.close();
    dbf::Table busy;
    busy.open(dst.path(), "BUSY.DBF");
    EXPECT_EQ(busy.fields()[0].name, "OLD");
    EXPECT_EQ(busy.recordCount(), 1);
    // Counts every entry of the directory, so a temporary file left by the failed copy would show
    // as well.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dst.path()))
        ++files;
    EXPECT_EQ(files, 2); // NUMERA.DBF and BUSY.DBF, no leftover
}

// A table's fields are copied as stored when their bytes are those writing their value would give;
// any other bytes go through the value, exactly as a copy through a query writes them.
TEST_F(Moves, FieldsAreCopiedAsStoredOnlyWhenStoredAsWritten) {
    struct Case {
        const char* field;
        std::string stored, copied;
    };
    // Each case becomes one row in which only its own field is set, and the row's position leads
    // back to the case.
    const std::vector<Case> cases = {
        {"TEXT", "\xC0via  ", "\xC0via  "},           // a letter above ASCII, code page 1252
        {"TEXT", std::string("ab\0\0\0\0", 6), "ab    "}, // NUL padding written as blanks
        {"AMOUNT", "  12.50", "  12.50"},
        {"AMOUNT", "   12.5", "  12.50"},             // too few decimals
        {"AMOUNT", "  -0.00", "   0.00"},             // a negative zero
        {"AMOUNT", "   0.50", "   0.50"},
        {"AMOUNT", "    .50", "   0.50"},             // no digit before the point
        {"AMOUNT", "*******", "       "},             // an overflow reads as no value
        {"AMOUNT", "       ", "       "},
        {"COUNT", " 007", "   7"},                   // leading zeros
        {"COUNT", "  -4", "  -4"},
        {"DAY", "20240229", "20240229"},
        {"DAY", "20230229", "        "},             // no such day
        {"DAY", "2024AB01", "        "},
        {"DAY", "        ", "        "},
        {"DONE", "T", "T"},
        {"DONE", "y", "T"},
        {"DONE", "?", " "},
    };
    const std::vector<dbf::FieldDef> fields = {C("TEXT", 6), N("AMOUNT", 7, 2), N("COUNT", 4), D("DAY"), L("DONE")};
    dbf::Table::createTable(dst.path(), "RAW.DBF", fields);
    {
        dbf::Table raw;
        raw.open(dst.path(), "RAW.DBF");
        for (const Case& c : cases) {
            raw.append();
            // Puts the bytes in as they are, which is how forms such as "2024AB01" get into a date
            // field.
            raw.setRawValue(raw.fieldNo(c.field), c.stored);
            raw.post();
        }
    }
    // Walks a copy in step with the cases and compares bytes, not values, since 12.5 and 12.50 are
    // the same number.
    auto check = [&](const char* file, const char* how) {
        dbf::Table t;
        t.open(dst.path(), file);
        size_t i = 0;
        for (t.first(); !t.eof(); t.next(), ++i) {
            // Leaves before the cases are indexed past their end; the count after the loop catches
            // missing rows.
            ASSERT_LT(i, cases.size());
            EXPECT_EQ(std::string(t.rawValue(t.fieldNo(cases[i].field))), cases[i].copied)
                << how << ": " << cases[i].field << " stored as \"" << cases[i].stored << "\"";
        }
        EXPECT_EQ(i, cases.size()) << how;
    };

    dbf::Table source;
    source.open(dst.path(), "RAW.DBF");
    sql::BatchMove copy(source, dst.path(), "FROMTAB.DBF");
    copy.execute();
    check("FROMTAB.DBF", "copied from the table");

    dbf::Table::createTable(dst.path(), "APPENDED.DBF", fields);
    dbf::Table appended;
    appended.open(dst.path(), "APPENDED.DBF");
    sql::BatchMove append(source, appended);
    append.execute();
    // Overflows and impossible dates are no problem rows here: they read as no value and arrive
    // blank.
    EXPECT_EQ(append.problemCount(), 0);
    check("APPENDED.DBF", "appended from the table");

    sql::Query q(dst.path());
    q.setUniDirectional(true);
    q.setSql("select * from raw");
    q.open();
    sql::BatchMove viaQuery(q, dst.path(), "FROMSQL.DBF");
    viaQuery.execute();
    check("FROMSQL.DBF", "copied through a query");
}

TEST_F(Moves, TablesOfTwoCodePagesCopyThroughTheValues) {
    dbf::CreateOptions dos;
    dos.languageDriver = 0x02; // code page 850
    dbf::Table::createTable(srcDir, "DOS.DBF", {C("NOM", 6)}, dos);
    {
        dbf::Table t;
        t.open(srcDir, "DOS.DBF");
        t.append();
        // À is byte B7 in code page 850 but C0 in 1252, so copying the bytes would change the
        // letter.
        t.setValue("NOM", dbf::Value("Àvia"));
        t.post();
    }
    dbf::Table::createTable(dst.path(), "WIN.DBF", {C("NOM", 6)});
    dbf::Table source, win;
    source.open(srcDir, "DOS.DBF");
    win.open(dst.path(), "WIN.DBF");
    sql::BatchMove move(source, win);
    move.execute();
    win.refresh();
    win.first();
    EXPECT_EQ(win.asString("NOM"), "Àvia");
    EXPECT_EQ(std::string(win.rawValue(0)), "\xC0via  ");
}

// A query walked once that reads the destination's own file is read whole first: it would meet the
// rows being appended (and never end), or hold open the table a copy replaces.
TEST_F(Moves, AStreamedQueryOverTheDestinationIsReadWholeFirst) {
    dbf::Table numera;
    numera.open(dst.path(), "NUMERA.DBF");
    sql::Query q(dst.path());
    q.setUniDirectional(true);
    q.setSql("select * from numera");
    q.open();
    sql::BatchMove twice(q, numera);
    twice.execute();
    EXPECT_EQ(twice.movedCount(), 1);
    numera.refresh();
    EXPECT_EQ(column(numera, "CTAULA"), (std::vector<std::string>{"CLIENTS.DBF", "CLIENTS.DBF"}));
    // A copy cannot replace a table that is in use, so this one is closed before the next move.
    numera.close();

    q.setSql("select * from numera where NNUM = 1");
    q.open();
    sql::BatchMove replace(q, dst.path(), "NUMERA.DBF");
    replace.execute();
    // The append above left two rows with NNUM 1, and both must survive the replacement of the
    // file they are read from.
    EXPECT_EQ(replace.movedCount(), 2);
    dbf::Table replaced;
    replaced.open(dst.path(), "NUMERA.DBF");
    EXPECT_EQ(replaced.recordCount(), 2);
}

} // namespace
