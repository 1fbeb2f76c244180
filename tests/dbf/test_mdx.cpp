// The .MDX B-tree on its own: random changes against a sorted model, for character, numeric and
// date keys in both directions; positions across changes by another opener; bulk builds; and the
// file as Perl's XBase module reads it.
#include "dbf/mdx.h"
#include "dbf_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <sstream>

using dbf::KeyType;
using dbf::MdxFile;
using dbf::MdxTag;
using dbf::TagKeys;
using Key = std::vector<std::uint8_t>;

namespace {

// Key and record number together identify an entry. Equal keys are common here, so a key alone
// does not.
struct Entry {
    Key key;
    std::uint32_t recno;
};

// The test parameter: one tag's name, key type, key length in bytes and direction. The length must
// suit the type, as makeKey writes eight bytes for a date whatever the length says.
struct Spec {
    const char* name;
    KeyType type;
    int length;
    bool descending;
};

// The expression is a fixed text because these tests pass finished keys, not records to compute
// them from.
MdxTag tagOf(const Spec& s) {
    MdxTag t;
    t.name = s.name;
    t.expression = "F";
    t.type = s.type;
    t.keyLength = s.length;
    t.descending = s.descending;
    return t;
}

// Keys from a small domain, so that equal keys are common.
Key makeKey(const Spec& s, int v) {
    // The blanks pad character keys: v = 7 with length 12 gives "K007" and eight blanks. Numeric
    // and date keys are written over them.
    Key k(size_t(s.length), ' ');
    switch (s.type) {
    case KeyType::Character: {
        char b[16];
        // Three digits with leading zeros keep text order equal to number order. Without them
        // "K10" would sort before "K9".
        std::snprintf(b, sizeof b, "K%03d", v);
        std::memcpy(k.data(), b, std::strlen(b));
        break;
    }
    case KeyType::Numeric:
        // Values of v from 0 to 69 give -15 to 19.5 in steps of a half, so negative numbers, zero
        // and fractions all take part in the ordering.
        dbf::encodeNumericKey((v - 30) * 0.5, k.data());
        break;
    case KeyType::Date: {
        // A date key is the eight bytes of a double. v = 5 gives 2460005, while v = 0 gives 0.0,
        // far below all the others.
        const double j = v == 0 ? 0.0 : 2460000.0 + v;
        std::memcpy(k.data(), &j, 8);
        break;
    }
    }
    return k;
}

// The reference that the tree is checked against: a plain vector kept in the order the tag should
// have. It shares only compareKeys with the tree, so faults in blocks, splits or descents cannot
// show up in both.
class Model {
public:
    explicit Model(const Spec& s) : s_(s) {}
    // Compares in tag order, so a descending tag flips the sign. n shortens the comparison for
    // character keys only: with n = 3, "K01" equals "K010" to "K019". Numeric and date keys are
    // compared whole, since a part of their bytes has no order of its own.
    int cmpKey(const Key& a, const Key& b, int n) const {
        if (n <= 0) return 0;
        const int c =
            dbf::compareKeys(s_.type, a.data(), b.data(), s_.type == KeyType::Character ? n : s_.length);
        return s_.descending ? -c : c;
    }
    // Equal keys are ordered by rising record number, in descending tags too, because only the key
    // comparison is flipped. A descending tag thus holds K002/5, K002/9, K001/1.
    bool less(const Entry& a, const Entry& b) const {
        const int c = cmpKey(a.key, b.key, s_.length);
        return c != 0 ? c < 0 : a.recno < b.recno;
    }
    void insert(Entry e) {
        auto at = std::lower_bound(v.begin(), v.end(), e,
                                   [&](const Entry& a, const Entry& b) { return less(a, b); });
        v.insert(at, std::move(e));
    }
    // Public because the tests pick entries by index and erase them here directly. Erasing keeps
    // the order; adding must go through insert().
    std::vector<Entry> v;

private:
    Spec s_;
};

std::string describe(const std::vector<Entry>& es) {
    std::ostringstream o;
    for (const Entry& e : es)
        o << e.recno << ' ';
    return o.str();
}

// Collects the tag from first() to the last successful next(). On an empty tag first() returns
// false and the list stays empty.
std::vector<Entry> walkForward(MdxFile& f) {
    std::vector<Entry> out;
    MdxFile::Position p;
    for (bool ok = f.first(0, p); ok; ok = f.next(p))
        out.push_back({p.key, p.recno});
    return out;
}

// Walks from the end and then reverses, so that the result can be compared with the same model as
// the forward walk.
std::vector<Entry> walkBackward(MdxFile& f) {
    std::vector<Entry> out;
    MdxFile::Position p;
    for (bool ok = f.last(0, p); ok; ok = f.prior(p))
        out.push_back({p.key, p.recno});
    std::reverse(out.begin(), out.end());
    return out;
}

// Compares the keys byte for byte, not with compareKeys, so a key that still sorts the same but
// was altered in storage is found too.
bool same(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].recno != b[i].recno || a[i].key != b[i].key) return false;
    return true;
}

