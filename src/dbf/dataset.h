// A cursor over rows with named fields: what reports, grids and batch moves read, whether the rows
// come from a table or from a query result.
#pragma once

#include "value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

class Dataset {
public:
    using Bookmark = std::int64_t;  // a table's record number, a query result's row

    virtual ~Dataset() = default;

    virtual std::string name() const = 0;  // the table's file name or the query's text, for messages
    virtual bool isOpen() const = 0;
    virtual const std::vector<FieldDef>& fields() const = 0;

    // -1 when the dataset has no field of that name (compared without regard to case).
    int fieldIndex(std::string_view fieldName) const;
    // The field's index; throws Error naming the dataset and the field when there is none.
    int fieldNo(std::string_view fieldName) const;

    // Navigation with the class library's meanings: first() on an empty dataset sets both eof()
    // and bof(); first() sets bof(), last() sets eof() (as the class library did); next() past the
    // last row sets eof() and stays on the last row; prior() before the first sets bof().
    virtual void first() = 0;
    virtual void last() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    bool isEmpty() const { return eof() && bof(); }

    // Rows visible to the cursor (within its range where it has one).
    virtual long recordCount() const = 0;

    // The current row's value of a field; Null for an empty date or a blank number field.
    virtual Value value(int field) const = 0;
    Value value(std::string_view fieldName) const { return value(fieldNo(fieldName)); }

    std::string asString(std::string_view f) const { return value(f).toString(); }
    double asFloat(std::string_view f) const { return value(f).toDouble(); }
    long long asInteger(std::string_view f) const { return value(f).toInt(); }
    Date asDate(std::string_view f) const { return value(f).toDate(); }
    bool asBoolean(std::string_view f) const { return value(f).toBool(); }

    virtual Bookmark bookmark() const = 0;
    virtual void gotoBookmark(Bookmark b) = 0;
};

}  // namespace dbf
