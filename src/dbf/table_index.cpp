// The production index side of the table cursor: the .MDX beside the table, its tags' compiled
// key expressions, ordered navigation, seeks and ranges, and the upkeep of every tag on each change.
//
// As in dBase, a deleted row keeps its keys in every tag (a row another program recalls is found
// again at once) and the cursor skips it; an index from elsewhere that dropped them reads as well.
// A unique tag holds one row of each key, a live one while the table has one: when that row is
// deleted or takes another key, the next live row of the key takes its place.
#include "expr.h"
#include "mdx.h"
#include "table.h"
#include "table_impl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

std::string productionIndexExtension(std::string_view tablePath) {
    const size_t slash = tablePath.find_last_of('/');
    const size_t dot = tablePath.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "mdx";
    const std::string_view ext = tablePath.substr(dot + 1);
    if (ext.empty() || equalsNoCase(ext, "dbf")) return "mdx";
    std::string e(ext.substr(0, 2));
    for (char& c : e)
        c = char(std::tolower(std::uint8_t(c)));
    return e + "x";
}

struct Table::IndexImpl {
    MdxFile file;
    std::string path; // the .mdx (or other extension) when one is open
    RecordLayout layout;
    std::vector<MdxTag> tags;
    std::vector<KeyExpression> exprs; // one per tag
    int active = -1;

    bool ranged = false;
    std::vector<std::uint8_t> low, high;
    int lowLen = 0, highLen = 0;

    MdxFile::Position pos; // the entry the cursor last stood on in the active tag
    std::vector<std::uint8_t> key, key2, rec;

    void clear() {
        file.close();
        path.clear();
        tags.clear();
        exprs.clear();
        active = -1;
        ranged = false;
        pos.reset();
    }
};

