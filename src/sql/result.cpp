#include "result.h"

#include "connection.h"
#include "error.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sql::detail {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kDefaultBudget = 16 * 1024 * 1024;
std::size_t g_budget = kDefaultBudget;

void putVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

std::uint64_t getVarint(const std::uint8_t*& p) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = *p++;
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

const std::uint8_t* skipCell(const std::uint8_t* p) {
    switch (*p++) {
    case Result::kInt:
    case Result::kDate:
        getVarint(p);
        return p;
    case Result::kDouble:
        return p + 8;
    case Result::kText: {
        const std::uint64_t n = getVarint(p);
        return p + n;
    }
    default:
        return p;
    }
}

// An unnamed file in the temporary directory: it goes with its descriptor, whatever ends the process.
int openTemporaryFile() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
#ifdef O_TMPFILE
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string tmpl = (dir / "korveld-result-XXXXXX").string();
    int fd2 = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd2 >= 0) ::unlink(tmpl.c_str());
    return fd2;
}

std::string errnoText() {
    return std::strerror(errno);
}

// Decimals a number needs, up to 6 (a number shown in a text column).
std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    size_t dot = s.find('.');
    if (dot != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

} // namespace

std::size_t resultMemoryBudget() {
    return g_budget;
}

void setResultMemoryBudget(std::size_t bytes) {
    g_budget = bytes ? bytes : kDefaultBudget;
}

Result::Result() {
    buf_.reserve(kBlockBytes + 1024);
}

Result::~Result() {
    if (fd_ >= 0) ::close(fd_);
}

void Result::putInt(std::int64_t v) {
    buf_.push_back(kInt);
    putVarint(buf_, (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63));
}

void Result::putDouble(double v) {
    buf_.push_back(kDouble);
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    buf_.insert(buf_.end(), b, b + 8);
}

void Result::putText(const char* p, std::size_t n) {
    buf_.push_back(kText);
    putVarint(buf_, n);
    buf_.insert(buf_.end(), reinterpret_cast<const std::uint8_t*>(p), reinterpret_cast<const std::uint8_t*>(p) + n);
}

void Result::putDate(const dbf::Date& d) {
    if (d.isNull()) return putNull();
    buf_.push_back(kDate);
    putVarint(buf_, std::uint64_t(d.y) * 512 + std::uint64_t(d.m) * 32 + std::uint64_t(d.d));
}

void Result::endRow() {
    ++bufRows_;
    ++rows_;
    if (buf_.size() >= kBlockBytes) closeBlock();
}

void Result::closeBlock() {
    if (bufRows_ == 0) return;
    Block b;
    b.firstRow = rows_ - bufRows_;
    b.rows = bufRows_;
    b.bytes = std::uint32_t(buf_.size());
    if (memBytes_ + buf_.size() <= g_budget) {
        b.data = buf_; // a copy of the right size; buf_ keeps its capacity for the next block
        memBytes_ += b.data.size();
    } else {
        b.data.swap(buf_);
        spill(b);
        buf_.reserve(kBlockBytes + 1024);
    }
    blocks_.push_back(std::move(b));
    buf_.clear();
    bufRows_ = 0;
}

void Result::spill(Block& b) {
    if (fd_ < 0) {
        fd_ = openTemporaryFile();
        if (fd_ < 0) throw Error("SQL: cannot make a temporary file for a result: " + errnoText());
    }
    const std::uint8_t* p = b.data.data();
    std::size_t left = b.data.size();
    std::uint64_t off = fileEnd_;
    while (left) {
        ssize_t n = ::pwrite(fd_, p, left, off_t(off));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Error("SQL: cannot write a result to its temporary file: " + errnoText());
        p += n;
        left -= size_t(n);
        off += std::uint64_t(n);
    }
    b.fileOffset = fileEnd_;
    fileEnd_ = off;
    std::vector<std::uint8_t>().swap(b.data);
}

void Result::finish(std::string name, std::vector<dbf::FieldDef> fields, std::vector<Convert> convert) {
    closeBlock();
    std::vector<std::uint8_t>().swap(buf_);
    name_ = std::move(name);
    fields_ = std::move(fields);
    convert_ = std::move(convert);
    convert_.resize(fields_.size(), Convert::None);
    first();
}