// Makes the file through the same bulk write() as a full build, only with no keys in the tag.
void writeEmpty(const std::string& path, const Spec& s) {
    TagKeys k;
    k.tag = tagOf(s);
    MdxFile::write(path, "T", {k}, "T.DBF");
}

// Every way of reading the tag agrees with the model.
void expectMatches(MdxFile& f, const Model& m, const Spec& s, std::mt19937& rng) {
    // A failed ASSERT leaves this function only. The caller's rounds go on unless it checks for
    // the failure itself.
    ASSERT_TRUE(same(walkForward(f), m.v)) << describe(walkForward(f)) << "\nwant " << describe(m.v);
    ASSERT_TRUE(same(walkBackward(f), m.v));
    std::string faults;
    std::vector<Entry> scanned;
    EXPECT_TRUE(f.scan(
        0,
        [&](const std::uint8_t* k, std::uint32_t r) {
            scanned.push_back({Key(k, k + s.length), r});
        },
        faults))
        << faults;
    EXPECT_TRUE(same(scanned, m.v));
    for (int probe = 0; probe < 8; ++probe) {
        // The key may be absent from the tag, which is intended: the seeks must then stop at the
        // right neighbour.
        const Key k = makeKey(s, int(rng() % 70));
        const int n = s.type == KeyType::Character && probe % 2 ? 3 : s.length; // "K01" is a prefix
        MdxFile::Position p;
        // seek() must land on the first entry at or after the key in tag order. With K010 and K012
        // in an ascending tag, a seek for K011 gives K012. The linear search finds the same entry
        // without any tree logic.
        auto lo =
            std::find_if(m.v.begin(), m.v.end(), [&](const Entry& e) { return m.cmpKey(e.key, k, n) >= 0; });
        const bool found = f.seek(0, k.data(), n, p);
        ASSERT_EQ(found, lo != m.v.end());
        if (found) {
            EXPECT_EQ(p.recno, lo->recno);
        }
        // The mirror case: seekLast() must land on the last entry not past the key, K010 in that
        // example. For a run of equal keys this is its last record, where seek() gives its first.
        auto hi = std::find_if(m.v.rbegin(), m.v.rend(),
                               [&](const Entry& e) { return m.cmpKey(e.key, k, n) <= 0; });
        const bool foundLast = f.seekLast(0, k.data(), n, p);
        ASSERT_EQ(foundLast, hi != m.v.rend());
        if (foundLast) {
            EXPECT_EQ(p.recno, hi->recno);
        }
    }
}

class MdxTest : public ::testing::TestWithParam<Spec> {
protected:
    dbftest::TempDir dir;
    // dir has to stay declared above, because members are initialised in order of declaration and
    // path is built from it.
    std::string path = dir.file("T.mdx");
};

} // namespace

