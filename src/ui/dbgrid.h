// The data-aware grid: the rows of a data set's cursor in its tag order and range.
//
// The model never reads the whole table: it takes the row count from the cursor and reads rows in
// chunks as the view asks for them, walking the cursor from the nearest row whose bookmark it knows
// (the first and the last row are always at hand), and keeps a bounded cache of chunks. Moving in the
// grid moves the data set (so the record controls and AfterScroll follow); a move of the data set
// (a seek, Next, a refresh) selects its row in the grid.
//
// A read-only grid (list forms) selects whole rows. An editable grid (line grids) edits cells in
// place: typing starts the row's edit, leaving the row posts it (a refused post keeps the grid on
// the row), Down on the last row or Insert appends a row, and Esc cancels the row's edit. The cursor
// cannot move while a row is being edited, so rows not read before the edit began show blank until
// it ends.
#pragma once

#include "ui/controls.h"
#include "ui/dataset.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <list>
#include <unordered_map>

namespace ui {

class DBGrid;

class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(DBGrid* grid);
    ~DBGridModel() override;

    void setDataSource(DataSource* s);
    DataSource* dataSource() const;
    DataSet* dataSet() const;
    void setColumns(const QStringList& fieldNames);
    const std::vector<Field*>& columns() const { return cols_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    long currentRow() const { return current_; }
    bool isAppendRow(long row) const { return appendRow_ && row == count_; }
    // Moves the data set to a row (posting a pending edit first); false when that was refused.
    bool moveTo(long row);
    // Re-reads the count and forgets every row read (a refresh, a post, another order).
    void reload();

    // How many rows were read from the cursor since the last reload (tests and the benchmark).
    long rowsRead() const { return rowsRead_; }
    static constexpr long kChunk = 64;
    static constexpr size_t kMaxChunks = 64;

signals:
    void currentMoved(long row);
    void layoutReset();

private:
    class Link;
    friend class Link;
    void onEvent(DataEvent e, Field* f);
    void buildColumns();
    void locateCurrent();
    const std::vector<QString>* chunkRow(long row) const;
    void loadChunk(long chunk) const;
    void positionAt(long row) const; // walks the cursor to a row, recording bookmarks
    void note(long row, dbf::Dataset::Bookmark b) const;
    dbf::Dataset::Bookmark bookmarkOf(long row) const;
    QString cellText(Field* f, const dbf::Value& v) const;

    DBGrid* grid_;
    std::unique_ptr<Link> link_;
    QStringList wanted_;
    std::vector<Field*> cols_;
    long count_ = 0;
    bool appendRow_ = false;
    long current_ = -1;
    bool moving_ = false;
    mutable std::vector<dbf::Dataset::Bookmark> bm_;
    mutable std::unordered_map<dbf::Dataset::Bookmark, long> rowOf_;
    struct Chunk {
        std::vector<std::vector<QString>> rows;
        std::list<long>::iterator lru;
    };
    mutable std::unordered_map<long, Chunk> chunks_;
    mutable std::list<long> lru_;
    mutable long rowsRead_ = 0;
    mutable bool shrinkPending_ = false;
};

class DBGrid : public QTableView, public KeyEvents, public FocusEvents, public WantsSpecialKeys {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource* s) { model_->setDataSource(s); }
    DataSource* dataSource() const { return model_->dataSource(); }
    // The columns in order, by field name; empty: every visible field of the data set.
    void setColumns(const QStringList& fieldNames) { model_->setColumns(fieldNames); }
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool r);
    DBGridModel& gridModel() const { return *model_; }
    Field* SelectedField() const;
    int SelectedIndex() const { return currentIndex().column(); }
    void setSelectedIndex(int column);

    std::function<void()> OnDblClick;
    std::function<void()> OnColEnter;
    std::function<void()> OnColExit;
    std::function<void()> OnCellClick;

    bool WantsSpecialKey(int qtKey) const override;
    // Hands the text of an open cell editor to the field.
    void commitOpenEditor();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class DBGridSelection;
    friend class DBGridModel;
    void applyLayout();
    void follow(long row);
    bool appendAtEnd();

    DBGridModel* model_;
    class Delegate;
    Delegate* delegate_;
    bool readOnly_ = true;
    bool syncing_ = false;
};

DBGrid* NewDBGrid(QWidget* parent, const char* name, Rect r, DataSource* ds, const QStringList& columns = {});

} // namespace ui
