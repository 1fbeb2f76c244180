// The "dbf" virtual-table module: each table a statement names is a dBase file of the
// connection's directory, read through a dbf::Table cursor. Equality and range constraints on a
// field with a single-field ascending tag are read through that tag; everything else is a scan.
// Constraints are never left to us alone (omit stays off): SQLite checks every row again, so a
// tag range only has to be a superset of the answer.
#include "connection.h"

#include "error.h"
#include "statement.h"
#include "stats.h"

#include "dbf/collation.h"
#include "dbf/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace sql {

namespace {
std::atomic<long long> g_rowsRead{0};
}

long long stats::rowsRead() {
    return g_rowsRead.load();
}
void stats::resetRowsRead() {
    g_rowsRead.store(0);
}

namespace detail {

void StatementDeleter::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    return upper(a) == upper(b);
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

void isoDate(const dbf::Date& d, char out[10]) {
    // Called for every date of every row read: no printf, no allocation.
    auto put = [&](int at, int width, int v) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            out[at + i] = char('0' + v % 10);
    };
    put(0, 4, d.y % 10000);
    out[4] = '-';
    put(5, 2, d.m % 100);
    out[7] = '-';
    put(8, 2, d.d % 100);
}

std::string isoDate(const dbf::Date& d) {
    char buf[10];
    isoDate(d, buf);
    return std::string(buf, 10);
}

bool parseIsoDate(std::string_view s, dbf::Date& out) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    auto num = [&](size_t from, size_t n, int& v) {
        v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    dbf::Date d;
    if (!num(0, 4, d.y) || !num(5, 2, d.m) || !num(8, 2, d.d)) return false;
    if (d.y < 1 || d.m < 1 || d.m > 12 || d.d < 1 || d.d > dbf::Date::daysInMonth(d.y, d.m)) return false;
    out = d;
    return true;
}

std::string declaredType(const dbf::FieldDef& f) {
    switch (f.type) {
    case dbf::FieldType::Character:
        return "CHAR(" + std::to_string(f.width) + ")";
    case dbf::FieldType::Numeric:
        return "NUMERIC(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
    case dbf::FieldType::Float:
        return "FLOAT(" + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
    case dbf::FieldType::Date:
        return "DATE TEXT"; // text affinity: ISO dates compare as text, never parsed as numbers
    case dbf::FieldType::Logical:
        return "LOGICAL";
    case dbf::FieldType::Memo:
        return "MEMO TEXT"; // "TEXT" gives the column text affinity
    }
    return "TEXT";
}

bool fieldFromDeclaredType(const char* decl, dbf::FieldDef& f) {
    if (!decl) return false;
    int a = 0, b = 0;
    if (std::sscanf(decl, "CHAR(%d)", &a) == 1) {
        f.type = dbf::FieldType::Character;
        f.width = a;
        f.decimals = 0;
    } else if (std::sscanf(decl, "NUMERIC(%d,%d)", &a, &b) == 2) {
        f.type = dbf::FieldType::Numeric;
        f.width = a;
        f.decimals = b;
    } else if (std::sscanf(decl, "FLOAT(%d,%d)", &a, &b) == 2) {
        f.type = dbf::FieldType::Float;
        f.width = a;
        f.decimals = b;
    } else if (std::strcmp(decl, "DATE TEXT") == 0) {
        f.type = dbf::FieldType::Date;
        f.width = 8;
        f.decimals = 0;
    } else if (std::strcmp(decl, "LOGICAL") == 0) {
        f.type = dbf::FieldType::Logical;
        f.width = 1;
        f.decimals = 0;
    } else if (std::strcmp(decl, "MEMO TEXT") == 0) {
        f.type = dbf::FieldType::Memo;
        f.width = 10;
        f.decimals = 0;
    } else {
        return false;
    }
    return true;
}

struct Connection::Context {
    std::string dir;
    std::string pendingName, pendingFile;                     // the table the next CREATE VIRTUAL TABLE opens
    std::map<std::string, std::vector<dbf::FieldDef>> tables; // by upper-case SQL name
    std::vector<sqlite3_vtab*> vtabs;                         // every table attached
    bool changed = false;               // a table opened in this run is not as attached
    std::vector<std::string>* reading = nullptr; // while preparing: the tables the statement reads
    std::vector<std::string> statementTables;    // those of the last statement prepared
};

struct Connection::Cached {
    std::string text;
    Statement stmt;
    std::vector<std::string> tables; // upper-case SQL names the statement reads
};

namespace {

// ---- the virtual table ------------------------------------------------------------------

struct DbfVtab : sqlite3_vtab {
    DbfVtab() : sqlite3_vtab{} {}
    Connection::Context* ctx = nullptr;
    std::string sqlName; // upper case
    std::string file;
    std::string path; // the file found, as opened
    std::vector<dbf::FieldDef> fields;
    // The order of the text fields: the table's language driver's (SQL name collationName), or
    // byte order (null, "RTRIM") for a driver without one.
    const dbf::Collation* collation = nullptr;
    const char* collationName = "RTRIM";
    struct Tag {
        std::string name;
        int field;
        bool languageOrder; // a text tag in the order of `collation`
    };
    std::vector<Tag> tags;
    std::vector<int> tagOfField; // per field: the slot in tags, or -1
    double rows = 0;
    std::vector<std::unique_ptr<dbf::Table>> idle; // opened cursors kept for the next xOpen (this run)