// Inserts (many of equal keys) and erases in batches: splits, freed blocks, a new root, the root
// handed down again. A second opener reads every state through its own cache.
TEST_P(MdxTest, RandomChangesKeepTheTreeInOrder) {
    const Spec s = GetParam();
    writeEmpty(path, s);
    MdxFile f, reader;
    f.open(path, true, "T.DBF");
    reader.open(path, false, "T.DBF");
    Model m(s);
    // The fixed seed makes each run repeat the same changes, so a failure can be reproduced.
    std::mt19937 rng(1234);
    // Record numbers in no order: a record whose key changes is filed again under its old number.
    std::set<std::uint32_t> used;
    // Draws until a number turns up that has not been given out. Numbers stay in the set after
    // their entry is erased, so none comes back within a test.
    auto freshRecno = [&] {
        for (;;) {
            const std::uint32_t r = 1 + std::uint32_t(rng() % 1000000);
            if (used.insert(r).second) return r;
        }
    };
    for (int round = 0; round < 30; ++round) {
        // Grow for most rounds, then shrink to empty.
        const bool shrinking = round >= 20;
        for (int batch = 0; batch < 6; ++batch) {
            // One writer for each batch. Its changes count only after commit(), and it goes out of
            // scope before the next batch starts.
            MdxFile::Writer w(f);
            // Short keys fit 63 to a block: bigger batches reach inner splits for them too.
            const int ops = 1 + int(rng() % (s.length > 20 ? 12 : 90));
            for (int i = 0; i < ops; ++i) {
                // Growing rounds insert in about eight of ten steps, shrinking ones in about one
                // of ten. With an empty model a step that does not insert does nothing, as there
                // is no entry to erase.
                const bool insert = !shrinking ? rng() % 10 < 8 : (m.v.empty() ? false : rng() % 10 < 1);
                if (insert) {
                    Entry e{makeKey(s, int(rng() % 70)), freshRecno()};
                    w.insert(0, e.key.data(), e.recno);
                    m.insert(e);
                } else if (!m.v.empty()) {
                    const size_t at = rng() % m.v.size();
                    // The entry is known to be in the model, so erase() must report that it found
                    // it. The tree is changed first because the model still supplies the key.
                    ASSERT_TRUE(w.erase(0, m.v[at].key.data(), m.v[at].recno));
                    m.v.erase(m.v.begin() + long(at));
                }
            }
            w.commit();
        }
        if (shrinking)
            while (m.v.size() > size_t(200 - round * 10)) {
                MdxFile::Writer w(f);
                for (int i = 0; i < 5 && !m.v.empty(); ++i) {
                    const size_t at = rng() % m.v.size();
                    ASSERT_TRUE(w.erase(0, m.v[at].key.data(), m.v[at].recno));
                    m.v.erase(m.v.begin() + long(at));
                }
                w.commit();
            }
        expectMatches(f, m, s, rng);
        expectMatches(reader, m, s, rng);
    }
    // Emptied completely and filled again.
    {
        MdxFile::Writer w(f);
        // The model stays untouched while the loop runs over it, and is cleared once the tree has
        // been committed.
        for (const Entry& e : m.v)
            ASSERT_TRUE(w.erase(0, e.key.data(), e.recno));
        w.commit();
        m.v.clear();
    }
    expectMatches(reader, m, s, rng);
    {
        MdxFile::Writer w(f);
        for (int i = 0; i < 300; ++i) {
            // 300 entries over 50 keys give six of each, inserted in a single batch into a tree
            // that has just been emptied.
            Entry e{makeKey(s, i % 50), freshRecno()};
            w.insert(0, e.key.data(), e.recno);
            m.insert(e);
        }
        w.commit();
    }
    expectMatches(reader, m, s, rng);
    Key missing = makeKey(s, 5);
    MdxFile::Writer w(f);
    // erase() goes by key and record number together. Key 5 is in the tag six times, but not under
    // record 999999, so nothing may be removed.
    EXPECT_FALSE(w.erase(0, missing.data(), 999999));
}

