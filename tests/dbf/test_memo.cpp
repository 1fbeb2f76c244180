// Memo fields and the .DBT file: dBase IV blocks, reuse of a replaced memo's space, dBase III memos.
#include "dbf/memo.h"
#include "dbf_test_util.h"

#include <algorithm>

#include <gtest/gtest.h>

using dbf::FieldType;
using dbf::MemoFile;
using dbf::Table;
using dbftest::field;

namespace {

class MemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Table::createTable(dir.path(), "NOTES.DBF",
                           {field("CCODI", FieldType::Character, 4), field("MNOTES", FieldType::Memo)});
    }
    std::vector<std::uint8_t> dbt() const { return dbftest::readBytes(dir.file("NOTES.DBT")); }
    // The memo pointer stored in record recno.
    std::string pointer(long recno) const {
        return dbftest::rawRecord(dir.file("NOTES.DBF"), recno).substr(5, 10);
    }
    void put(Table& t, const std::string& code, const std::string& memo) {
        t.append();
        t.setValue("CCODI", code);
        t.setValue("MNOTES", memo);
        t.post();
    }
    dbftest::TempDir dir;
};

} // namespace

TEST_F(MemoTest, DBaseIVLayout) {
    const auto fresh = dbt();
    ASSERT_EQ(fresh.size(), 512u);
    EXPECT_EQ(dbftest::le32(fresh, 0), 1u);    // next free block
    EXPECT_EQ(dbftest::le16(fresh, 20), 512u); // block size
    EXPECT_EQ(std::string(fresh.begin() + 8, fresh.begin() + 13), "NOTES");
    EXPECT_EQ(dbftest::readBytes(dir.file("NOTES.DBF"))[0], 0x8B);

    Table t;
    t.open(dir.path(), "NOTES.DBF");
    const std::string text = "línia 1\r\nlínia 2 " + std::string(1000, 'x');
    put(t, "A", text);
    put(t, "B", "");
    EXPECT_EQ(pointer(1), "         1");
    EXPECT_EQ(pointer(2), "          "); // an empty memo takes no block
    const auto b = dbt();
    const size_t stored = text.size() - 2; // the two accented letters are one byte each in cp1252
    EXPECT_EQ(b.size(), 512u * 4);         // header + 3 blocks for 8 + stored bytes
    EXPECT_EQ(dbftest::le32(b, 0), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 512, b.begin() + 516),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0x08, 0x00}));
    EXPECT_EQ(dbftest::le32(b, 516), stored + 8);
    EXPECT_EQ(b[520 + 1], 0xED); // 'í' in cp1252
    t.first();
    EXPECT_EQ(t.asString("MNOTES"), text);
    t.next();
    EXPECT_EQ(t.asString("MNOTES"), "");
}

TEST_F(MemoTest, AnEditedMemoGoesToOtherBlocksAndTheOldOnesAreReused) {
    Table t;
    t.open(dir.path(), "NOTES.DBF");
    put(t, "A", std::string(900, 'a')); // blocks 1-2
    put(t, "B", "second");              // block 3
    t.first();
    t.edit();
    t.setValue("MNOTES", std::string(1000, 'b'));            // would fit blocks 1-2
    EXPECT_EQ(t.asString("MNOTES"), std::string(1000, 'b')); // pending text reads back before post
    t.post();
    // Never written over the text the row still points to: new blocks, the old ones freed after.
    EXPECT_EQ(pointer(1), "         4");
    EXPECT_EQ(dbt().size(), 512u * 6);
    t.edit();
    t.setValue("MNOTES", std::string(1100, 'c')); // three blocks: the freed 1-2 are too small
    t.post();
    EXPECT_EQ(pointer(1), "         6");
    EXPECT_EQ(dbt().size(), 512u * 9);
    t.edit();
    t.setValue("MNOTES", std::string(1000, 'd')); // two blocks: the first freed stretch that holds it
    t.post();
    EXPECT_EQ(pointer(1), "         1");
    EXPECT_EQ(dbt().size(), 512u * 9);
    t.next();
    EXPECT_EQ(t.asString("MNOTES"), "second");
    t.first();
    EXPECT_EQ(t.asString("MNOTES"), std::string(1000, 'd'));
    t.edit();
    t.setValue("MNOTES", "");
    t.post();
    EXPECT_EQ(pointer(1), "          ");
    // Freed stretches join: 1-2 and 4-5 with 6-8 around the live block 3.
    MemoFile m;
    m.open(dir.file("NOTES.DBT"), MemoFile::Format::DBase4, "NOTES", false);
    auto list = m.freeList();
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {4, 5}}));
}

TEST_F(MemoTest, TwoCursorsNeverShareABlock) {
    Table a, b;
    a.open(dir.path(), "NOTES.DBF");
    b.open(dir.path(), "NOTES.DBF");
    for (int i = 0; i < 20; ++i) {
        put(i % 2 ? a : b, std::to_string(i), std::string(size_t(300 + 97 * i), char('a' + i)));
    }
    a.first();
    for (int i = 0; i < 20; ++i, a.next()) {
        ASSERT_FALSE(a.eof());
        EXPECT_EQ(a.asString("MNOTES"), std::string(size_t(300 + 97 * i), char('a' + i))) << i;
    }
}

