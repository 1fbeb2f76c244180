// The .DBT memo file of a table.
//
// dBase IV (tables with version byte 0x8B): block 0 is the header, "next free block" in bytes 0-3 and
// the block size in bytes 20-21 (512 when zero). A memo starts on a block boundary with FF FF 08 00
// and the length (header included) as a 32-bit little-endian number, then the text; the rest of the
// last block is filler. dBase III (0x83): 512-byte blocks, the text ends with 1A 1A.
//
// The memo field of a record holds the first block's number in ten ASCII digits, blank for none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbf {

class MemoFile {
public:
    enum class Format { DBase3, DBase4 };

    MemoFile() = default;
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;
    MemoFile(MemoFile&& o) noexcept;
    MemoFile& operator=(MemoFile&& o) noexcept;

    // Opens an existing memo file; tableName names the table in messages.
    void open(const std::string& path, Format format, const std::string& tableName, bool writable);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Writes a new, empty memo file (header block only). dbfBase is the table's name without extension.
    static void create(const std::string& path, std::string_view dbfBase, Format format = Format::DBase4,
                       unsigned blockSize = 512);

    Format format() const { return format_; }
    unsigned blockSize() const { return blockSize_; }
    int fd() const { return fd_; }
    std::uint32_t blockCount() const; // blocks in the file, header included

    // The stored bytes of the memo starting at block (code page text). Throws Error on a pointer
    // outside the file or a block that is not a memo start.
    std::string read(std::uint32_t block) const;

    // Stores bytes and returns the first block. oldBlock (0 for none) is the memo being replaced:
    // its space is reused when the new text fits in it. The caller holds the table's header lock,
    // so the next free block is read afresh here and no two writers take the same block.
    std::uint32_t write(std::string_view bytes, std::uint32_t oldBlock);

    // Blocks a memo at block occupies (for checks); 0 when the pointer is not valid.
    std::uint32_t blocksUsed(std::uint32_t block, std::string* why = nullptr) const;

    // Sets the next free block to the first one after the header (empty table).
    void truncateAll();

private:
    std::uint32_t readNextFree() const;
    void writeNextFree(std::uint32_t next);
    std::uint64_t fileSize() const;

    int fd_ = -1;
    Format format_ = Format::DBase4;
    unsigned blockSize_ = 512;
    std::string path_;
    std::string table_;
};

} // namespace dbf
