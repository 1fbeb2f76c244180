// Small tables made in a fresh temporary directory for each test.
#pragma once

#include "dbf/table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace sqltest {

// Owns a uniquely named directory for as long as the object lives and removes it with everything
// in it at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "korveld-sql-XXXXXX").string();
        // mkdtemp() writes the final name over the X's in place, so it needs the string's own
        // buffer, and the path is stored only afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the directory while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    bool has(const std::string& file) const {
        return std::filesystem::exists(std::filesystem::path(path_) / file);
    }

private:
    std::string path_;
};

inline dbf::FieldDef C(std::string name, int width) {
    return {std::move(name), dbf::FieldType::Character, width, 0};
}
inline dbf::FieldDef N(std::string name, int width, int decimals = 0) {
    return {std::move(name), dbf::FieldType::Numeric, width, decimals};
}
inline dbf::FieldDef D(std::string name) {
    return {std::move(name), dbf::FieldType::Date, 8, 0};
}
inline dbf::FieldDef L(std::string name) {
    return {std::move(name), dbf::FieldType::Logical, 1, 0};
}

// Creates dir/file with the fields and appends the rows (values in field order, Value() for empty).
inline void makeTable(const std::string& dir, const std::string& file,
                      const std::vector<dbf::FieldDef>& fields, const std::vector<dbf::Values>& rows) {
    dbf::Table::createTable(dir, file, fields);
    dbf::Table t;
    t.open(dir, file, dbf::OpenMode::Shared);
    for (const auto& row : rows) {
        // Each row goes through append, set and post in that order.
        t.append();
        // Null values are skipped, leaving the field as append() made it. A row may also be
        // shorter than the field list; the remaining fields stay untouched.
        for (size_t i = 0; i < row.size(); ++i)
            if (!row[i].isNull()) t.setValue(int(i), row[i]);
        t.post();
    }
}

// One column of a dataset, read from its first row to its end.
inline std::vector<std::string> column(dbf::Dataset& ds, const std::string& field) {
    // Moves the dataset's own cursor and leaves it at the end, so a caller that needs the current
    // row must position it again.
    std::vector<std::string> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.push_back(ds.value(field).toString());
    return out;
}

inline dbf::Date date(int y, int m, int d) {
    return dbf::Date{y, m, d};
}

} // namespace sqltest

namespace sqltest {

inline std::vector<long long> integers(dbf::Dataset& ds, const std::string& field) {
    // Walks the rows as column() does, with the same effect on the cursor, but compares as numbers
    // instead of text.
    std::vector<long long> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.push_back(ds.value(field).toInt());
    return out;
}

} // namespace sqltest
