#include "statement.h"

#include "error.h"

#include <cctype>
#include <set>

namespace sql {

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string_view firstWord(std::string_view text, size_t& pos) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    size_t start = pos;
    while (pos < text.size() && isWordChar(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// Tokens of a CREATE TABLE statement.
struct Token {
    enum Kind { End, Word, Quoted, Punct } kind = End;
    std::string text;
};

class Lexer {
public:
    Lexer(std::string_view text) : s_(text) {}

    Token next() {
        while (pos_ < s_.size() && isBlank(s_[pos_]))
            ++pos_;
        if (pos_ >= s_.size()) return {};
        char c = s_[pos_];
        if (c == '"' || c == '\'' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::string out;
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size()) throw std::runtime_error("unterminated name");
                if (s_[pos_] == close) {
                    if (close != ']' && pos_ + 1 < s_.size() && s_[pos_ + 1] == close) {
                        out += close;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                out += s_[pos_++];
            }
            return {Token::Quoted, out};
        }
        if (c == '(' || c == ')' || c == ',') {
            ++pos_;
            return {Token::Punct, std::string(1, c)};
        }
        // A bare table name may hold a dot ("XT1.dbf"); a column type is letters and digits.
        size_t start = pos_;
        while (pos_ < s_.size() && !isBlank(s_[pos_]) && s_[pos_] != '(' && s_[pos_] != ')' &&
               s_[pos_] != ',' && s_[pos_] != '"' && s_[pos_] != '\'')
            ++pos_;
        return {Token::Word, std::string(s_.substr(start, pos_ - start))};
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

int parseCount(const Token& t) {
    if (t.kind != Token::Word || t.text.empty() || t.text.size() > 4) return -1;
    int n = 0;
    for (char c : t.text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

StatementKind statementKind(std::string_view text) {
    size_t pos = 0;
    std::string w = upper(firstWord(text, pos));
    if (w == "SELECT" || w == "WITH" || w == "VALUES") return StatementKind::Select;
    if (w == "CREATE") {
        if (upper(firstWord(text, pos)) == "TABLE") return StatementKind::CreateTable;
    }
    return StatementKind::Other;
}

std::string compactStatement(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool isFieldName(std::string_view name) {
    if (name.empty() || name.size() > 10) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!isWordChar(c) || static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string tableFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return {};
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '"' || c == ':' || u < 0x20 || u == 0x7f) return {};
    }
    if (name.find("..") != std::string_view::npos) return {};
    if (name.find('.') == std::string_view::npos) return std::string(name) + ".dbf";
    return std::string(name);
}

CreateTableStatement parseCreateTable(std::string_view text) {
    const std::string stmt = compactStatement(text);
    auto fail = [&](const std::string& why) -> Error {
        return Error("CREATE TABLE: " + why + " in \"" + stmt + "\"");
    };

    Lexer lex(text);
    Token t;
    try {
        if (upper(lex.next().text) != "CREATE" || upper(lex.next().text) != "TABLE")
            throw fail("not a CREATE TABLE");
        Token name = lex.next();
        if (name.kind != Token::Word && name.kind != Token::Quoted) throw fail("no table name");
        CreateTableStatement out;
        out.file = tableFileName(name.text);
        if (out.file.empty()) throw fail("invalid table name \"" + name.text + "\"");

        if (lex.next().text != "(") throw fail("\"(\" expected after the table name " + name.text);
        std::set<std::string> seen;
        for (;;) {
            Token col = lex.next();
            if (col.kind != Token::Word && col.kind != Token::Quoted) throw fail("column name expected");
            if (!isFieldName(col.text)) throw fail("invalid column name \"" + col.text + "\"");
            dbf::FieldDef f;
            f.name = upper(col.text);
            if (!seen.insert(f.name).second) throw fail("duplicate column " + f.name);

            Token type = lex.next();
            std::string ty = upper(type.text);
            if (type.kind != Token::Word) throw fail("type expected for column " + f.name);
            Token after = lex.next();
            std::vector<int> args;
            if (after.text == "(") {
                for (;;) {
                    Token n = lex.next();
                    int v = parseCount(n);
                    if (v < 0)
                        throw fail("size of column " + f.name + " is not a number: \"" + n.text + "\"");
                    args.push_back(v);
                    Token sep = lex.next();
                    if (sep.text == ")") break;
                    if (sep.text != ",") throw fail("\")\" expected after the size of column " + f.name);
                }
                after = lex.next();
            }
            auto sizes = [&](size_t lo, size_t hi) {
                if (args.size() < lo || args.size() > hi)
                    throw fail("wrong number of sizes for column " + f.name + " of type " + ty);
            };
            if (ty == "CHAR" || ty == "CHARACTER" || ty == "VARCHAR") {
                sizes(1, 1);
                f.type = dbf::FieldType::Character;
                f.width = args[0];
                if (f.width < 1 || f.width > 254)
                    throw fail("width of column " + f.name + " must be 1 to 254");
            } else if (ty == "NUMERIC" || ty == "DECIMAL" || ty == "NUMBER" || ty == "FLOAT") {
                sizes(ty == "FLOAT" ? 0 : 1, 2);
                f.type = ty == "FLOAT" ? dbf::FieldType::Float : dbf::FieldType::Numeric;
                f.width = args.empty() ? 20 : args[0];
                f.decimals = args.size() > 1 ? args[1] : (args.empty() ? 4 : 0);
                if (f.width < 1 || f.width > 20) throw fail("width of column " + f.name + " must be 1 to 20");
                if (f.decimals > 0 && f.decimals > f.width - 2)
                    throw fail("column " + f.name + " has more decimals than its width holds");
            } else if (ty == "SMALLINT") {
                sizes(0, 0);
                f.type = dbf::FieldType::Numeric;
                f.width = 6;
            } else if (ty == "INTEGER" || ty == "INT") {
                sizes(0, 0);
                f.type = dbf::FieldType::Numeric;
                f.width = 11;
            } else if (ty == "DATE") {
                sizes(0, 0);
                f.type = dbf::FieldType::Date;
                f.width = 8;
            } else if (ty == "BOOLEAN" || ty == "LOGICAL" || ty == "BOOL") {
                sizes(0, 0);
                f.type = dbf::FieldType::Logical;
                f.width = 1;
            } else if (ty == "MEMO" || ty == "BLOB") {
                sizes(0, 1);
                f.type = dbf::FieldType::Memo;
                f.width = 10;
            } else {
                throw fail("unknown type \"" + type.text + "\" of column " + f.name);
            }
            out.fields.push_back(f);

            if (after.text == ")") break;
            if (after.text != ",") throw fail("\",\" or \")\" expected after column " + f.name);
        }
        Token rest = lex.next();
        if (rest.kind != Token::End) throw fail("unexpected \"" + rest.text + "\" after the column list");
        return out;
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw fail(e.what());
    }
}

std::optional<AggregateOf> aggregateOf(std::string_view name) {
    size_t pos = 0;
    std::string fn = upper(firstWord(name, pos));
    if (fn != "SUM" && fn != "COUNT" && fn != "MIN" && fn != "MAX" && fn != "AVG") return std::nullopt;
    auto skip = [&] {
        while (pos < name.size() && isBlank(name[pos]))
            ++pos;
    };
    skip();
    if (pos >= name.size() || name[pos] != '(') return std::nullopt;
    ++pos;
    size_t save = pos;
    if (upper(firstWord(name, pos)) != "DISTINCT") pos = save;
    skip();
    std::string field;
    if (pos < name.size() && name[pos] == '"') {
        size_t end = name.find('"', pos + 1);
        if (end == std::string_view::npos) return std::nullopt;
        field = std::string(name.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    } else if (pos < name.size() && name[pos] == '*') {
        field = "*";
        ++pos;
    } else {
        field = std::string(firstWord(name, pos));
        // "t.FIELD": the field after the table's name
        if (pos < name.size() && name[pos] == '.') {
            ++pos;
            field = std::string(firstWord(name, pos));
        }
    }
    skip();
    if (field.empty() || pos >= name.size() || name[pos] != ')') return std::nullopt;
    ++pos;
    skip();
    if (pos != name.size()) return std::nullopt;
    if (field != "*" && !isFieldName(field)) return std::nullopt;
    return AggregateOf{fn, upper(field)};
}

std::string resultColumnName(std::string_view name, int position) {
    if (auto agg = aggregateOf(name)) {
        if (agg->field == "*") return agg->function;
        return (agg->function + "_OF_" + agg->field).substr(0, 10);
    }
    if (isFieldName(name)) return upper(name);
    return "COLUMN" + std::to_string(position);
}

} // namespace sql
