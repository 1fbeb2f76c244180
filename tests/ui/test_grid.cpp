// The data-aware grid: lazy reading of large cursors, the order and range of the cursor, columns,
// the cursor following the grid and the grid following the cursor, and the editable line grid.
#include "ui/dbgrid.h"
#include "ui/exceptions.h"
#include "ui/form.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using namespace ui;
using namespace uitest;

namespace {

// Goes through the model's display text, so asking for a cell makes the grid fetch that row if it
// has not been read. A row or column out of range gives an empty string.
QString cell(const DBGrid& g, int row, int col) {
    return g.model()->index(row, col).data().toString();
}

// Keyboard tests need an active window, so the caller must stop on false. The small fixed size
// also bounds how many rows are painted, which the read counts rely on.
bool showGrid(QWidget& w) {
    w.resize(480, 320);
    w.show();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w)) return false;
    QApplication::processEvents();
    return true;
}

TEST(BigGrid, OpensAndScrollsWithoutReadingEveryRow) {
    // Rows are numbered from 0 and their codes from 1, so row 99999 holds code 100000 and "ROW
    // 100000". The data set counts its moves and reads.
    CountingDataset rows(100000);
    DataSet ds;
    ds.Attach(rows);
    ds.Open();
    // The declaration order matters: the grid is destroyed first, then the source, the data set
    // and the rows it looks at.
    DataSource src(nullptr, &ds);
    DBGrid grid;
    grid.setDataSource(&src);
    ASSERT_TRUE(showGrid(grid));
    EXPECT_EQ(grid.model()->rowCount(), 100000);
    EXPECT_EQ(cell(grid, 0, 1), "ROW 1");
    // The limits are loose but far below 100000: they allow for the visible rows and some reading
    // around them, and fail if opening walks the whole cursor.
    EXPECT_LT(rows.moves, 500);
    EXPECT_LT(rows.reads, 1000);

    const long movesBefore = rows.moves;
    grid.scrollToBottom();
    QApplication::processEvents();
    EXPECT_EQ(cell(grid, 99999, 1), "ROW 100000");
    EXPECT_EQ(cell(grid, 99998, 0), "99999");
    EXPECT_LT(rows.moves - movesBefore, 500) << "the end is reached from the last row, not by walking";

    // Choosing the last row moves the data set there.
    grid.setFocus();
    // Ctrl+End changes the current row, unlike the scrolling above, and only a change of the
    // current row moves the data set.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.currentIndex().row(), 99999);
    EXPECT_EQ(ds.FieldByName("NCODI").AsInteger(), 100000);
    // A move of the data set selects its row.
    ds.First();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // From row 0 this lands on row 10, whose code is 11; the last check of the test counts on the
    // data set still being there.
    ds.MoveBy(10);
    EXPECT_EQ(grid.currentIndex().row(), 10);
    // A row far from every row read is still found, and read.
    EXPECT_EQ(cell(grid, 50000, 1), "ROW 50001");
    EXPECT_LT(rows.reads, 2000);
    EXPECT_EQ(ds.FieldByName("NCODI").AsInteger(), 11); // reading never moved the data set
}

TEST(BigGrid, ADataSetMovedFarAwayIsLocated) {
    CountingDataset rows(20000);
    DataSet ds;
    ds.Attach(rows);
    ds.Open();
    DataSource src(nullptr, &ds);
    DBGrid grid;
    grid.setDataSource(&src);
    ASSERT_TRUE(showGrid(grid));
    // A seek lands anywhere: the grid finds the row's number by walking to the nearest known row.
    ds.GotoBookmark(1000 + 12345);
    EXPECT_EQ(grid.currentIndex().row(), 12345);
    // This row lies nine before the last one, 19999, so the end is a much nearer starting point
    // than row 12345.
    ds.GotoBookmark(1000 + 19990);
    EXPECT_EQ(grid.currentIndex().row(), 19990);
    ds.GotoBookmark(1000 + 12350);
    EXPECT_EQ(grid.currentIndex().row(), 12350);
    // Finding the number means moving the shared cursor. It must be put back on the row sought,
    // and the walk must not leave the end-of-file state behind.
    EXPECT_EQ(rows.position(), 12350);
    EXPECT_FALSE(ds.Eof());
}

std::vector<dbf::FieldDef> clientFields() {
    return {N("NCODICL", 7), C("CNOM", 20), C("CNOMPROPI", 10), C("CGENERE", 7)};
}

// The values are matched to clientFields() by position, so both must keep the same order.
dbf::Values client(int code, const char* nom, const char* propi, const char* genere) {
    return {dbf::Value(code), dbf::Value(nom), dbf::Value(propi), dbf::Value(genere)};
}

