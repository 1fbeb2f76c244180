// The table cursor: opening, navigation, editing, creation and packing of dBase IV tables.
#include "table.h"

#include "fileio.h"
#include "mdx.h"
#include "table_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

constexpr int kMaxFields = 255;
constexpr int kMaxRecordLength = 65535;

bool hasExtension(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// A bare table name gets the dBase extension, in the name's own case.
std::string withDbfExtension(const std::string& file) {
    if (hasExtension(file)) return file;
    const bool lower = std::any_of(file.begin(), file.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return file + (lower ? ".dbf" : ".DBF");
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

std::string dirOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::uint64_t fileSizeOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) throw Error("cannot read file status: " + errnoText());
    return std::uint64_t(st.st_size);
}

MemoFile::Format memoFormatOf(std::uint8_t version) {
    return version == 0x83 ? MemoFile::Format::DBase3 : MemoFile::Format::DBase4;
}

void syncDir(const std::string& dir) {
    UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d) ::fsync(d.get());
}

// A file created beside the table under a unique name, removed unless committed by a rename.
class TempFile {
public:
    explicit TempFile(const std::string& dir, const std::string& stem) {
        path_ = dir + "/." + stem + ".tmpXXXXXX";
        fd_.reset(::mkostemp(path_.data(), O_CLOEXEC));
        if (!fd_) throw Error("cannot create a work file in " + dir + ": " + errnoText());
    }
    ~TempFile() {
        if (!committed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    UniqueFd takeFd() { return std::move(fd_); }
    // Flushes the file and gives it the target's name (the descriptor stays open).
    void commitTo(const std::string& target) {
        sync(target);
        if (::rename(path_.c_str(), target.c_str()) != 0)
            throw Error("cannot replace " + target + ": " + errnoText());
        committed_ = true;
    }
    void sync(const std::string& target) const {
        if (::fsync(fd_.get()) != 0) throw Error("cannot write " + target + ": " + errnoText());
    }
    // The file now belongs to a pack journal, which renames it (or the next open does).
    void keep() { committed_ = true; }
    // New files get the permissions an ordinary create would give them.
    void setCreateMode() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_.get(), 0666 & ~mask);
    }

private:
    std::string path_;
    UniqueFd fd_;
    bool committed_ = false;
};

// A pack replaces up to three files (table, memo, index). Their new versions are written first
// under work names; then a journal beside the table lists each work name and the name it takes,
// and only then are they renamed. Whoever opens the table next finishes the renames the journal
// lists, so a pack stopped at any point leaves the old files or the packed ones, never a table
// with another version's memos or index.
constexpr std::string_view kJournalHead = "KORVELD PACK 1\n";
constexpr std::string_view kJournalEnd = "END\n";

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string packJournalPath(const std::string& tablePath) {
    return dirOf(tablePath) + "/." + fileNameOf(tablePath) + ".pack";
}

bool bareName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\\t\n") == std::string::npos;
}

