// The .DBT memo file.
#include "memo.h"

#include "fileio.h"
#include "value.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace dbf {

namespace {

constexpr std::uint8_t kBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::uint32_t kMaxMemo = 64u << 20; // larger "memos" are damage, not text

std::uint32_t blocksFor(std::uint64_t bytes, unsigned bs) {
    return std::uint32_t((bytes + bs - 1) / bs);
}

} // namespace

MemoFile::~MemoFile() {
    close();
}

MemoFile::MemoFile(MemoFile&& o) noexcept
    : fd_(o.fd_), format_(o.format_), blockSize_(o.blockSize_), path_(std::move(o.path_)),
      table_(std::move(o.table_)) {
    o.fd_ = -1;
}

MemoFile& MemoFile::operator=(MemoFile&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
        format_ = o.format_;
        blockSize_ = o.blockSize_;
        path_ = std::move(o.path_);
        table_ = std::move(o.table_);
    }
    return *this;
}

void MemoFile::open(const std::string& path, Format format, const std::string& tableName, bool writable) {
    close();
    table_ = tableName;
    path_ = path;
    UniqueFd fd(::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (!fd) throw Error(tableName + ": cannot open memo file " + path + ": " + errnoText());
    std::uint8_t h[32] = {};
    if (preadFull(fd.get(), h, sizeof h, 0) < 24) throw Error(tableName + ": memo file header is too short");
    format_ = format;
    blockSize_ = 512;
    if (format_ == Format::DBase4) {
        const unsigned bs = getLe16(h + 20);
        if (bs != 0) blockSize_ = bs;
        if (blockSize_ < 32) throw Error(tableName + ": memo file has a bad block size");
    }
    fd_ = fd.release();
}

void MemoFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void MemoFile::create(const std::string& path, std::string_view dbfBase, Format format, unsigned blockSize) {
    if (format == Format::DBase3) blockSize = 512;
    std::vector<std::uint8_t> h(blockSize, 0);
    putLe32(h.data(), 1);
    const std::string base = upperAscii(dbfBase.substr(0, 8));
    std::copy(base.begin(), base.end(), h.begin() + 8);
    if (format == Format::DBase3) {
        h[16] = 3;
    } else {
        // dBase IV keeps the block size here; the bytes before it are a fixed marker.
        h[18] = 0x02;
        h[19] = 0x01;
        putLe16(h.data() + 20, std::uint16_t(blockSize));
    }
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd) throw Error("cannot create memo file " + path + ": " + errnoText());
    if (!pwriteFull(fd.get(), h.data(), h.size(), 0))
        throw Error("cannot write memo file " + path + ": " + errnoText());
}

std::uint64_t MemoFile::fileSize() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw Error(table_ + ": cannot read memo file: " + errnoText());
    return std::uint64_t(st.st_size);
}

std::uint32_t MemoFile::blockCount() const {
    return blocksFor(fileSize(), blockSize_);
}

std::uint32_t MemoFile::readNextFree() const {
    std::uint8_t b[4];
    if (preadFull(fd_, b, 4, 0) != 4) throw Error(table_ + ": cannot read memo file header");
    return getLe32(b);
}

void MemoFile::writeNextFree(std::uint32_t next) {
    std::uint8_t b[4];
    putLe32(b, next);
    if (!pwriteFull(fd_, b, 4, 0)) throw Error(table_ + ": cannot write memo file header: " + errnoText());
}