// The records are stored out of order on purpose, so a sorted column can only come from the index.
// Hidden fields, labels, a width and a calculated field are declared before the data set opens,
// and the grid builds its columns from them.
class ListGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto t = std::make_unique<MemoryTable>(
            clientFields(),
            std::vector<dbf::Values>{client(12, "SOLER", "JOAN", "Home"), client(3, "PUIG", "ANNA", "Dona"),
                                     client(7, "VIDAL SA", "", "Entitat"), client(25, "ALBA", "PERE", "Home"),
                                     client(1, "MIR", "ROSA", "Dona")});
        // The plain pointer is taken before ownership moves into the data set, and it stays valid
        // as long as TG keeps this cursor.
        table = t.get();
        TG.setCursor(std::move(t));
        // A hidden field gets no column but can still be read, and the calculated name below
        // depends on that.
        TG.DeclareField("CNOMPROPI").Visible = false;
        TG.DeclareField("CGENERE").Visible = false;
        TG.DeclareField("NCODICL").DisplayLabel = "Codi";
        TG.DeclareField("CNOM").DisplayWidth = 30;
        TG.AddCalcField("NomTot", dbf::FieldType::Character, 40).DisplayLabel = "Nom";
        // Runs for each row that is read, the grid's lazy reads included. A company shows its name
        // alone, "VIDAL SA"; a person gets both parts, "SOLER, JOAN".
        TG.OnCalcFields = [](DataSet& d) {
            const QString nom = d.FieldByName("CNOM").AsString();
            d.FieldByName("NomTot").setAsString(d.FieldByName("CGENERE").AsString() == "Entitat"
                                                    ? nom
                                                    : nom + ", " + d.FieldByName("CNOMPROPI").AsString());
        };
        TG.setIndexName("NCODICL");
        TG.Open();
        src.setDataSet(&TG);
        grid.setDataSource(&src);
        // A fatal failure in SetUp keeps the test body from running on a grid that has no focus.
        ASSERT_TRUE(showGrid(grid));
    }
    // Reads every row, which suits these few records but would defeat the lazy reading of a large
    // cursor.
    QStringList column(int col) {
        QStringList out;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << cell(grid, r, col);
        return out;
    }
    // Members are destroyed in reverse order, so the grid and the source go before the data set
    // they watch.
    DataSet TG;
    MemoryTable* table = nullptr;
    DataSource src;
    DBGrid grid;
};

TEST_F(ListGridTest, RowsInTheTagOrderWithVisibleAndCalculatedColumns) {
    ASSERT_EQ(grid.model()->columnCount(), 3);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Codi");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "CNOM");
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "Nom");
    EXPECT_EQ(column(0), QStringList({"1", "3", "7", "12", "25"}));
    EXPECT_EQ(column(2), QStringList({"MIR, ROSA", "PUIG, ANNA", "VIDAL SA", "SOLER, JOAN", "ALBA, PERE"}));
    const int digit = grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // A column is as wide as its number of characters times the digit "0", plus 4 pixels. CNOM
    // uses the declared 30 in place of its 20; NCODICL falls back to its field width of 7.
    EXPECT_EQ(grid.columnWidth(1), 30 * digit + 4);
    EXPECT_EQ(grid.columnWidth(0), 7 * digit + 4);
    EXPECT_EQ(grid.model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              int(Qt::AlignRight));
    // Another order: the grid reads the rows again, the data set stays on its row.
    TG.FindKey({dbf::Value(7)});
    // Code 7 is "VIDAL SA", the third row by code but the last by name, so the selection has to
    // move from row 2 to row 4.
    TG.setIndexName("CNOM");
    EXPECT_EQ(column(1), QStringList({"ALBA", "MIR", "PUIG", "SOLER", "VIDAL SA"}));
    EXPECT_EQ(grid.currentIndex().row(), 4);
    // The list sets both which columns are shown and their order. Code 25 belongs to "ALBA", the
    // first name, so it appears in row 0, column 1.
    grid.setColumns({"NomTot", "NCODICL"});
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(cell(grid, 0, 1), "25");
}

