// Dates and value conversions.
#include "value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace dbf {

namespace {

// The class library counts days from 1899-12-30 when a date is taken as a number.
constexpr long kDelphiEpoch = 693594; // Date{1899, 12, 30}.toDays()

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

void civilFromDays(long z, long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Days from 1970-01-01 of 0001-01-01, so that day 1 is 0001-01-01.
const long kDayOneFromUnix = daysFromCivil(1, 1, 1);

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool parseDouble(std::string_view s, double& out) {
    s = trim(s);
    if (s.empty()) return false;
    std::string t(s);
    for (char& c : t)
        if (c == ',') c = '.';
    const char* b = t.data();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size() && std::isfinite(out);
}

bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "dd/mm/yyyy" (also "d/m/yy" and "-" or "." as separators).
bool parseDisplayDate(std::string_view s, Date& out) {
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        size_t n = 0;
        while (n < s.size() && s[n] >= '0' && s[n] <= '9')
            ++n;
        if (!parseInt(s.substr(0, n), parts[i])) return false;
        s.remove_prefix(n);
        if (i < 2) {
            if (s.empty() || (s[0] != '/' && s[0] != '-' && s[0] != '.')) return false;
            s.remove_prefix(1);
        }
    }
    if (!s.empty()) return false;
    int y = parts[2];
    if (y < 100) y += 2000; // two-digit years fall in the current century
    Date d{y, parts[1], parts[0]};
    if (!d.isValid()) return false;
    out = d;
    return true;
}

} // namespace

bool Date::isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Date::daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool Date::isValid() const {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

long Date::toDays() const {
    if (isNull()) return 0;
    return daysFromCivil(y, unsigned(m), unsigned(d)) - kDayOneFromUnix + 1;
}

Date Date::fromDays(long days) {
    if (days <= 0) return {};
    long yy;
    unsigned mm, dd;
    civilFromDays(days - 1 + kDayOneFromUnix, yy, mm, dd);
    if (yy > 9999) return {};
    return {int(yy), int(mm), int(dd)};
}

std::string Date::toDtos() const {
    if (isNull()) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y % 10000, m % 100, d % 100);
    return buf;
}

Date Date::fromDtos(std::string_view s) {
    if (trim(s).empty()) return {};
    int yy, mm, dd;
    if (s.size() != 8 || !parseInt(s.substr(0, 4), yy) || !parseInt(s.substr(4, 2), mm) ||
        !parseInt(s.substr(6, 2), dd))
        throw ValueError(ValueError::Kind::Date, std::string(s), "invalid date \"" + std::string(s) + "\"");
    Date d{yy, mm, dd};
    if (!d.isValid())
        throw ValueError(ValueError::Kind::Date, std::string(s), "invalid date \"" + std::string(s) + "\"");
    return d;
}

std::string Value::toString() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Text:
        return std::get<std::string>(v_);
    case Kind::Number: {
        // Fifteen significant digits, as the class library printed a floating-point number: computed
        // amounts show no binary noise (0.1 + 0.2 is "0.3").
        const double n = std::get<double>(v_);
        if (!std::isfinite(n)) return std::isnan(n) ? "NAN" : (n > 0 ? "INF" : "-INF");
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15G", n == 0 ? 0.0 : n);
        return buf;
    }
    case Kind::Date: {
        const Date& d = std::get<dbf::Date>(v_);
        if (d.isNull()) return {};
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.d % 100, d.m % 100, d.y % 10000);
        return buf;
    }
    case Kind::Bool:
        return std::get<bool>(v_) ? "True" : "False";
    }
    return {};
}

double Value::toDouble() const {
    switch (kind()) {
    case Kind::Null:
        return 0;
    case Kind::Text: {
        const std::string& s = std::get<std::string>(v_);
        if (trim(s).empty()) return 0;
        double n;
        if (!parseDouble(s, n))
            throw ValueError(ValueError::Kind::Number, s, "'" + s + "' is not a valid floating point value");
        return n;
    }
    case Kind::Number:
        return std::get<double>(v_);
    case Kind::Date: {
        const Date& d = std::get<dbf::Date>(v_);
        return d.isNull() ? 0 : double(d.toDays() - kDelphiEpoch);
    }
    case Kind::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    }
    return 0;
}

long long Value::toInt() const {
    const double n = toDouble();
    if (!(n > -9.2e18 && n < 9.2e18))
        throw ValueError(ValueError::Kind::Integer, toString(), "'" + toString() + "' is not a valid integer value");
    return std::llround(n);
}

Date Value::toDate() const {
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Text: {
        const std::string& s = std::get<std::string>(v_);
        std::string_view t = trim(s);
        if (t.empty() || t == "/  /" || t.find_first_not_of(" /") == std::string_view::npos) return {};
        Date d;
        if (parseDisplayDate(t, d)) return d;
        if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string_view::npos)
            return Date::fromDtos(t);
        throw ValueError(ValueError::Kind::Date, s, "'" + s + "' is not a valid date");
    }
    case Kind::Number: {
        const double n = std::get<double>(v_);
        if (!std::isfinite(n) || n < -693593 || n > 2958465)
            throw ValueError(ValueError::Kind::Date, toString(), "'" + toString() + "' is not a valid date");
        return Date::fromDays(long(std::floor(n)) + kDelphiEpoch);
    }
    case Kind::Date:
        return std::get<dbf::Date>(v_);
    case Kind::Bool:
        throw ValueError(ValueError::Kind::Date, toString(), "a logical value is not a date");
    }
    return {};
}

bool Value::toBool() const {
    switch (kind()) {
    case Kind::Null:
        return false;
    case Kind::Text: {
        std::string_view t = trim(std::get<std::string>(v_));
        if (t.empty()) return false;
        const char c = char(t[0] & ~0x20);
        return c == 'S' || c == 'T' || c == 'Y';
    }
    case Kind::Number:
        return std::get<double>(v_) != 0;
    case Kind::Date:
        return !std::get<dbf::Date>(v_).isNull();
    case Kind::Bool:
        return std::get<bool>(v_);
    }
    return false;
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

} // namespace dbf
