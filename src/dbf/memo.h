// The .DBT memo file of a table.
//
// dBase IV (tables with version byte 0x8B): block 0 is the header, "next free block" in bytes 0-3 and
// the block size in bytes 20-21 (512 when zero). A memo starts on a block boundary with FF FF 08 00
// and the length (header included) as a 32-bit little-endian number, then the text; the rest of the
// last block is filler. dBase III (0x83): 512-byte blocks, the text ends with 1A 1A.
//
// The memo field of a record holds the first block's number in ten ASCII digits, blank for none.
//
// Freed memos: a memo replaced by an edit keeps its blocks (and text) until a later write reuses
// them, so the row as it was still reads its own text until the row itself changes. The free
// stretches are listed in bytes 32-511 of the header block, which dBase leaves unused: "KVFL", a
// check word, the number of entries, then (first block, blocks) pairs. Other programs append at
// the end of the file and never touch that list; a list that fails its check is ignored (the
// space is only lost, never given out twice).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // outside the file or a block that is not a memo start. A dBase IV memo is bounded by its stored
    // length and the file's size; a memo without one (dBase III) ends at its end mark, and where
    // that is missing, at the block limit(fresh) gives (the next memo's start, 0 for none; fresh
    // asks for it from the rows as they are now) or the end of the file.
    std::string read(std::uint32_t block, const std::function<std::uint32_t(bool fresh)>& limit = {}) const;

    // Stores bytes in free blocks (a freed stretch that holds them, else the end of the file) and
    // returns the first block; never in the blocks of a memo still in use. The caller holds the
    // table's header lock, so the header is read afresh here and no two writers take one block.
    std::uint32_t write(std::string_view bytes);
    // Gives the blocks of the memo at block back for reuse, once no row points to it any more.
    void release(std::uint32_t block);
    // The freed stretches, (first block, blocks), as the header lists them (for checks).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> freeList() const;

    // Blocks a memo at block occupies (for checks); 0 when the pointer is not valid.
    std::uint32_t blocksUsed(std::uint32_t block, std::string* why = nullptr) const;

    // Sets the next free block to the first one after the header (empty table).
    void truncateAll();

private:
    using FreeList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    size_t freeListCapacity() const;
    void writeFreeList(const FreeList& list);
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
