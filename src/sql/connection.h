// An SQLite connection whose tables are the dBase tables of one directory. It lives for one
// statement run: the rows are read into a snapshot and the connection (and with it every table
// file it opened) is closed again, so a closed query holds no files.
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

    // The fields of an attached table (for result column definitions); null when unknown.
    const std::vector<dbf::FieldDef>* tableFields(std::string_view tableName) const;
    // The first attached table holding a field of that name.
    const dbf::FieldDef* findField(std::string_view fieldName) const;

    // The message of a failed call, naming the statement.
    [[noreturn]] void fail(const std::string& statement, const std::string& what) const;

    struct Context;

private:
    std::string dir_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Context> ctx_;
};

} // namespace sql::detail
