// The forms layer over real dBase tables: a record form that adds, modifies, cancels and refuses
// bad input, a list grid in a tag order, the incremental search and two cursors on one file.
#include "dbf/table.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui/table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace ui;

namespace {

// The order counts: the grid checks below read column 0 as the code and column 1 as the name.
const std::vector<dbf::FieldDef> kClientFields = {
    {"NCODICL", dbf::FieldType::Numeric, 7, 0},   {"CNOM", dbf::FieldType::Character, 30, 0},
    {"DNEIX", dbf::FieldType::Date, 8, 0},        {"LREQ", dbf::FieldType::Logical, 1, 0},
    {"CGENERE", dbf::FieldType::Character, 7, 0},
};

// CLIENTS.DBF with tags CODICL and NOM and one row per (code, name).
void makeClients(const QString& dir, const std::vector<std::pair<int, std::string>>& rows) {
    const std::string d = dir.toStdString();
    dbf::Table::createTable(d, "CLIENTS.DBF", kClientFields);
    dbf::Table t;
    // The tags are added under exclusive use, and the table is closed at the end so that the tests
    // can open the file shared.
    t.open(d, "CLIENTS.DBF", dbf::OpenMode::Exclusive);
    t.addIndex({"CODICL", "NCODICL", false, false});
    t.addIndex({"NOM", "CNOM", false, false});
    // Rows are stored in the order given, while the tags sort them. The two orders differ on
    // purpose in the tests.
    for (auto& [code, nom] : rows) {
        t.append();
        t.setValue("NCODICL", dbf::Value(code));
        t.setValue("CNOM", dbf::Value(nom));
        t.setValue("LREQ", dbf::Value(false));
        t.post();
    }
    t.close();
}

// The rows as another program reading the file sees them, in physical order.
std::vector<std::pair<int, std::string>> readBack(const QString& dir) {
    dbf::Table t;
    // The lower-case name has to find CLIENTS.DBF. No tag is chosen, so the rows come in the order
    // they were added.
    t.open(dir.toStdString(), "clients.dbf");
    std::vector<std::pair<int, std::string>> out;
    for (t.first(); !t.eof(); t.next())
        out.emplace_back(int(t.asInteger("NCODICL")), t.asString("CNOM"));
    return out;
}

// A record form as the program would build it: the edits reach the table through the data source,
// and the button posts. The table is opened last, when its tag, its date mask and its controls are
// in place, so the first row appears in the edits at once.
class TFrmDCLIENTS : public Form {
public:
    explicit TFrmDCLIENTS(const QString& dir) {
        setClientSize(400, 200);
        TM = new Table(this);
        TM->DatabaseName = dir;
        TM->TableName = "CLIENTS.DBF";
        TM->setIndexName("CODICL");
        // The mask belongs to the field and not to the edit; EditDNEIX gets it through its data
        // source.
        TM->DeclareField("DNEIX").EditMask = "!99/99/9999;1;_";
        dsTM = new DataSource(this, TM);
        EditNCODICL = NewDBEdit(this, "EditNCODICL", {90, 8, 60, 21}, dsTM, "NCODICL", 5);
        EditCNOM = NewDBEdit(this, "EditCNOM", {90, 34, 200, 21}, dsTM, "CNOM", 0, CharCase::ecUpperCase);
        EditDNEIX = NewDBEdit(this, "EditDNEIX", {90, 60, 80, 21}, dsTM, "DNEIX");
        bbnGravar = NewButton(this, "bbnGravar", {90, 160, 80, 25}, "&Gravar", "&Grabar");
        // As the default button it answers Return pressed in an edit, which is how the tests save
        // a record.
        bbnGravar->setDefault(true);
        // Nothing is caught here: an error from Post goes on to the application's handler, which
        // shows it.
        bbnGravar->OnClick = [this] { TM->Post(); };
        TM->Open();
    }
    Table* TM;
    DataSource* dsTM;
    DBEdit *EditNCODICL, *EditCNOM, *EditDNEIX;
    Button* bbnGravar;
};

void typeText(QWidget* w, const char* s) {
    for (const char* k = s; *k; ++k)
        QTest::keyClick(w, *k);
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The codes are stored as 12, 3, 7 but read as 3, 7, 12 through the tag CODICL. In the
        // file's own order, index 2 is therefore the client with code 7.
        makeClients(dir.path(), {{12, "SOLER"}, {3, "PUIG"}, {7, "VIDAL SA"}});
    }
    void show(Form& f) {
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    QTemporaryDir dir;
};

TEST_F(TableTest, TheRecordFormAddsModifiesCancelsAndRefuses) {
    // Refused input shows a message box, which would block the test. The responder answers it and
    // keeps its text.
    ScopedMessageResponder answers;
    TFrmDCLIENTS f(dir.path());
    show(f);
    EXPECT_EQ(f.EditCNOM->Text(), "PUIG"); // the first row of the tag

    // Add.
    f.TM->Append();
    // Focus by Tab selects the whole text of a line edit, so what is typed next replaces it.
    f.EditNCODICL->setFocus(Qt::TabFocusReason);
    typeText(f.EditNCODICL, "15");
    f.EditCNOM->setFocus(Qt::TabFocusReason);
    typeText(f.EditCNOM, "mir");
    // Return presses the default button, which posts, and the table goes back to browsing.
    QTest::keyClick(f.EditCNOM, Qt::Key_Return);
    EXPECT_EQ(f.TM->State(), DataSetState::dsBrowse);
    auto rows = readBack(dir.path());
    ASSERT_EQ(rows.size(), 4u);
    // The new row is at the physical end, and "mir" was turned to upper case by the edit.
    EXPECT_EQ(rows[3], std::make_pair(15, std::string("MIR")));

    // Modify: typing starts the edit (and locks the row), saving writes it.
    f.TM->FindKey({dbf::Value(7)});
    EXPECT_EQ(f.EditCNOM->Text(), "VIDAL SA");
    f.EditCNOM->setFocus(Qt::TabFocusReason);
    f.EditCNOM->selectAll();
    typeText(f.EditCNOM, "vidal i fills");
    EXPECT_EQ(f.TM->State(), DataSetState::dsEdit);
    QTest::keyClick(f.EditCNOM, Qt::Key_Return);
    // The file is read through a separate table object, so this shows what was written and not
    // what the form holds.
    EXPECT_EQ(readBack(dir.path())[2].second, "VIDAL I FILLS");

    // Cancel.
    f.EditCNOM->setFocus(Qt::TabFocusReason);
    typeText(f.EditCNOM, "perdut");
    // Cancel drops the typing from the edit, and the file has never seen it.
    f.TM->Cancel();
    EXPECT_EQ(f.EditCNOM->Text(), "VIDAL I FILLS");
    EXPECT_EQ(readBack(dir.path())[2].second, "VIDAL I FILLS");

    // Refuse: a check before the post writes nothing and keeps the row in edit.
    f.TM->BeforePost = [](DataSet& d) {
        if (d.FieldByName("CNOM").AsString().isEmpty()) throw ECamps("Falta el nom", "Falta el nombre");
    };
    f.EditCNOM->setFocus(Qt::TabFocusReason);
    f.EditCNOM->selectAll();
    QTest::keyClick(f.EditCNOM, Qt::Key_Delete);
    QTest::keyClick(f.EditCNOM, Qt::Key_Return);
    EXPECT_EQ(f.TM->State(), DataSetState::dsEdit);
    ASSERT_FALSE(answers.empty());
    // The message is in Spanish and has gained the full stop that the default handler adds.
    EXPECT_EQ(answers.last().text, "Falta el nombre.");
    EXPECT_EQ(readBack(dir.path())[2].second, "VIDAL I FILLS");
    // A half-typed date is refused the same way.
    typeText(f.EditCNOM, "vidal");
    f.EditDNEIX->setFocus(Qt::TabFocusReason);
    // Four digits leave the year blank. The mask allows that, as its positions are optional, so it
    // is the conversion to a date that refuses "31/12/    ".
    typeText(f.EditDNEIX, "3112");
    QTest::keyClick(f.EditDNEIX, Qt::Key_Return);
    EXPECT_EQ(f.TM->State(), DataSetState::dsEdit);
    EXPECT_EQ(answers.last().text, QString::fromUtf8("'31/12/    ' no es una fecha válida para el campo DNEIX."));
    // The selection makes the eight digits start at position 0 again instead of going on from the
    // year.
    f.EditDNEIX->selectAll();
    typeText(f.EditDNEIX, "31121999");
    QTest::keyClick(f.EditDNEIX, Qt::Key_Return);
    EXPECT_EQ(f.TM->State(), DataSetState::dsBrowse);
    dbf::Table check;
    check.open(dir.path().toStdString(), "CLIENTS.DBF");
    check.setIndexName("CODICL");
    ASSERT_TRUE(check.findKey({dbf::Value(7)}));
    EXPECT_EQ(check.asString("CNOM"), "VIDAL");
    EXPECT_EQ(check.asDate("DNEIX"), (dbf::Date{1999, 12, 31}));
}

TEST_F(TableTest, TwoCursorsOnOneFileLockEachOther) {
    Table a, b;
    for (Table* t : {&a, &b}) {
        t->DatabaseName = dir.path();
        t->TableName = "clients.dbf";
        t->Open();
    }
    // Without a tag both cursors stand on the first stored row, SOLER. Edit takes the lock on that
    // row.
    a.Edit();
    // The second cursor is refused even within the same program, and it must stay in browse state
    // as if Edit had not been called.
    EXPECT_THROW(b.Edit(), dbf::LockError);
    EXPECT_EQ(b.State(), DataSetState::dsBrowse);
    // Cancel releases the lock without writing, so the other cursor can now edit the same row.
    a.Cancel();
    b.Edit();
    b.FieldByName("CNOM").setAsString("ALTRE");
    b.Post();
    // The row was changed through the other cursor, and Refresh makes this one read it again.
    a.Refresh();
    EXPECT_EQ(a.FieldByName("CNOM").AsString(), "ALTRE");
}

// Counts what the grid reads from a table.
class CountingRows : public dbf::Dataset {
public:
    // The table is held by reference and must outlive this object.
    explicit CountingRows(dbf::Table& t) : t_(t) {}
    std::string name() const override { return t_.name(); }
    bool isOpen() const override { return t_.isOpen(); }
    const std::vector<dbf::FieldDef>& fields() const override { return t_.fields(); }
    // Calls that change the position are counted here and in the other moves. Reading a value or
    // asking for the end moves nothing and is passed on uncounted.
    void first() override { ++moves, t_.first(); }
    void last() override { ++moves, t_.last(); }
    void next() override { ++moves, t_.next(); }
    void prior() override { ++moves, t_.prior(); }
    bool eof() const override { return t_.eof(); }
    bool bof() const override { return t_.bof(); }
    long recordCount() const override { return t_.recordCount(); }
    dbf::Value value(int f) const override { return t_.value(f); }
    using dbf::Dataset::value;
    Bookmark bookmark() const override { return t_.bookmark(); }
    // A jump counts as one move, however far it goes.
    void gotoBookmark(Bookmark b) override { ++moves, t_.gotoBookmark(b); }
    long moves = 0;

private:
    dbf::Table& t_;
};

TEST(TableGrid, AListInTagOrderReadsOnlyWhatItShows) {
    QTemporaryDir dir;
    std::vector<std::pair<int, std::string>> rows;
    // 7919 and 3000 have no common factor, so the codes 1 to 3000 each come up once, in mixed
    // order: 1, then 1920. The order of the file is thus no help to the list.
    for (int i = 0; i < 3000; ++i)
        rows.emplace_back((i * 7919) % 3000 + 1, "NOM " + std::to_string(3000 - i));
    makeClients(dir.path(), rows);
    dbf::Table t;
    t.open(dir.path().toStdString(), "CLIENTS.DBF", dbf::OpenMode::Shared, "CODICL");
    // The counter stands between the table and the data set, so what the grid asks for has to pass
    // through it.
    CountingRows counting(t);
    DataSet ds;
    ds.Attach(counting);
    ds.Open();
    DataSource src(nullptr, &ds);
    DBGrid grid;
    grid.setDataSource(&src);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Painting reads rows too, so pending events are handled before the count is judged.
    QApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), 3000);
    // In tag order the code is the row number plus one. The first, last and middle rows are asked
    // for out of sequence, so the grid has to reach distant rows directly.
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(grid.model()->index(2999, 0).data().toString(), "3000");
    EXPECT_EQ(grid.model()->index(1499, 0).data().toString(), "1500");
    // Walking the table once would take about 3000 moves, so a count under 2500 rules that out.
    EXPECT_LT(counting.moves, 2500) << "the grid walked the whole table";
}

