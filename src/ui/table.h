// A data set that owns its dBase table, named as the class library named a table object: the
// directory (DatabaseName), the file (TableName) and the index tag (IndexName), opened in code after
// the directory is known.
#pragma once

#include "ui/dataset.h"

#include <memory>

namespace dbf {
class Table;
}

namespace ui {

class Table : public DataSet {
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    QString DatabaseName;
    QString TableName;
    bool Exclusive = false;

    // Opens DatabaseName/TableName (the names found without regard to case) on IndexName, then
    // stands on the first row.
    void Open() override;
    void Close() override; // a pending edit is cancelled

    dbf::Table& engine() { return *table_; }

    void EmptyTable(); // exclusive
    void Pack();       // exclusive
    bool Exists() const;

private:
    std::unique_ptr<dbf::Table> table_;
};

} // namespace ui
