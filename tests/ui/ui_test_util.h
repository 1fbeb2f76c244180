// Helpers shared by the forms-layer tests: an editable in-memory table, a dataset that counts what is
// read, and a scoped temporary directory.
#pragma once

#include "dbf/dataset.h"
#include "ui/dataset.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace uitest {

// An editable table held in memory, ordered by one key field (or by position), with the cursor
// rules of the engine: first() sets bof, last() sets eof, next() past the end sets eof and stays.
// Deleted rows are skipped. Bookmarks are physical row numbers.
class MemoryTable : public dbf::Dataset, public ui::Cursor {
public:
    // rows_ is declared before deleted_, so it is already filled when its size is read here.
    // reorder() must run before first(), which reads order_ to set eof. That call also counts, so
    // moves starts at 1.
    MemoryTable(std::vector<dbf::FieldDef> fields, std::vector<dbf::Values> rows = {})
        : fields_(std::move(fields)), rows_(std::move(rows)), deleted_(rows_.size(), false) {
        reorder();
        first();
    }

    // Cursor
    dbf::Dataset& rows() override { return *this; }
    bool canModify() const override { return true; }
    void append() override {
        buffer_ = dbf::Values(fields_.size());
        editing_ = Mode::Insert;
    }
    void edit() override {
        if (editLocked) throw dbf::LockError("memtable: record locked by another station");
        buffer_ = rows_[size_t(phys())];
        editing_ = Mode::Edit;
    }
    // A forced failure throws before anything changes: the edit stays open with its buffer, and a
    // later post() or cancel() still works on it.
    void post() override {
        if (failPost) throw dbf::Error("memtable: cannot write");
        if (editing_ == Mode::Insert) {
            rows_.push_back(buffer_);
            deleted_.push_back(false);
            const long p = long(rows_.size()) - 1;
            reorder();
            pos_ = indexOf(p);
        } else if (editing_ == Mode::Edit) {
            // The physical number is taken before reorder(), because a changed key can move the
            // row. With keys 10, 20, 30, changing 10 to 25 turns order_ from 0, 1, 2 into 1, 0, 2,
            // and pos_ follows the row from 0 to 1.
            const long p = phys();
            rows_[size_t(p)] = buffer_;
            reorder();
            pos_ = indexOf(p);
        }
        editing_ = Mode::None;
        eof_ = bof_ = false;
        ++posts;
    }
    void cancel() override { editing_ = Mode::None; }
    void deleteRecord() override {
        // The row is flagged and kept in rows_, so the physical numbers, and with them the
        // bookmarks of other rows, stay valid.
        deleted_[size_t(phys())] = true;
        const long keep = pos_;
        reorder();
        // Keeping the position lands on the row that followed the deleted one. After the last of
        // three rows is deleted, pos_ 2 is cut to 1; after the only row, pos_ is -1 and both flags
        // are set.
        pos_ = std::min(keep, long(order_.size()) - 1);
        eof_ = order_.empty();
        bof_ = order_.empty();
    }
    void setValue(int f, const dbf::Value& v) override {
        if (editing_ == Mode::None) throw dbf::Error("memtable: not editing");
        buffer_[size_t(f)] = v;
    }
    std::string indexName() const override { return tag_; }
    // A tag is the name of the key field itself; an empty one returns to physical order. The
    // current row is remembered by physical number, so the cursor stays on it when its position
    // changes.
    void setIndexName(const std::string& tag) override {
        const long p = order_.empty() ? -1 : phys();
        tag_ = tag;
        keyField_ = tag.empty() ? -1 : fieldIndex(tag);
        reorder();
        if (p >= 0) pos_ = indexOf(p);
    }
    std::vector<std::string> indexFields() const override {
        return keyField_ < 0 ? std::vector<std::string>{}
                             : std::vector<std::string>{fields_[size_t(keyField_)].name};
    }
    // Compares the first key value alone. A miss leaves position and flags untouched; with
    // duplicate keys the hit is the lowest physical row. Throws when no index is set.
    bool findKey(const dbf::Values& key) override {
        const long i = lowerBound(key.at(0));
        if (i >= long(order_.size()) ||
            compare(rows_[size_t(order_[size_t(i)])][size_t(keyField_)], key[0]) != 0)
            return false;
        pos_ = i;
        eof_ = bof_ = false;
        return true;
    }
    // Lands on the first row whose key is not below the one sought, or on the last row with eof
    // set. With keys 10, 20, 30, seeking 15 gives pos_ 1; seeking 40 gives pos_ 2 and eof.
    void findNearest(const dbf::Values& key) override {
        const long i = lowerBound(key.at(0));
        if (order_.empty()) return;
        pos_ = std::min(i, long(order_.size()) - 1);
        eof_ = i >= long(order_.size());
        bof_ = false;
    }