TEST_F(TableTest, IncrementalSearchAndTheListFollowingTheRecordForm) {
    Table TG;
    TG.DatabaseName = dir.path();
    TG.TableName = "CLIENTS.DBF";
    TG.setIndexName("CODICL");
    TG.Open();
    DataSource dsTG(nullptr, &TG);
    DBGrid GridTG;
    GridTG.setDataSource(&dsTG);
    GridTG.resize(400, 300);
    GridTG.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&GridTG));
    // Typing "1" then "12" in the search box of the order "Codi".
    for (const char* typed : {"1", "12", "8"}) {
        // After SetKey an assigned value belongs to the search key and not to the current row.
        // GotoNearest then goes to the first code not below it: among 3, 7 and 12, "1" finds 3,
        // while "12" and "8" both find 12.
        TG.SetKey();
        TG.FieldByName("NCODICL").setAsString(typed);
        TG.GotoNearest();
        const int expected = QString(typed) == "8" ? 12 : QString(typed) == "1" ? 3 : 12;
        EXPECT_EQ(TG.FieldByName("NCODICL").AsInteger(), expected) << typed;
        // The grid's current row has to follow the table: code 3 is row 0 and code 12 is row 2.
        EXPECT_EQ(GridTG.currentIndex().row(), expected == 3 ? 0 : 2) << typed;
    }
    // The record form, on its own table object, adds a client; the list refreshes and goes there.
    TFrmDCLIENTS f(dir.path());
    f.TM->Append();
    f.TM->FieldByName("NCODICL").setAsInteger(5);
    f.TM->FieldByName("CNOM").setAsString("NOU");
    f.TM->Post();
    // By name the order is NOU, PUIG, SOLER, VIDAL SA, which puts the new client in row 0 although
    // its code would come second.
    TG.setIndexName("NOM");
    // The row was added through another table object, so the list is refreshed before it is told
    // to go there.
    TG.Refresh();
    // The position is taken from the form's table, which still stands on the row it has just
    // posted, even though the two tables use different tags.
    TG.GotoCurrent(*f.TM);
    EXPECT_EQ(TG.FieldByName("CNOM").AsString(), "NOU");
    EXPECT_EQ(GridTG.currentIndex().row(), 0);
    EXPECT_EQ(GridTG.model()->rowCount(), 4);
    EXPECT_EQ(GridTG.model()->index(1, 1).data().toString(), "PUIG");
}

} // namespace
