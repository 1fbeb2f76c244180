// The rows of a query result, read whole when the query opens (so they do not move when the tables
// change afterwards) but kept packed: a few bytes a value in blocks of about 64 KiB, and past a
// memory budget the blocks go to an unnamed temporary file and are read back one at a time. A large
// result costs disk space, not memory; a small one never touches the disk.
//
// A row is its cells in column order, each a tag byte and its bytes:
//   kNull; kInt, a zigzag varint; kDouble, 8 bytes; kText, a varint length and the UTF-8 bytes;
//   kDate, a varint of y * 512 + m * 32 + d; kFalse, kTrue.
// Rows never straddle blocks; a block longer than 64 KiB holds one long row (a memo text).
#pragma once

#include "dbf/dataset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sql::detail {

// Bytes of blocks a result keeps in memory before it writes them to its temporary file.
std::size_t resultMemoryBudget();
void setResultMemoryBudget(std::size_t bytes); // for tests; 0 restores the default

class Result : public dbf::Dataset {
public:
    // How a cell is handed out: as stored, or converted for a column whose field was inferred
    // from its values (ISO texts of a date column become dates, numbers of a text column texts).
    enum class Convert : std::uint8_t { None, IsoTextToDate, NumberToText };

    Result();
    ~Result() override;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    // Filling, row by row: one put per column between two endRow() calls.
    void putNull() { buf_.push_back(kNull); }
    void putInt(std::int64_t v);
    void putDouble(double v);
    void putText(const char* p, std::size_t n);
    void putDate(const dbf::Date& d);
    void putBool(bool b) { buf_.push_back(b ? kTrue : kFalse); }
    void endRow();
    // The rows are complete: sets the fields and the conversions and goes to the first row.
    void finish(std::string name, std::vector<dbf::FieldDef> fields, std::vector<Convert> convert);

    std::string name() const override { return name_; }
    bool isOpen() const override { return true; }
    const std::vector<dbf::FieldDef>& fields() const override { return fields_; }
    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    long recordCount() const override { return long(rows_); }
    dbf::Value value(int field) const override;
    using Dataset::value;
    Bookmark bookmark() const override { return pos_; }
    void gotoBookmark(Bookmark b) override;

    // Bytes held in memory by blocks, and bytes written to the temporary file.
    std::size_t memoryBytes() const { return memBytes_; }
    std::uint64_t spilledBytes() const { return fileEnd_; }

    enum Tag : std::uint8_t { kNull, kInt, kDouble, kText, kDate, kFalse, kTrue };

private:
    struct Block {
        std::uint64_t firstRow = 0;
        std::uint32_t rows = 0;
        std::uint64_t fileOffset = 0;    // where a spilled block lies in the file
        std::uint32_t bytes = 0;
        std::vector<std::uint8_t> data;  // empty once spilled
    };

    void closeBlock();
    void spill(Block& b);
    void seek(std::uint64_t row) const; // makes row the current one: loads its block, finds it
    void loadBlock(std::size_t index) const;
    const std::uint8_t* cell(int field) const;

    std::vector<std::uint8_t> buf_; // the block being filled
    std::uint32_t bufRows_ = 0;
    std::vector<Block> blocks_;
    std::size_t memBytes_ = 0;
    int fd_ = -1; // the temporary file, opened once the budget is spent
    std::uint64_t fileEnd_ = 0;

    std::string name_;
    std::vector<dbf::FieldDef> fields_;
    std::vector<Convert> convert_;
    std::uint64_t rows_ = 0;

    // The cursor. A spilled block is read into readBuf_; rowStarts_ holds the offsets of the rows
    // of the current block, cellStarts_ those of the current row's cells (filled when first asked).
    std::uint64_t pos_ = 0;
    bool eof_ = true, bof_ = true;
    mutable std::size_t block_ = SIZE_MAX;
    mutable const std::uint8_t* blockData_ = nullptr;
    mutable std::vector<std::uint8_t> readBuf_;
    mutable std::vector<std::uint32_t> rowStarts_;
    mutable std::uint64_t cellsRow_ = UINT64_MAX;
    mutable std::vector<std::uint32_t> cellStarts_;
};

} // namespace sql::detail
