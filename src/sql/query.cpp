#include "query.h"

#include "connection.h"
#include "result.h"
#include "statement.h"

#include "dbf/table.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace sql {

namespace {

using detail::Connection;
using detail::Statement;

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string paramKey(std::string_view name) {
    if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) name.remove_prefix(1);
    return upper(name);
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// How the values of one result column are read, and the field they become.
struct Column {
    dbf::FieldDef def;
    bool known = false;         // def comes from a table field
    int aggregateDecimals = -1; // SUM/AVG of a known number field: its decimals
    // What the values of an expression column were, for its field.
    bool anyValue = false, allNumbers = true, allDates = true;
    int decimals = 0;
    double low = 0, high = 0;
    size_t textWidth = 1;
};

// Decimals a number needs, up to 6.
int decimalsOf(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    size_t dot = s.find('.');
    if (dot == std::string::npos) return 0;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    return int(s.size() - dot - 1);
}

int formattedWidth(double v, int decimals) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return n > 0 ? n : 1;
}

// Stores one value of a result column; an expression column also learns its kind from it.
void putValue(detail::Result& out, sqlite3_stmt* s, int i, Column& c) {
    const int t = sqlite3_column_type(s, i);
    if (t == SQLITE_NULL) return out.putNull();
    auto putText = [&] {
        const unsigned char* p = sqlite3_column_text(s, i);
        out.putText(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(s, i)));
    };
    auto putNumber = [&] {
        if (t == SQLITE_INTEGER)
            out.putInt(sqlite3_column_int64(s, i));
        else
            out.putDouble(sqlite3_column_double(s, i));
    };
    if (c.known) {
        switch (c.def.type) {
        case dbf::FieldType::Character:
        case dbf::FieldType::Memo:
            return putText();
        case dbf::FieldType::Numeric:
        case dbf::FieldType::Float:
            return t == SQLITE_INTEGER || t == SQLITE_FLOAT ? putNumber() : putText();
        case dbf::FieldType::Date: {
            dbf::Date d;
            const unsigned char* p = sqlite3_column_text(s, i);
            if (t == SQLITE_TEXT &&
                detail::parseIsoDate(std::string_view(reinterpret_cast<const char*>(p),
                                                      size_t(sqlite3_column_bytes(s, i))),
                                     d))
                return out.putDate(d);
            return out.putNull();
        }
        case dbf::FieldType::Logical:
            return out.putBool(sqlite3_column_int64(s, i) != 0);
        }
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(s, i);
        c.low = c.anyValue && c.allNumbers ? std::min(c.low, v) : v;
        c.high = c.anyValue && c.allNumbers ? std::max(c.high, v) : v;
        c.anyValue = true;
        c.allDates = false;
        const int dec = decimalsOf(v);
        c.decimals = std::max(c.decimals, dec);
        c.textWidth = std::max(c.textWidth, size_t(formattedWidth(v, dec)));
        return putNumber();
    }
    const unsigned char* p = sqlite3_column_text(s, i);
    const std::string_view text(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(s, i)));
    dbf::Date d;
    c.anyValue = true;
    c.allNumbers = false;
    if (!detail::parseIsoDate(text, d)) c.allDates = false;
    c.textWidth = std::max(c.textWidth, utf8Length(text));
    out.putText(text.data(), text.size());
}

// An expression column gets its field by its values: all dates, all numbers, else text.
detail::Result::Convert inferField(Column& c) {
    dbf::FieldDef& f = c.def;
    if (!c.anyValue) {
        f.type = c.aggregateDecimals >= 0 ? dbf::FieldType::Numeric : dbf::FieldType::Character;
        f.width = c.aggregateDecimals >= 0 ? 20 : 1;
        f.decimals = std::max(0, c.aggregateDecimals);
        return detail::Result::Convert::None;
    }
    if (c.allNumbers) {
        const int dec = c.aggregateDecimals >= 0 ? c.aggregateDecimals : c.decimals;
        // The widest text at these decimals is that of the largest or of the smallest number.
        int width = std::max(formattedWidth(c.low, dec), formattedWidth(c.high, dec));
        f.type = dbf::FieldType::Numeric;
        f.decimals = dec;
        if (width > 20) {
            f.decimals = std::max(0, dec - (width - 20));
            width = 20;
        }
        f.width = width;
        return detail::Result::Convert::None;
    }
    if (c.allDates) {
        f.type = dbf::FieldType::Date;
        f.width = 8;
        f.decimals = 0;
        return detail::Result::Convert::IsoTextToDate;
    }
    f.type = dbf::FieldType::Character;
    f.width = int(std::min<size_t>(c.textWidth, 254));
    f.decimals = 0;
    return detail::Result::Convert::NumberToText;
}

