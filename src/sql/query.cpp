#include "query.h"

#include "connection.h"
#include "statement.h"

#include "dbf/table.h"

#include <sqlite3.h>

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

size_t utf8Length(const std::string& s) {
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
};

dbf::Value readValue(sqlite3_stmt* s, int i, const Column& c) {
    int t = sqlite3_column_type(s, i);
    if (t == SQLITE_NULL) return {};
    auto text = [&] {
        const unsigned char* p = sqlite3_column_text(s, i);
        return std::string(p ? reinterpret_cast<const char*>(p) : "", size_t(sqlite3_column_bytes(s, i)));
    };
    if (c.known) {
        switch (c.def.type) {
        case dbf::FieldType::Character:
        case dbf::FieldType::Memo:
            return dbf::Value(text());
        case dbf::FieldType::Numeric:
        case dbf::FieldType::Float:
            if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return dbf::Value(sqlite3_column_double(s, i));
            return dbf::Value(text());
        case dbf::FieldType::Date: {
            dbf::Date d;
            if (t == SQLITE_TEXT && detail::parseIsoDate(text(), d)) return dbf::Value(d);
            return {};
        }
        case dbf::FieldType::Logical:
            return dbf::Value(sqlite3_column_int64(s, i) != 0);
        }
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return dbf::Value(sqlite3_column_double(s, i));
    return dbf::Value(text());
}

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

// An expression column gets its field by its values: all dates, all numbers, else text.
void inferField(Column& c, int col, std::vector<dbf::Values>& rows) {
    bool anyValue = false, allNumbers = true, allDates = true;
    for (const auto& r : rows) {
        const dbf::Value& v = r[size_t(col)];
        if (v.isNull()) continue;
        anyValue = true;
        if (v.kind() != dbf::Value::Kind::Number) allNumbers = false;
        dbf::Date d;
        if (v.kind() != dbf::Value::Kind::Text || !detail::parseIsoDate(v.toString(), d)) allDates = false;
    }
    dbf::FieldDef& f = c.def;
    if (!anyValue) {
        f.type = c.aggregateDecimals >= 0 ? dbf::FieldType::Numeric : dbf::FieldType::Character;
        f.width = c.aggregateDecimals >= 0 ? 20 : 1;
        f.decimals = std::max(0, c.aggregateDecimals);
        return;
    }
    if (allNumbers) {
        int dec = c.aggregateDecimals;
        if (dec < 0) {
            dec = 0;
            for (const auto& r : rows)
                if (!r[size_t(col)].isNull()) dec = std::max(dec, decimalsOf(r[size_t(col)].toDouble()));
        }
        int width = 1;
        for (const auto& r : rows)
            if (!r[size_t(col)].isNull())
                width = std::max(width, formattedWidth(r[size_t(col)].toDouble(), dec));
        if (width > 20) {
            dec = std::max(0, dec - (width - 20));
            width = 20;
        }
        f.type = dbf::FieldType::Numeric;
        f.width = width;
        f.decimals = dec;
        return;
    }
    if (allDates) {
        f.type = dbf::FieldType::Date;
        f.width = 8;
        f.decimals = 0;
        for (auto& r : rows) {
            dbf::Value& v = r[size_t(col)];
            dbf::Date d;
            if (!v.isNull() && detail::parseIsoDate(v.toString(), d)) v = dbf::Value(d);
        }
        return;
    }
    size_t width = 1;
    for (auto& r : rows) {
        dbf::Value& v = r[size_t(col)];
        if (v.isNull()) continue;
        if (v.kind() == dbf::Value::Kind::Number) {
            double d = v.toDouble();
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", decimalsOf(d), d);
            v = dbf::Value(std::string(buf));
        }
        width = std::max(width, utf8Length(v.toString()));
    }
    f.type = dbf::FieldType::Character;
    f.width = int(std::min<size_t>(width, 254));
    f.decimals = 0;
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

// Runs a prepared statement to its end and returns the snapshot of its rows.
std::unique_ptr<dbf::MemoryDataset> readAll(const Connection& conn, sqlite3_stmt* s,
                                            const std::string& text) {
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

    std::vector<dbf::Values> rows;
    for (;;) {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) conn.fail(text, sqlite3_errmsg(conn.handle()));
        dbf::Values row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            row.push_back(readValue(s, i, cols[size_t(i)]));
        rows.push_back(std::move(row));
    }
    for (int i = 0; i < n; ++i)
        if (!cols[size_t(i)].known) inferField(cols[size_t(i)], i, rows);

    std::vector<dbf::FieldDef> fields;
    for (auto& c : cols)
        fields.push_back(c.def);
    return std::make_unique<dbf::MemoryDataset>(compactStatement(text), std::move(fields), std::move(rows));
}

} // namespace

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
    Connection conn(dir_);
    Statement stmt = conn.prepare(text);
    std::vector<std::string> names;
    for (int i = 1, n = sqlite3_bind_parameter_count(stmt.get()); i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt.get(), i);
        names.push_back(raw ? paramKey(raw) : std::string());
    }
    return names;
}

void Query::open() {
    close();
    const std::string text = sqlText();
    if (statementKind(text) == StatementKind::CreateTable)
        throw Error("SQL \"" + compactStatement(text) +
                    "\": CREATE TABLE returns no rows; run it with execSql");
    Connection conn(dir_);
    Statement stmt = conn.prepare(text);
    if (!sqlite3_stmt_readonly(stmt.get())) conn.fail(text, "only SELECT statements can be opened");
    bindParameters(conn, stmt.get(), text, params_);
    result_ = readAll(conn, stmt.get(), text);
}

void Query::close() {
    result_.reset();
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
    Connection conn(dir_);
    Statement stmt = conn.prepare(text);
    // Tables are read-only here, and a statement that would change the connection alone (DROP,
    // ATTACH) would report a success that touched no file.
    if (!sqlite3_stmt_readonly(stmt.get()))
        conn.fail(text, "only SELECT and CREATE TABLE statements are supported");
    bindParameters(conn, stmt.get(), text, params_);
    for (;;) {
        int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) conn.fail(text, sqlite3_errmsg(conn.handle()));
    }
}

const std::vector<dbf::FieldDef>& Query::fields() const {
    static const std::vector<dbf::FieldDef> none;
    return result_ ? result_->fields() : none;
}

dbf::MemoryDataset& Query::rows() const {
    if (!result_) throw Error("SQL \"" + compactStatement(sqlText()) + "\": the query is not open");
    return *result_;
}

} // namespace sql
