// dBase key expressions of index tags: compiled once against a table's field layout, evaluated on
// raw record buffers into the bytes a tag stores.
//
// The subset: field names, string/number/logical literals, + and - (concatenation of texts,
// arithmetic of numbers and dates), * and /, comparisons, .AND./.OR./.NOT., and the functions
// UPPER, LOWER, STR, DTOS, SUBSTR, LEFT, RIGHT, TRIM, RTRIM, LTRIM, ALLTRIM, VAL, IIF, YEAR, MONTH,
// DAY, ABS, INT, ROUND.
//
// Keys are of three kinds, as the .MDX file knows them: character (the text, blank-padded to the
// key's fixed length), numeric (12-byte dBase BCD) and date (an 8-byte double holding the Julian
// day number, 0 for the empty date).
#pragma once

#include "codepage.h"
#include "value.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D' };

inline constexpr int kNumericKeyLength = 12;
inline constexpr int kDateKeyLength = 8;
inline constexpr int kMaxKeyLength = 100;

// Julian day number of a date as dBase stores date keys (2000-01-01 is 2451545); 0 when empty.
double julianOf(const Date& d);
// The key of a blank date, as dBase files it (after every real date); 0.0 in older files of ours.
inline constexpr double kBlankDateKey = 21474835648.0;
// True for a date key of a blank date, in either form.
bool isBlankDateKey(const std::uint8_t* key);

// The 12-byte numeric key of a decimal text ("  -12.50", "1e3"); blanks read as zero.
void encodeNumericKey(std::string_view text, std::uint8_t* out);
void encodeNumericKey(double v, std::uint8_t* out);
double decodeNumericKey(const std::uint8_t* key);

// Orders two stored keys of one kind by value (ascending). n limits a character comparison to the
// first n bytes; numeric and date keys compare whole.
int compareKeys(KeyType type, const std::uint8_t* a, const std::uint8_t* b, int n);

// Upper-casing table of a code page's bytes (letters with accents included).
const std::array<std::uint8_t, 256>& upperTable(CodePage cp);
const std::array<std::uint8_t, 256>& lowerTable(CodePage cp);

// Where a field lives in a record buffer (byte 0 of a record is the deleted flag).
struct RecordLayout {
    std::vector<FieldDef> fields;
    std::vector<int> offsets;
    int recordLength = 0;
    CodePage codePage = CodePage::Cp1252;
};

class KeyExpression {
public:
    KeyExpression();
    ~KeyExpression();
    KeyExpression(KeyExpression&&) noexcept;
    KeyExpression& operator=(KeyExpression&&) noexcept;
    KeyExpression(const KeyExpression&) = delete;
    KeyExpression& operator=(const KeyExpression&) = delete;

    // Throws Error naming `owner` and the expression on an unknown function or field, a syntax
    // error, a type mismatch, a logical or memo key, or a key longer than kMaxKeyLength.
    static KeyExpression compile(std::string_view text, const RecordLayout& layout, const std::string& owner);

    const std::string& text() const;
    KeyType type() const;
    int length() const;      // bytes of the stored key
    bool isFieldKey() const; // a plain field name
    // Fields the expression reads, by index into the layout, in order of first appearance.
    const std::vector<int>& fields() const;

    // Writes length() bytes of the key of a record.
    void makeKey(const std::uint8_t* record, std::uint8_t* out) const;
    // The key built from a record-shaped buffer where only the fields marked in `given` (indexed
    // like the layout's fields) count as set. Returns how many leading key bytes those fields
    // determine: the whole key when every field read is given, fewer (0 included) when a seek
    // names only the first fields of a composite key.
    int makePartialKey(const std::uint8_t* record, const std::vector<bool>& given, std::uint8_t* out) const;

    struct Program;

private:
    std::unique_ptr<Program> p_;
};

} // namespace dbf
