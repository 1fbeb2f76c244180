// An SQLite connection whose tables are the dBase tables of one directory. A statement run reads
// its rows into a snapshot and then gives up the open lock of every table it read, so a query
// holds no table once open. The connection itself (its virtual tables' fields, its prepared
// statements, its table files, unlocked) is kept per thread for the next run over the same
// directory: a run takes the tables' locks again and checks each table against the fields and
// tags the connection knows; a table that changed sends the run to a fresh connection.
#pragma once

#include "dbf/value.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql::detail {

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The declared type a result column of a table field carries, and back.
std::string declaredType(const dbf::FieldDef& f);
bool fieldFromDeclaredType(const char* decltype_, dbf::FieldDef& out);

// Dates travel through SQLite as ISO text, which orders as the dates do.
std::string isoDate(const dbf::Date& d);
void isoDate(const dbf::Date& d, char out[10]);
bool parseIsoDate(std::string_view s, dbf::Date& out);

class Connection {
public:
    explicit Connection(std::string directory);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    const std::string& directory() const { return dir_; }

    // Prepares one statement; each table it names that is not known yet is looked up as a file
    // of the directory and attached as a virtual table. Throws sql::Error naming the statement.
    Statement prepare(const std::string& text);
    // The same, kept prepared for the next run of that text; owned by the connection, its bindings
    // and position cleared by endRun().
    sqlite3_stmt* prepareCached(const std::string& text);
    // Ends a statement run: resets the statements and closes every table file opened.
    void endRun();
    // A table opened during the run no longer has the fields or tags the connection knows.
    bool tablesChanged() const;

    // The fields of an attached table (for result column definitions); null when unknown.
    const std::vector<dbf::FieldDef>* tableFields(std::string_view tableName) const;
    // The paths of the table files the last prepared statement reads.
    std::vector<std::string> statementFiles() const;
    // The first table of the last prepared statement holding a field of that name.
    const dbf::FieldDef* findField(std::string_view fieldName) const;

    // The message of a failed call, naming the statement.
    [[noreturn]] void fail(const std::string& statement, const std::string& what) const;

    struct Context;

private:
    struct Cached;
    std::string dir_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Context> ctx_;
    std::vector<std::unique_ptr<Cached>> cached_; // most recently used last
};

// A connection for one run over a directory: this thread's kept one when it is free, else a new
// one (kept afterwards in its place). Ends the run when it goes.
class ConnectionLease {
public:
    explicit ConnectionLease(const std::string& directory, bool mayReuse = true);
    ~ConnectionLease();
    ConnectionLease(const ConnectionLease&) = delete;
    ConnectionLease& operator=(const ConnectionLease&) = delete;

    Connection& operator*() const { return *conn_; }
    Connection* operator->() const { return conn_.get(); }
    // The connection served an earlier run: a failure may come from what it remembers.
    bool reused() const { return reused_; }
    // Not kept for another run.
    void discard() { keep_ = false; }

private:
    std::unique_ptr<Connection> conn_;
    bool reused_ = false, keep_ = true;
};

} // namespace sql::detail