// From every entry, the first and last of each leaf among them, next() and prior() find the true
// neighbour after another opener changed the tag (so that the position is sought again from the
// root). Runs of equal keys cross leaf ends, where the descent must choose among several children.
TEST_P(MdxTest, NeighboursAreFoundFromEveryEntryAfterAnotherOpenerChangedTheTag) {
    const Spec s = GetParam();
    // Several leaves, and for short keys an inner level too.
    const int n = s.length > 20 ? 90 : 700;
    TagKeys k;
    k.tag = tagOf(s);
    Model m(s);
    for (int r = 1; r <= n; ++r) {
        // The integer division makes runs of equal keys: records 1 to 6 get key 0, 7 to 13 get key
        // 1, and so on in sevens.
        Entry e{makeKey(s, r / 7), std::uint32_t(r)};
        k.add(e.key.data(), e.recno);
        m.insert(e);
    }
    // The keys were added in record order, which for a descending tag is not the order of the
    // tree. Hence sort() comes before write().
    k.sort();
    MdxFile::write(path, "T", {k}, "T.DBF");
    MdxFile reader, writer;
    reader.open(path, false, "T.DBF");
    writer.open(path, true, "T.DBF");
    // A change that leaves the entries as they were, but not the file's blocks and counter.
    const Key other = makeKey(s, 69);
    // Insert and erase are committed separately, so the file really changes twice. The inner
    // braces end the first writer before the second starts on the same file.
    auto touch = [&] {
        {
            MdxFile::Writer w(writer);
            w.insert(0, other.data(), 999999);
            w.commit();
        }
        MdxFile::Writer w(writer);
        ASSERT_TRUE(w.erase(0, other.data(), 999999));
        w.commit();
    };
    for (size_t i = 0; i < m.v.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i) + ", record " + std::to_string(m.v[i].recno));
        MdxFile::Position p;
        ASSERT_TRUE(reader.seekEntry(0, m.v[i].key.data(), m.v[i].recno, p));
        ASSERT_EQ(p.recno, m.v[i].recno);
        // next() moves p, so prior() needs its own copy of the position. Both steps then start
        // from the same entry, each after a fresh change.
        MdxFile::Position q = p;
        touch();
        if (i + 1 < m.v.size()) {
            ASSERT_TRUE(reader.next(p));
            EXPECT_EQ(p.recno, m.v[i + 1].recno) << "next";
        } else {
            // At either end of the tag the step must return false, even though the position is out
            // of date.
            EXPECT_FALSE(reader.next(p));
        }
        touch();
        if (i > 0) {
            ASSERT_TRUE(reader.prior(q));
            EXPECT_EQ(q.recno, m.v[i - 1].recno) << "prior";
        } else {
            EXPECT_FALSE(reader.prior(q));
        }
    }
}