// Renames what a journal lists (the work files not renamed yet), then removes the journal.
void runJournal(const std::string& dir, const std::string& journal, const std::string& label) {
    std::string text;
    {
        UniqueFd jf(::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (!jf) throw Error(label + ": cannot read " + journal + ": " + errnoText());
        char buf[4096];
        long long n;
        while ((n = preadFull(jf.get(), buf, sizeof buf, text.size())) > 0 && text.size() < (1u << 16))
            text.append(buf, size_t(n));
    }
    if (!text.starts_with(kJournalHead) || !text.ends_with(kJournalEnd))
        throw Error(label + ": " + journal + " is not a complete pack journal");
    std::vector<std::pair<std::string, std::string>> moves;
    size_t at = kJournalHead.size();
    const size_t stop = text.size() - kJournalEnd.size();
    while (at < stop) {
        const size_t eol = text.find('\n', at);
        const size_t tab = text.find('\t', at);
        if (eol == std::string::npos || tab == std::string::npos || tab > eol) break;
        moves.push_back({text.substr(at, tab - at), text.substr(tab + 1, eol - tab - 1)});
        at = eol + 1;
    }
    if (at != stop || moves.empty()) throw Error(label + ": " + journal + " is not a complete pack journal");
    for (const auto& [from, to] : moves)
        if (!bareName(from) || !bareName(to) || from[0] != '.')
            throw Error(label + ": " + journal + " names a file outside the table's directory");
    for (const auto& [from, to] : moves) {
        const std::string src = dir + "/" + from;
        struct stat st;
        if (::lstat(src.c_str(), &st) != 0) continue; // renamed before the stop
        if (::rename(src.c_str(), (dir + "/" + to).c_str()) != 0)
            throw Error(label + ": cannot finish an interrupted pack (" + to + "): " + errnoText());
    }
    syncDir(dir);
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        throw Error(label + ": cannot remove " + journal + ": " + errnoText());
    syncDir(dir);
}

// Finishes a pack that was stopped after its journal was written; false when there was none.
bool finishInterruptedPack(const std::string& tablePath, const std::string& label) {
    const std::string journal = packJournalPath(tablePath);
    struct stat st;
    if (::lstat(journal.c_str(), &st) != 0) return false;
    // A pack still running holds the table (old and new file) exclusively: wait for it a while.
    UniqueFd fd(::open(tablePath.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) throw Error(label + ": cannot finish an interrupted pack: " + errnoText());
    RangeLock lock;
    if (!RangeLock::lockWithRetry(fd.get(), kOpenLockOffset, 1, true, 10000, lock))
        throw LockError("Table is in use by another user. Table: " + label);
    if (::lstat(journal.c_str(), &st) != 0) return false; // another opener finished it meanwhile
    runJournal(dirOf(tablePath), journal, label);
    return true;
}

// Writes the journal of a pack: moves are (work file, file it replaces), full paths in one directory.
void writeJournal(const std::string& dir, const std::string& stem, const std::string& journal,
                  const std::vector<std::pair<std::string, std::string>>& moves) {
    std::string text(kJournalHead);
    for (const auto& [from, to] : moves)
        text += fileNameOf(from) + "\t" + fileNameOf(to) + "\n";
    text += kJournalEnd;
    TempFile j(dir, stem);
    if (!pwriteFull(j.fd(), text.data(), text.size(), 0))
        throw Error("cannot write " + journal + ": " + errnoText());
    j.commitTo(journal);
    syncDir(dir);
}

// Buffered sequential writer for whole files.
class FileWriter {
public:
    FileWriter(int fd, std::string what) : fd_(fd), what_(std::move(what)) { buf_.reserve(1 << 20); }
    void put(const void* p, size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
        if (buf_.size() >= (1u << 20)) flush();
    }
    void flush() {
        if (!buf_.empty() && !pwriteFull(fd_, buf_.data(), buf_.size(), off_))
            throw Error("cannot write " + what_ + ": " + errnoText());
        off_ += buf_.size();
        buf_.clear();
    }

private:
    int fd_;
    std::string what_;
    std::vector<std::uint8_t> buf_;
    std::uint64_t off_ = 0;
};

std::vector<std::uint8_t> headerBytes(std::uint8_t version, std::uint8_t driver, long count, int recordLength,
                                      const std::vector<FieldDef>& fields,
                                      const std::vector<std::uint8_t>* descriptors) {
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    std::vector<std::uint8_t> h(size_t(headerLength), 0);
    const std::time_t t = std::time(nullptr);
    std::tm tm;
    localtime_r(&t, &tm);
    h[0] = version;
    h[1] = std::uint8_t(std::clamp(tm.tm_year, 0, 255));
    h[2] = std::uint8_t(tm.tm_mon + 1);
    h[3] = std::uint8_t(tm.tm_mday);
    putLe32(h.data() + 4, std::uint32_t(count));
    putLe16(h.data() + 8, std::uint16_t(headerLength));
    putLe16(h.data() + 10, std::uint16_t(recordLength));
    h[29] = driver;
    if (descriptors) {
        std::copy(descriptors->begin(), descriptors->end(), h.begin() + 32);
    } else {
        for (size_t i = 0; i < fields.size(); ++i) {
            std::uint8_t* d = h.data() + 32 + 32 * i;
            std::memcpy(d, fields[i].name.data(), std::min<size_t>(fields[i].name.size(), 10));
            d[11] = std::uint8_t(fields[i].type);
            d[16] = std::uint8_t(fields[i].width);
            d[17] = std::uint8_t(fields[i].decimals);
        }
    }
    h[size_t(headerLength) - 1] = 0x0D;
    return h;
}

// Checks and normalises field definitions for a new table.
std::vector<FieldDef> checkedFields(const std::string& table, std::vector<FieldDef> fields) {
    if (fields.empty()) throw Error(table + ": a table needs at least one field");
    if (int(fields.size()) > kMaxFields) throw Error(table + ": too many fields");
    int length = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldDef& f = fields[i];
        f.name = upperAscii(f.name);
        const std::string label = table + "." + f.name;
        if (f.name.empty() || f.name.size() > 10)
            throw Error(label + ": a field name has 1 to 10 characters");
        if (!(f.name[0] >= 'A' && f.name[0] <= 'Z'))
            throw Error(label + ": a field name starts with a letter");
        for (char c : f.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                throw Error(label + ": a field name has only letters, digits and '_'");
        for (size_t j = 0; j < i; ++j)
            if (fields[j].name == f.name) throw Error(label + ": the field is defined twice");
        switch (f.type) {
        case FieldType::Character:
            if (f.width < 1 || f.width > 254)
                throw Error(label + ": a text field is 1 to 254 characters wide");
            f.decimals = 0;
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            if (f.width < 1 || f.width > 20)
                throw Error(label + ": a number field is 1 to 20 characters wide");
            if (f.decimals < 0 || f.decimals > 18 || (f.decimals > 0 && f.decimals > f.width - 2))
                throw Error(label + ": the decimals do not fit the width");
            break;
        case FieldType::Date:
            f.width = 8;
            f.decimals = 0;
            break;
        case FieldType::Logical:
            f.width = 1;
            f.decimals = 0;
            break;
        case FieldType::Memo:
            f.width = 10;
            f.decimals = 0;
            break;
        default:
            throw Error(label + ": unknown field type");
        }
        length += f.width;
    }
    if (length > kMaxRecordLength) throw Error(table + ": the record is too long");
    return fields;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

Table::Table() : d_(std::make_unique<Impl>()) {}

Table::~Table() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; close() only fails on a lost file system.
    }
}

namespace {

// Reads and checks the header and field descriptors of an open .DBF into impl.
// Returns the file's size as it was before the header was read.
std::uint64_t readHeader(Table::Impl& t) {
    const std::uint64_t size = fileSizeOf(t.fd);
    // The header of a usual table fits the first page: one read for both parts.
    std::vector<std::uint8_t> head(size_t(std::min<std::uint64_t>(size, 4096)));
    const long long got = size < 32 ? 0 : preadFull(t.fd, head.data(), head.size(), 0);
    if (got < 32) throw Error(t.name + ": the file is too short for a dBase table");
    const std::uint8_t* h = head.data();
    const std::uint8_t version = h[0];
    // 0x84: dBase IV with a memo as Perl's XBase writes it (dBase itself writes 0x8B).
    if ((version & 0x07) != 0x03 && version != 0x84)
        throw Error(t.name + ": not a dBase III/IV table (version byte " + std::to_string(int(version)) +
                    ")");
    const int headerLength = getLe16(h + 8);
    const int recordLength = getLe16(h + 10);
    const long count = long(getLe32(h + 4));
    if (headerLength < 32 + 32 + 1 || std::uint64_t(headerLength) > size)
        throw Error(t.name + ": bad header length " + std::to_string(headerLength));
    if (recordLength < 2) throw Error(t.name + ": bad record length " + std::to_string(recordLength));
    std::vector<std::uint8_t> desc(size_t(headerLength) - 32);
    if (headerLength <= got)
        std::copy(head.begin() + 32, head.begin() + headerLength, desc.begin());
    else if (preadFull(t.fd, desc.data(), desc.size(), 32) != (long long)desc.size())
        throw Error(t.name + ": cannot read the field descriptors");
    std::vector<FieldDef> fields;
    std::vector<int> offsets;
    int offset = 1;
    bool terminated = false;
    for (size_t p = 0; p + 1 <= desc.size();) {
        if (desc[p] == 0x0D) {
            terminated = true;
            break;
        }
        if (p + 32 > desc.size()) break;
        const std::uint8_t* d = desc.data() + p;
        p += 32;
        FieldDef f;
        size_t n = 0;
        while (n < 11 && d[n] != 0)
            ++n;
        f.name = upperAscii(std::string(reinterpret_cast<const char*>(d), n));
        while (!f.name.empty() && f.name.back() == ' ')
            f.name.pop_back();
        const std::string label = t.name + "." + (f.name.empty() ? "?" : f.name);
        f.width = d[16];
        f.decimals = d[17];
        switch (d[11]) {
        case 'C':
            // Clipper and FoxPro keep widths above 255 in the decimals byte.
            f.type = FieldType::Character;
            f.width = d[16] | (d[17] << 8);
            f.decimals = 0;
            break;
        case 'N':
            f.type = FieldType::Numeric;
            break;
        case 'F':
            f.type = FieldType::Float;
            break;
        case 'D':
            f.type = FieldType::Date;
            if (f.width != 8) throw Error(label + ": a date field must be 8 wide");
            break;
        case 'L':
            f.type = FieldType::Logical;
            if (f.width != 1) throw Error(label + ": a logical field must be 1 wide");
            break;
        case 'M':
            f.type = FieldType::Memo;
            if (f.width != 10) throw Error(label + ": a memo field must be 10 wide");
            break;
        default:
            throw Error(label + ": unsupported field type " + std::to_string(int(d[11])));
        }
        if (f.name.empty()) throw Error(label + ": a field has no name");
        if (f.width < 1) throw Error(label + ": a field has no width");
        if (f.isNumber() && f.decimals >= f.width && f.decimals > 0)
            throw Error(label + ": the decimals do not fit the width");
        if (int(fields.size()) >= kMaxFields + 1) throw Error(t.name + ": too many fields");
        fields.push_back(f);
        offsets.push_back(offset);
        offset += f.width;
    }
    if (!terminated) throw Error(t.name + ": the field descriptors are not terminated");
    if (fields.empty()) throw Error(t.name + ": the table has no fields");
    if (offset > recordLength)
        throw Error(t.name + ": the record length " + std::to_string(recordLength) +
                    " is shorter than its fields");
    const std::uint64_t need =
        std::uint64_t(headerLength) + std::uint64_t(count) * std::uint64_t(recordLength);
    // An appender extends the file before it raises the count, so the size taken after the count
    // was read always holds the records counted.
    if (need > size && need > fileSizeOf(t.fd))
        throw Error(t.name + ": the record count " + std::to_string(count) +
                    " is larger than the file holds");

    t.version = version;
    t.languageDriver = h[29];
    t.codePage = codePageOfDriver(h[29]);
    Date upd{1900 + h[1], h[2], h[3]};
    t.lastUpdate = upd.isValid() ? upd : Date{};
    t.headerLength = headerLength;
    t.recordLength = recordLength;
    t.recordCount = count;
    t.fields = std::move(fields);
    t.offsets = std::move(offsets);
    t.hasMemoFields = std::any_of(t.fields.begin(), t.fields.end(),
                                  [](const FieldDef& f) { return f.type == FieldType::Memo; });
    return size;
}

} // namespace

void Table::open(const std::string& dir, const std::string& file, OpenMode mode, std::string_view indexName) {
    close();
    Impl& t = *d_;
    const std::string path = resolvePath(dir, withDbfExtension(file), true);
    const auto notFound = [&] {
        return Error(file + ": table not found in " + (dir.empty() ? std::string(".") : dir));
    };
    if (path.empty()) throw notFound();
    t.name = file;
    t.dir = dir;
    t.path = path;
    t.mode = mode;
    try {
        for (int attempt = 0;; ++attempt) {
            // A pack stopped with its journal written is finished by the next opener (the check
            // after the lock below sends us here).
            if (attempt > 0) finishInterruptedPack(path, file);
            t.readOnly = false;
            t.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (t.fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
                t.readOnly = true;
                t.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            }
            if (t.fd < 0 && errno == ENOENT) throw notFound();
            if (t.fd < 0) throw Error(file + ": cannot open " + path + ": " + errnoText());
            struct stat here;
            if (::fstat(t.fd, &here) != 0 || !S_ISREG(here.st_mode)) {
                ::close(t.fd);
                t.fd = -1;
                throw notFound();
            }
            const bool exclusive = mode == OpenMode::Exclusive;
            if (exclusive && t.readOnly)
                throw Error(file + ": a read-only table cannot be opened exclusively");
            struct stat now, journal;
            if (!RangeLock::tryLock(t.fd, kOpenLockOffset, 1, exclusive, t.openLock)) {
                // A pack renaming its files holds the table a moment longer: wait for it.
                if (attempt < 20 && ::lstat(packJournalPath(path).c_str(), &journal) == 0) {
                    ::close(t.fd);
                    t.fd = -1;
                    continue;
                }
                throw LockError(exclusive ? "Table is in use by another user. Table: " + file
                                          : "Table is opened exclusively by another user. Table: " + file);
            }
            // A pack elsewhere may have put its new file in place (or stopped with its journal
            // written) since the file was opened: open again what is there now.
            const bool moved = ::stat(path.c_str(), &now) == 0 &&
                               (here.st_ino != now.st_ino || here.st_dev != now.st_dev);
            const bool pending = ::lstat(packJournalPath(path).c_str(), &journal) == 0;
            if (!moved && !pending) break;
            t.openLock.release();
            ::close(t.fd);
            t.fd = -1;
            if (attempt >= 20) throw LockError("Table is in use by another user. Table: " + file);
        }
        const std::uint64_t size = readHeader(t);
        if (t.hasMemoFields) {
            t.memoPath = t.siblingPath("dbt");
            struct stat ms;
            if (::stat(t.memoPath.c_str(), &ms) != 0)
                throw Error(file + ": memo file " + t.memoPath + " not found");
            t.memo.open(t.memoPath, memoFormatOf(t.version), file, !t.readOnly);
        }
        t.map.map(t.fd, size, !t.readOnly);
        t.layoutBytes.assign(t.map.data(), t.map.data() + t.headerLength);
        t.state = State::Browse;
        t.blankRecord(t.record);
        t.pendingMemos.assign(t.fields.size(), std::nullopt);
        indexOpenProduction();
        if (!indexName.empty()) setIndexName(indexName);
        first();
    } catch (...) {
        close();
        throw;
    }
}

namespace {

// The header bytes that say what a table is: all but the date of last update and the count.
bool sameLayout(const std::vector<std::uint8_t>& saved, const std::uint8_t* now) {
    return saved.size() >= 8 && saved[0] == now[0] &&
           std::equal(saved.begin() + 8, saved.end(), now + 8);
}

} // namespace

void Table::suspend() {
    Impl& t = *d_;
    if (t.fd < 0 || t.suspended) return;
    if (t.state == State::Edit || t.state == State::Insert) cancel();
    t.flushAppends();
    t.state = State::Browse;
    t.recordLock.release();
    t.indexCounter = indexChangeCounter();
    t.openLock.release();
    t.suspended = true;
    t.clearPosition();
}

bool Table::suspended() const {
    return d_->suspended;
}

void Table::resume() {
    Impl& t = *d_;
    if (t.fd < 0 || !t.suspended) return;
    t.suspended = false;
    // Memo files keep more state than is worth checking: such tables simply open again.
    bool same = !t.hasMemoFields && RangeLock::tryLock(t.fd, kOpenLockOffset, 1, t.mode == OpenMode::Exclusive,
                                                       t.openLock);
    if (same) {
        struct stat here, now, journal;
        same = ::fstat(t.fd, &here) == 0 && ::stat(t.path.c_str(), &now) == 0 && here.st_ino == now.st_ino &&
               here.st_dev == now.st_dev && ::lstat(packJournalPath(t.path).c_str(), &journal) != 0 &&
               std::uint64_t(here.st_size) >= std::uint64_t(t.headerLength);
        if (same) {
            // Emptied meanwhile, the file may be shorter than the map knows.
            t.map.resize(std::uint64_t(here.st_size));
            same = sameLayout(t.layoutBytes, t.map.data()) && indexCurrent(t.indexCounter);
        }
    }
    if (same) {
        const std::uint8_t* h = t.map.data();
        const Date upd{1900 + h[1], h[2], h[3]};
        t.lastUpdate = upd.isValid() ? upd : Date{};
        t.readRecordCount();
        t.state = State::Browse;
        t.clearPosition();
        return;
    }
    const std::string dir = t.dir, file = t.name;
    const OpenMode mode = t.mode;
    close();
    open(dir, file, mode);
}

void Table::close() {
    Impl& t = *d_;
    t.suspended = false;
    if (t.fd < 0) {
        t.state = State::Inactive;
        return;
    }
    if (t.state == State::Edit || t.state == State::Insert) cancel();
    t.state = State::Inactive;
    std::exception_ptr err;
    try {
        t.flushAppends();
    } catch (...) {
        err = std::current_exception();
    }
    t.batchDepth = 0;
    t.batchLock.release();
    try {
        indexClose();
    } catch (...) {
        if (!err) err = std::current_exception();
    }
    t.recordLock.release();
    t.openLock.release();
    t.map.unmap();
    t.memo.close();
    ::close(t.fd);
    t.fd = -1;
    t.fields.clear();
    t.offsets.clear();
    t.record.clear();
    t.original.clear();
    t.keyBuffer.clear();
    t.pendingMemos.clear();
    t.recno = 0;
    t.eof = t.bof = true;
    t.modified = false;
    t.recordCount = 0;
    t.memoPath.clear();
    if (err) std::rethrow_exception(err);
}

bool Table::isOpen() const {
    return d_->fd >= 0;
}
std::string Table::name() const {
    return d_->name;
}
std::string Table::path() const {
    return d_->path;
}
OpenMode Table::openMode() const {
    return d_->mode;
}
std::uint8_t Table::languageDriver() const {
    return d_->languageDriver;
}
Date Table::lastUpdate() const {
    return d_->lastUpdate;
}
const std::vector<FieldDef>& Table::fields() const {
    return d_->fields;
}

// ---------------------------------------------------------------------------------------------
// Navigation

namespace {

void requireOpen(const Table::Impl& t) {
    if (t.fd < 0) throw Error((t.name.empty() ? std::string("table") : t.name) + ": the table is not open");
}

} // namespace

// Leaves Edit/Insert before a move, as the class library did: changes are posted, an untouched
// new or edited row is dropped. Rows an append batch still holds are written out, unless the
// move is the next append of the batch.
static void checkBrowseMode(Table& table, Table::Impl& t, bool appending = false) {
    if (t.state == State::Edit || t.state == State::Insert) {
        const bool memoChanged = std::any_of(t.pendingMemos.begin(), t.pendingMemos.end(),
                                             [](const auto& m) { return m.has_value(); });
        if (t.modified || memoChanged)
            table.post();
        else
            table.cancel();
    } else if (t.state == State::SetKey) {
        t.state = t.stateBeforeKey == State::SetKey ? State::Browse : t.stateBeforeKey;
    }
    if (!appending) t.flushAppends();
}

long Table::stepFrom(long from, bool forward) {
    Impl& t = *d_;
    if (indexActive()) {
        long r = from == 0 ? (forward ? indexFirst() : indexLast())
                           : (forward ? indexNext(from) : indexPrior(from));
        while (r != 0 && !t.recordIsLive(r))
            r = forward ? indexNext(r) : indexPrior(r);
        return r;
    }
    if (forward) {
        for (long pass = 0; pass < 2; ++pass) {
            const long count = t.readRecordCount();
            const std::uint8_t* base = t.map.data();
            for (long r = from + 1; r <= count; ++r) {
                const std::uint64_t off =
                    std::uint64_t(t.headerLength) + std::uint64_t(r - 1) * std::uint64_t(t.recordLength);
                if (base[off] != kDeletedFlag) return r;
            }
            if (t.readRecordCount() == count) break;
            from = std::max(from, count);
        }
        return 0;
    }
    long r = from == 0 ? t.readRecordCount() : std::min(from - 1, t.readRecordCount());
    const std::uint8_t* base = t.map.data();
    for (; r >= 1; --r) {
        const std::uint64_t off =
            std::uint64_t(t.headerLength) + std::uint64_t(r - 1) * std::uint64_t(t.recordLength);
        if (base[off] != kDeletedFlag) return r;
    }
    return 0;
}

void Table::first() {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    const long r = stepFrom(0, true);
    if (r != 0 && t.positionOn(r)) {
        t.bof = true;
        t.eof = false;
    } else {
        t.clearPosition();
    }
}

void Table::last() {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    const long r = stepFrom(0, false);
    if (r != 0 && t.positionOn(r)) {
        t.eof = true;
        t.bof = false;
    } else {
        t.clearPosition();
    }
}

void Table::next() {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    const long r = stepFrom(t.recno, true);
    if (r != 0 && t.positionOn(r)) {
        t.eof = t.bof = false;
    } else if (t.recno == 0) {
        t.clearPosition();
    } else {
        t.eof = true;
        t.bof = false;
    }
}

void Table::prior() {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    if (t.recno == 0) {
        // No current row: rows that appeared meanwhile are reached from the end.
        const long r = stepFrom(0, false);
        if (r != 0 && t.positionOn(r))
            t.eof = t.bof = false;
        else
            t.clearPosition();
        return;
    }
    const long r = stepFrom(t.recno, false);
    if (r != 0 && t.positionOn(r)) {
        t.eof = t.bof = false;
    } else {
        t.bof = true;
        t.eof = false;
    }
}

bool Table::eof() const {
    return d_->eof;
}
bool Table::bof() const {
    return d_->bof;
}

namespace {

// The deleted rows of large tables as last counted, by file: counting the live rows of a table
// reads a byte of every row, and a table that has not been written since needs no second look.
// A count is kept only once the file had been still for a while before it was taken (a write
// stamps its time on the file from a coarse clock: one in the same tick as the stamp seen would
// leave it unchanged), and serves while the file's time, size and row count are unchanged.
struct DeletedRows {
    long count = 0, deleted = 0;
    std::int64_t mtimeNs = 0;
    off_t size = 0;
};
constexpr long kCountedTableRows = 4096;       // smaller tables are counted each time
constexpr std::int64_t kStillNs = 1000000000; // the file's time at least this far in the past
std::mutex gDeletedMutex;
std::map<std::pair<dev_t, ino_t>, DeletedRows> gDeleted;

std::int64_t nanoseconds(const struct timespec& ts) {
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

long Table::recordCount() const {
    Impl& t = *d_;
    if (t.fd < 0) return 0;
    t.flushAppends();
    auto* self = const_cast<Table*>(this);
    if (hasRange()) return self->indexRangeCount();
    const long count = t.readRecordCount();
    struct stat st;
    const bool keep = count >= kCountedTableRows && ::fstat(t.fd, &st) == 0;
    const auto key = keep ? std::make_pair(st.st_dev, st.st_ino) : std::pair<dev_t, ino_t>{};
    if (keep) {
        std::lock_guard<std::mutex> lock(gDeletedMutex);
        const auto it = gDeleted.find(key);
        if (it != gDeleted.end() && it->second.count == count && it->second.size == st.st_size &&
            it->second.mtimeNs == nanoseconds(st.st_mtim))
            return count - it->second.deleted;
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint8_t* base = t.map.data();
    long n = 0;
    for (long r = 1; r <= count; ++r)
        if (base[std::uint64_t(t.headerLength) + std::uint64_t(r - 1) * std::uint64_t(t.recordLength)] !=
            kDeletedFlag)
            ++n;
    if (keep) {
        std::lock_guard<std::mutex> lock(gDeletedMutex);
        if (nanoseconds(now) - nanoseconds(st.st_mtim) > kStillNs) {
            if (gDeleted.size() >= 256) gDeleted.clear();
            gDeleted[key] = DeletedRows{count, count - n, nanoseconds(st.st_mtim), st.st_size};
        } else {
            gDeleted.erase(key);
        }
    }
    return n;
}

long Table::recNo() const {
    return d_->state == State::Insert ? 0 : d_->recno;
}

void Table::goTo(long recno) {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    if (!t.positionOn(recno))
        throw Error(t.name + ": record " + std::to_string(recno) + " does not exist or is deleted");
    t.eof = t.bof = false;
}

Dataset::Bookmark Table::bookmark() const {
    return d_->recno;
}
void Table::gotoBookmark(Bookmark b) {
    goTo(long(b));
}

void Table::refresh() {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    std::uint8_t h[32];
    if (preadFull(t.fd, h, 32, 0) == 32) {
        Date upd{1900 + h[1], h[2], h[3]};
        t.lastUpdate = upd.isValid() ? upd : Date{};
    }
    t.readRecordCount();
    if (t.recno != 0 && t.positionOn(t.recno)) return;
    // The row went away meanwhile: take the next one, else the one before.
    const long from = t.recno;
    long r = from ? stepFrom(from, true) : 0;
    if (r != 0 && t.positionOn(r)) {
        t.eof = t.bof = false;
        return;
    }
    r = stepFrom(from, false);
    if (r != 0 && t.positionOn(r)) {
        t.eof = true;
        t.bof = false;
    } else {
        t.clearPosition();
    }
}

namespace {

// Case folding of Latin letters for Locate without regard to case.
std::string foldCase(const std::string& utf8) {
    std::string r = utf8;
    for (size_t i = 0; i < r.size(); ++i) {
        const auto c = static_cast<unsigned char>(r[i]);
        if (c >= 'A' && c <= 'Z') {
            r[i] = char(c + 32);
        } else if (c == 0xC3 && i + 1 < r.size()) {
            // U+00C0..U+00DE (but U+00D7) fold to U+00E0..U+00FE.
            const auto c2 = static_cast<unsigned char>(r[i + 1]);
            if (c2 >= 0x80 && c2 <= 0x9E && c2 != 0x97) r[i + 1] = char(c2 + 0x20);
            ++i;
        }
    }
    return r;
}

} // namespace

bool Table::locate(const std::vector<std::string>& fieldNames, const Values& values, LocateOptions opts) {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t);
    if (fieldNames.size() != values.size()) throw Error(t.name + ": locate needs one value per field");
    std::vector<int> idx;
    for (const auto& f : fieldNames)
        idx.push_back(fieldNo(f));

    // What each field must hold: texts compare as UTF-8; other values as the field would store
    // them, read back (so 10.5 finds " 10.50" and a date finds its day, whoever wrote the row).
    struct Want {
        bool text = false;
        std::string s;
        Value v;
    };
    std::vector<Want> want(idx.size());
    std::vector<std::uint8_t> scratch = t.blankRecord();
    for (size_t i = 0; i < idx.size(); ++i) {
        const FieldDef& f = t.fields[size_t(idx[i])];
        Want& w = want[i];
        if (f.type == FieldType::Character || f.type == FieldType::Memo) {
            w.text = true;
            std::string s = values[i].toString();
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            w.s = opts.caseInsensitive ? foldCase(s) : s;
        } else {
            try {
                t.encodeField(idx[i], values[i], scratch.data());
            } catch (const LockError&) {
                throw;
            } catch (const Error&) {
                return false; // a value the field cannot hold matches no row
            }
            w.v = t.decodeField(idx[i], scratch.data());
        }
    }

    auto matches = [&](const std::uint8_t* rec) {
        for (size_t i = 0; i < idx.size(); ++i) {
            const Want& w = want[i];
            if (w.text) {
                std::string v = t.decodeField(idx[i], rec).toString();
                if (opts.caseInsensitive) v = foldCase(v);
                if (opts.partialKey ? !v.starts_with(w.s) : v != w.s) return false;
            } else if (!(t.decodeField(idx[i], rec) == w.v)) {
                return false;
            }
        }
        return true;
    };

    std::vector<std::uint8_t> buf(size_t(t.recordLength));
    for (long r = stepFrom(0, true); r != 0; r = stepFrom(r, true)) {
        if (t.readRecord(r, buf) && !Impl::isDeleted(buf.data()) && matches(buf.data())) {
            t.record = buf;
            t.recno = r;
            t.eof = t.bof = false;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Values

Value Table::value(int field) const {
    const Impl& t = *d_;
    if (t.fd < 0) throw Error((t.name.empty() ? std::string("table") : t.name) + ": the table is not open");
    if (field < 0 || field >= int(t.fields.size()))
        throw Error(t.name + ": no field number " + std::to_string(field));
    if (t.state == State::SetKey) {
        if (t.keyBuffer.size() != size_t(t.recordLength)) return {};
        if (t.fields[size_t(field)].type == FieldType::Memo) return {};
        return t.decodeField(field, t.keyBuffer.data());
    }
    if (t.fields[size_t(field)].type == FieldType::Memo &&
        (t.state == State::Edit || t.state == State::Insert) && t.pendingMemos[size_t(field)])
        return Value(*t.pendingMemos[size_t(field)]);
    if (t.recno == 0 && t.state != State::Insert) return {};
    return t.decodeField(field, t.record.data());
}

std::string_view Table::rawValue(int field) const {
    const Impl& t = *d_;
    if (t.fd < 0 || t.state != State::Browse || t.recno == 0 || field < 0 || field >= int(t.fields.size()))
        return {};
    return t.rawField(field, t.record.data());
}

const std::uint8_t* Table::rawRecord() const {
    const Impl& t = *d_;
    if (t.fd < 0 || t.state != State::Browse || t.recno == 0) return nullptr;
    return t.record.data();
}

CodePage Table::codePage() const {
    return d_->codePage;
}

void Table::setValue(int field, const Value& v) {
    Impl& t = *d_;
    requireOpen(t);
    if (field < 0 || field >= int(t.fields.size()))
        throw Error(t.name + ": no field number " + std::to_string(field));
    if (t.state == State::SetKey) {
        if (t.keyBuffer.size() != size_t(t.recordLength)) t.blankRecord(t.keyBuffer);
        if (t.fields[size_t(field)].type == FieldType::Memo)
            throw Error(t.fieldLabel(field) + ": a memo is not a key");
        t.encodeField(field, v, t.keyBuffer.data());
        return;
    }
    if (t.state != State::Edit && t.state != State::Insert)
        throw Error(t.name + ": the table is not in edit or insert mode");
    if (t.fields[size_t(field)].type == FieldType::Memo) {
        t.pendingMemos[size_t(field)] = v.toString();
    } else {
        t.encodeField(field, v, t.record.data());
    }
    t.modified = true;
}

void Table::setRawValue(int field, std::string_view bytes) {
    Impl& t = *d_;
    requireOpen(t);
    if (field < 0 || field >= int(t.fields.size()))
        throw Error(t.name + ": no field number " + std::to_string(field));
    if (t.state != State::Edit && t.state != State::Insert)
        throw Error(t.name + ": the table is not in edit or insert mode");
    const FieldDef& f = t.fields[size_t(field)];
    if (f.type == FieldType::Memo) throw Error(t.fieldLabel(field) + ": a memo is not stored in the record");
    if (bytes.size() != size_t(f.width))
        throw Error(t.fieldLabel(field) + ": " + std::to_string(bytes.size()) + " bytes for a field of width " +
                    std::to_string(f.width));
    std::memcpy(t.record.data() + t.offsets[size_t(field)], bytes.data(), bytes.size());
    t.modified = true;
}

// ---------------------------------------------------------------------------------------------
// Editing

State Table::state() const {
    return d_->state;
}
bool Table::modified() const {
    return d_->modified;
}

void Table::append() {
    Impl& t = *d_;
    requireOpen(t);
    checkBrowseMode(*this, t, true);
    if (t.readOnly) throw Error(t.name + ": the table is read-only");
    t.recnoBeforeInsert = t.recno;
    t.blankRecord(t.record);
    if (t.hasMemoFields) t.pendingMemos.assign(t.fields.size(), std::nullopt);
    t.state = State::Insert;
    t.modified = false;
    t.eof = t.bof = false;
}

void Table::insert() {
    append();
}

void Table::edit() {
    Impl& t = *d_;
    requireOpen(t);
    if (t.state == State::Edit || t.state == State::Insert) return;
    checkBrowseMode(*this, t);
    if (t.readOnly) throw Error(t.name + ": the table is read-only");
    if (t.recno == 0) {
        append();
        return;
    }
    RangeLock lock = t.lockRecord(t.recno);
    // Another station may have changed or deleted the row since we read it.
    if (!t.readRecord(t.recno, t.record) || Impl::isDeleted(t.record.data()))
        throw Error(t.name + ": record " + std::to_string(t.recno) + " was deleted by another user");
    t.recordLock = std::move(lock);
    t.original = t.record;
    t.pendingMemos.assign(t.fields.size(), std::nullopt);
    t.state = State::Edit;
    t.modified = false;
}

namespace {

// Writes the pending memo texts of rec (under the header lock) into free blocks and stores their
// block numbers; the blocks the old row used go to `freed`, to be given back once the row is written.
void writeMemos(Table::Impl& t, std::uint8_t* rec, const std::uint8_t* old,
                std::vector<std::uint32_t>* freed) {
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (t.fields[i].type != FieldType::Memo || !t.pendingMemos[i]) continue;
        const std::string bytes = fromUtf8(t.codePage, *t.pendingMemos[i]);
        std::uint32_t block = 0;
        try {
            block = t.memo.write(bytes);
        } catch (const Error& e) {
            throw Error(t.fieldLabel(int(i)) + ": " + e.what());
        }
        Table::Impl::putMemoBlock(block, rec + t.offsets[i]);
        if (old && freed)
            if (const std::uint32_t oldBlock = t.memoBlock(int(i), old)) freed->push_back(oldBlock);
    }
}

} // namespace

void Table::post() {
    Impl& t = *d_;
    requireOpen(t);
    if (t.state == State::SetKey) {
        t.state = State::Browse;
        return;
    }
    if (t.state != State::Edit && t.state != State::Insert) return;
    const bool memoChanged = std::any_of(t.pendingMemos.begin(), t.pendingMemos.end(),
                                         [](const auto& m) { return m.has_value(); });

    if (t.state == State::Insert) {
        RangeLock header = t.lockHeader();
        const bool buffered = t.batchDepth > 0 && t.batchBuffered;
        if (!buffered) t.flushAppends();
        // The count is read afresh under the lock: two appenders never take the same number.
        if (buffered && t.batchPending == 0) t.batchFirst = t.readRecordCount() + 1;
        const long count = buffered ? t.batchFirst + t.batchPending - 1 : t.readRecordCount();
        std::vector<std::uint8_t>& rec = t.scratch;
        rec.assign(t.record.begin(), t.record.end());
        rec[0] = kLiveFlag;
        if (memoChanged) writeMemos(t, rec.data(), nullptr, nullptr);
        const long recno = count + 1;
        if (buffered) {
            // Written with the next rows of the batch (a table without an index: nothing else
            // points at the row meanwhile).
            t.batchRows.insert(t.batchRows.end(), rec.begin(), rec.end());
            ++t.batchPending;
            t.record.swap(rec);
            t.recno = recno;
            t.state = State::Browse;
            t.modified = false;
            if (memoChanged) t.pendingMemos.assign(t.fields.size(), std::nullopt);
            t.eof = t.bof = false;
            if (t.batchRows.size() >= (256u << 10)) t.flushAppends();
            return;
        }
        const std::uint64_t off =
            std::uint64_t(t.headerLength) + std::uint64_t(count) * std::uint64_t(t.recordLength);
        // The record and the new end mark go first, then the count: a writer killed in between
        // leaves a table whose count matches its complete records.
        rec.push_back(kEndOfFile);
        if (!pwriteFull(t.fd, rec.data(), rec.size(), off))
            throw Error(t.name + ": cannot append: " + errnoText());
        rec.pop_back();
        t.map.grew(off + rec.size() + 1);
        t.writeHeaderCount(recno);
        try {
            indexOnAppend(recno, rec.data());
        } catch (...) {
            // The index refused the row: take it back before anyone else can append after it.
            t.writeHeaderCount(count);
            const std::uint8_t eofMark = kEndOfFile;
            pwriteFull(t.fd, &eofMark, 1, off);
            throw;
        }
        header.release();
        t.record.swap(rec);
        t.recno = recno;
    } else {
        if (t.modified || memoChanged) {
            RangeLock header = t.lockHeader();
            std::vector<std::uint8_t> rec = t.record;
            // New texts go to other blocks before the row points at them, and the old blocks are
            // freed only after: a crash in between leaves the old row with its own text.
            std::vector<std::uint32_t> freed;
            if (memoChanged) {
                writeMemos(t, rec.data(), t.original.data(), &freed);
                step("memo-written");
            }
            const std::uint64_t off =
                std::uint64_t(t.headerLength) + std::uint64_t(t.recno - 1) * std::uint64_t(t.recordLength);
            if (!pwriteFull(t.fd, rec.data(), rec.size(), off))
                throw Error(t.name + ": cannot write record " + std::to_string(t.recno) + ": " + errnoText());
            try {
                indexOnUpdate(t.recno, t.original.data(), rec.data());
            } catch (...) {
                pwriteFull(t.fd, t.original.data(), t.original.size(), off);
                throw;
            }
            step("row-written");
            for (const std::uint32_t b : freed)
                t.memo.release(b);
            t.writeHeaderCount(t.readRecordCount());
            header.release();
            t.record = std::move(rec);
        }
        t.recordLock.release();
    }
    t.state = State::Browse;
    t.modified = false;
    if (memoChanged) t.pendingMemos.assign(t.fields.size(), std::nullopt);
    t.eof = t.bof = false;
}

void Table::cancel() {
    Impl& t = *d_;
    if (t.state == State::SetKey) {
        t.state = State::Browse;
        return;
    }
    if (t.state == State::Edit) {
        t.record = t.original;
        t.recordLock.release();
        t.state = State::Browse;
    } else if (t.state == State::Insert) {
        t.state = State::Browse;
        if (!(t.recnoBeforeInsert != 0 && t.positionOn(t.recnoBeforeInsert))) {
            const long r = t.fd >= 0 ? stepFrom(0, true) : 0;
            if (r != 0 && t.positionOn(r))
                t.eof = t.bof = false;
            else
                t.clearPosition();
        }
    }
    t.modified = false;
    t.pendingMemos.assign(t.fields.size(), std::nullopt);
}

void Table::deleteRecord() {
    Impl& t = *d_;
    requireOpen(t);
    if (t.state == State::Insert) {
        cancel();
        return;
    }
    if (t.state == State::SetKey) t.state = State::Browse;
    if (t.recno == 0) throw Error(t.name + ": there is no record to delete");
    if (t.readOnly) throw Error(t.name + ": the table is read-only");
    t.flushAppends();
    const long recno = t.recno;
    RangeLock lock;
    if (t.state == State::Edit)
        lock = std::move(t.recordLock);
    else
        lock = t.lockRecord(recno);
    std::vector<std::uint8_t> rec(size_t(t.recordLength));
    if (!t.readRecord(recno, rec) || Impl::isDeleted(rec.data())) {
        t.state = State::Browse;
        throw Error(t.name + ": record " + std::to_string(recno) + " was deleted by another user");
    }
    // Where to go afterwards, found while the row is still in the order.
    const long nextRow = stepFrom(recno, true);
    const long priorRow = nextRow ? 0 : stepFrom(recno, false);
    {
        RangeLock header = t.lockHeader();
        const std::uint64_t off =
            std::uint64_t(t.headerLength) + std::uint64_t(recno - 1) * std::uint64_t(t.recordLength);
        const std::uint8_t flag = kDeletedFlag;
        if (!pwriteFull(t.fd, &flag, 1, off))
            throw Error(t.name + ": cannot delete record " + std::to_string(recno) + ": " + errnoText());
        try {
            indexOnDelete(recno, rec.data());
        } catch (...) {
            const std::uint8_t live = kLiveFlag;
            pwriteFull(t.fd, &live, 1, off);
            throw;
        }
        t.writeHeaderCount(t.readRecordCount());
    }
    lock.release();
    t.state = State::Browse;
    t.modified = false;
    t.pendingMemos.assign(t.fields.size(), std::nullopt);
    if (nextRow && t.positionOn(nextRow)) {
        t.eof = t.bof = false;
    } else if (priorRow && t.positionOn(priorRow)) {
        t.eof = true;
        t.bof = false;
    } else {
        t.clearPosition();
    }
}

// ---------------------------------------------------------------------------------------------
// Whole-table operations

void Table::emptyTable() {
    Impl& t = *d_;
    requireOpen(t);
    if (t.mode != OpenMode::Exclusive)
        throw Error(t.name + ": the table must be opened exclusively to empty it");
    if (t.state == State::Edit || t.state == State::Insert) cancel();
    t.flushAppends();
    t.writeHeaderCount(0);
    const std::uint8_t eofMark = kEndOfFile;
    if (!pwriteFull(t.fd, &eofMark, 1, std::uint64_t(t.headerLength)) ||
        ::ftruncate(t.fd, off_t(t.headerLength + 1)) != 0)
        throw Error(t.name + ": cannot empty the table: " + errnoText());
    t.map.map(t.fd, fileSizeOf(t.fd), !t.readOnly);
    if (t.memo.isOpen()) t.memo.truncateAll();
    t.memoStartsCount = -1;
    t.clearPosition();
    rebuildIndexOrDrop();
    first();
}

void Table::rebuildIndexOrDrop() {
    try {
        indexRebuildAll();
    } catch (...) {
        // The old index points at record numbers that have changed: no index beats a wrong one.
        try {
            deleteIndexFile();
        } catch (...) {
        }
        throw;
    }
}

void Table::pack() {
    Impl& t = *d_;
    requireOpen(t);
    if (t.mode != OpenMode::Exclusive)
        throw Error(t.name + ": the table must be opened exclusively to pack it");
    checkBrowseMode(*this, t);
    const std::string dir = dirOf(t.path);
    const std::string stem = baseName(t.path);
    const mode_t mode = t.fileMode();

    // The new table, memo and index are written beside the old ones under work names (removed on
    // any failure), then renamed over them through a journal (see finishInterruptedPack).
    TempFile newDbf(dir, stem);
    ::fchmod(newDbf.fd(), mode);
    std::unique_ptr<TempFile> newDbt;
    MemoFile newMemo;
    if (t.memo.isOpen()) {
        newDbt = std::make_unique<TempFile>(dir, stem);
        MemoFile::create(newDbt->path(), stem, t.memo.format(), t.memo.blockSize());
        newMemo.open(newDbt->path(), t.memo.format(), t.name, true);
        struct stat ms;
        ::fchmod(newDbt->fd(), ::fstat(t.memo.fd(), &ms) == 0 ? ms.st_mode & 07777 : mode);
    }
    const long count = t.readRecordCount();
    long live = 0;
    for (long r = 1; r <= count; ++r)
        if (t.recordIsLive(r)) ++live;

    std::vector<std::uint8_t> header(size_t(t.headerLength));
    if (preadFull(t.fd, header.data(), header.size(), 0) != (long long)header.size())
        throw Error(t.name + ": cannot read the header");
    putLe32(header.data() + 4, std::uint32_t(live));
    {
        const Date d = t.todayCached();
        header[1] = std::uint8_t(std::clamp(d.y - 1900, 0, 255));
        header[2] = std::uint8_t(d.m);
        header[3] = std::uint8_t(d.d);
    }

    FileWriter out(newDbf.fd(), t.name);
    out.put(header.data(), header.size());
    std::vector<std::uint8_t> rec(size_t(t.recordLength));
    std::vector<long> kept; // the old number of each row kept, in order
    kept.reserve(size_t(live));
    for (long r = 1; r <= count; ++r) {
        if (!t.readRecord(r, rec) || Impl::isDeleted(rec.data())) continue;
        if (newMemo.isOpen()) {
            for (size_t i = 0; i < t.fields.size(); ++i) {
                if (t.fields[i].type != FieldType::Memo) continue;
                const std::uint32_t block = t.memoBlock(int(i), rec.data());
                std::uint32_t nb = 0;
                if (block != 0) {
                    std::string text;
                    try {
                        text = t.memo.read(block, [&](bool fresh) { return t.nextMemoStart(block, fresh); });
                    } catch (const Error& e) {
                        throw Error(t.fieldLabel(int(i)) + ", record " + std::to_string(r) + ": " + e.what());
                    }
                    nb = newMemo.write(text);
                }
                Impl::putMemoBlock(nb, rec.data() + t.offsets[i]);
            }
        }
        out.put(rec.data(), rec.size());
        kept.push_back(r);
    }
    const std::uint8_t eofMark = kEndOfFile;
    out.put(&eofMark, 1);
    out.flush();

    std::vector<std::pair<std::string, std::string>> moves; // work file, file it replaces
    if (newDbt) {
        newMemo.close();
        newDbt->sync(t.memoPath);
        moves.push_back({newDbt->path(), t.memoPath});
    }
    newDbf.sync(t.path);
    moves.push_back({newDbf.path(), t.path});
    std::unique_ptr<TempFile> newMdx;
    const std::string mdxPath = indexFilePath();
    if (!mdxPath.empty()) {
        newMdx = std::make_unique<TempFile>(dir, stem);
        struct stat is;
        ::fchmod(newMdx->fd(), ::stat(mdxPath.c_str(), &is) == 0 ? is.st_mode & 07777 : mode);
        indexWritePacked(kept, newMdx->fd());
        moves.push_back({newMdx->path(), mdxPath});
    }

    // Lock the new file before it takes the table's name, so no one opens it in between.
    RangeLock newOpenLock;
    if (!RangeLock::tryLock(newDbf.fd(), kOpenLockOffset, 1, true, newOpenLock))
        throw Error(t.name + ": cannot lock the packed table");
    step("pack-files-written");
    const std::string journal = packJournalPath(t.path);
    writeJournal(dir, stem, journal, moves);
    // From here on the work files belong to the journal: a failure leaves them for the next open.
    newDbf.keep();
    if (newDbt) newDbt->keep();
    if (newMdx) newMdx->keep();
    step("pack-journal-written");
    try {
        static const char* const renamed[] = {"pack-renamed-1", "pack-renamed-2", "pack-renamed-3"};
        for (size_t i = 0; i < moves.size(); ++i) {
            if (::rename(moves[i].first.c_str(), moves[i].second.c_str()) != 0)
                throw Error(t.name + ": cannot replace " + moves[i].second + ": " + errnoText() +
                            "; the pack is finished when the table is next opened");
            step(renamed[i]);
        }
        syncDir(dir);
        ::unlink(journal.c_str());
        syncDir(dir);
    } catch (...) {
        close();
        throw;
    }

    t.map.unmap();
    t.openLock.release();
    ::close(t.fd);
    t.fd = newDbf.takeFd().release();
    t.openLock = std::move(newOpenLock);
    t.recordCount = live;
    t.memoStartsCount = -1;
    t.map.map(t.fd, fileSizeOf(t.fd), !t.readOnly);
    if (t.memo.isOpen()) t.memo.open(t.memoPath, memoFormatOf(t.version), t.name, true);
    t.clearPosition();
    indexReopen(indexName());
    first();
}

void Table::createTable(const std::string& dir, const std::string& file,
                        const std::vector<FieldDef>& fieldDefs, const CreateOptions& opts) {
    const std::vector<FieldDef> fields = checkedFields(file, fieldDefs);
    const std::string dirPath = resolvePath(dir, "", true);
    struct stat st;
    if (dirPath.empty() || ::stat(dirPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error(file + ": directory " + dir + " not found");
    const std::string target = resolvePath(dir, withDbfExtension(file), false);
    const std::string tdir = dirOf(target);
    const std::string stem = baseName(target);

    // An existing table is replaced only when no one has it open (and a stopped pack of it is
    // finished first, so that its journal cannot later rename old files over the new table).
    RangeLock oldLock;
    if (::stat(target.c_str(), &st) == 0) {
        finishInterruptedPack(target, file);
        UniqueFd ofd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
        if (!ofd) throw Error(file + ": cannot replace " + target + ": " + errnoText());
        if (!RangeLock::tryLock(ofd.get(), kOpenLockOffset, 1, true, oldLock))
            throw LockError("Table is in use by another user. Table: " + file);
        oldLock.release();
    }

    const bool memo = std::any_of(fields.begin(), fields.end(),
                                  [](const FieldDef& f) { return f.type == FieldType::Memo; });
    int recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.width;
    const std::vector<std::uint8_t> header =
        headerBytes(memo ? 0x8B : 0x03, opts.languageDriver, 0, recordLength, fields, nullptr);

    TempFile dbf(tdir, stem);
    std::vector<std::uint8_t> bytes = header;
    bytes.push_back(kEndOfFile);
    if (!pwriteFull(dbf.fd(), bytes.data(), bytes.size(), 0))
        throw Error(file + ": cannot write: " + errnoText());
    dbf.setCreateMode();

    Impl probe;
    probe.path = target;
    const std::string memoPath = probe.siblingPath("dbt");
    const std::string mdxPath = probe.siblingPath(productionIndexExtension(target));
    if (memo) {
        TempFile dbt(tdir, stem);
        MemoFile::create(dbt.path(), stem);
        dbt.setCreateMode();
        dbt.commitTo(memoPath);
    } else {
        ::unlink(memoPath.c_str());
    }
    // An index file of the table replaced would describe fields that are gone.
    ::unlink(mdxPath.c_str());
    dbf.commitTo(target);
    syncDir(tdir);
}

AppendBatch::AppendBatch(Table& table) : table_(&table) {
    Table::Impl& t = *table.d_;
    requireOpen(t);
    if (t.batchDepth == 0) {
        t.batchLock = t.lockHeader();
        t.batchBuffered = table.indexFilePath().empty();
        t.batchPending = 0;
        t.batchRows.clear();
    }
    ++t.batchDepth;
}

AppendBatch::~AppendBatch() {
    try {
        finish();
    } catch (...) {
        // A destructor cannot report; finish() is there for callers who want to know.
    }
}

void AppendBatch::finish() {
    if (!table_) return;
    Table::Impl& t = *table_->d_;
    table_ = nullptr;
    if (t.batchDepth == 0) return; // the table was closed meanwhile
    if (--t.batchDepth > 0) return;
    struct Release {
        Table::Impl& t;
        ~Release() { t.batchLock.release(); }
    } release{t};
    t.flushAppends();
}

bool Table::exists(const std::string& dir, const std::string& file) {
    const std::string path = resolvePath(dir, withDbfExtension(file), true);
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace dbf
