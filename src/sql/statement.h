// Pieces of statement handling that need no database: what kind of statement a text is, the
// CREATE TABLE statements of the program, the names of result columns and of table files.
#pragma once

#include "dbf/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sql {

enum class StatementKind { Select, CreateTable, Other };

// By the first keyword; leading blanks and line breaks are skipped.
StatementKind statementKind(std::string_view text);

// The statement in one line for messages: runs of blanks and line breaks become one blank.
std::string compactStatement(std::string_view text);

struct CreateTableStatement {
    std::string file; // the table's file name, with ".dbf" added when it had no extension
    std::vector<dbf::FieldDef> fields;
};

// Parses `create table "XT123.dbf" ( CCODIART char( 7 ) , NQUANT numeric( 15,3) , ... )`.
// Column types: char/character/varchar(n), numeric/decimal/number(p[,s]), float(p[,s]),
// smallint, integer/int, date, boolean/logical/bool, memo/blob. Throws sql::Error naming the
// statement and the offending name.
CreateTableStatement parseCreateTable(std::string_view text);

// The file a table name of a statement refers to: "alba.dbf" as is, a bare "clients" with
// ".dbf" added. Empty when the name cannot be a plain file name of the directory (a path, "..",
// quotes or control characters), so that a statement never reaches outside its directory.
std::string tableFileName(std::string_view tableName);

// A valid dBase field name: a letter, then letters, digits or "_", at most 10 characters.
bool isFieldName(std::string_view name);

// The result column name the program reads: an aggregate of a field, "sum(nbase)", becomes
// "SUM_OF_NBA" (aggregate, "_OF_", field, cut to 10 characters); a plain name is upper-cased;
// anything else becomes "COLUMN" + its 1-based position.
std::string resultColumnName(std::string_view sqliteName, int position);

// For "sum(nbase)" style names: the aggregate ("SUM", "COUNT", "MIN", "MAX", "AVG") and the
// field, both upper case.
struct AggregateOf {
    std::string function;
    std::string field;
};
std::optional<AggregateOf> aggregateOf(std::string_view sqliteName);

} // namespace sql