TEST_F(MemoTest, BadPointerIsAnErrorNamingTableAndField) {
    {
        Table t;
        t.open(dir.path(), "NOTES.DBF");
        put(t, "A", "x");
    }
    auto bytes = dbftest::readBytes(dir.file("NOTES.DBF"));
    const size_t at = dbftest::le16(bytes, 8) + 5;
    const std::string ptr = "      9999";
    std::copy(ptr.begin(), ptr.end(), bytes.begin() + long(at));
    dbftest::writeBytes(dir.file("NOTES.DBF"), bytes);
    Table t;
    t.open(dir.path(), "NOTES.DBF");
    EXPECT_EQ(t.asString("CCODI"), "A");
    try {
        t.value("MNOTES");
        FAIL() << "no error";
    } catch (const dbf::Error& e) {
        EXPECT_NE(std::string(e.what()).find("NOTES.DBF.MNOTES"), std::string::npos) << e.what();
    }
}

TEST_F(MemoTest, MissingMemoFileIsAnError) {
    std::filesystem::remove(dir.file("NOTES.DBT"));
    Table t;
    EXPECT_THROW(t.open(dir.path(), "NOTES.DBF"), dbf::Error);
}

TEST_F(MemoTest, OtherBlockSizes) {
    // dBase IV with SET BLOCKSIZE: 64-byte blocks.
    auto head = dbt();
    head.resize(64);
    head[20] = 64;
    head[21] = 0;
    dbftest::writeBytes(dir.file("NOTES.DBT"), head);
    Table t;
    t.open(dir.path(), "NOTES.DBF");
    put(t, "A", std::string(100, 'q'));
    put(t, "B", "short");
    EXPECT_EQ(pointer(1), "         1");
    EXPECT_EQ(pointer(2), "         3");
    EXPECT_EQ(dbt().size(), 64u * 4);
    t.first();
    EXPECT_EQ(t.asString("MNOTES"), std::string(100, 'q'));
}

TEST(DBaseIIIMemo, ReadAndWritten) {
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "OLD.DBF", {field("MTEXT", FieldType::Memo)});
    {
        Table t;
        t.open(dir.path(), "OLD.DBF");
        t.append();
        t.setValue("MTEXT", "-");
        t.post();
    }
    // Make it a dBase III table: version 0x83, a memo of 600 bytes ending in 1A 1A at block 1.
    auto dbf = dbftest::readBytes(dir.file("OLD.DBF"));
    dbf[0] = 0x83;
    dbftest::writeBytes(dir.file("OLD.DBF"), dbf);
    std::vector<std::uint8_t> dbt(512, 0);
    dbt[0] = 3;
    dbt[16] = 3;
    const std::string text = std::string(600, 'm') + "\xE9";
    dbt.insert(dbt.end(), text.begin(), text.end());
    dbt.push_back(0x1A);
    dbt.push_back(0x1A);
    dbt.resize(512 * 3, 0);
    dbftest::writeBytes(dir.file("OLD.DBT"), dbt);

    Table t;
    t.open(dir.path(), "OLD.DBF");
    EXPECT_EQ(t.asString("MTEXT"), std::string(600, 'm') + "é");
    t.edit();
    t.setValue("MTEXT", "shorter"); // to a new block; the old two are freed after the row is written
    t.post();
    t.append();
    t.setValue("MTEXT", "new one"); // into the freed blocks
    t.post();
    const auto after = dbftest::readBytes(dir.file("OLD.DBT"));
    EXPECT_EQ(std::string(after.begin() + 512, after.begin() + 521), "new one\x1A\x1A");
    EXPECT_EQ(std::string(after.begin() + 1536, after.begin() + 1545), "shorter\x1A\x1A");
    EXPECT_EQ(dbftest::le32(after, 0), 4u);
    t.first();
    EXPECT_EQ(t.asString("MTEXT"), "shorter");
    t.next();
    EXPECT_EQ(t.asString("MTEXT"), "new one");
}

// A damaged dBase III memo file without end marks: each memo stops where the next one starts.
TEST(DBaseIIIMemo, AMemoWithoutEndMarkStopsAtTheNextMemo) {
    dbftest::TempDir dir;
    Table::createTable(dir.path(), "OLD.DBF", {field("MTEXT", FieldType::Memo)});
    {
        Table t;
        t.open(dir.path(), "OLD.DBF");
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue("MTEXT", "-");
            t.post();
        }
    }
    auto dbf = dbftest::readBytes(dir.file("OLD.DBF"));
    dbf[0] = 0x83;
    const size_t hl = dbftest::le16(dbf, 8), rl = dbftest::le16(dbf, 10);
    const char* pointers[] = {"         1", "         3", "         4"}; // row 1 has two blocks
    for (size_t r = 0; r < 3; ++r)
        std::copy(pointers[r], pointers[r] + 10, dbf.begin() + long(hl + r * rl + 1));
    dbftest::writeBytes(dir.file("OLD.DBF"), dbf);
    std::vector<std::uint8_t> dbt(512, 0);
    dbt[0] = 6;
    dbt[16] = 3;
    for (char c : {'a', 'b', 'c', 'd', 'e'})
        dbt.insert(dbt.end(), 512, std::uint8_t(c));
    dbftest::writeBytes(dir.file("OLD.DBT"), dbt);

    Table t;
    t.open(dir.path(), "OLD.DBF");
    EXPECT_EQ(t.asString("MTEXT"), std::string(512, 'a') + std::string(512, 'b'));
    t.next();
    EXPECT_EQ(t.asString("MTEXT"), std::string(512, 'c'));
    t.next();
    EXPECT_EQ(t.asString("MTEXT"), std::string(512, 'd') + std::string(512, 'e')); // the last: to the end
}