TEST_F(ListGridTest, TheGridAndTheCursorFollowEachOther) {
    int scrolls = 0;
    TG.AfterScroll = [&](DataSet&) { ++scrolls; };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(3, 0)).center());
    EXPECT_EQ(TG.FieldByName("NCODICL").AsInteger(), 12);
    // One click is one move: the grid following its own data set must not move it a second time.
    EXPECT_EQ(scrolls, 1);
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(3, {}));
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(TG.FieldByName("NCODICL").AsInteger(), 7);
    // The incremental search of the list forms: the nearest key.
    TG.SetKey();
    // After SetKey the assignment fills the search key and leaves the record alone. No code is 2,
    // so the nearest is the next one up, 3, in row 1.
    TG.FieldByName("NCODICL").setAsString("2");
    TG.GotoNearest();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    TG.Last();
    EXPECT_EQ(grid.currentIndex().row(), 4);
}

TEST_F(ListGridTest, DoubleClickAndDeleteKeyHooks) {
    int dbl = 0;
    std::vector<Word> keys;
    grid.OnDblClick = [&] { ++dbl; };
    grid.OnKeyDown = [&](Word& key, TShiftState) {
        keys.push_back(key);
        if (key == VK_DELETE) {
            TG.Delete();
            // Zeroing the key tells the grid that the handler has dealt with it, so the grid does
            // nothing more with Delete.
            key = 0;
        }
    };
    // The double click first makes row 1 current, so the Delete that follows removes code 3.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.model()->index(1, 1)).center());
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(TG.FieldByName("NCODICL").AsInteger(), 3);
    QTest::keyClick(&grid, Qt::Key_Delete);
    EXPECT_EQ(keys, std::vector<Word>{VK_DELETE});
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(column(0), QStringList({"1", "7", "12", "25"}));
    // The row reached after a deletion is not fixed here; what must hold is that the grid and the
    // data set agree on it, or that there is no row at all.
    EXPECT_EQ(grid.currentIndex().row(),
              TG.IsEmpty() ? -1 : column(0).indexOf(TG.FieldByName("NCODICL").AsString()));
}

TEST_F(ListGridTest, ARefreshShowsRowsPostedElsewhere) {
    DataSet TM; // a record form's own table object on the same file
    // A second cursor over the same records, with a position and an edit state of its own. The
    // grid's data set does not hear of its changes until Refresh.
    TM.setCursor(share(*table));
    TM.Open();
    TM.Append();
    TM.FieldByName("NCODICL").setAsInteger(5);
    TM.FieldByName("CNOM").setAsString("NOU");
    TM.Post();
    EXPECT_EQ(grid.model()->rowCount(), 5);
    TG.Refresh();
    EXPECT_EQ(grid.model()->rowCount(), 6);
    TG.GotoCurrent(TM);
    // In code order the rows are now 1, 3, 5 and so on, so the new record stands in row 2.
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(cell(grid, 2, 1), "NOU");
}

TEST_F(ListGridTest, DisabledControlsFreezeTheGrid) {
    TG.DisableControls();
    // The data set does move while the controls are disabled. The grid keeps row 0 and catches up
    // with the final position once they are enabled.
    TG.Last();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    TG.EnableControls();
    EXPECT_EQ(grid.currentIndex().row(), 4);
}

// ---- The editable line grid

std::vector<dbf::FieldDef> lineFields() {
    return {N("NLIN", 5), C("CDESC", 20), N("NQUANT", 9, 2)};
}

// The grid sits in a form, as it does in use, and each test starts with the focus on the
// description of the first line. The form owns the grid, and being declared last it is destroyed
// before the source and the data set.
class LineGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto t = std::make_unique<MemoryTable>(
            lineFields(), std::vector<dbf::Values>{{dbf::Value(10), dbf::Value("CARGOL"), dbf::Value(2.0)},
                                                   {dbf::Value(20), dbf::Value("FEMELLA"), dbf::Value(5.0)}});
        table = t.get();
        lines.setCursor(std::move(t));
        lines.setIndexName("NLIN");
        lines.Open();
        src.setDataSet(&lines);
        form.setClientSize(480, 320);
        grid = NewDBGrid(&form, "GridLin", {0, 0, 480, 280}, &src);
        grid->setReadOnly(false);
        ASSERT_TRUE(showGrid(form));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
    }
    // Types into the cell editor, opening it with the first key as the user does.
    void typeCell(const char* s) {
        // The focus is looked up again for each key because the first one opens the cell editor,
        // which then takes the rest.
        for (const char* k = s; *k; ++k)
            QTest::keyClick(QApplication::focusWidget(), *k);
    }
    DataSet lines;
    MemoryTable* table = nullptr;
    DataSource src;
    Form form;
    DBGrid* grid = nullptr;
};