    std::unique_ptr<dbf::Table> takeTable();
};

// The single-field ascending tags a table's reads can go through, by field.
void usableTags(const std::vector<dbf::FieldDef>& fields, const std::vector<dbf::IndexDef>& defs,
                std::vector<DbfVtab::Tag>& tags, std::vector<int>& tagOfField) {
    tags.clear();
    tagOfField.assign(fields.size(), -1);
    for (const auto& d : defs) {
        // A unique tag holds one row per key and a descending one runs backwards: neither
        // can stand for a plain range of rows.
        if (d.unique || d.descending) continue;
        std::string expr = upper(d.expression);
        while (!expr.empty() && expr.back() == ' ')
            expr.pop_back();
        while (!expr.empty() && expr.front() == ' ')
            expr.erase(expr.begin());
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].type == dbf::FieldType::Memo || fields[i].type == dbf::FieldType::Logical) continue;
            if (upper(fields[i].name) == expr && tagOfField[i] < 0) {
                tagOfField[i] = int(tags.size());
                tags.push_back({d.name, int(i), d.languageOrder});
            }
        }
    }
}

std::vector<dbf::IndexDef> indexDefsOf(const dbf::Table& t) {
    try {
        return t.indexDefs();
    } catch (const dbf::Error&) {
        return {}; // no usable index: every read is a scan
    }
}

bool sameFields(const std::vector<dbf::FieldDef>& a, const std::vector<dbf::FieldDef>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].width != b[i].width ||
            a[i].decimals != b[i].decimals)
            return false;
    return true;
}

std::unique_ptr<dbf::Table> DbfVtab::takeTable() {
    std::unique_ptr<dbf::Table> t;
    if (!idle.empty()) {
        t = std::move(idle.back());
        idle.pop_back();
        if (!t->suspended()) return t; // closed earlier in this run: checked then
        t->resume();
    } else {
        t = std::make_unique<dbf::Table>();
        t->open(ctx->dir, file, dbf::OpenMode::Shared);
    }
    // The statement was planned for the table as attached: another layout or other tags need a
    // new plan.
    std::vector<DbfVtab::Tag> nowTags;
    std::vector<int> nowOfField;
    usableTags(t->fields(), indexDefsOf(*t), nowTags, nowOfField);
    bool same = sameFields(t->fields(), fields) && nowTags.size() == tags.size();
    for (size_t i = 0; same && i < tags.size(); ++i)
        same = nowTags[i].name == tags[i].name && nowTags[i].field == tags[i].field &&
               nowTags[i].languageOrder == tags[i].languageOrder;
    if (!same) {
        ctx->changed = true;
        throw Error(file + ": the table changed while the statement was prepared");
    }
    return t;
}

struct DbfCursor : sqlite3_vtab_cursor {
    DbfCursor() : sqlite3_vtab_cursor{} {}
    std::unique_ptr<dbf::Table> table;
    bool rowsOnly = false; // counting down the live rows left in place of moving the table
    long rowsLeft = 0, rowsTotal = 0;
    // "field LIKE '%text%'": rows whose stored text lacks the text are passed over unread (SQLite
    // still checks the rows handed to it).
    int likeField = -1;
    std::string likeText;
    // Where each field lies in a record, and the current row's bytes (null when none).
    struct Column {
        dbf::FieldType type;
        int offset, width;
    };
    std::vector<Column> columns;
    const std::uint8_t* rec = nullptr;

    void layOut() {
        columns.clear();
        int offset = 1;
        for (const auto& f : table->fields()) {
            columns.push_back({f.type, offset, f.width});
            offset += f.width;
        }
    }
    void noteRow() { rec = table->eof() ? nullptr : table->rawRecord(); }

    bool passes() const {
        if (likeField < 0) return true;
        const std::uint8_t* r = table->rawRecord();
        if (!r) return false;
        const Column& col = columns[size_t(likeField)];
        std::string_view s(reinterpret_cast<const char*>(r) + col.offset, size_t(col.width));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
            s.remove_suffix(1);
        return memmem(s.data(), s.size(), likeText.data(), likeText.size()) != nullptr;
    }
    // Moves on from the current row to the first that passes.
    void skipRejected() {
        while (likeField >= 0 && !table->eof() && !passes())
            table->next();
    }
};

DbfVtab* vt(sqlite3_vtab* v) {
    return static_cast<DbfVtab*>(v);
}
DbfCursor* cur(sqlite3_vtab_cursor* c) {
    return static_cast<DbfCursor*>(c);
}

void setError(sqlite3_vtab* v, const std::string& msg) {
    sqlite3_free(v->zErrMsg);
    v->zErrMsg = sqlite3_mprintf("%s", msg.c_str());
}

// The SQL name of a code page's collation, and its comparison on UTF-8 texts.
const char* collationName(dbf::CodePage cp) {
    switch (cp) {
    case dbf::CodePage::Cp437:
        return "DBF_CP437";
    case dbf::CodePage::Cp850:
        return "DBF_CP850";
    case dbf::CodePage::Cp1252:
        break;
    }
    return "DBF_CP1252";
}

int collateTexts(void* collation, int na, const void* a, int nb, const void* b) {
    return dbf::collateUtf8(*static_cast<const dbf::Collation*>(collation),
                            std::string_view(static_cast<const char*>(a), size_t(na)),
                            std::string_view(static_cast<const char*>(b), size_t(nb)));
}

