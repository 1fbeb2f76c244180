// dbfcheck: checks a dBase table: header, record count against the file size, the records' flags and
// values, memo pointers (each at a memo of its own, none in freed blocks) and the production index
// tags. Opening the table finishes a pack that was stopped after its journal was written.
//
//   dbfcheck FILE
//
// Prints one line per fault and exits 1 when there is any; prints a summary and exits 0 otherwise.
// Notes (an end mark missing, records beyond the count left by an interrupted append) do not fail.
#include "dbf/fileio.h"
#include "dbf/memo.h"
#include "dbf/table.h"
#include "dbf/table_impl.h"

#include <algorithm>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kMaxReported = 20;

struct Report {
    std::string file;
    int faults = 0;
    // Printing stops after 20 faults, counting does not: the 21st prints the "more faults" line,
    // later ones nothing, and the total still decides the exit status.
    void fault(const std::string& what) {
        if (++faults <= kMaxReported)
            std::cout << file << ": " << what << '\n';
        else if (faults == kMaxReported + 1)
            std::cout << file << ": ... (more faults)\n";
    }
    void note(const std::string& what) const { std::cout << file << ": note: " << what << '\n'; }
};

bool blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// Accepts a field's text as a plain decimal: blanks around it, one sign, one dot. An all-blank
// field passes as unset; "-", ".", "1 2" and "1E5" fail.
bool numberText(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty()) return true;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') ++i;
    bool digits = false, dot = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

