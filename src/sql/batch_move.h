// Batch moves: rows of any dataset (a table or a query result) appended to a table, or copied
// into a new table with the source's fields.
//
// Append maps fields by name (or by the mappings given); a row that does not convert into the
// destination (a text in a number field, a number too wide for its field) is not appended: it
// goes to a problem table in the destination's directory, and is counted. Each move makes a problem
// table of its own, named after "problem.dbf" with a random number ("problem40213.dbf"), so that
// two stations moving into one directory never write into, or delete, each other's.
// Copy creates the destination with the source's fields and writes every row; an existing
// destination is replaced only once the new table is complete.
// From a table into a table of the same code page, a field of the same type, width and decimals
// is copied as stored (no decoding and encoding) whenever its bytes are those writing its value
// would give; other bytes (a number not in the written form, a damaged date) go through the value.
#pragma once

#include "error.h"

#include "dbf/dataset.h"
#include "dbf/table.h"

#include <string>
#include <vector>

namespace sql {

enum class BatchMode { Append, Copy };

class BatchMove {
public:
    // Append into an open table (the caller's cursor stays its own; refresh it afterwards).
    BatchMove(dbf::Dataset& source, dbf::Table& destination);
    // Copy into dir/file, created from the source's fields.
    BatchMove(dbf::Dataset& source, std::string destinationDir, std::string destinationFile);

    BatchMode mode() const { return mode_; }

    // A mapping is "FIELD" (same name on both sides) or "DEST=SOURCE". With no mappings every
    // source field that the destination also has is moved.
    void clearMappings() { mappings_.clear(); }
    void addMapping(std::string mapping) { mappings_.push_back(std::move(mapping)); }
    const std::vector<std::string>& mappings() const { return mappings_; }

    // The name the problem table is made after; empty keeps no problem rows (they are still counted).
    void setProblemTableName(std::string file) { problemTable_ = std::move(file); }
    const std::string& problemTableName() const { return problemTable_; }
    // The problem table the last execute() made in the destination's directory; empty when it made
    // none.
    const std::string& problemTableFile() const { return problemFile_; }

    // Moves the rows from the source's first row on. Throws sql::Error before anything is
    // written when no field maps, or a mapping names a missing field; a lock refused or a
    // file error ends the move with what was already written kept.
    void execute();

    long movedCount() const { return moved_; }
    long problemCount() const { return problems_; }

private:
    struct Pair {
        int source;
        int destination;
        bool stored = false; // a table's field copied as stored when its bytes are as written
    };
    std::vector<Pair> resolve(const std::vector<dbf::FieldDef>& destinationFields) const;
    const dbf::Table* markStored(std::vector<Pair>& pairs, const dbf::Table& destination) const;
    void moveRow(const std::vector<Pair>& pairs, const dbf::Table* table, dbf::Table& destination) const;
    void executeAppend();
    void executeCopy();

    dbf::Dataset& source_;
    dbf::Table* destination_ = nullptr;
    std::string dir_, file_;
    BatchMode mode_;
    std::vector<std::string> mappings_;
    std::string problemTable_ = "problem.dbf";
    std::string problemFile_;
    long moved_ = 0, problems_ = 0;
};

} // namespace sql