// The plan of xBestIndex in idxNum: bits 0-2 the tag constraints used (kEq, or kLow and/or kHigh),
// the bits above them the tag's slot; kRowsOnly alone: a scan that reads no field at all
// (count(*)), answered from the live-row count without visiting the rows.
constexpr int kEq = 1, kLow = 2, kHigh = 4;
constexpr int kRowsOnly = 1 << 28;
// Bits kLikeShift and up: 1 + the text field of a LIKE whose pattern is the last argument.
constexpr int kLikeShift = 19, kLikeMask = 0x1FF, kSlotMask = 0xFFFF;

// The literal of a pattern "%text%" of plain ASCII text (no other wildcard), which then occurs
// in the stored bytes of every text that matches, whatever the table's code page; false for any
// other pattern.
bool likeLiteral(const unsigned char* p, size_t n, std::string& out) {
    if (n < 3 || p[0] != '%' || p[n - 1] != '%') return false;
    out.assign(reinterpret_cast<const char*>(p) + 1, n - 2);
    for (unsigned char c : out)
        if (c == '%' || c == '_' || c >= 0x80 || c == 0) return false;
    return true;
}

// Rows for the planner's costs, from the file's size: counting live rows would read the table.
double estimatedRows(const dbf::Table& t) {
    size_t recordLength = 1;
    for (const auto& f : t.fields())
        recordLength += size_t(f.width);
    std::error_code ec;
    auto bytes = std::filesystem::file_size(t.path(), ec);
    return ec ? 1000.0 : double(bytes) / double(recordLength);
}

int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
    auto* ctx = static_cast<Connection::Context*>(aux);
    try {
        auto v = std::make_unique<DbfVtab>();
        v->ctx = ctx;
        v->sqlName = upper(ctx->pendingName);
        v->file = ctx->pendingFile;
        auto first = std::make_unique<dbf::Table>();
        dbf::Table& t = *first;
        t.open(ctx->dir, v->file, dbf::OpenMode::Shared);
        v->path = t.path();
        v->fields = t.fields();
        v->rows = estimatedRows(t);
        usableTags(v->fields, indexDefsOf(t), v->tags, v->tagOfField);
        v->idle.push_back(std::move(first));

        v->collation = dbf::collationOfDriver(t.languageDriver());
        if (v->collation) v->collationName = collationName(v->collation->codePage);
        std::string schema = "CREATE TABLE x(";
        for (size_t i = 0; i < v->fields.size(); ++i) {
            const auto& f = v->fields[i];
            if (i) schema += ", ";
            schema += quoteIdentifier(f.name) + " " + declaredType(f);
            // Texts compare as the tags order them, without regard to trailing blanks, as
            // blank-padded fields did.
            if (f.type == dbf::FieldType::Character || f.type == dbf::FieldType::Memo)
                schema += std::string(" COLLATE ") + v->collationName;
        }
        schema += ")";
        if (int rc = sqlite3_declare_vtab(db, schema.c_str()); rc != SQLITE_OK) {
            *err = sqlite3_mprintf("%s: cannot declare its fields (%s)", v->file.c_str(), sqlite3_errmsg(db));
            return rc;
        }
        ctx->tables[upper(ctx->pendingName)] = v->fields;
        ctx->vtabs.push_back(v.get());
        *out = v.release(); // SQLite owns it until xDisconnect
        return SQLITE_OK;
    } catch (const std::exception& e) {
        *err = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int xDisconnect(sqlite3_vtab* v) {
    std::unique_ptr<DbfVtab> owned(vt(v));
    auto& all = owned->ctx->vtabs;
    all.erase(std::remove(all.begin(), all.end(), v), all.end());
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* pv, sqlite3_index_info* info) {
    DbfVtab* v = vt(pv);
    struct Pick {
        int eq = -1, low = -1, high = -1;
    };
    std::vector<Pick> picks(v->tags.size());
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.iColumn < 0 || c.iColumn >= int(v->fields.size())) continue;
        int slot = v->tagOfField[size_t(c.iColumn)];
        if (slot < 0) continue;
        // A text constraint goes to the tag only where the tag finds every row it may hold: an
        // equality under any collation that equal field bytes satisfy; a range under the order
        // the tag is in (the table's collation on a language-ordered tag; on a byte-ordered tag
        // of a table without one, tagRange() takes plain ASCII bounds only).
        bool rangeOk = true;
        if (v->fields[size_t(c.iColumn)].type == dbf::FieldType::Character) {
            const char* coll = sqlite3_vtab_collation(info, i);
            const bool tableOrder = !coll || sameNoCase(coll, v->collationName);
            const bool plain = coll && (sameNoCase(coll, "RTRIM") || sameNoCase(coll, "BINARY"));
            if (!tableOrder && !plain) continue;
            const bool languageTag = v->tags[size_t(slot)].languageOrder;
            rangeOk = v->collation ? tableOrder && languageTag : !languageTag;
        }
        Pick& p = picks[size_t(slot)];
        switch (c.op) {
        case SQLITE_INDEX_CONSTRAINT_EQ:
            if (p.eq < 0) p.eq = i;
            break;
        case SQLITE_INDEX_CONSTRAINT_GT:
        case SQLITE_INDEX_CONSTRAINT_GE:
            if (p.low < 0 && rangeOk) p.low = i;
            break;
        case SQLITE_INDEX_CONSTRAINT_LT:
        case SQLITE_INDEX_CONSTRAINT_LE:
            if (p.high < 0 && rangeOk) p.high = i;
            break;
        default:
            break;
        }
    }
    int like = -1;
    for (int i = 0; i < info->nConstraint && like < 0; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_LIKE && c.iColumn >= 0 &&
            c.iColumn < int(v->fields.size()) && v->fields[size_t(c.iColumn)].type == dbf::FieldType::Character)
            like = i;
    }
    int best = -1, bestScore = 0;
    for (size_t s = 0; s < picks.size(); ++s) {
        const Pick& p = picks[s];
        int score = p.eq >= 0 ? 3 : (p.low >= 0 && p.high >= 0) ? 2 : (p.low >= 0 || p.high >= 0) ? 1 : 0;
        if (score > bestScore) {
            best = int(s);
            bestScore = score;
        }
    }
    const double n = v->rows + 1;
    // The LIKE's pattern comes after the tag's bounds.
    auto addLike = [&](int nextArg) {
        if (like < 0) return;
        info->aConstraintUsage[like].argvIndex = nextArg;
        info->idxNum |= (info->aConstraint[like].iColumn + 1) << kLikeShift;
    };
    if (best < 0) {
        info->idxNum = info->colUsed == 0 ? kRowsOnly : 0;
        if (info->idxNum == 0) addLike(1);
        info->estimatedCost = n * 2;
        info->estimatedRows = sqlite3_int64(n);
        return SQLITE_OK;
    }
    const Pick& p = picks[size_t(best)];
    int flags = 0;
    if (p.eq >= 0) {
        flags = kEq;
        info->aConstraintUsage[p.eq].argvIndex = 1;
        info->estimatedRows = sqlite3_int64(std::max(1.0, n / 100));
    } else {
        int arg = 1;
        if (p.low >= 0) {
            flags |= kLow;
            info->aConstraintUsage[p.low].argvIndex = arg++;
        }
        if (p.high >= 0) {
            flags |= kHigh;
            info->aConstraintUsage[p.high].argvIndex = arg++;
        }
        info->estimatedRows = sqlite3_int64(std::max(1.0, n / (flags == (kLow | kHigh) ? 8 : 3)));
    }
    info->idxNum = (best << 3) | flags;
    addLike(flags == kEq ? 2 : 1 + ((flags & kLow) ? 1 : 0) + ((flags & kHigh) ? 1 : 0));
    info->estimatedCost = double(info->estimatedRows) + std::log2(n);
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* pv, sqlite3_vtab_cursor** out) {
    try {
        auto c = std::make_unique<DbfCursor>();
        c->table = vt(pv)->takeTable();
        c->layOut();
        *out = c.release(); // SQLite owns it until xClose
        return SQLITE_OK;
    } catch (const std::exception& e) {
        setError(pv, e.what());
        return SQLITE_ERROR;
    }
}