    // Dataset
    std::string name() const override { return "MEMTABLE.DBF"; }
    bool isOpen() const override { return true; }
    const std::vector<dbf::FieldDef>& fields() const override { return fields_; }
    void first() override {
        ++moves;
        pos_ = 0;
        bof_ = true;
        eof_ = order_.empty();
    }
    void last() override {
        ++moves;
        pos_ = order_.empty() ? 0 : long(order_.size()) - 1;
        eof_ = true;
        bof_ = order_.empty();
    }
    void next() override {
        ++moves;
        bof_ = false;
        if (pos_ + 1 < long(order_.size()))
            ++pos_;
        else
            eof_ = true;
    }
    // After next() has run past the end, pos_ is still on the last row, so prior() goes to the row
    // before it, not back to the last one.
    void prior() override {
        ++moves;
        eof_ = false;
        if (pos_ > 0)
            --pos_;
        else
            bof_ = true;
    }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    long recordCount() const override { return long(order_.size()); }
    // During an edit or insert, reads come from buffer_, so unposted values are visible. The empty
    // check protects phys(), which would index order_ out of range.
    dbf::Value value(int field) const override {
        if (editing_ != Mode::None) return buffer_[size_t(field)];
        if (order_.empty()) return {};
        return rows_[size_t(phys())][size_t(field)];
    }
    using dbf::Dataset::value;
    Bookmark bookmark() const override { return order_.empty() ? -1 : phys(); }
    // Throws for a deleted row and for the -1 that bookmark() gives on an empty table; the cursor
    // then stays put, though the move is counted.
    void gotoBookmark(Bookmark b) override {
        ++moves;
        const long i = indexOf(long(b));
        if (i < 0) throw dbf::Error("memtable: no such row");
        pos_ = i;
        eof_ = bof_ = false;
    }

    // What the tests look at.
    const std::vector<dbf::Values>& physical() const { return rows_; }
    long liveCount() const { return long(order_.size()); }
    // Goes up even when a move leaves the position unchanged; key searches and the repositioning
    // in post() are not counted.
    long moves = 0;
    long posts = 0;
    bool failPost = false;
    bool editLocked = false;

private:
    enum class Mode { None, Edit, Insert };
    long phys() const { return order_[size_t(pos_)]; }
    long indexOf(long p) const {
        auto it = std::find(order_.begin(), order_.end(), p);
        return it == order_.end() ? -1 : long(it - order_.begin());
    }
    // One numeric side is enough for a numeric comparison: 9 sorts before 10, while as text "10"
    // would come before "9".
    static int compare(const dbf::Value& a, const dbf::Value& b) {
        if (a.kind() == dbf::Value::Kind::Number || b.kind() == dbf::Value::Kind::Number) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const std::string x = a.toString(), y = b.toString();
        return x.compare(0, std::string::npos, y) < 0 ? -1 : x == y ? 0 : 1;
    }
    long lowerBound(const dbf::Value& k) const {
        if (keyField_ < 0) throw dbf::Error("memtable: no index");
        long i = 0;
        while (i < long(order_.size()) && compare(rows_[size_t(order_[size_t(i)])][size_t(keyField_)], k) < 0)
            ++i;
        return i;
    }
    // Rebuilds order_ without touching pos_, so callers must set the position again. The list
    // starts in physical order and the sort is stable, which keeps equal keys in that order.
    void reorder() {
        order_.clear();
        for (long i = 0; i < long(rows_.size()); ++i)
            if (!deleted_[size_t(i)]) order_.push_back(i);
        if (keyField_ >= 0)
            std::stable_sort(order_.begin(), order_.end(), [&](long a, long b) {
                return compare(rows_[size_t(a)][size_t(keyField_)], rows_[size_t(b)][size_t(keyField_)]) < 0;
            });
    }