// The sets cover long and short keys, since lengths above 20 choose the smaller batches and counts
// in the tests, and both directions. The lambda makes the name part of the test's name, so names
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(KeyKinds, MdxTest,
                         ::testing::Values(Spec{"TEXT", KeyType::Character, 100, false},
                                           Spec{"TEXTD", KeyType::Character, 100, true},
                                           Spec{"NUM", KeyType::Numeric, 12, false},
                                           Spec{"NUMD", KeyType::Numeric, 12, true},
                                           Spec{"DATE", KeyType::Date, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mdx, ABatchDroppedWithoutCommitLeavesTheFileAsItWas) {
    dbftest::TempDir dir;
    const std::string path = dir.file("T.mdx");
    const Spec s{"T", KeyType::Character, 20, false};
    writeEmpty(path, s);
    MdxFile f;
    f.open(path, true, "T.DBF");
    Model m(s);
    {
        MdxFile::Writer w(f);
        for (std::uint32_t r = 1; r <= 100; ++r) {
            Entry e{makeKey(s, int(r % 40)), r};
            w.insert(0, e.key.data(), r);
            m.insert(e);
        }
        w.commit();
    }
    // Taken after the commit, so the bytes are the state that the dropped batch must leave behind.
    const auto before = dbftest::readBytes(path);
    {
        MdxFile::Writer w(f);
        for (std::uint32_t r = 101; r <= 400; ++r)
            w.insert(0, makeKey(s, 1).data(), r);
        // dropped
    }
    // f took the 300 inserts through its own writer, so this shows that its view in memory went
    // back too. g below reads the file afresh.
    EXPECT_TRUE(same(walkForward(f), m.v));
    MdxFile g;
    g.open(path, false, "T.DBF");
    EXPECT_TRUE(same(walkForward(g), m.v));
    const auto after = dbftest::readBytes(path);
    // Blocks added for the dropped batch would show as a longer file. The sizes must also match
    // before the bytes can be compared by index.
    ASSERT_EQ(before.size(), after.size());
    // Only the change counter moved.
    for (size_t i = 0; i < before.size(); ++i) {
        // Skips the eight bytes 504 to 511, the last of the first 512. Everything else must be
        // equal.
        if (i >= 504 && i < 512) continue;
        ASSERT_EQ(before[i], after[i]) << "byte " << i;
    }
}

// A position stays on its entry while another opener changes the tag; when its entry goes, the
// next entry is the one after where it stood.
TEST(Mdx, PositionsSurviveChangesByAnotherOpener) {
    dbftest::TempDir dir;
    const std::string path = dir.file("T.mdx");
    const Spec s{"T", KeyType::Character, 100, false};
    TagKeys k;
    k.tag = tagOf(s);
    // Record r has key r, so the record number alone tells which neighbour was reached.
    for (std::uint32_t r = 1; r <= 200; ++r)
        k.add(makeKey(s, int(r)).data(), r);
    k.sort();
    MdxFile::write(path, "T", {k}, "T.DBF");
    MdxFile a, b;
    a.open(path, false, "T.DBF");
    b.open(path, true, "T.DBF");
    MdxFile::Position p;
    const Key k100 = makeKey(s, 100);
    ASSERT_TRUE(a.seek(0, k100.data(), s.length, p));
    ASSERT_EQ(p.recno, 100u);
    {
        // Enough inserts before the position to split the blocks around it.
        MdxFile::Writer w(b);
        // All 100 new entries have key K050 and sort before K100. They push the later entries
        // along but put nothing between records 100 and 101.
        for (std::uint32_t r = 300; r < 400; ++r)
            w.insert(0, makeKey(s, 50).data(), r);
        w.commit();
    }
    ASSERT_TRUE(a.next(p));
    EXPECT_EQ(p.recno, 101u);
    ASSERT_TRUE(a.prior(p));
    EXPECT_EQ(p.recno, 100u);
    {
        MdxFile::Writer w(b);
        // Removes the entry that p stands on and also the one after it, so next() has to pass over
        // both and reach 102.
        ASSERT_TRUE(w.erase(0, makeKey(s, 100).data(), 100));
        ASSERT_TRUE(w.erase(0, makeKey(s, 101).data(), 101));
        w.commit();
    }
    ASSERT_TRUE(a.next(p));
    EXPECT_EQ(p.recno, 102u);
    // From 102 the step back crosses the gap and reaches 99, since 100 and 101 are gone.
    ASSERT_TRUE(a.prior(p));
    EXPECT_EQ(p.recno, 99u);
}

TEST(Mdx, BulkBuildInTagOrderWithUniqueTags) {
    dbftest::TempDir dir;
    const std::string path = dir.file("T.mdx");
    std::mt19937 rng(99);
    const Spec specs[] = {{"NUMD", KeyType::Numeric, 12, true}, {"TEXT", KeyType::Character, 30, false}};
    std::vector<TagKeys> tags;
    std::vector<Model> models;
    for (const Spec& s : specs) {
        TagKeys k;
        k.tag = tagOf(s);
        Model m(s);
        // 3000 entries over 70 keys give about 43 records to a key, so runs of equal keys are long
        // in both tags.
        for (std::uint32_t r = 1; r <= 3000; ++r) {
            Entry e{makeKey(s, int(rng() % 70)), r};
            k.add(e.key.data(), r);
            m.insert(e);
        }
        k.sort();
        tags.push_back(std::move(k));
        models.push_back(std::move(m));
    }
    TagKeys u;
    u.tag = tagOf({"UNIQ", KeyType::Character, 10, false});
    u.tag.unique = true;
    // r % 7 yields only seven different keys, so sort() must cut the 50 records down to seven
    // entries, each with the lowest record number of its key.
    for (std::uint32_t r = 1; r <= 50; ++r)
        u.add(makeKey({"", KeyType::Character, 10, false}, int(r % 7)).data(), r);
    u.sort();
    ASSERT_EQ(u.size(), 7u);
    EXPECT_EQ(u.recnos.front(), 7u); // "K000" first appears in record 7
    tags.push_back(u);
    MdxFile::write(path, "T", tags, "T.DBF");

    MdxFile f;
    f.open(path, true, "T.DBF");
    // Tags come back in the order they were given to write(). That position is the tag number
    // which first(), seek() and insert() take.
    const auto defs = f.tags();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].name, "NUMD");
    EXPECT_TRUE(defs[0].descending);
    EXPECT_TRUE(defs[2].unique);
    // Only the first two tags have a model; the unique one is checked by hand below.
    for (size_t t = 0; t < 2; ++t) {
        std::vector<Entry> got;
        MdxFile::Position p;
        for (bool ok = f.first(int(t), p); ok; ok = f.next(p))
            got.push_back({p.key, p.recno});
        EXPECT_TRUE(same(got, models[t].v)) << defs[t].name;
        std::string faults;
        // The callback does nothing because the entries were compared above. What counts here is
        // the result of scan() and the faults it reports.
        EXPECT_TRUE(f.scan(
            int(t), [](const std::uint8_t*, std::uint32_t) {}, faults))
            << faults;
    }
    // A unique tag keeps its first record of a key.
    MdxFile::Writer w(f);
    const Key k3 = makeKey({"", KeyType::Character, 10, false}, 3);
    // Key 3 is already there for record 3, so the new record 1000 must not get an entry.
    w.insert(2, k3.data(), 1000);
    w.commit();
    MdxFile::Position p;
    ASSERT_TRUE(f.seek(2, k3.data(), 10, p));
    EXPECT_EQ(p.recno, 3u);
    ASSERT_TRUE(f.next(p));
    // Had record 1000 been added, it would come right after record 3 with the same key. Instead
    // the next entry must have another key.
    EXPECT_NE(p.key, k3);
}