int xClose(sqlite3_vtab_cursor* pc) {
    std::unique_ptr<DbfCursor> c(cur(pc));
    if (c->table) vt(c->pVtab)->idle.push_back(std::move(c->table));
    return SQLITE_OK;
}

// The largest and smallest numbers an N or F field of that shape can hold.
bool numberLimits(const dbf::FieldDef& f, double& lo, double& hi) {
    int intDigits = f.decimals > 0 ? f.width - f.decimals - 1 : f.width;
    if (intDigits < 2 || intDigits > 18) return false;
    double step = std::pow(10.0, -f.decimals);
    hi = std::pow(10.0, intDigits) - step;
    lo = -(std::pow(10.0, intDigits - 1) - step);
    return true;
}

bool isAscii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A constraint value as a key value of the field; false when it does not match the field's
// kind (SQLite then compares across kinds, which a tag cannot answer).
bool keyValue(const dbf::FieldDef& f, sqlite3_value* arg, dbf::Value& out) {
    int t = sqlite3_value_type(arg);
    switch (f.type) {
    case dbf::FieldType::Character:
        if (t != SQLITE_TEXT) return false;
        out = dbf::Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(arg)),
                                     size_t(sqlite3_value_bytes(arg))));
        return true;
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float:
        if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return false;
        out = dbf::Value(sqlite3_value_double(arg));
        return true;
    case dbf::FieldType::Date: {
        if (t != SQLITE_TEXT) return false;
        dbf::Date d;
        if (!parseIsoDate(reinterpret_cast<const char*>(sqlite3_value_text(arg)), d)) return false;
        out = dbf::Value(d);
        return true;
    }
    default:
        return false;
    }
}

// Builds the tag range of a plan; false when the plan's values cannot be put in the key. A text
// range on a tag in the table's collation may be open at one end (low or high left null).
bool tagRange(const dbf::FieldDef& f, bool languageOrder, int flags, int argc, sqlite3_value** argv,
              dbf::Value& low, dbf::Value& high) {
    if (flags & kEq) {
        if (argc < 1 || !keyValue(f, argv[0], low)) return false;
        high = low;
        if (f.isNumber()) {
            double lo, hi;
            if (!numberLimits(f, lo, hi)) return false;
            double v = low.toDouble();
            if (v < lo || v > hi) return false;
        }
        return true;
    }
    int arg = 0;
    bool hasLow = flags & kLow, hasHigh = flags & kHigh;
    if (hasLow && (arg >= argc || !keyValue(f, argv[arg++], low))) return false;
    if (hasHigh && (arg >= argc || !keyValue(f, argv[arg++], high))) return false;
    switch (f.type) {
    case dbf::FieldType::Character:
        if (languageOrder) return true; // SQLite compares as the tag orders
        // Tag order is the code page's byte order and SQLite's is UTF-8's; they agree on rows
        // compared with plain ASCII bounds only.
        if (!hasLow || !hasHigh) return false;
        return isAscii(low.toString()) && isAscii(high.toString());
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float: {
        double lo, hi;
        if (!numberLimits(f, lo, hi)) return false;
        double a = hasLow ? low.toDouble() : lo, b = hasHigh ? high.toDouble() : hi;
        if (a > hi || b < lo) return false;
        low = dbf::Value(std::max(a, lo));
        high = dbf::Value(std::min(b, hi));
        return true;
    }
    case dbf::FieldType::Date:
        if (!hasLow) low = dbf::Value(dbf::Date{1, 1, 1});
        if (!hasHigh) high = dbf::Value(dbf::Date{9999, 12, 31});
        return true;
    default:
        return false;
    }
}