// A blank date is valid as unset. Text refused by an exception from fromDtos() and text that gives
// a null date both count as bad.
bool dateText(std::string_view s) {
    if (blank(s)) return true;
    try {
        return !dbf::Date::fromDtos(s).isNull();
    } catch (const dbf::Error&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dbfcheck FILE\n";
        return 2;
    }
    const std::string file = argv[1];
    const size_t slash = file.find_last_of('/');
    // A slash at position 0 is kept, so "/a.dbf" gives "/" rather than an empty directory;
    // "data/a.dbf" gives "data", and a bare name gives ".".
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    Report rep{file};

    dbf::Table t;
    try {
        t.open(dir, name, dbf::OpenMode::Shared);
    } catch (const std::exception& e) {
        std::cout << file << ": " << e.what() << '\n';
        return 1;
    }
    const std::vector<dbf::FieldDef> fields = t.fields();
    dbf::UniqueFd fd(::open(t.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        std::cout << file << ": cannot read " << t.path() << '\n';
        return 1;
    }
    std::uint8_t h[32];
    if (dbf::preadFull(fd.get(), h, 32, 0) != 32) {
        std::cout << file << ": cannot read the header\n";
        return 1;
    }
    // Header numbers are little-endian. They are widened to 64 bits so that a 32-bit count times a
    // 16-bit record length cannot overflow in the sums below.
    const std::uint64_t headerLength = dbf::getLe16(h + 8);
    const std::uint64_t recordLength = dbf::getLe16(h + 10);
    const std::uint64_t count = dbf::getLe32(h + 4);
    struct stat st;
    ::fstat(fd.get(), &st);
    const std::uint64_t size = std::uint64_t(st.st_size);
    // With a 97-byte header and 10 records of 50 bytes, end is 597. A size of 598 leaves one byte
    // for the mark; a size of 698 gives (698 - 597) / 50 = 2 extra records.
    const std::uint64_t end = headerLength + count * recordLength;
    if (end > size) {
        rep.fault("the record count " + std::to_string(count) + " is larger than the file holds");
    } else if (size == end) {
        rep.note("no end-of-file mark after the last record");
    } else {
        std::uint8_t mark = 0;
        dbf::preadFull(fd.get(), &mark, 1, end);
        const std::uint64_t extra = (size - end) / recordLength;
        if (extra > 0)
            rep.note(std::to_string(extra) +
                     " complete record(s) beyond the record count (an interrupted append)");
        else if (mark != 0x1A)
            rep.note("the byte after the last record is not the end-of-file mark");
    }
    if (h[28] > 1) rep.fault("header byte 28 (production index flag) is " + std::to_string(int(h[28])));

    std::vector<int> offsets;
    // Byte 0 of a record is the deleted flag, so fields start at 1. Widths 7 and 30 give offsets 1
    // and 8 and an expected record length of 38.
    int off = 1;
    bool memoFields = false;
    for (const auto& f : fields) {
        offsets.push_back(off);
        off += f.width;
        memoFields = memoFields || f.type == dbf::FieldType::Memo;
    }
    if (std::uint64_t(off) != recordLength)
        rep.note("the record length " + std::to_string(recordLength) + " exceeds its fields (" +
                 std::to_string(off) + ")");

    dbf::MemoFile memo;
    if (memoFields) {
        const std::string base = t.path().substr(0, t.path().rfind('.'));
        const std::string mpath = dbf::resolvePath("", base + ".dbt", true);
        try {
            // A version byte of 0x83 marks a dBase III table with memos, whose memo file is laid
            // out differently. A failure here is one fault; the later memo steps test isOpen().
            memo.open(mpath, h[0] == 0x83 ? dbf::MemoFile::Format::DBase3 : dbf::MemoFile::Format::DBase4,
                      name, false);
        } catch (const std::exception& e) {
            rep.fault(e.what());
        }
    }

    // The blocks one row's field takes in the memo file, from first up to but not including first
    // + blocks.
    struct Span {
        std::uint32_t first, blocks;
        long recno;
        std::string field;
    };
    std::vector<Span> spans;
    std::vector<std::uint8_t> rec(recordLength);
    long deleted = 0;
    // Limits the loop to whole records present in the file. The inner min keeps the unsigned
    // subtraction from wrapping when the file is shorter than its header. A count of 10 in a
    // 350-byte file, with a 97-byte header and 50-byte records, gives 253 / 50 = 5.
    const std::uint64_t readable =
        std::min<std::uint64_t>(count, (size - std::min(size, headerLength)) / recordLength);
    for (std::uint64_t r = 1; r <= readable; ++r) {
        if (dbf::preadFull(fd.get(), rec.data(), rec.size(), headerLength + (r - 1) * recordLength) !=
            (long long)rec.size()) {
            // One fault stands for the rest; going on could repeat it for each remaining record.
            rep.fault("record " + std::to_string(r) + " cannot be read");
            break;
        }
        const std::string where = "record " + std::to_string(r);
        if (rec[0] == '*')
            ++deleted;
        else if (rec[0] != ' ')
            rep.fault(where + ": bad deleted flag " + std::to_string(int(rec[0])));
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            const std::string_view raw(reinterpret_cast<const char*>(rec.data()) + offsets[i],
                                       size_t(f.width));
            const std::string at = where + ", field " + f.name;
            // A deleted row's values no longer matter; its memo blocks still take space.
            if (rec[0] == '*' && f.type != dbf::FieldType::Memo) continue;
            switch (f.type) {
            case dbf::FieldType::Numeric:
            case dbf::FieldType::Float:
                if (!numberText(raw)) rep.fault(at + ": not a number \"" + std::string(raw) + "\"");
                break;
            case dbf::FieldType::Date:
                if (!dateText(raw)) rep.fault(at + ": not a date \"" + std::string(raw) + "\"");
                break;
            case dbf::FieldType::Logical:
                if (std::string_view("TtFfYyNn ?").find(raw[0]) == std::string_view::npos)
                    rep.fault(at + ": not a logical value");
                break;
            case dbf::FieldType::Memo: {
                if (blank(raw)) break;
                // A pointer must be digits only, so the sign and dot that numberText() allows are
                // excluded. stoull then skips the leading blanks and cannot fail for lack of
                // digits.
                if (!numberText(raw) || raw.find_first_of(".-+") != std::string_view::npos) {
                    rep.fault(at + ": bad memo pointer \"" + std::string(raw) + "\"");
                    break;
                }
                const unsigned long long value = std::stoull(std::string(raw));
                // Checked before the cast, which would turn 4294967297 into block 1.
                if (value > 0xFFFFFFFFull) {
                    rep.fault(at + ": memo pointer out of range");
                    break;
                }
                const auto block = std::uint32_t(value);
                if (block == 0 || !memo.isOpen()) break;
                std::string why;
                // A result of 0 is treated as a bad memo, with the reason taken from why; such a
                // pointer is left out of spans.
                const std::uint32_t n = memo.blocksUsed(block, &why);
                if (n == 0)
                    rep.fault(at + ": " + why);
                else
                    spans.push_back({block, n, long(r), f.name});
                break;
            }
            default:
                break;
            }
        }
    }

    if (memo.isOpen()) {
        // After sorting, comparing neighbours is enough to detect trouble: if any two spans
        // overlap, some adjacent pair does too. Two pointers to the same block are caught as well,
        // since each span has at least one block.
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
        for (size_t i = 1; i < spans.size(); ++i) {
            const Span& a = spans[i - 1];
            const Span& b = spans[i];
            if (std::uint64_t(a.first) + a.blocks > b.first)
                rep.fault("memo of record " + std::to_string(b.recno) + ", field " + b.field +
                          " overlaps that of record " + std::to_string(a.recno) + ", field " + a.field);
        }
        // A row pointing into blocks the memo file gives out again reads another row's text later.
        for (const auto& [first, n] : memo.freeList()) {
            // Finds the first span starting at or after the free run, then steps back if the one
            // before reaches into it. For spans 10-12 and 20-21 and a free run 12-15, the search
            // gives 20, the step back gives 10, and the loop stops at 20, which is past 15.
            auto after = std::lower_bound(spans.begin(), spans.end(), first,
                                          [](const Span& a, std::uint32_t b) { return a.first < b; });
            if (after != spans.begin() &&
                std::uint64_t(std::prev(after)->first) + std::prev(after)->blocks > first)
                --after;
            for (; after != spans.end() && after->first < std::uint64_t(first) + n; ++after)
                rep.fault("memo of record " + std::to_string(after->recno) + ", field " + after->field +
                          " lies in blocks listed as free");
        }
        std::uint8_t mh[4];
        if (dbf::preadFull(memo.fd(), mh, 4, 0) == 4) {
            const std::uint32_t next = dbf::getLe32(mh);
            // Block 0 is the header, hence the start at 1. All spans are looked at because the
            // last one need not end last: 10-19 and 12-12 give 20.
            std::uint64_t used = 1;
            for (const Span& s : spans)
                used = std::max<std::uint64_t>(used, std::uint64_t(s.first) + s.blocks);
            if (next < used)
                rep.fault("the memo file's next free block " + std::to_string(next) +
                          " lies inside memos in use");
        }
    }

    std::string indexReport;
    try {
        if (!t.checkIndexes(&indexReport)) {
            // One fault per line of the index report.
            size_t at = 0, lines = 0;
            // Each newline ends one fault. Text after the last newline is reported below, and an
            // empty report still gives one general fault, so a failed check cannot pass as ok.
            for (size_t e; (e = indexReport.find('\n', at)) != std::string::npos; at = e + 1, ++lines)
                rep.fault(indexReport.substr(at, e - at));
            if (at < indexReport.size()) rep.fault(indexReport.substr(at));
            else if (lines == 0) rep.fault("the index does not match the table");
        }
    } catch (const std::exception& e) {
        rep.fault(e.what());
    }

    if (rep.faults > 0) return 1;
    // Reached only when the file holds all counted records and each was read, so deleted covers
    // the whole table.
    std::cout << file << ": ok, " << count << " records (" << deleted << " deleted)\n";
    return 0;
}
