#include "batch_move.h"

#include "query.h"
#include "statement.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace sql {

namespace {

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

// The file of that name in dir, found without regard to case; empty when there is none.
fs::path findNoCase(const std::string& dir, const std::string& name) {
    std::error_code ec;
    fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
    if (fs::exists(base / name, ec)) return base / name;
    const std::string want = upper(name);
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (upper(it->path().filename().string()) == want) return it->path();
    return {};
}

std::string stemOf(const std::string& file) {
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Removes a table's files (.dbf, .dbt, .mdx), whatever their case.
void removeTableFiles(const std::string& dir, const std::string& file) {
    const std::string stem = stemOf(file);
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) {
        fs::path p = findNoCase(dir, stem + ext);
        std::error_code ec;
        if (!p.empty()) fs::remove(p, ec);
    }
}

bool isConversionError(const std::exception& e) {
    if (dynamic_cast<const dbf::LockError*>(&e)) return false;
    return dynamic_cast<const dbf::Error*>(&e) || dynamic_cast<const std::logic_error*>(&e);
}

// A name of its own for a problem table: the base name with a random number before its extension,
// claimed by creating the file exclusively, so that two moves (two stations) never share one.
std::string claimUniqueName(const std::string& dir, const std::string& base) {
    const size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string(".dbf") : base.substr(dot);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(rd() % 1000000);
        if (!findNoCase(dir, name + ext).empty()) continue;
        const fs::path path = (dir.empty() ? fs::path(".") : fs::path(dir)) / (name + ext);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name + ext;
        }
        if (errno != EEXIST) break;
    }
    throw Error("Batch move: cannot make a problem table in " + dir);
}

// The rows that did not convert, in a table with the source's fields.
class ProblemTable {
public:
    ProblemTable(std::string dir, std::string file, const std::vector<dbf::FieldDef>& fields)
        : dir_(std::move(dir)), base_(std::move(file)), fields_(fields) {}

    // The file made, once a row went to it.
    const std::string& file() const { return file_; }

    void add(const dbf::Dataset& source) {
        if (base_.empty() || broken_) return;
        try {
            if (!table_) {
                // Each move starts a problem table of its own.
                file_ = claimUniqueName(dir_, base_);
                try {
                    dbf::Table::createTable(dir_, file_, fields_);
                } catch (...) {
                    removeTableFiles(dir_, file_);
                    file_.clear();
                    throw;
                }
                table_ = std::make_unique<dbf::Table>();
                table_->open(dir_, file_, dbf::OpenMode::Shared);
            }
            table_->append();
            for (size_t i = 0; i < fields_.size(); ++i) {
                try {
                    table_->setValue(int(i), source.value(int(i)));
                } catch (const std::exception& e) {
                    if (!isConversionError(e)) throw; // a field it cannot hold stays empty
                }
            }
            table_->post();
        } catch (const std::exception&) {
            // The row is still counted; a problem table that cannot be written is not a reason
            // to stop the move.
            if (table_ && table_->state() != dbf::State::Browse) table_->cancel();
            if (!table_) broken_ = true;
        }
    }

private:
    std::string dir_, base_, file_;
    std::vector<dbf::FieldDef> fields_;
    std::unique_ptr<dbf::Table> table_;
    bool broken_ = false;
};

// A query streaming from the destination's own file would meet the rows being written (or hold
// the table being replaced open): it is read whole first.
void snapshotIfReading(dbf::Dataset& source, const fs::path& destination) {
    auto* q = dynamic_cast<Query*>(&source);
    if (!q || !q->streaming()) return;
    for (const std::string& f : q->streamedFiles()) {
        std::error_code ec;
        if (fs::equivalent(f, destination, ec)) return q->openSnapshot();
    }
}

