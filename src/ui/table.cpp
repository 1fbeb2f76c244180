// Everything of the layer that needs the engine's table: the editable cursor and ui::Table.
#include "ui/table.h"

#include "dbf/table.h"
#include "ui/exceptions.h"

namespace ui {

namespace {

class TableCursor : public Cursor {
public:
    explicit TableCursor(dbf::Table& t) : t_(t) {}
    dbf::Dataset& rows() override { return t_; }
    bool canModify() const override { return t_.isOpen(); }
    void append() override { t_.append(); }
    void edit() override { t_.edit(); }
    void post() override { t_.post(); }
    void cancel() override { t_.cancel(); }
    void deleteRecord() override { t_.deleteRecord(); }
    void setValue(int field, const dbf::Value& v) override { t_.setValue(field, v); }
    void refresh() override { t_.refresh(); }
    std::string indexName() const override { return t_.isOpen() ? t_.indexName() : std::string(); }
    void setIndexName(const std::string& tag) override { t_.setIndexName(tag); }
    std::vector<std::string> indexFields() const override { return t_.indexFields(); }
    bool findKey(const dbf::Values& key) override { return t_.findKey(key); }
    void findNearest(const dbf::Values& key) override { t_.findNearest(key); }
    void setRange(const dbf::Values& low, const dbf::Values& high) override { t_.setRange(low, high); }
    void cancelRange() override { t_.cancelRange(); }

protected:
    dbf::Table& t_;
};

// The cursor of a ui::Table: opening and closing are its own.
class OwnedTableCursor : public TableCursor {
public:
    OwnedTableCursor(dbf::Table& t, ui::Table& owner) : TableCursor(t), owner_(owner) {}
    void open() override {
        if (t_.isOpen()) return;
        t_.open(owner_.DatabaseName.toStdString(), owner_.TableName.toStdString(),
                owner_.Exclusive ? dbf::OpenMode::Exclusive : dbf::OpenMode::Shared,
                owner_.IndexName().toStdString());
    }
    void close() override { t_.close(); }

private:
    ui::Table& owner_;
};

} // namespace

std::unique_ptr<Cursor> MakeCursor(dbf::Table& table) {
    return std::make_unique<TableCursor>(table);
}

Table::Table(QObject* parent) : DataSet(parent), table_(std::make_unique<dbf::Table>()) {
    setCursor(std::make_unique<OwnedTableCursor>(*table_, *this));
}

Table::~Table() {
    // The data set's cursor refers to the table: drop it first.
    setCursor(nullptr);
}

void Table::Open() {
    if (Active()) return;
    if (TableName.isEmpty()) throw EDatabaseError(objectName() + QStringLiteral(": no table name"));
    DataSet::Open();
}

void Table::Close() {
    DataSet::Close();
}

void Table::EmptyTable() {
    if (Active()) CheckBrowseMode();
    table_->emptyTable();
    if (Active()) Refresh();
}

void Table::Pack() {
    if (Active()) CheckBrowseMode();
    table_->pack();
    if (Active()) Refresh();
}

bool Table::Exists() const {
    return dbf::Table::exists(DatabaseName.toStdString(), TableName.toStdString());
}

} // namespace ui