void countRow(DbfCursor* c) {
    if (!c->table->eof()) g_rowsRead.fetch_add(1, std::memory_order_relaxed);
}

void startScan(dbf::Table& t) {
    if (t.hasRange()) t.cancelRange();
    if (!t.indexName().empty()) t.setIndexName("");
    t.first();
}

int xFilter(sqlite3_vtab_cursor* pc, int idxNum, const char*, int argc, sqlite3_value** argv) {
    DbfCursor* c = cur(pc);
    DbfVtab* v = vt(c->pVtab);
    dbf::Table& t = *c->table;
    try {
        c->rowsOnly = idxNum == kRowsOnly;
        if (c->rowsOnly) {
            startScan(t);
            c->rowsTotal = c->rowsLeft = t.recordCount();
            g_rowsRead.fetch_add(c->rowsTotal, std::memory_order_relaxed);
            return SQLITE_OK;
        }
        const int likeField = ((idxNum >> kLikeShift) & kLikeMask) - 1;
        c->likeField = -1;
        if (likeField >= 0 && argc > 0 && sqlite3_value_type(argv[argc - 1]) == SQLITE_TEXT &&
            likeLiteral(sqlite3_value_text(argv[argc - 1]), size_t(sqlite3_value_bytes(argv[argc - 1])),
                        c->likeText))
            c->likeField = likeField;
        if (likeField >= 0) --argc;
        int flags = idxNum & 7;
        size_t slot = size_t((idxNum >> 3) & kSlotMask);
        dbf::Value low, high;
        bool keyed = false;
        if (flags && slot < v->tags.size()) {
            const auto& tag = v->tags[slot];
            if (tagRange(v->fields[size_t(tag.field)], tag.languageOrder, flags, argc, argv, low, high)) {
                try {
                    if (!sameNoCase(t.indexName(), tag.name)) t.setIndexName(tag.name);
                    const auto bound = [](const dbf::Value& b) {
                        return b.kind() == dbf::Value::Kind::Null ? dbf::Values{} : dbf::Values{b};
                    };
                    t.setRange(bound(low), bound(high));
                    t.first();
                    keyed = true;
                } catch (const dbf::LockError&) {
                    throw;
                } catch (const dbf::Error&) {
                    keyed = false; // the key does not take the value: read it all
                }
            }
        }
        if (!keyed) startScan(t);
        c->skipRejected();
        c->noteRow();
        countRow(c);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        setError(c->pVtab, e.what());
        return SQLITE_ERROR;
    }
}

int xNext(sqlite3_vtab_cursor* pc) {
    DbfCursor* c = cur(pc);
    if (c->rowsOnly) {
        --c->rowsLeft;
        return SQLITE_OK;
    }
    try {
        c->table->next();
        c->skipRejected();
        c->noteRow();
        countRow(c);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        setError(c->pVtab, e.what());
        return SQLITE_ERROR;
    }
}

