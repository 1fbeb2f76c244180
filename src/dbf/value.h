// Values, dates and field definitions shared by the dBase engine and everything that reads tables.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dbf {

// An error of the engine: a malformed file, a missing field, a value that does not fit, a lock refused.
// The message names the table (and the field where there is one).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that does not convert to what a field holds, or does not fit the field. The message is
// the engine's; `kind`, `text` (the value as given) and `field` (once known) let the forms layer
// word it for the user in the program's language.
class ValueError : public Error {
public:
    enum class Kind { Number, Integer, Date, Logical, NumberTooWide, TextTooLong };
    ValueError(Kind k, std::string value, const std::string& message, std::string fieldName = {})
        : Error(message), kind(k), text(std::move(value)), field(std::move(fieldName)) {}
    Kind kind;
    std::string text;
    std::string field;
};

// A lock another station holds (record, append or exclusive open).
class LockError : public Error {
public:
    using Error::Error;
};

// A calendar date; the null date (y == 0) is the empty date of a D field.
struct Date {
    int y = 0, m = 0, d = 0;

    bool isNull() const { return y == 0; }
    bool isValid() const;                  // a real Gregorian date
    static bool isLeapYear(int year);      // Gregorian: 2000 yes, 2100 no
    static int daysInMonth(int year, int month);
    // Days since 0001-01-01 (day 1); 0 for the null date.
    long toDays() const;
    static Date fromDays(long days);
    Date addDays(long n) const { return fromDays(toDays() + n); }
    // "YYYYMMDD" as stored in a D field ("        " for the null date).
    std::string toDtos() const;
    // Parses "YYYYMMDD"; blanks give the null date; anything else invalid throws Error.
    static Date fromDtos(std::string_view s);
    auto operator<=>(const Date&) const = default;
};

// The type letters of the dBase file.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
};

struct FieldDef {
    std::string name;  // at most 10 characters, stored upper case
    FieldType type = FieldType::Character;
    int width = 0;     // D is 8, L is 1, M is 10
    int decimals = 0;

    bool isNumber() const { return type == FieldType::Numeric || type == FieldType::Float; }
};

// One field value as the engine hands it out. Texts are UTF-8 without trailing blanks.
class Value {
public:
    enum class Kind { Null, Text, Number, Date, Bool };

    Value() = default;
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(double n) : v_(n) {}
    Value(int n) : v_(double(n)) {}
    Value(long n) : v_(double(n)) {}
    Value(long long n) : v_(double(n)) {}
    Value(dbf::Date d) : v_(d) {}
    Value(bool b) : v_(b) {}

    Kind kind() const { return Kind(v_.index()); }
    // The text held, without a copy; nullptr when the value is not a text.
    const std::string* text() const { return std::get_if<std::string>(&v_); }
    bool isNull() const { return v_.index() == 0; }

    // Conversions as the class library did them: a number from a text, a text from a date
    // ("dd/mm/yyyy"), a logical from "S"/"T"/"Y". A null gives "", 0, the null date, false.
    std::string toString() const;
    double toDouble() const;
    long long toInt() const;
    dbf::Date toDate() const;
    bool toBool() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::string, double, dbf::Date, bool> v_;
};

using Values = std::vector<Value>;

// Upper-cases ASCII letters only (field and tag names).
std::string upperAscii(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace dbf