void Result::loadBlock(std::size_t index) const {
    if (index == block_) return;
    const Block& b = blocks_[index];
    if (!b.data.empty()) {
        blockData_ = b.data.data();
    } else {
        readBuf_.resize(b.bytes);
        std::size_t got = 0;
        while (got < b.bytes) {
            ssize_t n = ::pread(fd_, readBuf_.data() + got, b.bytes - got, off_t(b.fileOffset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Error("SQL: cannot read a result back from its temporary file: " + errnoText());
            got += size_t(n);
        }
        blockData_ = readBuf_.data();
    }
    rowStarts_.resize(b.rows);
    const std::uint8_t* p = blockData_;
    const int columns = int(fields_.size());
    for (std::uint32_t r = 0; r < b.rows; ++r) {
        rowStarts_[r] = std::uint32_t(p - blockData_);
        for (int c = 0; c < columns; ++c)
            p = skipCell(p);
    }
    block_ = index;
    cellsRow_ = UINT64_MAX;
}

void Result::seek(std::uint64_t row) const {
    if (block_ < blocks_.size()) {
        const Block& b = blocks_[block_];
        if (row >= b.firstRow && row < b.firstRow + b.rows) return;
    }
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                               [](std::uint64_t r, const Block& b) { return r < b.firstRow; });
    loadBlock(std::size_t(it - blocks_.begin()) - 1);
}

const std::uint8_t* Result::cell(int field) const {
    seek(pos_);
    if (cellsRow_ != pos_) {
        const Block& b = blocks_[block_];
        const std::uint8_t* start = blockData_ + rowStarts_[size_t(pos_ - b.firstRow)];
        const std::uint8_t* p = start;
        cellStarts_.resize(fields_.size());
        for (size_t c = 0; c < fields_.size(); ++c) {
            cellStarts_[c] = std::uint32_t(p - blockData_);
            p = skipCell(p);
        }
        cellsRow_ = pos_;
    }
    return blockData_ + cellStarts_[size_t(field)];
}

dbf::Value Result::value(int field) const {
    if (rows_ == 0 || field < 0 || field >= int(fields_.size())) return {};
    const std::uint8_t* p = cell(field);
    const Convert conv = convert_[size_t(field)];
    switch (*p++) {
    case kInt: {
        const std::uint64_t z = getVarint(p);
        const double v = double(std::int64_t((z >> 1) ^ (~(z & 1) + 1)));
        if (conv == Convert::NumberToText) return dbf::Value(numberText(v));
        return dbf::Value(v);
    }
    case kDouble: {
        double v;
        std::memcpy(&v, p, 8);
        if (conv == Convert::NumberToText) return dbf::Value(numberText(v));
        return dbf::Value(v);
    }
    case kText: {
        const std::uint64_t n = getVarint(p);
        std::string_view s(reinterpret_cast<const char*>(p), size_t(n));
        if (conv == Convert::IsoTextToDate) {
            dbf::Date d;
            return parseIsoDate(s, d) ? dbf::Value(d) : dbf::Value();
        }
        return dbf::Value(std::string(s));
    }
    case kDate: {
        const std::uint64_t v = getVarint(p);
        return dbf::Value(dbf::Date{int(v / 512), int(v / 32 % 16), int(v % 32)});
    }
    case kFalse:
        return dbf::Value(false);
    case kTrue:
        return dbf::Value(true);
    default:
        return {};
    }
}

// Navigation with the meanings of the class library's datasets (see dbf::Dataset).
void Result::first() {
    pos_ = 0;
    eof_ = bof_ = true;
    if (rows_) eof_ = false;
}

void Result::last() {
    pos_ = rows_ ? rows_ - 1 : 0;
    eof_ = true;
    bof_ = rows_ == 0;
}

void Result::next() {
    bof_ = false;
    if (pos_ + 1 < rows_)
        ++pos_;
    else
        eof_ = true;
}

void Result::prior() {
    eof_ = false;
    if (pos_ > 0)
        --pos_;
    else
        bof_ = true;
}

void Result::gotoBookmark(Bookmark b) {
    if (b < 0 || std::uint64_t(b) >= rows_) throw Error(name_ + ": bookmark out of range");
    pos_ = std::uint64_t(b);
    eof_ = bof_ = false;
}

} // namespace sql::detail