void bindParameters(const Connection& conn, sqlite3_stmt* s, const std::string& text,
                    const std::vector<std::pair<std::string, dbf::Value>>& params) {
    int n = sqlite3_bind_parameter_count(s);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(s, i);
        if (!raw) conn.fail(text, "unnamed parameter " + std::to_string(i) + "; name it (:name)");
        std::string key = paramKey(raw);
        const dbf::Value* v = nullptr;
        for (const auto& [k, val] : params)
            if (k == key) v = &val;
        if (!v) conn.fail(text, std::string("no value for parameter ") + raw);
        int rc = SQLITE_OK;
        switch (v->kind()) {
        case dbf::Value::Kind::Null:
            rc = sqlite3_bind_null(s, i);
            break;
        case dbf::Value::Kind::Text: {
            // Trailing blanks never counted in the original engine's comparisons.
            std::string t = rtrim(v->toString());
            rc = sqlite3_bind_text(s, i, t.data(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case dbf::Value::Kind::Number: {
            double d = v->toDouble();
            if (d == std::floor(d) && std::fabs(d) < 9.0e15)
                rc = sqlite3_bind_int64(s, i, sqlite3_int64(d));
            else
                rc = sqlite3_bind_double(s, i, d);
            break;
        }
        case dbf::Value::Kind::Date: {
            dbf::Date d = v->toDate();
            if (d.isNull()) {
                rc = sqlite3_bind_null(s, i);
            } else {
                std::string iso = detail::isoDate(d);
                rc = sqlite3_bind_text(s, i, iso.data(), int(iso.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        case dbf::Value::Kind::Bool:
            rc = sqlite3_bind_int(s, i, v->toBool() ? 1 : 0);
            break;
        }
        if (rc != SQLITE_OK) conn.fail(text, std::string("cannot bind parameter ") + raw);
    }
}

// The result columns of a prepared statement: the field of each column that is a table's field
// (or the MIN or MAX of one), with unique names.
std::vector<Column> resultColumns(const Connection& conn, sqlite3_stmt* s, const std::string& text) {
    const int n = sqlite3_column_count(s);
    if (n == 0) conn.fail(text, "the statement returns no rows");
    std::vector<Column> cols(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Column& c = cols[size_t(i)];
        const char* rawName = sqlite3_column_name(s, i);
        std::string name = rawName ? rawName : "";
        c.known = detail::fieldFromDeclaredType(sqlite3_column_decltype(s, i), c.def);
        if (!c.known) {
            if (auto agg = aggregateOf(name); agg && agg->field != "*") {
                if (const dbf::FieldDef* f = conn.findField(agg->field)) {
                    if (agg->function == "MIN" || agg->function == "MAX") {
                        c.def = *f;
                        c.known = true;
                    } else if (f->isNumber() && agg->function != "COUNT") {
                        c.aggregateDecimals =
                            agg->function == "AVG" ? std::min(f->decimals + 2, 6) : f->decimals;
                    }
                }
            }
        }
        c.def.name = resultColumnName(name, i + 1);
    }
    // Equal names (a join of two tables with the same field) get "_1", "_2"... as field names must
    // be unique.
    std::set<std::string> used;
    for (auto& c : cols) {
        std::string base = c.def.name;
        for (int k = 1; used.count(c.def.name); ++k) {
            std::string suffix = std::string("_").append(std::to_string(k));
            c.def.name = base.substr(0, 10 - std::min<size_t>(10, suffix.size())) + suffix;
        }
        used.insert(c.def.name);
    }
    return cols;
}

// Runs a prepared statement to its end and returns the snapshot of its rows.
std::unique_ptr<detail::Result> readAll(const Connection& conn, sqlite3_stmt* s,
                                            const std::string& text) {
    std::vector<Column> cols = resultColumns(conn, s, text);
    const int n = int(cols.size());
    auto result = std::make_unique<detail::Result>();
    for (;;) {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) conn.fail(text, sqlite3_errmsg(conn.handle()));
        for (int i = 0; i < n; ++i)
            putValue(*result, s, i, cols[size_t(i)]);
        result->endRow();
    }
    std::vector<detail::Result::Convert> convert(size_t(n), detail::Result::Convert::None);
    for (int i = 0; i < n; ++i)
        if (!cols[size_t(i)].known) convert[size_t(i)] = inferField(cols[size_t(i)]);

    std::vector<dbf::FieldDef> fields;
    for (auto& c : cols)
        fields.push_back(c.def);
    result->finish(compactStatement(text), std::move(fields), std::move(convert));
    return result;
}

// "select count(*) from T" alone: the table's name and the text of the count as written (the
// column's name); false for any other statement.
bool countOfTable(std::string_view s, std::string& table, std::string& expression) {
    size_t i = 0;
    auto blanks = [&] {
        const size_t from = i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
        return i > from;
    };
    auto word = [&](std::string_view w) {
        if (s.size() - i < w.size() || upper(s.substr(i, w.size())) != w) return false;
        i += w.size();
        return true;
    };
    auto punct = [&](char c) {
        if (i >= s.size() || s[i] != c) return false;
        ++i;
        return true;
    };
    blanks();
    if (!word("SELECT") || !blanks()) return false;
    const size_t from = i;
    if (!word("COUNT")) return false;
    blanks();
    if (!punct('(')) return false;
    blanks();
    if (!punct('*')) return false;
    blanks();
    if (!punct(')')) return false;
    expression = std::string(s.substr(from, i - from));
    if (!blanks() || !word("FROM") || !blanks()) return false;
    if (punct('"')) {
        const size_t end = s.find('"', i);
        if (end == std::string_view::npos || end == i) return false;
        table = std::string(s.substr(i, end - i));
        i = end + 1;
    } else {
        const size_t start = i;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
            ++i;
        if (i == start || std::isdigit(static_cast<unsigned char>(s[start]))) return false;
        table = std::string(s.substr(start, i - start));
        static const char* const keywords[] = {"WHERE", "GROUP", "ORDER", "LIMIT", "JOIN", "SELECT",
                                               "NATURAL", "LEFT", "INNER", "CROSS", "UNION", "AS"};
        for (const char* k : keywords)
            if (upper(table) == k) return false;
    }
    blanks();
    punct(';');
    blanks();
    return i == s.size();
}

// Runs f on this thread's kept connection for dir. A connection remembers the tables of earlier
// runs (fields, tags, prepared statements); when a run on it fails, it is dropped and the run
// repeated once on a new one, so what it remembered can never be the cause of an error.
template <class F>
auto withConnection(const std::string& dir, F&& f) {
    {
        detail::ConnectionLease conn(dir);
        if (!conn.reused()) return f(*conn);
        try {
            return f(*conn);
        } catch (const std::exception&) {
            conn.discard();
        }
    }
    detail::ConnectionLease fresh(dir, false);
    return f(*fresh);
}

} // namespace

namespace detail {

// The rows of a running statement, read as they are walked: the statement's connection stays
// leased to it, with the tables' open locks, until the last row is passed.
class Stream : public dbf::Dataset {
public:
    Stream(std::unique_ptr<ConnectionLease> lease, sqlite3_stmt* stmt, std::string text,
           std::vector<dbf::FieldDef> fields, std::vector<std::string> files)
        : lease_(std::move(lease)), stmt_(stmt), text_(std::move(text)), fields_(std::move(fields)),
          files_(std::move(files)) {}

    // Reads the first row (an error here leaves the connection unkept).
    void start() {
        step();
        bof_ = true;
    }
    const std::vector<std::string>& files() const { return files_; }

    std::string name() const override { return text_; }
    bool isOpen() const override { return true; }
    const std::vector<dbf::FieldDef>& fields() const override { return fields_; }
    void first() override {
        if (row_ > 0) fail("a uni-directional query cannot go back to its first row");
        bof_ = true;
    }
    void last() override { fail("a uni-directional query cannot go to its last row"); }
    void next() override {
        bof_ = false;
        if (!eof_) step();
    }
    void prior() override { fail("a uni-directional query cannot go back"); }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    long recordCount() const override { fail("a uni-directional query does not count its rows"); }
    Bookmark bookmark() const override { return row_; }
    void gotoBookmark(Bookmark) override { fail("a uni-directional query cannot go to a bookmark"); }

    // The current row's value, as a snapshot gives it; empty past the end.
    dbf::Value value(int field) const override {
        if (eof_ || field < 0 || field >= int(fields_.size())) return {};
        sqlite3_value* v = sqlite3_column_value(stmt_, field);
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_NULL) return {};
        auto text = [&] {
            const unsigned char* p = sqlite3_value_text(v);
            return std::string_view(reinterpret_cast<const char*>(p), size_t(sqlite3_value_bytes(v)));
        };
        switch (fields_[size_t(field)].type) {
        case dbf::FieldType::Numeric:
        case dbf::FieldType::Float:
            if (t == SQLITE_INTEGER) return dbf::Value(double(sqlite3_value_int64(v)));
            if (t == SQLITE_FLOAT) return dbf::Value(sqlite3_value_double(v));
            return dbf::Value(std::string(text()));
        case dbf::FieldType::Date: {
            dbf::Date d;
            return t == SQLITE_TEXT && parseIsoDate(text(), d) ? dbf::Value(d) : dbf::Value();
        }
        case dbf::FieldType::Logical:
            return dbf::Value(sqlite3_value_int64(v) != 0);
        case dbf::FieldType::Character:
        case dbf::FieldType::Memo:
            break;
        }
        return dbf::Value(std::string(text()));
    }

private:
    void step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            if (!eof_) ++row_;
            eof_ = false;
            return;
        }
        eof_ = true;
        if (rc == SQLITE_DONE) {
            lease_.reset(); // the tables' locks go with the run
            return;
        }
        const std::string why = sqlite3_errmsg((*lease_)->handle());
        lease_->discard();
        lease_.reset();
        fail(why);
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw Error("SQL error in \"" + compactStatement(text_) + "\": " + what);
    }

    std::unique_ptr<ConnectionLease> lease_;
    sqlite3_stmt* stmt_;
    std::string text_;
    std::vector<dbf::FieldDef> fields_;
    std::vector<std::string> files_;
    bool eof_ = true, bof_ = true;
    Bookmark row_ = 0;
};

} // namespace detail

Query::Query() = default;
Query::Query(std::string directory) : dir_(std::move(directory)) {}
Query::~Query() = default;

void Query::setDirectory(std::string directory) {
    close();
    dir_ = std::move(directory);
}

void Query::clearSql() {
    close();
    lines_.clear();
}

void Query::addSql(std::string_view line) {
    close();
    lines_.emplace_back(line);
}

void Query::setSql(std::string_view text) {
    close();
    lines_.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

std::string Query::sqlText() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void Query::setParam(std::string_view name, dbf::Value value) {
    std::string key = paramKey(name);
    for (auto& [k, v] : params_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    params_.emplace_back(key, std::move(value));
}

dbf::Value Query::param(std::string_view name) const {
    std::string key = paramKey(name);
    for (const auto& [k, v] : params_)
        if (k == key) return v;
    throw Error("SQL \"" + compactStatement(sqlText()) + "\": no parameter " + std::string(name));
}

std::vector<std::string> Query::prepare() {
    const std::string text = sqlText();
    if (statementKind(text) == StatementKind::CreateTable) {
        parseCreateTable(text);
        return {};
    }
    return withConnection(dir_, [&](Connection& conn) {
        sqlite3_stmt* stmt = conn.prepareCached(text);
        std::vector<std::string> names;
        for (int i = 1, n = sqlite3_bind_parameter_count(stmt); i <= n; ++i) {
            const char* raw = sqlite3_bind_parameter_name(stmt, i);
            names.push_back(raw ? paramKey(raw) : std::string());
        }
        return names;
    });
}

void Query::open() {
    close();
    const std::string text = sqlText();
    if (statementKind(text) == StatementKind::CreateTable)
        throw Error("SQL \"" + compactStatement(text) +
                    "\": CREATE TABLE returns no rows; run it with execSql");
    // The number of live rows is the table's own count: SQLite would step through every row.
    std::string table, expression;
    if (countOfTable(text, table, expression)) {
        try {
            const std::string file = tableFileName(table);
            if (!file.empty() && dbf::Table::exists(dir_, file)) {
                dbf::Table t;
                t.open(dir_, file, dbf::OpenMode::Shared);
                const long rows = t.recordCount();
                t.close();
                result_ = withConnection(dir_, [&](Connection& conn) {
                    sqlite3_stmt* stmt = conn.prepareCached("select ?1 as \"" + expression + "\"");
                    sqlite3_bind_int64(stmt, 1, rows);
                    return readAll(conn, stmt, text);
                });
                return;
            }
        } catch (const std::exception&) {
            result_.reset(); // the statement run in full gives the error in its own words
        }
    }
    if (uniDirectional_ && (stream_ = openStream(text))) return;
    result_ = withConnection(dir_, [&](Connection& conn) {
        sqlite3_stmt* stmt = conn.prepareCached(text);
        if (!sqlite3_stmt_readonly(stmt)) conn.fail(text, "only SELECT statements can be opened");
        bindParameters(conn, stmt, text, params_);
        return readAll(conn, stmt, text);
    });
}

// The statement started on a connection of its own and on its first row; null when a column is
// not a table's field (its field needs all its values). Repeated once on a new connection when
// the kept one fails, as withConnection does.
std::unique_ptr<detail::Stream> Query::openStream(const std::string& text) const {
    for (const bool mayReuse : {true, false}) {
        auto lease = std::make_unique<detail::ConnectionLease>(dir_, mayReuse);
        const bool retry = mayReuse && lease->reused();
        try {
            Connection& conn = **lease;
            sqlite3_stmt* stmt = conn.prepareCached(text);
            if (!sqlite3_stmt_readonly(stmt)) conn.fail(text, "only SELECT statements can be opened");
            std::vector<dbf::FieldDef> fields;
            for (Column& c : resultColumns(conn, stmt, text)) {
                if (!c.known) return nullptr;
                fields.push_back(std::move(c.def));
            }
            bindParameters(conn, stmt, text, params_);
            std::vector<std::string> files = conn.statementFiles();
            auto stream = std::make_unique<detail::Stream>(std::move(lease), stmt, text, std::move(fields),
                                                           std::move(files));
            stream->start();
            return stream;
        } catch (const std::exception&) {
            if (!retry) throw;
            if (lease) lease->discard();
        }
    }
    return nullptr; // not reached: the second attempt returns or throws
}

void Query::openSnapshot() {
    const bool streamed = uniDirectional_;
    uniDirectional_ = false;
    try {
        open();
    } catch (...) {
        uniDirectional_ = streamed;
        throw;
    }
    uniDirectional_ = streamed;
}

void Query::close() {
    stream_.reset();
    result_.reset();
}

void Query::setUniDirectional(bool on) {
    close();
    uniDirectional_ = on;
}

std::vector<std::string> Query::streamedFiles() const {
    return stream_ ? stream_->files() : std::vector<std::string>{};
}

void Query::execSql() {
    close();
    const std::string text = sqlText();
    if (statementKind(text) == StatementKind::CreateTable) {
        CreateTableStatement ct = parseCreateTable(text);
        if (dbf::Table::exists(dir_, ct.file))
            throw Error("CREATE TABLE: table " + ct.file + " already exists in " + dir_ + " (\"" +
                        compactStatement(text) + "\")");
        try {
            dbf::Table::createTable(dir_, ct.file, ct.fields);
        } catch (const dbf::Error& e) {
            throw Error("CREATE TABLE \"" + compactStatement(text) + "\": " + e.what());
        }
        return;
    }
    withConnection(dir_, [&](Connection& conn) {
        sqlite3_stmt* stmt = conn.prepareCached(text);
        // Tables are read-only here, and a statement that would change the connection alone (DROP,
        // ATTACH) would report a success that touched no file.
        if (!sqlite3_stmt_readonly(stmt))
            conn.fail(text, "only SELECT and CREATE TABLE statements are supported");
        bindParameters(conn, stmt, text, params_);
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) conn.fail(text, sqlite3_errmsg(conn.handle()));
        }
        return 0;
    });
}

const std::vector<dbf::FieldDef>& Query::fields() const {
    static const std::vector<dbf::FieldDef> none;
    return isOpen() ? rows().fields() : none;
}

void Query::first() {
    rows().first();
}
void Query::last() {
    rows().last();
}
void Query::next() {
    rows().next();
}
void Query::prior() {
    rows().prior();
}
bool Query::eof() const {
    return isOpen() ? rows().eof() : true;
}
bool Query::bof() const {
    return isOpen() ? rows().bof() : true;
}
long Query::recordCount() const {
    return isOpen() ? rows().recordCount() : 0;
}
dbf::Value Query::value(int field) const {
    return rows().value(field);
}
dbf::Dataset::Bookmark Query::bookmark() const {
    return rows().bookmark();
}
void Query::gotoBookmark(Bookmark b) {
    rows().gotoBookmark(b);
}

dbf::Dataset& Query::rows() const {
    if (stream_) return *stream_;
    if (!result_) throw Error("SQL \"" + compactStatement(sqlText()) + "\": the query is not open");
    return *result_;
}

} // namespace sql