// Whether a field's stored bytes are those that writing their value would store, so that they can
// be copied as they are: a text without NUL padding, a blank or a number as written (right
// aligned, a digit before the point, the field's decimals), a blank or valid date, T, F or blank.
bool storedAsWritten(const dbf::FieldDef& f, std::string_view b) {
    switch (f.type) {
    case dbf::FieldType::Character: {
        for (size_t i = b.size(); i-- > 0 && (b[i] == ' ' || b[i] == '\0');)
            if (b[i] == '\0') return false;
        return true;
    }
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float: {
        size_t i = 0;
        while (i < b.size() && b[i] == ' ')
            ++i;
        if (i == b.size()) return true; // no value
        const bool negative = b[i] == '-';
        if (negative) ++i;
        const size_t integerStart = i;
        bool nonZero = false;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9')
            nonZero |= b[i++] != '0';
        const size_t integerDigits = i - integerStart;
        if (integerDigits == 0 || (integerDigits > 1 && b[integerStart] == '0')) return false;
        if (f.decimals > 0) {
            if (i >= b.size() || b[i] != '.' || b.size() - i - 1 != size_t(f.decimals)) return false;
            for (++i; i < b.size(); ++i) {
                if (b[i] < '0' || b[i] > '9') return false;
                nonZero |= b[i] != '0';
            }
        }
        return i == b.size() && (nonZero || !negative);
    }
    case dbf::FieldType::Date: {
        if (b == std::string_view("        ")) return true;
        int v[8];
        for (int i = 0; i < 8; ++i) {
            if (b[size_t(i)] < '0' || b[size_t(i)] > '9') return false;
            v[i] = b[size_t(i)] - '0';
        }
        return dbf::Date{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]}.isValid();
    }
    case dbf::FieldType::Logical:
        return b[0] == 'T' || b[0] == 'F' || b[0] == ' ';
    case dbf::FieldType::Memo:
        break;
    }
    return false;
}

std::string directoryOf(const dbf::Table& t) {
    fs::path p(t.path());
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

} // namespace

BatchMove::BatchMove(dbf::Dataset& source, dbf::Table& destination)
    : source_(source), destination_(&destination), mode_(BatchMode::Append) {}

BatchMove::BatchMove(dbf::Dataset& source, std::string destinationDir, std::string destinationFile)
    : source_(source), dir_(std::move(destinationDir)), file_(std::move(destinationFile)),
      mode_(BatchMode::Copy) {}

std::vector<BatchMove::Pair> BatchMove::resolve(const std::vector<dbf::FieldDef>& dest) const {
    auto indexIn = [](const std::vector<dbf::FieldDef>& fields, std::string_view name) {
        const std::string u = upper(name);
        for (size_t i = 0; i < fields.size(); ++i)
            if (upper(fields[i].name) == u) return int(i);
        return -1;
    };
    const auto& src = source_.fields();
    std::vector<Pair> out;
    if (mappings_.empty()) {
        for (size_t i = 0; i < src.size(); ++i)
            if (int d = indexIn(dest, src[i].name); d >= 0) out.push_back({int(i), d});
        return out;
    }
    for (const auto& m : mappings_) {
        size_t eq = m.find('=');
        std::string d = eq == std::string::npos ? m : m.substr(0, eq);
        std::string s = eq == std::string::npos ? m : m.substr(eq + 1);
        int si = indexIn(src, s), di = indexIn(dest, d);
        if (si < 0) throw Error("Batch move from " + source_.name() + ": the source has no field " + s);
        if (di < 0) throw Error("Batch move from " + source_.name() + ": the destination has no field " + d);
        out.push_back({si, di});
    }
    return out;
}

const dbf::Table* BatchMove::markStored(std::vector<Pair>& pairs, const dbf::Table& dest) const {
    const auto* table = dynamic_cast<const dbf::Table*>(&source_);
    if (!table || table->codePage() != dest.codePage()) return nullptr;
    for (Pair& p : pairs) {
        const dbf::FieldDef& a = table->fields()[size_t(p.source)];
        const dbf::FieldDef& b = dest.fields()[size_t(p.destination)];
        p.stored = a.type != dbf::FieldType::Memo && a.type == b.type && a.width == b.width &&
                   a.decimals == b.decimals;
    }
    return table;
}

// The current source row into the destination's new record; `table` is the source when it is
// one whose fields can be copied as stored.
void BatchMove::moveRow(const std::vector<Pair>& pairs, const dbf::Table* table, dbf::Table& dest) const {
    for (const Pair& p : pairs) {
        if (p.stored) {
            const std::string_view bytes = table->rawValue(p.source);
            if (storedAsWritten(dest.fields()[size_t(p.destination)], bytes)) {
                dest.setRawValue(p.destination, bytes);
                continue;
            }
        }
        dest.setValue(p.destination, source_.value(p.source));
    }
}