int xEof(sqlite3_vtab_cursor* pc) {
    DbfCursor* c = cur(pc);
    if (c->rowsOnly) return c->rowsLeft <= 0 ? 1 : 0;
    return c->table->eof() ? 1 : 0;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// A number as SQLite gets it: whole numbers as integers.
void resultNumber(sqlite3_context* ctx, double d) {
    if (d == std::floor(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

// Trailing blanks (and zero bytes) of a stored text, eight at a time.
size_t trimmedLength(const char* p, size_t n) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p + n - 8, 8);
        if (w != kBlanks) break;
        n -= 8;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

bool isAsciiBytes(const char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// A stored number of up to 15 digits, "-123.450" and the like, read exactly: the digits as a
// whole number divided by a power of ten is the correctly rounded value, as a full parse gives.
// False for anything else (exponents, damage, more digits), which goes to the full parse.
bool plainNumber(std::string_view s, sqlite3_context* ctx) {
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr sqlite3_int64 kIntPow10[] = {1,         10,         100,         1000,
                                                  10000,     100000,     1000000,     10000000,
                                                  100000000, 1000000000, 10000000000, 100000000000,
                                                  1000000000000, 10000000000000, 100000000000000, 1000000000000000};
    size_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) ++i;
    sqlite3_int64 n = 0;
    int digits = 0, fraction = -1;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            if (++digits > 15) return false;
            n = n * 10 + (ch - '0');
            if (fraction >= 0) ++fraction;
        } else if (ch == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    if (fraction <= 0 || n % kIntPow10[fraction] == 0) {
        const sqlite3_int64 whole = fraction <= 0 ? n : n / kIntPow10[fraction];
        sqlite3_result_int64(ctx, negative ? -whole : whole);
    } else {
        const double d = double(n) / kPow10[fraction];
        sqlite3_result_double(ctx, negative ? -d : d);
    }
    return true;
}

// Hands a field of the current row to SQLite straight from its stored bytes, as value() would
// decode it but without a Value or a string per cell (this runs for every column of every row).
// False for what it leaves to value(): memos, no current row.
bool resultRaw(const DbfCursor& c, sqlite3_context* ctx, int col) {
    if (!c.rec || col < 0 || col >= int(c.columns.size())) return false;
    const DbfCursor::Column& f = c.columns[size_t(col)];
    const char* p = reinterpret_cast<const char*>(c.rec) + f.offset;
    const std::string_view raw(p, size_t(f.width));
    switch (f.type) {
    case dbf::FieldType::Character: {
        const size_t n = trimmedLength(p, size_t(f.width));
        if (isAsciiBytes(p, n)) {
            sqlite3_result_text(ctx, p, int(n), SQLITE_TRANSIENT);
        } else {
            const std::string u = dbf::toUtf8(c.table->codePage(), std::string_view(p, n));
            sqlite3_result_text(ctx, u.data(), int(u.size()), SQLITE_TRANSIENT);
        }
        return true;
    }
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float: {
        // Numbers are stored right-aligned: the leading blanks go eight at a time.
        size_t lead = 0;
        while (lead + 8 <= raw.size()) {
            std::uint64_t w;
            std::memcpy(&w, p + lead, 8);
            if (w != 0x2020202020202020ull) break;
            lead += 8;
        }
        std::string_view s = trimBlanks(raw.substr(lead));
        if (s.empty()) {
            sqlite3_result_null(ctx);
            return true;
        }
        if (s[0] == '+') s.remove_prefix(1);
        if (!s.empty() && plainNumber(s, ctx)) return true;
        double d = 0;
        auto [q, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        // Overflow asterisks and other damage read as no value rather than a wrong one.
        if (ec != std::errc() || q == s.data() || !std::isfinite(d))
            sqlite3_result_null(ctx);
        else
            resultNumber(ctx, d);
        return true;
    }
    case dbf::FieldType::Date: {
        int v[8];
        for (int i = 0; i < 8; ++i) {
            const char ch = p[i];
            if (ch < '0' || ch > '9') {
                sqlite3_result_null(ctx);
                return true;
            }
            v[i] = ch - '0';
        }
        const dbf::Date d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
        if (d.m < 1 || d.m > 12 || d.d < 1 || d.y < 1 || d.d > dbf::Date::daysInMonth(d.y, d.m)) {
            sqlite3_result_null(ctx);
            return true;
        }
        // Already in the order of the ISO form: only the dashes go in.
        const char iso[10] = {p[0], p[1], p[2], p[3], '-', p[4], p[5], '-', p[6], p[7]};
        sqlite3_result_text(ctx, iso, 10, SQLITE_TRANSIENT);
        return true;
    }
    case dbf::FieldType::Logical:
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            sqlite3_result_int(ctx, 1);
            break;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            sqlite3_result_int(ctx, 0);
            break;
        default:
            sqlite3_result_null(ctx);
        }
        return true;
    case dbf::FieldType::Memo:
        return false;
    }
    return false;
}

int xColumn(sqlite3_vtab_cursor* pc, sqlite3_context* ctx, int col) {
    DbfCursor* c = cur(pc);
    if (c->rowsOnly) { // planned as reading no field
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    try {
        if (resultRaw(*c, ctx, col)) return SQLITE_OK;
        dbf::Value val = c->table->value(col);
        switch (val.kind()) {
        case dbf::Value::Kind::Null:
            sqlite3_result_null(ctx);
            break;
        case dbf::Value::Kind::Text: {
            const std::string& s = *val.text();
            sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
            break;
        }
        case dbf::Value::Kind::Number: {
            double d = val.toDouble();
            if (d == std::floor(d) && std::fabs(d) < 9.0e15)
                sqlite3_result_int64(ctx, sqlite3_int64(d));
            else
                sqlite3_result_double(ctx, d);
            break;
        }
        case dbf::Value::Kind::Date: {
            dbf::Date d = val.toDate();
            if (d.isNull()) {
                sqlite3_result_null(ctx);
            } else {
                char iso[10];
                isoDate(d, iso);
                sqlite3_result_text(ctx, iso, 10, SQLITE_TRANSIENT);
            }
            break;
        }
        case dbf::Value::Kind::Bool:
            sqlite3_result_int(ctx, val.toBool() ? 1 : 0);
            break;
        }
        return SQLITE_OK;
    } catch (const std::exception& e) {
        setError(c->pVtab, e.what());
        return SQLITE_ERROR;
    }
}

int xRowid(sqlite3_vtab_cursor* pc, sqlite3_int64* rowid) {
    DbfCursor* c = cur(pc);
    // Counting rows needs no record number; the position stands for one.
    *rowid = c->rowsOnly ? sqlite3_int64(c->rowsTotal - c->rowsLeft + 1) : c->table->recNo();
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    return m;
}

const sqlite3_module g_module = makeModule();

// ---- LIKE -----------------------------------------------------------------------------

// The bytes of the UTF-8 character at s[i]; a malformed byte stands for itself.
inline size_t charLength(const unsigned char* s, size_t i, size_t n) {
    const unsigned char c = s[i];
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return i + len > n ? 1 : len;
}

// A LIKE pattern compiled once per statement: "%" any run, "_" one character, the escape character
// makes the next one literal. Case counts, as it did in the original engine. Matching runs on the
// UTF-8 bytes: a literal begins with a lead byte, so it can only meet the text at a character's
// start, and "%" steps back a whole character at a time.
struct LikePattern {
    static constexpr short kAny = -1, kOne = -2;
    std::string source, escape;
    std::vector<short> ops;
    std::string inner;      // "%text%" with no other wildcard: the text, searched for directly
    bool contains = false;

    LikePattern(const unsigned char* p, size_t n, const unsigned char* esc, size_t escLen)
        : source(reinterpret_cast<const char*>(p), n), escape(reinterpret_cast<const char*>(esc), escLen) {
        bool literalOnly = true;
        for (size_t i = 0; i < n;) {
            const size_t len = charLength(p, i, n);
            if (escLen && len == escLen && std::memcmp(p + i, esc, len) == 0) {
                // The escape character makes the next one literal; a last one stands for itself.
                if (i + len < n) i += len;
                const size_t l2 = charLength(p, i, n);
                for (size_t k = 0; k < l2; ++k)
                    ops.push_back(short(p[i + k]));
                i += l2;
                literalOnly = false; // keep the general path for escapes
                continue;
            }
            if (p[i] == '%')
                ops.push_back(kAny);
            else if (p[i] == '_')
                ops.push_back(kOne);
            else
                for (size_t k = 0; k < len; ++k)
                    ops.push_back(short(p[i + k]));
            i += len;
        }
        if (literalOnly && ops.size() >= 2 && ops.front() == kAny && ops.back() == kAny) {
            contains = true;
            for (size_t i = 1; i + 1 < ops.size() && contains; ++i) {
                if (ops[i] < 0) contains = false;
                else inner += char(ops[i]);
            }
        }
    }

    bool matches(const unsigned char* s, size_t n) const {
        if (contains)
            return inner.empty() || memmem(s, n, inner.data(), inner.size()) != nullptr;
        const size_t np = ops.size(), none = size_t(-1);
        size_t pi = 0, si = 0, starP = none, starS = 0;
        while (si < n) {
            if (pi < np) {
                const short op = ops[pi];
                if (op == kAny) {
                    starP = ++pi;
                    starS = si;
                    continue;
                }
                if (op == kOne) {
                    ++pi;
                    si += charLength(s, si, n);
                    continue;
                }
                if (op == short(s[si])) {
                    ++pi;
                    ++si;
                    continue;
                }
            }
            if (starP == none) return false;
            pi = starP;
            starS += charLength(s, starS, n);
            si = starS;
        }
        while (pi < np && ops[pi] == kAny)
            ++pi;
        return pi == np;
    }
};

size_t utf8Characters(const unsigned char* s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; i += charLength(s, i, n))
        ++count;
    return count;
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // like(pattern, text[, escape]) as SQLite calls it for "text LIKE pattern [ESCAPE e]".
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const unsigned char* esc = nullptr;
    size_t escLen = 0;
    if (argc == 3) {
        esc = sqlite3_value_text(argv[2]);
        escLen = size_t(sqlite3_value_bytes(argv[2]));
        if (utf8Characters(esc, escLen) != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
    }
    const unsigned char* pat = sqlite3_value_text(argv[0]);
    const size_t patLen = size_t(sqlite3_value_bytes(argv[0]));
    auto* compiled = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled || compiled->source.size() != patLen ||
        std::memcmp(compiled->source.data(), pat, patLen) != 0 || compiled->escape.size() != escLen ||
        (escLen && std::memcmp(compiled->escape.data(), esc, escLen) != 0)) {
        compiled = new LikePattern(pat, patLen, esc, escLen);
        sqlite3_set_auxdata(ctx, 0, compiled, [](void* p) { delete static_cast<LikePattern*>(p); });
        // SQLite may drop it at once (a pattern that is not constant): ask again.
        compiled = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!compiled) {
            LikePattern once(pat, patLen, esc, escLen);
            const unsigned char* txt = sqlite3_value_text(argv[1]);
            return sqlite3_result_int(ctx, once.matches(txt, size_t(sqlite3_value_bytes(argv[1]))) ? 1 : 0);
        }
    }
    const unsigned char* txt = sqlite3_value_text(argv[1]);
    sqlite3_result_int(ctx, compiled->matches(txt, size_t(sqlite3_value_bytes(argv[1]))) ? 1 : 0);
}

} // namespace

namespace {

// Notes the tables a statement reads while it is prepared.
int noteReads(void* aux, int action, const char* table, const char*, const char*, const char*) {
    auto* ctx = static_cast<Connection::Context*>(aux);
    if (action == SQLITE_READ && table && ctx->reading) {
        std::string name = upper(table);
        if (std::find(ctx->reading->begin(), ctx->reading->end(), name) == ctx->reading->end())
            ctx->reading->push_back(std::move(name));
    }
    return SQLITE_OK;
}

// Statements kept prepared per connection.
constexpr size_t kCachedStatements = 32;

} // namespace

// ---- the connection ---------------------------------------------------------------------

Connection::Connection(std::string directory)
    : dir_(std::move(directory)), ctx_(std::make_unique<Context>()) {
    ctx_->dir = dir_;
    // A connection serves one statement run on one thread: no locking inside SQLite.
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw Error("SQL: cannot start the SQL engine: " + msg);
    }
    int rc = sqlite3_create_module_v2(db_, "dbf", &g_module, ctx_.get(), nullptr);
    for (dbf::CodePage cp : {dbf::CodePage::Cp437, dbf::CodePage::Cp850, dbf::CodePage::Cp1252})
        if (rc == SQLITE_OK)
            rc = sqlite3_create_collation_v2(db_, collationName(cp), SQLITE_UTF8,
                                             const_cast<dbf::Collation*>(&dbf::collationOf(cp)), collateTexts,
                                             nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db_, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        likeFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_set_authorizer(db_, noteReads, ctx_.get());
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db_, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw Error("SQL: cannot start the SQL engine: " + msg);
    }
}

