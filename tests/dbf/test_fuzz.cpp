// Damaged tables and memo files never crash the engine: a fuzz entry point over the .DBF and .DBT
// readers (and the writers on top of them), replayed here over a corpus of mutated files.
//
// Input: 4 bytes little-endian n, then n bytes of .DBF, then the .DBT. Built with
// -DKORVELD_LIBFUZZER the file is a libFuzzer target; otherwise a test that generates the corpus.
#include "dbf_test_util.h"

#include <random>

using dbf::FieldType;
using dbf::OpenMode;
using dbf::Table;

namespace {

const dbftest::TempDir& fuzzDir() {
    static dbftest::TempDir dir;
    return dir;
}

void touchEverything(Table& t) {
    const int nf = int(t.fields().size());
    long rows = 0;
    for (t.first(); !t.eof() && rows < 10000; t.next(), ++rows) {
        for (int i = 0; i < nf; ++i) {
            try {
                (void)t.value(i).toString();
            } catch (const dbf::Error&) {
            }
        }
    }
    t.last();
    t.prior();
    (void)t.recordCount();
    try {
        if (nf > 0) t.locate({t.fields()[0].name}, {dbf::Value("x")});
    } catch (const dbf::Error&) {
    }
    try {
        t.goTo(2);
    } catch (const dbf::Error&) {
    }
    // Writing on top of what was read: an edit of every field, then an append.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            t.first();
            if (pass == 0)
                t.edit();
            else
                t.append();
            for (int i = 0; i < nf; ++i) {
                try {
                    t.setValue(i, t.fields()[size_t(i)].type == FieldType::Memo
                                      ? dbf::Value(std::string(700, 'm'))
                                      : dbf::Value("1"));
                } catch (const dbf::Error&) {
                }
            }
            t.post();
        } catch (const dbf::Error&) {
            t.cancel();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t n = std::min<size_t>(dbftest::le32(std::vector<std::uint8_t>(data, data + 4), 0), size - 4);
    const std::string& dir = fuzzDir().path();
    dbftest::writeBytes(dir + "/F.DBF", std::vector<std::uint8_t>(data + 4, data + 4 + n));
    dbftest::writeBytes(dir + "/F.DBT", std::vector<std::uint8_t>(data + 4 + n, data + size));
    try {
        Table t;
        t.open(dir, "F.DBF");
        touchEverything(t);
        t.close();
        t.open(dir, "F.DBF", OpenMode::Exclusive);
        t.pack();
        touchEverything(t);
    } catch (const dbf::Error&) {
    }
    return 0;
}

#ifndef KORVELD_LIBFUZZER

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes input(const Bytes& dbf, const Bytes& dbt) {
    Bytes in(4);
    const auto n = std::uint32_t(dbf.size());
    for (int i = 0; i < 4; ++i)
        in[size_t(i)] = std::uint8_t(n >> (8 * i));
    in.insert(in.end(), dbf.begin(), dbf.end());
    in.insert(in.end(), dbt.begin(), dbt.end());
    return in;
}

// A valid table with every field type and memos of one and several blocks, one row deleted.
std::pair<Bytes, Bytes> seedTable(bool dbase3) {
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "S.DBF",
                       {dbftest::field("C", FieldType::Character, 6),
                        dbftest::field("N", FieldType::Numeric, 8, 2), dbftest::field("D", FieldType::Date),
                        dbftest::field("L", FieldType::Logical), dbftest::field("M", FieldType::Memo),
                        dbftest::field("F", FieldType::Float, 10, 3)});
    {
        Table t;
        t.open(dir.path(), "S.DBF");
        for (int i = 0; i < 4; ++i) {
            t.append();
            t.setValue("C", "r" + std::to_string(i));
            t.setValue("N", i * 1.25);
            t.setValue("D", dbf::Date{2020 + i, 2, 28});
            t.setValue("L", i % 2 == 0);
            t.setValue("M", std::string(size_t(200 + 400 * i), char('a' + i)));
            t.setValue("F", -i / 3.0);
            t.post();
        }
        t.goTo(2);
        t.deleteRecord();
    }
    Bytes dbf = dbftest::readBytes(dir.file("S.DBF"));
    Bytes dbt = dbftest::readBytes(dir.file("S.DBT"));
    if (dbase3) {
        // The same rows as a dBase III table: memos ended by 1A 1A at the same blocks.
        dbf[0] = 0x83;
        for (size_t b = 1; b * 512 < dbt.size(); ++b) {
            const size_t at = b * 512;
            if (dbt[at] == 0xFF && dbt[at + 1] == 0xFF) {
                const size_t len = dbftest::le32(dbt, at + 4) - 8;
                Bytes text(dbt.begin() + long(at + 8), dbt.begin() + long(at + 8 + len));
                std::copy(text.begin(), text.end(), dbt.begin() + long(at));
                dbt[at + len] = 0x1A;
                if (at + len + 1 < dbt.size()) dbt[at + len + 1] = 0x1A;
            }
        }
    }
    return {dbf, dbt};
}

