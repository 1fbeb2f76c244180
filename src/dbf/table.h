// The table cursor over a dBase IV file (.DBF with its .DBT memo and production .MDX index).
//
// Several stations share one directory: record, append and header locks are byte-range locks at the
// dBase IV offsets, taken with open-file-description locks, so two cursors of one process lock each
// other out as two processes do.
#pragma once

#include "codepage.h"
#include "dataset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

enum class OpenMode { Shared, Exclusive };
enum class State { Inactive, Browse, Edit, Insert, SetKey };

struct CreateOptions {
    std::uint8_t languageDriver = 0x57;  // cp1252
};

// One tag of the production index.
struct IndexDef {
    std::string name;        // tag name, at most 10 characters
    std::string expression;  // a field name or a dBase key expression
    bool descending = false;
    bool unique = false;
    // As read from the index: a character tag in the order of the table's language driver (false
    // for byte order, which a tag another program wrote may keep until it is rebuilt).
    bool languageOrder = false;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;  // a text matches when the field starts with it
};

class Table : public Dataset {
public:
    Table();
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens dir/file, the name looked up without regard to case ("\" in a stored path is a separator).
    // indexName selects a tag of the production index; empty keeps physical order.
    void open(const std::string& dir, const std::string& file, OpenMode mode = OpenMode::Shared,
              std::string_view indexName = {});
    void close();  // cancels a pending edit or insert

    // For a reader that opens the same table again and again (the SQL layer): suspend() gives up
    // the open lock but keeps the files, so that other stations see the table as closed;
    // resume() takes the lock again and opens afresh whatever changed meanwhile (the file
    // replaced, its header, its index), throwing as open() would. Both leave the cursor unplaced.
    void suspend();
    void resume();
    bool suspended() const;

    bool isOpen() const override;
    std::string name() const override;  // the file name as opened
    std::string path() const;           // the resolved path on disk
    OpenMode openMode() const;
    std::uint8_t languageDriver() const;
    Date lastUpdate() const;
    const std::vector<FieldDef>& fields() const override;

    // Navigation (in the active tag's order and range, else physical order; deleted rows skipped).
    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    bool eof() const override;
    bool bof() const override;
    long recordCount() const override;
    long recNo() const;        // physical record number of the current row, 1-based; 0 when none
    void goTo(long recno);     // positions on a physical record (must be live)
    Bookmark bookmark() const override;
    void gotoBookmark(Bookmark b) override;
    void refresh();            // re-reads the current row and the header
    bool locate(const std::vector<std::string>& fieldNames, const Values& values, LocateOptions opts = {});

    // Values. In Edit/Insert the record buffer is read and written; in SetKey the key buffer.
    Value value(int field) const override;
    using Dataset::value;
    // The stored bytes of a field of the current row, not decoded (texts in codePage(), blank
    // padded), for readers that convert rows themselves; a null view when the cursor is not on a
    // row or not browsing.
    std::string_view rawValue(int field) const;
    // The whole stored record of the current row (deleted flag first, then the fields in order);
    // null as for rawValue().
    const std::uint8_t* rawRecord() const;
    CodePage codePage() const;
    void setValue(int field, const Value& v);
    // Stores a field's bytes as given, in the stored form rawValue() gives, for writers that
    // convert rows themselves (a copy between tables of one code page). The bytes must be exactly
    // the field's width; not for memos. Edit and Insert only.
    void setRawValue(int field, std::string_view bytes);
    void setValue(std::string_view fieldName, const Value& v) { setValue(fieldNo(fieldName), v); }
    void clearField(std::string_view fieldName) { setValue(fieldName, Value()); }

    // Editing. edit() locks the current row and re-reads it; post() writes the row, then the
    // index, under the header lock; cancel() drops the changes and the lock.
    State state() const;
    bool modified() const;
    void append();
    void insert();  // dBase has no insertion point: as append()
    void edit();
    void post();
    void cancel();
    void deleteRecord();  // marks the current row deleted and moves to the next one

    void emptyTable();  // exclusive: removes every row (and memo blocks), keeps the tags
    void pack();        // exclusive: removes deleted rows, compacts memos, regenerates every tag

    static void createTable(const std::string& dir, const std::string& file, const std::vector<FieldDef>& fields,
                            const CreateOptions& opts = {});
    static bool exists(const std::string& dir, const std::string& file);

    // The production index.
    std::vector<IndexDef> indexDefs() const;
    std::string indexName() const;
    void setIndexName(std::string_view tag);  // keeps the current row; "" for physical order
    void addIndex(const IndexDef& def);       // exclusive; an unknown function or field is an Error
    void deleteIndexFile();                   // exclusive; deletes the .mdx and clears header byte 28
    // The fields a tag's key is built from, in order (the key buffer's fields for seeks and ranges).
    std::vector<std::string> indexFields() const;

    // Seeks on the active tag, by the values of its key fields (fewer values: a partial key).
    bool findKey(const Values& keyValues);
    void findNearest(const Values& keyValues);
    void setKey();       // state SetKey: setValue() fills the key buffer
    bool gotoKey();
    void gotoNearest();
    void setRange(const Values& low, const Values& high);
    void cancelRange();
    bool hasRange() const;

    // Every live row in every tag once and keys in order; a description of each fault otherwise.
    bool checkIndexes(std::string* report = nullptr) const;

    friend class AppendBatch;
    struct Impl;  // file, memo and lock state (table.cpp)
    struct IndexImpl;  // production index state (table_index.cpp)

private:
    // Hooks between the record code and the index code.
    void indexOpenProduction();  // after the file is open: opens the .mdx when byte 28 says so
    void indexClose();
    void indexOnAppend(long recno, const std::uint8_t* record);
    void indexOnUpdate(long recno, const std::uint8_t* oldRecord, const std::uint8_t* newRecord);
    void indexOnDelete(long recno, const std::uint8_t* record);
    void indexRebuildAll();            // after emptyTable
    std::string indexFilePath() const; // the open production index, "" for none
    // Writes to fd the index of the packed table, whose row i + 1 is the old row kept[i].
    void indexWritePacked(const std::vector<long>& kept, int fd);
    void indexReopen(const std::string& activeTag); // after the index file was replaced
    void rebuildIndexOrDrop();
    bool indexActive() const;
    // The index's change counter (0 without one); whether the index file open is still the
    // table's, with the tags it had when the counter read `counter`.
    std::uint64_t indexChangeCounter() const;
    bool indexCurrent(std::uint64_t counter);
    // Ordered navigation by the active tag; each returns the record number reached, 0 for none.
    long indexFirst();
    long indexLast();
    long indexNext(long fromRecno);
    // The live rows of the active range.
    long indexRangeCount();
    long indexPrior(long fromRecno);
    // The next (or prior) live row after fromRecno in the active order, 0 for none; fromRecno 0
    // starts at the first (or last) row.
    long stepFrom(long fromRecno, bool forward);

    std::unique_ptr<Impl> d_;
    // shared_ptr only because it destroys an incomplete type: IndexImpl is complete in
    // table_index.cpp alone, while the constructor and destructor live in table.cpp. Never shared.
    std::shared_ptr<IndexImpl> x_;
};

// Appends of a batch (a batch move, a batch invoicing run) under one append lock: the table's
// header/append lock is taken when the guard is made and held until it goes, instead of once per
// post(). Rows appended to a table without an index are written in runs; the record count in the
// header is raised after each run is in the file, so other stations always read a count that
// matches complete rows (and cannot append in between). Any other use of the cursor (a move, an
// edit, a count) writes out the rows so far first.
//
//     dbf::AppendBatch batch(lines);
//     for (...) { lines.append(); ...; lines.post(); }
//     batch.finish(); // the last rows written, the lock released; errors are thrown here
class AppendBatch {
public:
    explicit AppendBatch(Table& table); // waits for the append lock as post() does (LockError)
    ~AppendBatch();                     // finishes; an error writing is lost here: call finish()
    AppendBatch(const AppendBatch&) = delete;
    AppendBatch& operator=(const AppendBatch&) = delete;
    void finish();

private:
    Table* table_;
};

}  // namespace dbf
