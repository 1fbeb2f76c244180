// A read-only dataset over rows held in memory: a query's snapshot result, and small fixtures.
#pragma once

#include "dataset.h"

#include <utility>

namespace dbf {

class MemoryDataset : public Dataset {
public:
    MemoryDataset() = default;
    MemoryDataset(std::string name, std::vector<FieldDef> fields, std::vector<Values> rows = {})
        : name_(std::move(name)), fields_(std::move(fields)), rows_(std::move(rows)), open_(true) {
        first();
    }

    void addRow(Values row) { rows_.push_back(std::move(row)); }
    void setOpen(bool open) { open_ = open; if (open) first(); }
    const std::vector<Values>& rows() const { return rows_; }

    std::string name() const override { return name_; }
    bool isOpen() const override { return open_; }
    const std::vector<FieldDef>& fields() const override { return fields_; }

    void first() override { pos_ = 0; eof_ = bof_ = rows_.empty(); if (!rows_.empty()) bof_ = true; }
    void last() override {
        eof_ = rows_.empty();
        bof_ = rows_.empty();
        pos_ = rows_.empty() ? 0 : long(rows_.size()) - 1;
        if (!rows_.empty()) eof_ = true;
    }
    void next() override {
        bof_ = false;
        if (pos_ + 1 < long(rows_.size())) ++pos_;
        else eof_ = true;
    }
    void prior() override {
        eof_ = false;
        if (pos_ > 0) --pos_;
        else bof_ = true;
    }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    long recordCount() const override { return long(rows_.size()); }

    Value value(int field) const override {
        if (rows_.empty() || field < 0 || field >= int(fields_.size()))
            return {};
        const Values& row = rows_[size_t(pos_)];
        return field < int(row.size()) ? row[size_t(field)] : Value();
    }
    using Dataset::value;

    Bookmark bookmark() const override { return pos_; }
    void gotoBookmark(Bookmark b) override {
        if (b < 0 || b >= Bookmark(rows_.size())) throw Error(name_ + ": bookmark out of range");
        pos_ = long(b);
        eof_ = bof_ = false;
    }

private:
    std::string name_;
    std::vector<FieldDef> fields_;
    std::vector<Values> rows_;
    long pos_ = 0;
    bool eof_ = true, bof_ = true;
    bool open_ = false;
};

}  // namespace dbf