// Perl's XBase module walks our tree: same tags, same keys in the same order.
TEST(Mdx, XBaseIndexDumpReadsOurTree) {
    int rc = -1;
    dbftest::run({"perl", "-MXBase::Index", "-e", "1"}, &rc);
    ASSERT_EQ(rc, 0) << "Perl XBase (Debian libdbd-xbase-perl, which scripts/deps.sh installs) is missing: the independent reader this test needs";
    dbftest::TempDir dir;
    const std::string path = dir.file("T.mdx");
    const Spec s{"NAME", KeyType::Character, 12, false};
    const Spec d{"NAMED", KeyType::Character, 12, true};
    TagKeys k1, k2;
    k1.tag = tagOf(s);
    k2.tag = tagOf(d);
    std::mt19937 rng(7);
    for (std::uint32_t r = 1; r <= 1500; ++r) {
        // One key serves both tags, as makeKey does not look at the direction and both lengths are
        // 12. The 300 values still fit in three digits.
        const Key key = makeKey(s, int(rng() % 300));
        k1.add(key.data(), r);
        k2.add(key.data(), r);
    }
    k1.sort();
    k2.sort();
    MdxFile::write(path, "T", {k1, k2}, "T.DBF");
    {
        // Changes after the build split blocks and make inner blocks of our own.
        MdxFile f;
        f.open(path, true, "T.DBF");
        MdxFile::Writer w(f);
        for (std::uint32_t r = 1501; r <= 2500; ++r) {
            const Key key = makeKey(s, int(rng() % 300));
            // Both tags grow within one batch, so their new blocks are taken from the same file
            // before a single commit.
            w.insert(0, key.data(), r);
            w.insert(1, key.data(), r);
        }
        w.commit();
    }
    MdxFile f;
    f.open(path, false, "T.DBF");
    // Without a tag name index_dump lists the tags of the file, here in the order they were
    // written.
    EXPECT_EQ(dbftest::run({"index_dump", path}, &rc), "NAME\nNAMED\n");
    for (int tag = 0; tag < 2; ++tag) {
        std::string want;
        MdxFile::Position p;
        // The expected text comes from our own walk, in the form index_dump prints: the key with
        // its padding blanks, a space, the record number and a newline.
        for (bool ok = f.first(tag, p); ok; ok = f.next(p))
            want += std::string(p.key.begin(), p.key.end()) + " " + std::to_string(p.recno) + "\n";
        const std::string got = dbftest::run({"index_dump", path, tag == 0 ? "NAME" : "NAMED"}, &rc);
        EXPECT_EQ(rc, 0);
        // A plain comparison in EXPECT_TRUE, because EXPECT_EQ would print both dumps of 2500
        // lines. The message shows just the first 300 characters of each.
        EXPECT_TRUE(got == want) << "tag " << tag << ": first lines\n"
                                 << got.substr(0, 300) << "\nwant\n"
                                 << want.substr(0, 300);
    }
}