Connection::~Connection() {
    cached_.clear();
    sqlite3_close(db_);
}


sqlite3_stmt* Connection::prepareCached(const std::string& text) {
    for (size_t i = cached_.size(); i-- > 0;) {
        if (cached_[i]->text != text) continue;
        if (i + 1 != cached_.size()) std::rotate(cached_.begin() + long(i), cached_.begin() + long(i) + 1, cached_.end());
        ctx_->statementTables = cached_.back()->tables;
        return cached_.back()->stmt.get();
    }
    auto c = std::make_unique<Cached>();
    c->text = text;
    c->stmt = prepare(text);
    c->tables = ctx_->statementTables;
    if (cached_.size() >= kCachedStatements) cached_.erase(cached_.begin());
    cached_.push_back(std::move(c));
    return cached_.back()->stmt.get();
}

void Connection::endRun() {
    for (const auto& c : cached_) {
        sqlite3_reset(c->stmt.get());
        sqlite3_clear_bindings(c->stmt.get());
    }
    // Every cursor is back among its table's idle ones now: they give up their locks (other
    // stations see the tables closed) and keep their files for the next run, one or two a table.
    for (sqlite3_vtab* v : ctx_->vtabs) {
        auto& idle = vt(v)->idle;
        if (idle.size() > 2) idle.resize(2);
        for (auto& t : idle)
            t->suspend();
    }
    ctx_->changed = false;
}