std::string MemoFile::read(std::uint32_t block) const {
    if (fd_ < 0) throw Error(table_ + ": memo file is not open");
    const std::uint64_t size = fileSize();
    const std::uint64_t off = std::uint64_t(block) * blockSize_;
    if (block == 0 || off >= size)
        throw Error(table_ + ": memo pointer " + std::to_string(block) + " is outside the memo file");
    std::uint8_t head[8] = {};
    const long long got = preadFull(fd_, head, 8, off);
    if (format_ == Format::DBase4 && got == 8 && std::equal(head, head + 4, kBlockMark)) {
        const std::uint32_t len = getLe32(head + 4);
        if (len < 8 || len - 8 > kMaxMemo)
            throw Error(table_ + ": memo at block " + std::to_string(block) + " has a bad length");
        // A length running past the end of the file is cut at the end: keep what is there.
        const std::uint64_t n = std::min<std::uint64_t>(len - 8, size - off - 8);
        std::string s(size_t(n), '\0');
        if (preadFull(fd_, s.data(), s.size(), off + 8) != (long long)s.size())
            throw Error(table_ + ": cannot read memo at block " + std::to_string(block));
        return s;
    }
    // dBase III (and dBase IV blocks written without a block header): text up to 0x1A.
    std::string s;
    std::vector<char> buf(blockSize_);
    for (std::uint64_t p = off; p < size && s.size() <= kMaxMemo; p += blockSize_) {
        const long long r = preadFull(fd_, buf.data(), buf.size(), p);
        if (r <= 0) break;
        const auto end = std::find(buf.begin(), buf.begin() + r, char(0x1A));
        s.append(buf.begin(), end);
        if (end != buf.begin() + r) break;
    }
    return s;
}

std::uint32_t MemoFile::blocksUsed(std::uint32_t block, std::string* why) const {
    auto fail = [&](const std::string& w) {
        if (why) *why = w;
        return std::uint32_t(0);
    };
    if (fd_ < 0) return fail("memo file is not open");
    const std::uint64_t size = fileSize();
    const std::uint64_t off = std::uint64_t(block) * blockSize_;
    if (block == 0 || off >= size)
        return fail("memo pointer " + std::to_string(block) + " is outside the memo file");
    if (format_ == Format::DBase4) {
        std::uint8_t head[8] = {};
        if (preadFull(fd_, head, 8, off) != 8 || !std::equal(head, head + 4, kBlockMark))
            return fail("memo pointer " + std::to_string(block) + " does not point at the start of a memo");
        const std::uint32_t len = getLe32(head + 4);
        if (len < 8 || len - 8 > kMaxMemo || off + len > size)
            return fail("memo at block " + std::to_string(block) + " has a bad length");
        return blocksFor(len, blockSize_);
    }
    try {
        return blocksFor(read(block).size() + 1, blockSize_);
    } catch (const Error& e) {
        return fail(e.what());
    }
}

std::uint32_t MemoFile::write(std::string_view bytes, std::uint32_t oldBlock) {
    if (fd_ < 0) throw Error(table_ + ": memo file is not open");
    if (bytes.empty()) return 0;
    if (bytes.size() > kMaxMemo) throw Error(table_ + ": memo text is too long");
    std::vector<std::uint8_t> data;
    if (format_ == Format::DBase4) {
        data.resize(8);
        std::copy(kBlockMark, kBlockMark + 4, data.begin());
        putLe32(data.data() + 4, std::uint32_t(bytes.size() + 8));
        data.insert(data.end(), bytes.begin(), bytes.end());
    } else {
        data.assign(bytes.begin(), bytes.end());
        data.push_back(0x1A);
        data.push_back(0x1A);
    }
    const std::uint32_t needed = blocksFor(data.size(), blockSize_);
    data.resize(size_t(needed) * blockSize_, 0);

    std::uint32_t at = 0;
    if (oldBlock != 0) {
        const std::uint32_t room = blocksUsed(oldBlock);
        if (room >= needed) at = oldBlock;
    }
    const bool append = at == 0;
    if (append) {
        // New blocks go at the end of the file as it is now (the caller holds the header lock, so
        // this is fresh). The header's next free block is not trusted alone: a writer killed between
        // its data and its header leaves the file longer than the header says, and a damaged header
        // may point anywhere.
        const std::uint32_t inFile = blockCount();
        const std::uint32_t next = readNextFree();
        at = std::max<std::uint32_t>({inFile, next <= inFile ? next : inFile, 1});
    }
    if (!pwriteFull(fd_, data.data(), data.size(), std::uint64_t(at) * blockSize_))
        throw Error(table_ + ": cannot write memo: " + errnoText());
    if (append) writeNextFree(at + needed);
    return at;
}

void MemoFile::truncateAll() {
    if (fd_ < 0) return;
    if (::ftruncate(fd_, off_t(blockSize_)) != 0)
        throw Error(table_ + ": cannot empty memo file: " + errnoText());
    writeNextFree(1);
}

} // namespace dbf
