// A local SQL query over the dBase tables of one directory.
//
// The statement is held as lines, the way the class library's SQL string list held it; tables are
// named by file ("alba.dbf" in double quotes) or bare (clients), without regard to case. Values
// reach the statement only through named parameters (":data"), never pasted into its text.
// open() runs a SELECT and keeps its rows as a read-only snapshot with the field access of a
// table; execSql() runs a statement that returns no rows (CREATE TABLE). The snapshot is read
// whole at open() and kept packed (spilled to an unnamed temporary file when large), so an open
// query holds no lock on any table and its rows do not move when the tables change. (The thread
// keeps its SQL connection for the next query over the directory, with the table files open but
// unlocked: other stations, and exclusive opens here, see those tables closed.)
// A uni-directional query (setUniDirectional) is walked once from its first row to its end and
// reads its rows from the tables as it goes, without a snapshot: for batch moves.
//
//     sql::Query q(dir);
//     q.addSql("select * from \"alba.dbf\" where Nnumfra = 0 and datfra<= :data");
//     q.addSql("order by ncodicl, datfra ");
//     q.setParam("data", dbf::Date{1999, 1, 31});
//     q.open();
//     for (q.first(); !q.eof(); q.next()) ... q.asInteger("NNUMA") ...
#pragma once

#include "error.h"

#include "dbf/dataset.h"
#include "dbf/memory_dataset.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sql {

namespace detail {
class Result;
class Stream;
}

class Query : public dbf::Dataset {
public:
    Query();
    explicit Query(std::string directory);
    ~Query() override;

    // The directory whose tables the statement reads (and where CREATE TABLE writes).
    void setDirectory(std::string directory);
    const std::string& directory() const { return dir_; }

    // The statement's lines; changing them closes the query.
    void clearSql();
    void addSql(std::string_view line);
    void setSql(std::string_view text); // replaces every line; the text may hold line breaks
    const std::vector<std::string>& sqlLines() const { return lines_; }
    std::string sqlText() const; // the lines joined by line breaks

    // Parameter values by name (":data" or "data", without regard to case): numbers, texts, dates
    // (a null date binds as NULL) and Value() for NULL. Kept across close() and re-open.
    void setParam(std::string_view name, dbf::Value value);
    dbf::Value param(std::string_view name) const;
    void clearParams() { params_.clear(); }

    // Checks the statement (syntax, tables, columns) without reading rows; returns the names of
    // its parameters in order, upper case and without ":".
    std::vector<std::string> prepare();

    // Uni-directional: open() starts the statement and next() reads each row as the statement
    // gives it, holding the tables' open locks until the last row is passed or the query closes;
    // first() only before the first next(); last(), prior(), bookmarks and recordCount() are
    // errors. Rows written to the tables during the walk may or may not be met. A statement with a
    // column that is not a table's field (an expression, an aggregate) is read whole as usual,
    // since its field comes from all its values. Changing it closes the query.
    void setUniDirectional(bool on);
    bool uniDirectional() const { return uniDirectional_; }
    // Open, and walking the tables as it goes (not a snapshot).
    bool streaming() const { return stream_ != nullptr; }
    // The paths of the table files an open streaming query reads; empty for a snapshot.
    std::vector<std::string> streamedFiles() const;

    void open();
    // open() as a snapshot, uni-directional or not.
    void openSnapshot();
    void close();
    // Runs a statement that returns no rows: CREATE TABLE makes a new dBase table in the
    // directory (an existing file is an error, never replaced). A SELECT is run and dropped.
    void execSql();

    // dbf::Dataset over the snapshot. The rows do not move when the tables change afterwards.
    std::string name() const override { return sqlText(); }
    bool isOpen() const override { return result_ != nullptr || stream_ != nullptr; }
    const std::vector<dbf::FieldDef>& fields() const override;
    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    bool eof() const override;
    bool bof() const override;
    long recordCount() const override;
    dbf::Value value(int field) const override;
    using Dataset::value;
    Bookmark bookmark() const override;
    void gotoBookmark(Bookmark b) override;

private:
    dbf::Dataset& rows() const;
    std::unique_ptr<detail::Stream> openStream(const std::string& text) const;

    std::string dir_;
    std::vector<std::string> lines_;
    std::vector<std::pair<std::string, dbf::Value>> params_; // upper-case names
    bool uniDirectional_ = false;
    std::unique_ptr<detail::Result> result_;
    std::unique_ptr<detail::Stream> stream_;
};

} // namespace sql