bool Connection::tablesChanged() const {
    return ctx_->changed;
}

namespace {

// The connections of this thread not in use, most recently used last.
constexpr size_t kKeptConnections = 4;
std::vector<std::unique_ptr<Connection>>& keptConnections() {
    thread_local std::vector<std::unique_ptr<Connection>> kept;
    return kept;
}

} // namespace

ConnectionLease::ConnectionLease(const std::string& directory, bool mayReuse) {
    auto& kept = keptConnections();
    for (size_t i = kept.size(); mayReuse && i-- > 0;) {
        if (kept[i]->directory() != directory) continue;
        conn_ = std::move(kept[i]);
        kept.erase(kept.begin() + long(i));
        reused_ = true;
        return;
    }
    conn_ = std::make_unique<Connection>(directory);
}

ConnectionLease::~ConnectionLease() {
    conn_->endRun();
    if (!keep_) return;
    auto& kept = keptConnections();
    // One kept connection per directory: the newest.
    for (size_t i = kept.size(); i-- > 0;)
        if (kept[i]->directory() == conn_->directory()) kept.erase(kept.begin() + long(i));
    if (kept.size() >= kKeptConnections) kept.erase(kept.begin());
    kept.push_back(std::move(conn_));
}

void Connection::fail(const std::string& statement, const std::string& what) const {
    throw Error("SQL error in \"" + compactStatement(statement) + "\": " + what);
}

Statement Connection::prepare(const std::string& text) {
    static const std::string kNoTable = "no such table: ";
    for (int attempt = 0; attempt < 64; ++attempt) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        std::vector<std::string> reads;
        ctx_->reading = &reads;
        int rc = sqlite3_prepare_v2(db_, text.c_str(), int(text.size()), &raw, &tail);
        ctx_->reading = nullptr;
        ctx_->statementTables = std::move(reads);
        Statement stmt(raw);
        if (rc == SQLITE_OK) {
            if (!stmt) fail(text, "empty statement");
            for (const char* p = tail; p && *p; ++p)
                if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
                    fail(text, "only one statement can run at a time");
            return stmt;
        }
        std::string msg = sqlite3_errmsg(db_);
        if (msg.compare(0, kNoTable.size(), kNoTable) != 0) fail(text, msg);
        std::string name = msg.substr(kNoTable.size());
        std::string file = tableFileName(name);
        if (file.empty() || ctx_->tables.count(upper(name)) || !dbf::Table::exists(dir_, file))
            fail(text, msg + " (no file " + (file.empty() ? name : file) + " in " + dir_ + ")");
        ctx_->pendingName = name;
        ctx_->pendingFile = file;
        std::string create = "CREATE VIRTUAL TABLE " + quoteIdentifier(name) + " USING dbf";
        char* err = nullptr;
        if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : sqlite3_errmsg(db_);
            sqlite3_free(err);
            fail(text, "table " + name + ": " + why);
        }
    }
    fail(text, "too many tables");
}

const std::vector<dbf::FieldDef>* Connection::tableFields(std::string_view tableName) const {
    auto it = ctx_->tables.find(upper(tableName));
    return it == ctx_->tables.end() ? nullptr : &it->second;
}

std::vector<std::string> Connection::statementFiles() const {
    std::vector<std::string> files;
    const auto& mine = ctx_->statementTables;
    for (sqlite3_vtab* v : ctx_->vtabs)
        if (std::find(mine.begin(), mine.end(), vt(v)->sqlName) != mine.end())
            files.push_back(vt(v)->path);
    return files;
}

const dbf::FieldDef* Connection::findField(std::string_view fieldName) const {
    std::string u = upper(fieldName);
    for (const auto& [name, fields] : ctx_->tables) {
        // Only the statement's own tables: the connection may know others from earlier runs.
        const auto& mine = ctx_->statementTables;
        if (std::find(mine.begin(), mine.end(), name) == mine.end()) continue;
        for (const auto& f : fields)
            if (upper(f.name) == u) return &f;
    }
    return nullptr;
}

} // namespace detail
} // namespace sql