std::vector<Bytes> corpus() {
    std::vector<Bytes> out;
    std::mt19937 rng(20240229);
    auto any = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
    for (bool dbase3 : {false, true}) {
        const auto [dbf, dbt] = seedTable(dbase3);
        const size_t headerLength = dbftest::le16(dbf, 8);
        out.push_back(input(dbf, dbt));
        // Truncations of either file.
        for (size_t n = 0; n < dbf.size(); n += 5)
            out.push_back(input(Bytes(dbf.begin(), dbf.begin() + long(n)), dbt));
        for (size_t n = 0; n < dbt.size(); n += 97)
            out.push_back(input(dbf, Bytes(dbt.begin(), dbt.begin() + long(n))));
        // Header fields set to the values that break naive readers.
        const std::uint32_t extremes[] = {0,    1,     2,      31,     32,      33,         0x7F,
                                          0xFF, 0x100, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
        for (size_t at : {size_t(4), size_t(8), size_t(10)})
            for (std::uint32_t v : extremes) {
                Bytes d = dbf;
                const int width = at == 4 ? 4 : 2;
                for (int i = 0; i < width; ++i)
                    d[at + size_t(i)] = std::uint8_t(v >> (8 * i));
                out.push_back(input(d, dbt));
            }
        // Field descriptors: widths, decimals, type letters, the terminator.
        for (size_t f = 0; f < 6; ++f) {
            const size_t at = 32 + 32 * f;
            for (std::uint8_t v : {0, 1, 9, 10, 11, 200, 255}) {
                Bytes d = dbf;
                d[at + 16] = v;
                out.push_back(input(d, dbt));
                d = dbf;
                d[at + 17] = v;
                out.push_back(input(d, dbt));
            }
            for (char type : {'C', 'N', 'F', 'D', 'L', 'M', 'I', '\0'}) {
                Bytes d = dbf;
                d[at + 11] = std::uint8_t(type);
                out.push_back(input(d, dbt));
            }
            Bytes d = dbf;
            std::fill(d.begin() + long(at), d.begin() + long(at + 11), 0);
            out.push_back(input(d, dbt));
        }
        {
            Bytes d = dbf;
            d[headerLength - 1] = 0;
            out.push_back(input(d, dbt));
        }
        // Memo pointers in the records, and the memo file's own numbers.
        const size_t recordLength = dbftest::le16(dbf, 10);
        const size_t memoAt = 1 + 6 + 8 + 8 + 1;
        for (const char* ptr : {"         0", "4294967295", "9999999999", "       abc", "-000000001",
                                "         3", "        99"}) {
            Bytes d = dbf;
            std::copy(ptr, ptr + 10, d.begin() + long(headerLength + memoAt));
            std::copy(ptr, ptr + 10, d.begin() + long(headerLength + recordLength * 3 + memoAt));
            out.push_back(input(d, dbt));
        }
        for (size_t at : {size_t(0), size_t(20), size_t(516), size_t(1028), size_t(1540)})
            for (std::uint32_t v : extremes) {
                if (at + 4 > dbt.size()) continue;
                Bytes m = dbt;
                for (int i = 0; i < (at == 20 ? 2 : 4); ++i)
                    m[at + size_t(i)] = std::uint8_t(v >> (8 * i));
                out.push_back(input(dbf, m));
            }
        // Random damage anywhere.
        for (int k = 0; k < 150; ++k) {
            Bytes d = dbf, m = dbt;
            const int flips = 1 + int(any(8));
            for (int i = 0; i < flips; ++i) {
                if (any(3) == 0 && !m.empty())
                    m[any(m.size())] = std::uint8_t(rng());
                else
                    d[any(d.size())] = std::uint8_t(rng());
            }
            out.push_back(input(d, m));
        }
    }
    return out;
}

} // namespace

TEST(Fuzz, DamagedFilesReplayWithoutCrashing) {
    const auto cases = corpus();
    ASSERT_GT(cases.size(), 100u);
    for (const auto& c : cases)
        EXPECT_EQ(LLVMFuzzerTestOneInput(c.data(), c.size()), 0);
    // The undamaged seed still reads back whole after the replay machinery wrote and packed it.
    const auto seed = seedTable(false);
    dbftest::writeBytes(fuzzDir().path() + "/F.DBF", seed.first);
    dbftest::writeBytes(fuzzDir().path() + "/F.DBT", seed.second);
    Table t;
    t.open(fuzzDir().path(), "F.DBF");
    EXPECT_EQ(t.recordCount(), 3);
    t.last();
    EXPECT_EQ(t.asString("M"), std::string(1400, 'd'));
}

#endif
