// Helpers of the report tests: a ranged view over in-memory rows (what a table with a range
// gives a report), row builders and the page-dump helpers.
#pragma once

#include "dbf/memory_dataset.h"
#include "report/report.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The rows of a MemoryDataset that a range lets through, with the cursor rules of a dataset.
class RangeView : public dbf::Dataset {
public:
    explicit RangeView(const dbf::MemoryDataset& rows) : src_(rows) { setRange({}); }

    // Only the rows for which `keep` holds; every row when it is empty. Goes to the first row.
    void setRange(std::function<bool(const dbf::Values&)> keep) {
        visible_.clear();
        for (size_t i = 0; i < src_.rows().size(); ++i)
            if (!keep || keep(src_.rows()[i])) visible_.push_back(i);
        first();
    }

    std::string name() const override { return src_.name(); }
    bool isOpen() const override { return open_; }
    void setOpen(bool o) { open_ = o; }
    const std::vector<dbf::FieldDef>& fields() const override { return src_.fields(); }
    void first() override {
        pos_ = 0;
        bof_ = true;
        eof_ = visible_.empty();
    }
    void last() override {
        pos_ = visible_.empty() ? 0 : long(visible_.size()) - 1;
        eof_ = true;
        bof_ = visible_.empty();
    }
    void next() override {
        bof_ = false;
        if (pos_ + 1 < long(visible_.size()))
            ++pos_;
        else
            eof_ = true;
    }
    void prior() override {
        eof_ = false;
        if (pos_ > 0)
            --pos_;
        else
            bof_ = true;
    }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    long recordCount() const override { return long(visible_.size()); }
    dbf::Value value(int field) const override {
        if (visible_.empty()) return {};
        const dbf::Values& row = src_.rows()[visible_[size_t(pos_)]];
        return field >= 0 && field < int(row.size()) ? row[size_t(field)] : dbf::Value();
    }
    using dbf::Dataset::value;
    Bookmark bookmark() const override { return visible_.empty() ? -1 : Bookmark(visible_[size_t(pos_)]); }
    void gotoBookmark(Bookmark b) override {
        for (size_t i = 0; i < visible_.size(); ++i)
            if (Bookmark(visible_[i]) == b) {
                pos_ = long(i);
                eof_ = bof_ = false;
                return;
            }
        throw dbf::Error(name() + ": bookmark out of range");
    }

private:
    const dbf::MemoryDataset& src_;
    std::vector<size_t> visible_;
    long pos_ = 0;
    bool eof_ = true, bof_ = true, open_ = true;
};

inline dbf::FieldDef charField(std::string name, int width) {
    return {std::move(name), dbf::FieldType::Character, width, 0};
}
inline dbf::FieldDef numField(std::string name, int width, int decimals = 0) {
    return {std::move(name), dbf::FieldType::Numeric, width, decimals};
}

// The tests' formatter: numbers with a mask print with two decimals, everything else as is.
inline std::string twoDecimals(const dbf::Value& v, const std::string& mask) {
    if (v.kind() != dbf::Value::Kind::Number || mask.empty()) return v.toString();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v.toDouble());
    return buf;
}

inline std::string money(double v) {
    return twoDecimals(v, "#,##0.00");
}

// Texts of a page, top to bottom and left to right, as one string per item.
inline std::vector<std::string> texts(const report::Document& doc, int page) {
    std::vector<std::string> out;
    for (const report::PageItem& it : doc.pages[size_t(page)].items)
        if (it.kind == report::PageItem::Kind::Text) out.push_back(it.text.toStdString());
    return out;
}

inline bool pageHasText(const report::Document& doc, int page, const std::string& t) {
    for (const std::string& s : texts(doc, page))
        if (s == t) return true;
    return false;
}

inline const report::PageItem* findText(const report::Document& doc, int page, const std::string& t) {
    for (const report::PageItem& it : doc.pages[size_t(page)].items)
        if (it.kind == report::PageItem::Kind::Text && it.text.toStdString() == t) return &it;
    return nullptr;
}

// Compares a document's dump with a fixture; KORVELD_WRITE_DUMPS=1 writes the actual dump beside
// the build so that a changed layout can be reviewed and copied over the fixture.
inline void expectDump(const report::Document& doc, const std::string& fixture) {
    const std::string actual = doc.dump();
    QFile f(QString::fromStdString(std::string(KORVELD_TEST_FIXTURES) + "/" + fixture));
    if (qEnvironmentVariableIntValue("KORVELD_WRITE_DUMPS") == 1) {
        QFile out(QString::fromStdString(std::string(KORVELD_TEST_BINARY_DIR) + "/" + fixture));
        if (out.open(QIODevice::WriteOnly)) out.write(actual.data(), qint64(actual.size()));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing fixture " << fixture;
    const std::string expected = f.readAll().toStdString();
    EXPECT_EQ(expected, actual) << "dump differs from " << fixture;
}

} // namespace testsupport