void BatchMove::execute() {
    moved_ = problems_ = 0;
    problemFile_.clear();
    if (!source_.isOpen()) throw Error("Batch move: the source " + source_.name() + " is not open");
    if (mode_ == BatchMode::Append)
        executeAppend();
    else
        executeCopy();
}

void BatchMove::executeAppend() {
    dbf::Table& dest = *destination_;
    if (!dest.isOpen()) throw Error("Batch move: the destination table is not open");
    // A cursor on the destination's own file would meet the rows being appended and never end.
    if (auto* t = dynamic_cast<const dbf::Table*>(&source_); t && t->isOpen()) {
        std::error_code ec;
        if (fs::equivalent(t->path(), dest.path(), ec))
            throw Error("Batch move: " + dest.name() + " cannot be appended to itself");
    }
    snapshotIfReading(source_, dest.path());
    std::vector<Pair> pairs = resolve(dest.fields());
    if (pairs.empty())
        throw Error("Batch move from " + source_.name() + " into " + dest.name() + ": no field in common");

    const dbf::Table* storedFrom = markStored(pairs, dest);

    ProblemTable problems(directoryOf(dest), problemTable_, source_.fields());
    // One append lock for the whole move; other stations see the rows arrive in runs.
    dbf::AppendBatch batch(dest);
    for (source_.first(); !source_.eof(); source_.next()) {
        try {
            dest.append();
            moveRow(pairs, storedFrom, dest);
            dest.post();
            ++moved_;
        } catch (const std::exception& e) {
            if (dest.state() != dbf::State::Browse) dest.cancel();
            if (!isConversionError(e)) throw;
            ++problems_;
            problems.add(source_);
            problemFile_ = problems.file();
        }
    }
    batch.finish();
}

void BatchMove::executeCopy() {
    const std::string file = tableFileName(file_);
    if (file.empty()) throw Error("Batch move: invalid destination name " + file_);
    fs::path existing = findNoCase(dir_, file);
    if (!existing.empty()) snapshotIfReading(source_, existing);
    const auto& fields = source_.fields();
    if (fields.empty()) throw Error("Batch move: the source " + source_.name() + " has no fields");

    std::string build = file;
    if (!existing.empty()) {
        {
            // Nobody else may hold the table we are about to replace.
            dbf::Table probe;
            probe.open(dir_, existing.filename().string(), dbf::OpenMode::Exclusive);
        }
        std::random_device rd;
        do {
            build = "_bm" + std::to_string(rd() % 100000) + ".dbf";
        } while (dbf::Table::exists(dir_, build));
    }

    try {
        dbf::Table::createTable(dir_, build, fields);
        {
            dbf::Table out;
            out.open(dir_, build, dbf::OpenMode::Exclusive);
            std::vector<Pair> pairs;
            for (size_t i = 0; i < fields.size(); ++i)
                pairs.push_back({int(i), int(i)});
            const dbf::Table* storedFrom = markStored(pairs, out);
            dbf::AppendBatch batch(out);
            for (source_.first(); !source_.eof(); source_.next()) {
                out.append();
                moveRow(pairs, storedFrom, out);
                out.post();
                ++moved_;
            }
            batch.finish();
        }
        if (!existing.empty()) {
            // Swap the finished table in: side files first (a stale index or memo of the old table
            // must not stay beside the new one), the table last.
            const std::string oldStem = stemOf(existing.filename().string());
            const fs::path base = existing.parent_path();
            for (const char* ext : {".dbt", ".mdx"}) {
                fs::path fresh = findNoCase(dir_, stemOf(build) + ext);
                fs::path old = findNoCase(dir_, oldStem + ext);
                if (!fresh.empty())
                    fs::rename(fresh, old.empty() ? base / (oldStem + fresh.extension().string()) : old);
                else if (!old.empty())
                    fs::remove(old);
            }
            fs::rename(findNoCase(dir_, build), existing);
        }
    } catch (const std::exception& e) {
        moved_ = 0;
        removeTableFiles(dir_, build); // a failed copy leaves no half-written table
        throw Error("Batch move from " + source_.name() + " into " + file + ": " + e.what());
    }
}

} // namespace sql