TEST_F(LineGridTest, LeavingTheRowPostsIt) {
    typeCell("TACO");
    EXPECT_EQ(lines.State(), DataSetState::dsEdit);
    EXPECT_NE(QApplication::focusWidget(), grid); // the cell editor
    // Down inside the editor does three things in order: it hands the text to the field, posts the
    // row and moves to the next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(lines.State(), DataSetState::dsBrowse);
    EXPECT_EQ(table->physical()[0][1].toString(), "TACO");
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(lines.FieldByName("NLIN").AsInteger(), 20);
}

TEST_F(LineGridTest, DownOnTheLastRowAppendsAndEscCancelsIt) {
    QTest::keyClick(grid, Qt::Key_Down);
    // The first Down reaches the last row, and this one, with nothing below, starts a new record
    // in row 2.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(lines.State(), DataSetState::dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    QTest::keyClick(grid, Qt::Key_Down); // an untouched new row does not append another
    EXPECT_EQ(grid->model()->rowCount(), 3);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(lines.State(), DataSetState::dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // The cancelled row was only ever shown by the grid; nothing reached the table.
    EXPECT_EQ(table->liveCount(), 2);
}

TEST_F(LineGridTest, ANewLineIsTypedAndPosted) {
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(lines.State(), DataSetState::dsInsert);
    // The new line comes after the two existing ones, so it is row 2.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    typeCell("30");
    // Tab stores the cell and moves on to the description, where the next keys open a new editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeCell("ROSCA");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter finishes the cell and not the record, so the line is still being inserted until the
    // row is left.
    EXPECT_EQ(lines.State(), DataSetState::dsInsert);
    QTest::keyClick(grid, Qt::Key_Up); // leaving the row posts it
    EXPECT_EQ(lines.State(), DataSetState::dsBrowse);
    ASSERT_EQ(table->liveCount(), 3);
    EXPECT_EQ(table->physical()[2][0].toInt(), 30);
    EXPECT_EQ(table->physical()[2][1].toString(), "ROSCA");
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(LineGridTest, EscCancelsTheLineEdit) {
    typeCell("XX");
    // There are two stages: the field already holds "XX" but the table does not, so Esc on the
    // grid can still bring back the whole record.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the cell is handed to the field
    EXPECT_EQ(lines.FieldByName("CDESC").AsString(), "XX");
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(lines.State(), DataSetState::dsBrowse);
    EXPECT_EQ(lines.FieldByName("CDESC").AsString(), "CARGOL");
    EXPECT_EQ(cell(*grid, 0, 1), "CARGOL");
}

TEST_F(LineGridTest, ARefusedPostKeepsTheGridOnTheRow) {
    ScopedMessageResponder answers;
    // Raising here stops the post before anything is written. Down therefore fails, the grid stays
    // on row 0 still in edit, and the table keeps 2.0.
    lines.BeforePost = [](DataSet& d) {
        if (d.FieldByName("NQUANT").AsFloat() <= 0)
            throw ECamps("Quantitat incorrecta", "Cantidad incorrecta");
    };
    grid->setCurrentIndex(grid->model()->index(0, 2));
    typeCell("0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(answers.requests().size(), 1u);
    // The second text of the exception is the Spanish one, and a full stop has been added to it.
    EXPECT_EQ(answers.last().text, "Cantidad incorrecta.");
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(lines.State(), DataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(table->physical()[0][2].toDouble(), 2.0);
}

TEST_F(LineGridTest, ColumnEnterAndExitEvents) {
    int enters = 0, exits = 0;
    grid->OnColEnter = [&] { ++enters; };
    grid->OnColExit = [&] {
        ++exits;
        // The count goes up before the refusal. Right gives one exit and one enter; Left gives a
        // second exit that raises, so there is no second enter and the column stays.
        if (grid->SelectedField()->FieldName() == "NQUANT") throw ECamps("no", "no"); // refused: stays
    };
    ScopedMessageResponder answers;
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->SelectedField()->FieldName(), "NQUANT");
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(grid->SelectedField()->FieldName(), "NQUANT");
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 2);
}

TEST(ReadOnlyGrid, AQueryResultCannotBeEdited) {
    MemoryTable rows(lineFields(), {{dbf::Value(10), dbf::Value("A"), dbf::Value(1.0)}});
    DataSet ds;
    // The cast picks the overload for a plain data set; passed as a table, the same rows could be
    // edited.
    ds.Attach(static_cast<dbf::Dataset&>(rows)); // a plain dataset: read-only
    ds.Open();
    DataSource src(nullptr, &ds);
    DBGrid grid;
    // Clearing the grid's own flag is not enough, since the data set has the last word: the cells
    // are not editable and Down on the last row appends nothing.
    grid.setReadOnly(false);
    grid.setDataSource(&src);
    ASSERT_TRUE(showGrid(grid));
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
}

} // namespace