namespace {

using Impl = Table::Impl;
using IndexImpl = Table::IndexImpl;

void requireOpen(const Impl& t) {
    if (t.fd < 0) throw Error((t.name.empty() ? std::string("table") : t.name) + ": the table is not open");
}

// Leaves Edit/Insert before a seek, as a move does: changes are posted, an untouched row is dropped.
void browseMode(Table& table, Impl& t) {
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
}

std::string stemOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = b.rfind('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
}

RecordLayout layoutOf(const Impl& t) {
    RecordLayout l;
    l.fields = t.fields;
    l.offsets = t.offsets;
    l.recordLength = t.recordLength;
    l.codePage = t.codePage;
    return l;
}

void loadTags(const Impl& t, IndexImpl& x) {
    x.tags = x.file.tags();
    x.exprs.clear();
    for (const MdxTag& tag : x.tags) {
        KeyExpression e = KeyExpression::compile(tag.expression, x.layout, t.name);
        if (e.type() != tag.type || e.length() != tag.keyLength)
            throw Error(t.name + ": index tag " + tag.name + " does not match its expression \"" +
                        tag.expression + "\"; rebuild the index");
        x.exprs.push_back(std::move(e));
    }
    x.key.assign(kMaxKeyLength, 0);
    x.key2.assign(kMaxKeyLength, 0);
    x.rec.assign(size_t(t.recordLength), ' ');
}

int tagOrder(const IndexImpl& x, const std::uint8_t* a, const std::uint8_t* b, int n) {
    const MdxTag& tag = x.tags[size_t(x.active)];
    if (n <= 0) return 0;
    const int c = compareKeys(tag.type, a, b,
                              tag.type == KeyType::Character ? std::min(n, tag.keyLength) : tag.keyLength);
    return tag.descending ? -c : c;
}

bool inRange(const IndexImpl& x, const std::uint8_t* key) {
    if (!x.ranged) return true;
    if (x.lowLen > 0 && tagOrder(x, key, x.low.data(), x.lowLen) < 0) return false;
    if (x.highLen > 0 && tagOrder(x, key, x.high.data(), x.highLen) > 0) return false;
    return true;
}

// The key of the active tag built from the first values of its key fields; returns how many
// leading bytes those values fix.
int keyFromValues(Impl& t, IndexImpl& x, const Values& values, std::vector<std::uint8_t>& out) {
    const KeyExpression& e = x.exprs[size_t(x.active)];
    const std::vector<int>& fields = e.fields();
    if (values.size() > fields.size())
        throw Error(t.name + ": " + std::to_string(values.size()) + " key values for index tag " +
                    x.tags[size_t(x.active)].name + ", which has " + std::to_string(fields.size()) +
                    " key fields");
    std::vector<std::uint8_t> rec = t.blankRecord();
    std::vector<bool> given(t.fields.size(), false);
    for (size_t i = 0; i < values.size(); ++i) {
        t.encodeField(fields[i], values[i], rec.data());
        given[size_t(fields[i])] = true;
    }
    out.assign(size_t(e.length()), ' ');
    return e.makePartialKey(rec.data(), given, out.data());
}

// The key the record recno has in the active tag, as remembered position.
bool placeOn(Impl& t, IndexImpl& x, long recno) {
    if (x.pos.tag == x.active && x.pos.recno == std::uint32_t(recno) && recno != 0) return true;
    if (!t.readRecord(recno, x.rec)) return false;
    x.pos.reset();
    x.pos.tag = x.active;
    x.pos.key.assign(size_t(x.exprs[size_t(x.active)].length()), 0);
    x.exprs[size_t(x.active)].makeKey(x.rec.data(), x.pos.key.data());
    x.pos.recno = std::uint32_t(recno);
    return true;
}

long rangeFirst(IndexImpl& x) {
    MdxFile::Position& p = x.pos;
    const bool ok = x.ranged && x.lowLen > 0 ? x.file.seek(x.active, x.low.data(), x.lowLen, p)
                                             : x.file.first(x.active, p);
    if (!ok || !inRange(x, p.key.data())) {
        p.reset();
        return 0;
    }
    return long(p.recno);
}

long rangeLast(IndexImpl& x) {
    MdxFile::Position& p = x.pos;
    const bool ok = x.ranged && x.highLen > 0 ? x.file.seekLast(x.active, x.high.data(), x.highLen, p)
                                              : x.file.last(x.active, p);
    if (!ok || !inRange(x, p.key.data())) {
        p.reset();
        return 0;
    }
    return long(p.recno);
}

void requireIndex(const Impl& t, const IndexImpl* x) {
    if (!x || x->active < 0) throw Error(t.name + ": no active index");
}

// Positions the cursor on the first live row at or after the key (n leading bytes) in the range;
// exact asks for that key itself. False (and the cursor unmoved) when there is none.
bool seekOnce(Impl& t, IndexImpl& x, const std::vector<std::uint8_t>& key, int n, bool exact) {
    MdxFile::Position p;
    bool ok = x.file.seek(x.active, key.data(), n, p);
    // Sought before the range: the range's first row is the nearest.
    if (ok && !exact && x.ranged && x.lowLen > 0 && tagOrder(x, p.key.data(), x.low.data(), x.lowLen) < 0)
        ok = x.file.seek(x.active, x.low.data(), x.lowLen, p);
    while (ok) {
        if (exact && tagOrder(x, p.key.data(), key.data(), n) != 0) return false;
        if (!inRange(x, p.key.data())) return false;
        if (t.recordIsLive(long(p.recno))) break;
        ok = x.file.next(p);
    }
    if (!ok || !t.positionOn(long(p.recno))) return false;
    x.pos = std::move(p);
    t.eof = t.bof = false;
    return true;
}

bool seekRow(Impl& t, IndexImpl& x, const std::vector<std::uint8_t>& key, int n, bool exact) {
    if (x.tags[size_t(x.active)].type != KeyType::Date || n <= 0 || !isBlankDateKey(key.data()))
        return seekOnce(t, x, key, n, exact);
    // A blank date: filed as dBase files it, or as 0.0 in older files of ours; either is found.
    std::vector<std::uint8_t> k = key;
    for (const double form : {kBlankDateKey, 0.0}) {
        std::memcpy(k.data(), &form, sizeof form);
        if (seekOnce(t, x, k, n, true)) return true;
    }
    if (exact) return false;
    std::memcpy(k.data(), &kBlankDateKey, sizeof kBlankDateKey);
    return seekOnce(t, x, k, n, false);
}

void seekNearest(Table& table, Impl& t, IndexImpl& x, const std::vector<std::uint8_t>& key, int n) {
    if (seekRow(t, x, key, n, false)) return;
    // Past every key: the last row of the order (or range).
    table.last();
    if (t.recno != 0) t.eof = t.bof = false;
}

TagKeys keysFor(const MdxTag& tag) {
    TagKeys k;
    k.tag = tag;
    return k;
}

// Every tag's keys from the table's rows, deleted ones included (as dBase builds a tag).
void collectKeys(Impl& t, const std::vector<const KeyExpression*>& exprs, std::vector<TagKeys>& out) {
    const long count = t.readRecordCount();
    for (TagKeys& k : out) {
        k.keys.reserve(size_t(count) * size_t(k.tag.keyLength));
        k.recnos.reserve(size_t(count));
    }
    std::vector<std::uint8_t> key(kMaxKeyLength);
    const std::uint64_t end =
        std::uint64_t(t.headerLength) + std::uint64_t(count) * std::uint64_t(t.recordLength);
    const bool mapped = t.map.ensure(end);
    std::vector<std::uint8_t> rec(size_t(t.recordLength));
    for (long r = 1; r <= count; ++r) {
        const std::uint8_t* p;
        if (mapped) {
            p = t.map.data() + std::uint64_t(t.headerLength) +
                std::uint64_t(r - 1) * std::uint64_t(t.recordLength);
        } else {
            if (!t.readRecord(r, rec)) break;
            p = rec.data();
        }
        const bool deleted = Impl::isDeleted(p);
        for (size_t i = 0; i < out.size(); ++i) {
            exprs[i]->makeKey(p, key.data());
            out[i].add(key.data(), std::uint32_t(r), deleted);
        }
    }
    for (TagKeys& k : out)
        k.sort();
}

bool validTagName(const std::string& name) {
    if (name.empty() || name.size() > 10) return false;
    if (!std::isalpha(std::uint8_t(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(std::uint8_t(c)) || c == '_'; });
}

// The production index of a table: the existing file when one matches without regard to case, else
// the name a new one gets: base + ".mdx" beside a .DBF, base + the extension's first two letters +
// "X" otherwise ("ZAX.DLL" has "ZAX.DLX").
std::string indexPathOf(const Impl& t) {
    const std::string found = t.siblingPath(productionIndexExtension(t.path));
    struct stat st;
    if (::stat(found.c_str(), &st) == 0) return found;
    const size_t slash = t.path.find_last_of('/');
    const size_t dot = t.path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return t.path + ".mdx";
    const std::string ext = t.path.substr(dot + 1);
    if (ext.empty() || equalsNoCase(ext, "dbf")) return t.path.substr(0, dot) + ".mdx";
    const bool upper = std::isupper(std::uint8_t(ext[0]));
    return t.path.substr(0, dot + 1) + ext.substr(0, 2) + (upper ? "X" : "x");
}

// Keys of one tag that file the same rows: equal, or both a blank date (in either form).
bool sameKey(const MdxTag& tag, const std::uint8_t* a, const std::uint8_t* b) {
    if (tag.type == KeyType::Date && isBlankDateKey(a) && isBlankDateKey(b)) return true;
    return compareKeys(tag.type, a, b, tag.keyLength) == 0;
}

// The row a unique tag should file under key in place of recno: the first other live row with
// that key, else the first other deleted one; 0 for none. A scan of the table: unique tags are few
// and this runs only when the row the tag holds for a key is deleted or changes its key.
long otherRowWithKey(Impl& t, const KeyExpression& e, const MdxTag& tag, const std::uint8_t* key,
                     long recno) {
    const long count = t.readRecordCount();
    std::vector<std::uint8_t> rec(size_t(t.recordLength)), k(kMaxKeyLength);
    long deleted = 0;
    for (long r = 1; r <= count; ++r) {
        if (r == recno || !t.readRecord(r, rec)) continue;
        e.makeKey(rec.data(), k.data());
        if (!sameKey(tag, k.data(), key)) continue;
        if (!Impl::isDeleted(rec.data())) return r;
        if (deleted == 0) deleted = r;
    }
    return deleted;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace

// --- hooks of the record code --------------------------------------------------------------------

void Table::indexOpenProduction() {
    Impl& t = *d_;
    if (!x_) x_ = std::make_shared<IndexImpl>();
    IndexImpl& x = *x_;
    x.clear();
    x.layout = layoutOf(t);
    if (!t.productionIndexFlag()) return;
    const std::string path = indexPathOf(t);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return; // flagged, but gone: the table works without it
    x.file.open(path, !t.readOnly, t.name);
    x.file.setLocking(t.mode != OpenMode::Exclusive);
    x.path = path;
    loadTags(t, x);
}

void Table::indexClose() {
    if (x_) x_->clear();
}

namespace {

// Files recno under key in a unique tag unless a live row (other than recno) holds the key.
void fileUnique(Impl& t, MdxFile::Writer& w, int tag, const std::uint8_t* key, long recno) {
    const std::uint32_t holder = w.find(tag, key);
    if (holder == std::uint32_t(recno)) return;
    if (holder != 0) {
        if (t.recordIsLive(long(holder))) return;
        w.erase(tag, key, holder); // a deleted row gives the key up to a live one
    }
    w.insert(tag, key, std::uint32_t(recno));
}

// recno no longer has key (deleted, or its key changed): when a unique tag holds recno for that
// key, another row of the key takes its place. `keep` leaves recno there when no live row has the
// key (a deleted row keeps its key, as in dBase).
void leaveUnique(Impl& t, IndexImpl& x, MdxFile::Writer& w, int tag, const std::uint8_t* key, long recno,
                 bool keep) {
    if (w.find(tag, key) != std::uint32_t(recno)) return;
    const long other = otherRowWithKey(t, x.exprs[size_t(tag)], x.tags[size_t(tag)], key, recno);
    if (keep && (other == 0 || !t.recordIsLive(other))) return;
    w.erase(tag, key, std::uint32_t(recno));
    if (other != 0) w.insert(tag, key, std::uint32_t(other));
}

} // namespace

void Table::indexOnAppend(long recno, const std::uint8_t* record) {
    if (!x_ || !x_->file.isOpen() || x_->tags.empty()) return;
    IndexImpl& x = *x_;
    MdxFile::Writer w(x.file);
    for (size_t i = 0; i < x.tags.size(); ++i) {
        x.exprs[i].makeKey(record, x.key.data());
        if (x.tags[i].unique)
            fileUnique(*d_, w, int(i), x.key.data(), recno);
        else
            w.insert(int(i), x.key.data(), std::uint32_t(recno));
    }
    w.commit();
}

void Table::indexOnUpdate(long recno, const std::uint8_t* oldRecord, const std::uint8_t* newRecord) {
    if (!x_ || !x_->file.isOpen() || x_->tags.empty()) return;
    IndexImpl& x = *x_;
    std::vector<size_t> changed;
    for (size_t i = 0; i < x.tags.size(); ++i) {
        x.exprs[i].makeKey(oldRecord, x.key.data());
        x.exprs[i].makeKey(newRecord, x.key2.data());
        if (std::memcmp(x.key.data(), x.key2.data(), size_t(x.tags[i].keyLength)) != 0) changed.push_back(i);
    }
    if (changed.empty()) return;
    MdxFile::Writer w(x.file);
    for (size_t i : changed) {
        x.exprs[i].makeKey(oldRecord, x.key.data());
        x.exprs[i].makeKey(newRecord, x.key2.data());
        if (x.tags[i].unique) {
            leaveUnique(*d_, x, w, int(i), x.key.data(), recno, false);
            fileUnique(*d_, w, int(i), x.key2.data(), recno);
        } else {
            w.erase(int(i), x.key.data(), std::uint32_t(recno));
            w.insert(int(i), x.key2.data(), std::uint32_t(recno));
        }
    }
    w.commit();
    // A cursor follows its own row to the row's new place.
    if (x.active >= 0 && x.pos.recno == std::uint32_t(recno)) x.pos.recno = 0;
}

void Table::indexOnDelete(long recno, const std::uint8_t* record) {
    // The row's keys stay (the cursor skips deleted rows); only a unique tag may need another row.
    if (!x_ || !x_->file.isOpen() || x_->tags.empty()) return;
    IndexImpl& x = *x_;
    if (std::none_of(x.tags.begin(), x.tags.end(), [](const MdxTag& tag) { return tag.unique; })) return;
    MdxFile::Writer w(x.file);
    for (size_t i = 0; i < x.tags.size(); ++i) {
        if (!x.tags[i].unique) continue;
        x.exprs[i].makeKey(record, x.key.data());
        leaveUnique(*d_, x, w, int(i), x.key.data(), recno, true);
    }
    w.commit();
}

void Table::indexRebuildAll() {
    if (!x_ || !x_->file.isOpen()) return;
    Impl& t = *d_;
    IndexImpl& x = *x_;
    const std::string activeName = x.active >= 0 ? x.tags[size_t(x.active)].name : std::string();
    std::vector<TagKeys> keys;
    std::vector<const KeyExpression*> exprs;
    for (size_t i = 0; i < x.tags.size(); ++i) {
        keys.push_back(keysFor(x.tags[i]));
        exprs.push_back(&x.exprs[i]);
    }
    collectKeys(t, exprs, keys);
    const std::string path = x.path;
    struct stat st;
    const int mode = int(::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : t.fileMode());
    x.file.close();
    MdxFile::write(path, stemOf(t.path), keys, t.name, mode);
    indexReopen(activeName);
}

std::string Table::indexFilePath() const {
    return x_ && x_->file.isOpen() ? x_->path : std::string();
}

void Table::indexWritePacked(const std::vector<long>& kept, int fd) {
    Impl& t = *d_;
    IndexImpl& x = *x_;
    std::vector<TagKeys> keys;
    for (const MdxTag& tag : x.tags) {
        keys.push_back(keysFor(tag));
        keys.back().keys.reserve(kept.size() * size_t(tag.keyLength));
        keys.back().recnos.reserve(kept.size());
    }
    std::vector<std::uint8_t> rec(size_t(t.recordLength)), key(kMaxKeyLength);
    for (size_t n = 0; n < kept.size(); ++n) {
        if (!t.readRecord(kept[n], rec))
            throw Error(t.name + ": cannot read record " + std::to_string(kept[n]));
        for (size_t i = 0; i < keys.size(); ++i) {
            x.exprs[i].makeKey(rec.data(), key.data());
            keys[i].add(key.data(), std::uint32_t(n + 1));
        }
    }
    for (TagKeys& k : keys)
        k.sort();
    MdxFile::write(fd, stemOf(t.path), keys, t.name);
}

void Table::indexReopen(const std::string& activeName) {
    if (!x_ || x_->path.empty()) return;
    Impl& t = *d_;
    IndexImpl& x = *x_;
    x.file.close();
    x.file.open(x.path, !t.readOnly, t.name);
    x.file.setLocking(t.mode != OpenMode::Exclusive);
    loadTags(t, x);
    x.active = -1;
    for (size_t i = 0; i < x.tags.size(); ++i)
        if (x.tags[i].name == activeName) x.active = int(i);
    x.pos.reset();
}

bool Table::indexActive() const {
    return x_ && x_->active >= 0;
}

long Table::indexFirst() {
    return rangeFirst(*x_);
}
long Table::indexLast() {
    return rangeLast(*x_);
}

long Table::indexNext(long fromRecno) {
    IndexImpl& x = *x_;
    if (!placeOn(*d_, x, fromRecno)) return 0;
    if (!x.file.next(x.pos) || !inRange(x, x.pos.key.data())) return 0;
    return long(x.pos.recno);
}

long Table::indexPrior(long fromRecno) {
    IndexImpl& x = *x_;
    if (!placeOn(*d_, x, fromRecno)) return 0;
    if (!x.file.prior(x.pos) || !inRange(x, x.pos.key.data())) return 0;
    return long(x.pos.recno);
}

// --- the public index interface ------------------------------------------------------------------

std::vector<IndexDef> Table::indexDefs() const {
    std::vector<IndexDef> out;
    if (!x_) return out;
    for (const MdxTag& tag : x_->tags)
        out.push_back(IndexDef{tag.name, tag.expression, tag.descending, tag.unique});
    return out;
}

std::string Table::indexName() const {
    return indexActive() ? x_->tags[size_t(x_->active)].name : std::string();
}

void Table::setIndexName(std::string_view tag) {
    Impl& t = *d_;
    requireOpen(t);
    browseMode(*this, t);
    IndexImpl& x = *x_;
    const std::string name = trimmed(tag);
    int found = -1;
    if (!name.empty()) {
        for (size_t i = 0; i < x.tags.size(); ++i)
            if (equalsNoCase(x.tags[i].name, name)) found = int(i);
        if (found < 0) throw Error(t.name + ": no index tag " + name);
    }
    // The current row stays current; only the order around it changes.
    x.active = found;
    x.ranged = false;
    x.pos.reset();
}

void Table::addIndex(const IndexDef& def) {
    Impl& t = *d_;
    requireOpen(t);
    if (t.mode != OpenMode::Exclusive)
        throw Error(t.name + ": the table must be opened exclusively to add an index");
    if (t.readOnly) throw Error(t.name + ": the table is read-only");
    browseMode(*this, t);
    IndexImpl& x = *x_;
    const std::string name = upperAscii(trimmed(def.name));
    if (!validTagName(name)) throw Error(t.name + ": \"" + def.name + "\" is not a valid index tag name");
    for (const MdxTag& tag : x.tags)
        if (tag.name == name) throw Error(t.name + ": index tag " + name + " exists");
    if (x.tags.size() >= size_t(kMaxTags)) throw Error(t.name + ": a table has at most 47 index tags");
    const std::string text = trimmed(def.expression);
    KeyExpression e = KeyExpression::compile(text, x.layout, t.name);

    MdxTag tag;
    tag.name = name;
    tag.expression = text;
    tag.type = e.type();
    tag.keyLength = e.length();
    tag.descending = def.descending;
    tag.unique = def.unique;
    tag.fieldKey = e.isFieldKey();
    std::vector<TagKeys> keys{keysFor(tag)};
    collectKeys(t, {&e}, keys);

    const std::string activeName = x.active >= 0 ? x.tags[size_t(x.active)].name : std::string();
    if (!x.file.isOpen()) {
        // A first tag makes a new index file (an old one the header no longer points to goes).
        const std::string path = indexPathOf(t);
        MdxFile::write(path, stemOf(t.path), keys, t.name, int(t.fileMode()));
        x.file.open(path, true, t.name);
        x.file.setLocking(false);
        x.path = path;
        t.setProductionIndexFlag(true);
    } else {
        x.file.addTag(keys[0]);
    }
    if (e.isFieldKey()) t.setFieldIndexFlag(e.fields()[0], true);
    loadTags(t, x);
    x.active = -1;
    for (size_t i = 0; i < x.tags.size(); ++i)
        if (x.tags[i].name == activeName) x.active = int(i);
    x.pos.reset();
}

void Table::deleteIndexFile() {
    Impl& t = *d_;
    requireOpen(t);
    if (t.mode != OpenMode::Exclusive)
        throw Error(t.name + ": the table must be opened exclusively to delete its index");
    if (t.readOnly) throw Error(t.name + ": the table is read-only");
    browseMode(*this, t);
    IndexImpl& x = *x_;
    std::vector<int> fieldKeys;
    for (const KeyExpression& e : x.exprs)
        if (e.isFieldKey()) fieldKeys.push_back(e.fields()[0]);
    const std::string path = x.path.empty() ? indexPathOf(t) : x.path;
    x.clear();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw Error(t.name + ": cannot delete the index " + path + ": " + std::strerror(errno));
    t.setProductionIndexFlag(false);
    for (int f : fieldKeys)
        t.setFieldIndexFlag(f, false);
}

std::vector<std::string> Table::indexFields() const {
    std::vector<std::string> out;
    if (!indexActive()) return out;
    for (int f : x_->exprs[size_t(x_->active)].fields())
        out.push_back(d_->fields[size_t(f)].name);
    return out;
}

bool Table::findKey(const Values& keyValues) {
    Impl& t = *d_;
    requireOpen(t);
    browseMode(*this, t);
    requireIndex(t, x_.get());
    IndexImpl& x = *x_;
    if (keyValues.empty()) throw Error(t.name + ": a key search needs at least one value");
    std::vector<std::uint8_t> key;
    const int n = keyFromValues(t, x, keyValues, key);
    return seekRow(t, x, key, n, true);
}

void Table::findNearest(const Values& keyValues) {
    Impl& t = *d_;
    requireOpen(t);
    browseMode(*this, t);
    requireIndex(t, x_.get());
    IndexImpl& x = *x_;
    std::vector<std::uint8_t> key;
    const int n = keyFromValues(t, x, keyValues, key);
    seekNearest(*this, t, x, key, n);
}

void Table::setKey() {
    Impl& t = *d_;
    requireOpen(t);
    browseMode(*this, t);
    requireIndex(t, x_.get());
    t.stateBeforeKey = State::Browse;
    t.state = State::SetKey;
    t.blankRecord(t.keyBuffer);
}

namespace {

// The key in the key buffer: every key field counts, blank ones included, as the class library's
// key buffer did.
int keyFromBuffer(Impl& t, IndexImpl& x, std::vector<std::uint8_t>& out) {
    if (t.keyBuffer.size() != size_t(t.recordLength)) t.blankRecord(t.keyBuffer);
    const KeyExpression& e = x.exprs[size_t(x.active)];
    out.assign(size_t(e.length()), ' ');
    e.makeKey(t.keyBuffer.data(), out.data());
    return e.length();
}

} // namespace

bool Table::gotoKey() {
    Impl& t = *d_;
    requireOpen(t);
    requireIndex(t, x_.get());
    IndexImpl& x = *x_;
    std::vector<std::uint8_t> key;
    const int n = keyFromBuffer(t, x, key);
    if (t.state == State::SetKey) t.state = State::Browse;
    return seekRow(t, x, key, n, true);
}

void Table::gotoNearest() {
    Impl& t = *d_;
    requireOpen(t);
    requireIndex(t, x_.get());
    IndexImpl& x = *x_;
    std::vector<std::uint8_t> key;
    const int n = keyFromBuffer(t, x, key);
    if (t.state == State::SetKey) t.state = State::Browse;
    seekNearest(*this, t, x, key, n);
}

void Table::setRange(const Values& low, const Values& high) {
    Impl& t = *d_;
    requireOpen(t);
    browseMode(*this, t);
    requireIndex(t, x_.get());
    IndexImpl& x = *x_;
    std::vector<std::uint8_t> lo, hi;
    const int nl = keyFromValues(t, x, low, lo);
    const int nh = keyFromValues(t, x, high, hi);
    x.low = std::move(lo);
    x.high = std::move(hi);
    x.lowLen = nl;
    x.highLen = nh;
    // Ends given in either order describe the same stretch of the tag.
    if (nl > 0 && nh > 0 && tagOrder(x, x.low.data(), x.high.data(), std::min(nl, nh)) > 0) {
        std::swap(x.low, x.high);
        std::swap(x.lowLen, x.highLen);
    }
    x.ranged = true;
    x.pos.reset();
    first();
}

void Table::cancelRange() {
    if (!x_) return;
    x_->ranged = false;
    x_->pos.reset();
}

bool Table::hasRange() const {
    return x_ && x_->active >= 0 && x_->ranged;
}

bool Table::checkIndexes(std::string* report) const {
    Impl& t = *d_;
    requireOpen(t);
    std::string faults;
    if (!x_ || !x_->file.isOpen()) {
        if (t.productionIndexFlag()) {
            const std::string path = indexPathOf(t);
            struct stat st;
            if (::stat(path.c_str(), &st) != 0)
                faults += t.name + ": the header names an index, but " + path + " is missing\n";
        }
        if (report) *report = faults;
        return faults.empty();
    }
    IndexImpl& x = *x_;
    // No row is added or changed while the tags are compared with the rows.
    RangeLock header = t.lockHeader();
    const long count = t.readRecordCount();
    std::vector<std::uint8_t> rec(size_t(t.recordLength)), key(kMaxKeyLength);
    // A key as compared across rows: a blank date in one form.
    auto keyText = [](const MdxTag& tag, const std::uint8_t* k) {
        if (tag.type == KeyType::Date && isBlankDateKey(k)) {
            std::string s(8, '\0');
            std::memcpy(s.data(), &kBlankDateKey, 8);
            return s;
        }
        return std::string(reinterpret_cast<const char*>(k), size_t(tag.keyLength));
    };
    for (size_t i = 0; i < x.tags.size(); ++i) {
        const MdxTag& tag = x.tags[i];
        const std::string where = "tag " + tag.name + ": ";
        std::vector<std::uint8_t> seen(size_t(count) + 1, 0);
        std::map<std::string, std::uint32_t> holders; // unique tags: the row filed under each key
        std::string tagFaults;
        x.file.scan(
            int(i),
            [&](const std::uint8_t* k, std::uint32_t r) {
                if (r < 1 || long(r) > count) {
                    tagFaults +=
                        where + "an entry for record " + std::to_string(r) + ", which does not exist\n";
                    return;
                }
                if (!t.readRecord(long(r), rec)) return;
                x.exprs[i].makeKey(rec.data(), key.data());
                if (!sameKey(tag, k, key.data()))
                    tagFaults += where + "record " + std::to_string(r) + " is filed under another key\n";
                if (tag.unique && !holders.emplace(keyText(tag, k), r).second)
                    tagFaults += where + "record " + std::to_string(r) + " repeats a key of a unique tag\n";
                if (seen[r] < 255) ++seen[r];
            },
            tagFaults);
        // Every live row is filed once (a unique tag: a live row of its key is); deleted rows may
        // keep their entries (dBase does) or not (other programs).
        for (long r = 1; r <= count; ++r) {
            if (!t.readRecord(r, rec)) continue;
            if (seen[size_t(r)] > 1) {
                tagFaults += where + "record " + std::to_string(r) + " is listed " +
                             std::to_string(seen[size_t(r)]) + " times\n";
                continue;
            }
            if (Impl::isDeleted(rec.data()) || seen[size_t(r)] == 1) continue;
            if (tag.unique) {
                x.exprs[i].makeKey(rec.data(), key.data());
                const auto h = holders.find(keyText(tag, key.data()));
                if (h != holders.end() && t.recordIsLive(long(h->second))) continue;
                if (h != holders.end()) {
                    tagFaults += where + "the key of live record " + std::to_string(r) +
                                 " is filed under deleted record " + std::to_string(h->second) + "\n";
                    continue;
                }
            }
            tagFaults += where + "record " + std::to_string(r) + " is missing\n";
        }
        faults += tagFaults;
    }
    if (report) *report = faults;
    return faults.empty();
}

} // namespace dbf
