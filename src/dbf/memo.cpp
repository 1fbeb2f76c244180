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
constexpr std::uint8_t kFreeMark[4] = {'K', 'V', 'F', 'L'};
constexpr size_t kFreeListAt = 32; // mark, check word, count, then the entries
constexpr size_t kFreeHeader = 12;

std::uint32_t freeCheck(const std::uint8_t* entries, std::uint32_t count) {
    std::uint32_t c = 0x9E3779B9u ^ count;
    for (std::uint32_t i = 0; i < count * 2; ++i)
        c = (c ^ getLe32(entries + 4 * i)) * 0x01000193u;
    return c;
}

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

std::string MemoFile::read(std::uint32_t block, const std::function<std::uint32_t(bool fresh)>& limit) const {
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
    // dBase III (and dBase IV blocks written without a block header): text up to 0x1A. Without an
    // end mark the text stops where the next memo starts (asked afresh before it is believed), not
    // at the end of the file.
    const std::uint64_t end = std::min<std::uint64_t>(size, off + kMaxMemo);
    std::uint64_t bound = off + blockSize_; // the first block needs no look at the others
    int asked = 0;                          // 1: the last known start, 2: the start as it is now
    std::string s;
    std::vector<char> buf(blockSize_);
    for (std::uint64_t p = off; p < end;) {
        if (limit && p >= bound) {
            if (asked == 2) break;
            const std::uint32_t next = limit(asked == 1);
            ++asked;
            bound = next > block ? std::uint64_t(next) * blockSize_ : end;
            continue;
        }
        const long long r =
            preadFull(fd_, buf.data(), size_t(std::min<std::uint64_t>(buf.size(), end - p)), p);
        if (r <= 0) break;
        const auto stop = std::find(buf.begin(), buf.begin() + r, char(0x1A));
        s.append(buf.begin(), stop);
        if (stop != buf.begin() + r) break;
        p += blockSize_;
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
        // Only a memo with its end mark has a known size: without one, its blocks cannot be told
        // from the next memo's (and must never be freed with it).
        const std::string text = read(block);
        std::uint8_t marks[2] = {};
        const long long got = preadFull(fd_, marks, 2, off + text.size());
        if (got < 1 || marks[0] != 0x1A)
            return fail("memo at block " + std::to_string(block) + " has no end mark");
        return blocksFor(text.size() + (got == 2 && marks[1] == 0x1A ? 2 : 1), blockSize_);
    } catch (const Error& e) {
        return fail(e.what());
    }
}

size_t MemoFile::freeListCapacity() const {
    const size_t room = std::min<size_t>(blockSize_, 512);
    return room > kFreeListAt + kFreeHeader ? (room - kFreeListAt - kFreeHeader) / 8 : 0;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> MemoFile::freeList() const {
    FreeList list;
    const size_t cap = freeListCapacity();
    if (fd_ < 0 || cap == 0) return list;
    std::vector<std::uint8_t> b(kFreeHeader + cap * 8);
    if (preadFull(fd_, b.data(), b.size(), kFreeListAt) != (long long)b.size()) return list;
    const std::uint32_t count = getLe32(b.data() + 8);
    if (!std::equal(kFreeMark, kFreeMark + 4, b.data()) || count > cap ||
        getLe32(b.data() + 4) != freeCheck(b.data() + kFreeHeader, count))
        return list;
    const std::uint32_t blocks = blockCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t first = getLe32(b.data() + kFreeHeader + 8 * i);
        const std::uint32_t n = getLe32(b.data() + kFreeHeader + 8 * i + 4);
        // Only stretches wholly inside the file are believed.
        if (first >= 1 && n >= 1 && std::uint64_t(first) + n <= blocks) list.push_back({first, n});
    }
    return list;
}

void MemoFile::writeFreeList(const FreeList& list) {
    const size_t cap = freeListCapacity();
    if (cap == 0) return;
    std::vector<std::uint8_t> b(kFreeHeader + cap * 8, 0);
    const std::uint32_t count = std::uint32_t(std::min(list.size(), cap));
    std::copy(kFreeMark, kFreeMark + 4, b.begin());
    putLe32(b.data() + 8, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        putLe32(b.data() + kFreeHeader + 8 * i, list[i].first);
        putLe32(b.data() + kFreeHeader + 8 * i + 4, list[i].second);
    }
    putLe32(b.data() + 4, freeCheck(b.data() + kFreeHeader, count));
    if (!pwriteFull(fd_, b.data(), b.size(), kFreeListAt))
        throw Error(table_ + ": cannot write memo file header: " + errnoText());
}

std::uint32_t MemoFile::write(std::string_view bytes) {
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

    // The smallest freed stretch that holds the text; it leaves the list before it is written, so
    // a writer killed in between loses the space, never hands it out twice.
    std::uint32_t at = 0;
    FreeList list = freeList();
    size_t best = list.size();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].second >= needed && (best == list.size() || list[i].second < list[best].second)) best = i;
    if (best < list.size()) {
        at = list[best].first;
        if (list[best].second == needed)
            list.erase(list.begin() + long(best));
        else
            list[best] = {at + needed, list[best].second - needed};
        writeFreeList(list);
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

void MemoFile::release(std::uint32_t block) {
    if (fd_ < 0 || block == 0) return;
    const std::uint32_t n = blocksUsed(block);
    if (n == 0) return; // not a memo we can measure: leave it alone
    FreeList list = freeList();
    std::pair<std::uint32_t, std::uint32_t> add{block, n};
    for (const auto& f : list)
        if (add.first < f.first + f.second && f.first < add.first + add.second) return; // freed already
    // Neighbouring stretches join, so that longer texts fit later.
    for (size_t i = 0; i < list.size();) {
        if (list[i].first + list[i].second == add.first) {
            add = {list[i].first, list[i].second + add.second};
        } else if (add.first + add.second == list[i].first) {
            add.second += list[i].second;
        } else {
            ++i;
            continue;
        }
        list.erase(list.begin() + long(i));
    }
    const size_t cap = freeListCapacity();
    if (list.size() >= cap) {
        // Full: the smallest stretch gives way (its space is lost, as it would be without a list).
        auto smallest = std::min_element(list.begin(), list.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
        if (smallest == list.end() || smallest->second >= add.second) return;
        list.erase(smallest);
    }
    list.push_back(add);
    writeFreeList(list);
}

void MemoFile::truncateAll() {
    if (fd_ < 0) return;
    if (::ftruncate(fd_, off_t(blockSize_)) != 0)
        throw Error(table_ + ": cannot empty memo file: " + errnoText());
    writeNextFree(1);
    writeFreeList({});
}

} // namespace dbf