    std::vector<dbf::FieldDef> fields_;
    std::vector<dbf::Values> rows_;
    std::vector<bool> deleted_;
    std::vector<long> order_;
    long pos_ = 0;
    bool eof_ = true, bof_ = true;
    std::string tag_;
    int keyField_ = -1;
    Mode editing_ = Mode::None;
    dbf::Values buffer_;
};

// A second cursor object on the same in-memory table (a record form's own table on the list's file).
class SharedCursor : public ui::Cursor {
public:
    explicit SharedCursor(MemoryTable& t) : t_(t) {}
    // Hands out the table itself, so position, flags and an open edit are shared with its other
    // users. The table must outlive this object, which holds just a reference.
    dbf::Dataset& rows() override { return t_; }
    bool canModify() const override { return true; }
    void append() override { t_.append(); }
    void edit() override { t_.edit(); }
    void post() override { t_.post(); }
    void cancel() override { t_.cancel(); }
    void deleteRecord() override { t_.deleteRecord(); }
    void setValue(int f, const dbf::Value& v) override { t_.setValue(f, v); }
    std::string indexName() const override { return t_.indexName(); }
    void setIndexName(const std::string& tag) override { t_.setIndexName(tag); }
    std::vector<std::string> indexFields() const override { return t_.indexFields(); }
    bool findKey(const dbf::Values& k) override { return t_.findKey(k); }
    void findNearest(const dbf::Values& k) override { t_.findNearest(k); }

private:
    MemoryTable& t_;
};
inline std::unique_ptr<ui::Cursor> share(MemoryTable& t) {
    return std::make_unique<SharedCursor>(t);
}

// A large read-only dataset whose rows are made up from their number: nothing is stored, and every
// move and value read is counted.
class CountingDataset : public dbf::Dataset {
public:
    explicit CountingDataset(long n) : n_(n) {
        fields_ = {{"NCODI", dbf::FieldType::Numeric, 7, 0}, {"CNOM", dbf::FieldType::Character, 30, 0}};
        first();
    }
    std::string name() const override { return "BIG"; }
    bool isOpen() const override { return true; }
    const std::vector<dbf::FieldDef>& fields() const override { return fields_; }
    void first() override { ++moves, pos_ = 0, bof_ = true, eof_ = n_ == 0; }
    // On an empty dataset pos_ becomes -1, with eof and bof both set.
    void last() override { ++moves, pos_ = n_ - 1, eof_ = true, bof_ = n_ == 0; }
    void next() override {
        ++moves;
        bof_ = false;
        if (pos_ + 1 < n_)
            ++pos_;
        else
            eof_ = true;
    }
    void prior() override {
        ++moves;
        eof_ = false;
        if (pos_ > 0)
            --pos_;
        else
            bof_ = true;
    }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    long recordCount() const override { return n_; }
    dbf::Value value(int f) const override {
        ++reads;
        if (f == 0) return dbf::Value(double(pos_ + 1));
        return dbf::Value("ROW " + std::to_string(pos_ + 1));
    }
    using dbf::Dataset::value;
    // Bookmarks are offset from positions, so the two are not interchangeable: position 5 has
    // bookmark 1005, and gotoBookmark() takes the same 1000 off without a range check.
    Bookmark bookmark() const override { return pos_ + 1000; }
    void gotoBookmark(Bookmark b) override {
        ++moves;
        pos_ = long(b) - 1000;
        eof_ = bof_ = false;
    }
    long position() const { return pos_; }
    // Mutable because value() is const yet has to count.
    mutable long reads = 0;
    long moves = 0;

private:
    std::vector<dbf::FieldDef> fields_;
    long n_, pos_ = 0;
    bool eof_ = true, bof_ = true;
};

inline dbf::FieldDef C(const char* n, int w) {
    return {n, dbf::FieldType::Character, w, 0};
}
inline dbf::FieldDef N(const char* n, int w, int d = 0) {
    return {n, dbf::FieldType::Numeric, w, d};
}
// Eight characters hold a date as YYYYMMDD.
inline dbf::FieldDef D(const char* n) {
    return {n, dbf::FieldType::Date, 8, 0};
}
inline dbf::FieldDef L(const char* n) {
    return {n, dbf::FieldType::Logical, 1, 0};
}
inline dbf::FieldDef M(const char* n) {
    return {n, dbf::FieldType::Memo, 10, 0};
}

} // namespace uitest
