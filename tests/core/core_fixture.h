// Small fixtures for the core's tests: tables made in a temporary directory from the data
// dictionary's definitions.
#pragma once

#include "dbf/table.h"
#include "install/dictionary.h"

#include <QTemporaryDir>

#include <string>

namespace fixture {

// Creates dir/file with the dictionary's fields and tags.
inline void CreaTaula(const std::string& dir, const std::string& file) {
    const install::TableDef& def = install::GetTable(file);
    dbf::Table::createTable(dir, file, def.fieldDefs());
    if (def.tags.empty()) return;
    dbf::Table t;
    t.open(dir, file, dbf::OpenMode::Exclusive);
    for (const dbf::IndexDef& tag : def.tags) t.addIndex(tag);
}

// Appends one row given as field/value pairs.
inline void Afegeix(const std::string& dir, const std::string& file,
                    std::initializer_list<std::pair<const char*, dbf::Value>> values) {
    dbf::Table t;
    t.open(dir, file);
    t.append();
    for (const auto& [field, value] : values) t.setValue(field, value);
    t.post();
}

}  // namespace fixture
