// The data dictionary: every dBase table the program reads or writes, with its fields (type, width,
// decimals, Catalan and Spanish descriptions, the table whose key a field holds) and its index tags.
//
// It is the one place that fixes a table's layout. The installation generator builds from it the
// general directory "DBGEN", the company templates in "dbstru" and the rows of the three catalogues
// (tables, tags, fields); the program's own code can take field lists and tags from it (for instance
// to create or upgrade a table) instead of repeating them.
#pragma once

#include "dbf/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace install {

// Where a table lives.
enum class Location {
    General, // the general directory "DBGEN", shared by every company
    Company, // each company directory, created from its empty template in "dbstru"
    Work,    // made at run time in the program directory under a random "XT"/"XE" name, then deleted
};

// What a table is for, beyond holding rows.
enum class Kind {
    Data,           // an ordinary table
    Catalogue,      // one of the three read-only catalogues of tables, tags and fields
    LineBuffer,     // a temporary line table of "DBGEN": the lines of documents being edited
    LayoutTemplate, // the empty print layout a saved layout of "Format" is copied from
    WorkTemplate,   // the empty table a listing's work table is copied from
    WorkTable,      // a listing's work table (Location::Work)
};

// Which companies' directory holds a company table.
enum class Sharing {
    Own,      // every company keeps its own
    Clients,  // the client files: kept by the company named in CARXCLI (or the company itself)
    Articles, // the article files: kept by the company named in CARXART (or the company itself)
};

// A field that holds the key of another table (the relation catalogue's columns).
struct Relation {
    std::string parent;      // KALIEDBF: file name of the table whose key the field holds; empty: none
    std::string tag;         // TAGCAMP: the tag of this table that finds rows by the field; may be empty
    std::string parentField; // C3: the key field of the parent when its name differs; empty otherwise
    int kind = 0;            // TIPIR: 0 no check; 1 a row holding the key forbids deleting the parent row
};

struct FieldSpec {
    dbf::FieldDef def;
    // The type letter the program's tables are described with: C, N, F, D, L, M, or I for an N field
    // of small width handled as a 16-bit integer (written in the relation catalogue's TIPUS).
    char letter = 'C';
    std::string descCa; // UNOMCAMP
    std::string descEs; // UNOMCESP
    Relation relation;
};

struct TableDef {
    // The file name as the program writes it ("CLIENTS.DBF", "FmtFres.dbf", "ZAX.DLL"); names on
    // disk are compared without regard to case. A work table has a key name here instead ("XT" +
    // a random number on disk).
    std::string file;
    Location location = Location::Company;
    Kind kind = Kind::Data;
    Sharing sharing = Sharing::Own;
    std::string nameCa; // UNOM of the table catalogue, shown in the relation message
    std::string nameEs; // UNOMESP
    std::vector<FieldSpec> fields;
    std::vector<dbf::IndexDef> tags; // in catalogue order

    // The fields as the engine creates them, in file order.
    std::vector<dbf::FieldDef> fieldDefs() const;
    // Looked up without regard to case; null when absent.
    const FieldSpec* field(std::string_view name) const;
    const dbf::IndexDef* tag(std::string_view name) const;
    // The name the catalogues give the table: the file name in upper case.
    std::string catalogueName() const;
    // The production index file, as the engine names a new one: base + ".MDX" for a ".DBF" table
    // (".mdx" for ".dbf"), otherwise base + the first two letters of the extension + "X" in the
    // extension's case ("ZAX.DLL" keeps its tags in "ZAX.DLX"); an existing one is found without
    // regard to case.
    std::string indexFileName() const;
    // Whether the table catalogue (and so the reindexing run and the relation check) lists it. The
    // catalogues themselves are not listed: the run rebuilds their tags on its own and packs every
    // listed table while it reads the table catalogue. Work tables have no fixed name.
    bool catalogued() const;
};

// Every table, general directory first, then the company tables, then the work tables.
const std::vector<TableDef>& Tables();

// The table of that file name (without regard to case, and with or without a directory); null when
// the dictionary has none.
const TableDef* FindTable(std::string_view file);
// As FindTable, throwing dbf::Error when the dictionary has no such table.
const TableDef& GetTable(std::string_view file);

// The short name joined into the catalogue file names.
inline constexpr std::string_view kNomCurt = "LIZP";
// The three catalogues of the general directory.
inline constexpr std::string_view kCatalegTaules = "ZUMPlizp.DBF";
inline constexpr std::string_view kCatalegIndexs = "ZOLTlizp.DBF";
inline constexpr std::string_view kCatalegRelacions = "ZERKlizp.dbf";
// The users table (a dBase table despite its extension).
inline constexpr std::string_view kTaulaUsuaris = "ZAX.DLL";

// Field names that a key expression reads, in order of appearance ("STR(NNUMFRA,7)+STR(NNUMLIN,5)"
// gives NNUMFRA, NNUMLIN); a plain field key gives that field. Names are upper-cased.
std::vector<std::string> KeyFieldNames(std::string_view expression);

// One model row of "NUMGEN.DBF": the numbering of a numbered table, copied into a new company's
// "NUMERA.DBF".
struct NumberingRow {
    std::string table;                            // CTAULA
    std::string automatic;                        // CAUTO, "S" or "N"
    std::string fileCa, fieldCa, fileEs, fieldEs; // CARXIU, CDESCAMP, CARXIUES, CDESCAMPE
};
const std::vector<NumberingRow>& NumberingRows();

} // namespace install
