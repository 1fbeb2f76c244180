// Key expressions: a small recursive-descent compiler to a node array, and an evaluator that works
// on raw record bytes without allocating (texts are built in a scratch area sized at compile time).
#include "expr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dbf {

namespace {

// Days (Date::toDays) to the Julian day number dBase keeps in date keys.
constexpr long kJulianOfDayZero = 1721425;

// --- numeric keys --------------------------------------------------------------------------------
//
// byte 0: 52 + the number of digits before the decimal point (less than 52 for 0.0x numbers);
// byte 1: bit 7 the sign, bits 2-6 the count of digits stored, bits 0-1 always 01;
// bytes 2-11: up to 20 decimal digits, two per byte, the first in the high nibble, from the first
// significant digit on. Zero is 52, 01 and nothing else.

constexpr int kExponentBias = 52;
constexpr int kMaxDigits = 20;

void writeNumericKey(bool negative, int intDigits, const char* digits, int count, std::uint8_t* out) {
    std::memset(out, 0, kNumericKeyLength);
    if (count == 0) {
        out[0] = kExponentBias;
        out[1] = 0x01;
        return;
    }
    out[0] = std::uint8_t(std::clamp(kExponentBias + intDigits, 0, 255));
    out[1] = std::uint8_t((count << 2) | 0x01 | (negative ? 0x80 : 0));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t d = std::uint8_t(digits[i] - '0');
        out[2 + i / 2] |= (i % 2 == 0) ? std::uint8_t(d << 4) : d;
    }
}

bool numericIsZero(const std::uint8_t* k) {
    for (int i = 2; i < kNumericKeyLength; ++i)
        if (k[i]) return false;
    return true;
}

int numericSign(const std::uint8_t* k) {
    if (numericIsZero(k)) return 0;
    return (k[1] & 0x80) ? -1 : 1;
}

// --- dates ---------------------------------------------------------------------------------------

// "YYYYMMDD" bytes to Date::toDays(); 0 for blanks or anything that is not a real date.
long daysOfDtos(const char* p) {
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9') return 0;
        v[i] = p[i] - '0';
    }
    Date d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
    if (d.y == 0 || !d.isValid()) return 0;
    return d.toDays();
}

void writeDtos(long days, char* out) {
    if (days <= 0) {
        std::memset(out, ' ', 8);
        return;
    }
    const Date d = Date::fromDays(days);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.y % 10000, d.m, d.d);
    std::memcpy(out, buf, 8);
}

double parseNumber(const char* p, int n) {
    while (n > 0 && (*p == ' ' || *p == '\0'))
        ++p, --n;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    if (n == 0) return 0;
    if (*p == '+') ++p, --n;
    double v = 0;
    auto [end, ec] = std::from_chars(p, p + n, v);
    if (ec != std::errc()) return 0;
    (void)end;
    return std::isfinite(v) ? v : 0;
}

// VAL(): the number a text starts with (after leading blanks), 0 when none.
double leadingNumber(const char* p, int n) {
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    int j = i;
    if (j < n && (p[j] == '-' || p[j] == '+')) ++j;
    while (j < n && ((p[j] >= '0' && p[j] <= '9') || p[j] == '.'))
        ++j;
    return parseNumber(p + i, j - i);
}

// --- code page letter cases ----------------------------------------------------------------------

struct CaseTables {
    std::array<std::uint8_t, 256> upper{}, lower{};
};

CaseTables makeCaseTables(CodePage cp) {
    CaseTables t;
    for (int i = 0; i < 256; ++i)
        t.upper[size_t(i)] = t.lower[size_t(i)] = std::uint8_t(i);
    auto pair = [&](int lo, int up) {
        t.upper[size_t(lo)] = std::uint8_t(up);
        t.lower[size_t(up)] = std::uint8_t(lo);
    };
    for (int c = 'a'; c <= 'z'; ++c)
        pair(c, c - 32);
    switch (cp) {
    case CodePage::Cp1252:
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) pair(c, c - 32);
        pair(0x9A, 0x8A);
        pair(0x9C, 0x8C);
        pair(0x9E, 0x8E);
        pair(0xFF, 0x9F);
        break;
    case CodePage::Cp850: {
        static constexpr int pairs[][2] = {
            {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
            {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
            {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
            {0x97, 0xEB}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
            {0xA4, 0xA5}, {0xC6, 0xC7}, {0xD0, 0xD1}, {0xE4, 0xE5}, {0xE7, 0xE8}, {0xEC, 0xED}};
        for (auto& p : pairs)
            pair(p[0], p[1]);
        break;
    }
    case CodePage::Cp437: {
        static constexpr int pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                           {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
        for (auto& p : pairs)
            pair(p[0], p[1]);
        break;
    }
    }
    return t;
}

const CaseTables& caseTables(CodePage cp) {
    static const CaseTables t1252 = makeCaseTables(CodePage::Cp1252);
    static const CaseTables t850 = makeCaseTables(CodePage::Cp850);
    static const CaseTables t437 = makeCaseTables(CodePage::Cp437);
    switch (cp) {
    case CodePage::Cp850:
        return t850;
    case CodePage::Cp437:
        return t437;
    default:
        return t1252;
    }
}

} // namespace

double julianOf(const Date& d) {
    return d.isNull() ? 0.0 : double(d.toDays() + kJulianOfDayZero);
}

bool isBlankDateKey(const std::uint8_t* key) {
    double d;
    std::memcpy(&d, key, 8);
    return d == 0.0 || d == kBlankDateKey;
}

void encodeNumericKey(std::string_view text, std::uint8_t* out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\0'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    char digits[64];
    int count = 0, intDigits = 0;
    bool point = false, any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (count == 0 && c == '0') {
                if (point) --intDigits; // a zero after the point before any significant digit
                continue;
            }
            if (!point) ++intDigits;
            if (count < int(sizeof digits)) digits[count++] = c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else if ((c == 'e' || c == 'E') && any) {
            int e = 0;
            std::from_chars(text.data() + i + 1 + (i + 1 < text.size() && text[i + 1] == '+'),
                            text.data() + text.size(), e);
            intDigits += e;
            break;
        } else {
            break;
        }
    }
    if (count == 0) {
        writeNumericKey(false, 0, digits, 0, out);
        return;
    }
    // The whole part is written out in full (trailing zeros of it included); zeros after the point
    // at the end carry nothing.
    while (count < intDigits && count < int(sizeof digits))
        digits[count++] = '0';
    while (count > std::max(intDigits, 0) && digits[count - 1] == '0')
        --count;
    count = std::min(count, kMaxDigits);
    writeNumericKey(negative, intDigits, digits, count, out);
}

void encodeNumericKey(double v, std::uint8_t* out) {
    if (!std::isfinite(v) || v == 0) v = 0;
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.15g", v);
    encodeNumericKey(std::string_view(buf, size_t(n)), out);
}

double decodeNumericKey(const std::uint8_t* k) {
    const int sign = numericSign(k);
    if (sign == 0) return 0;
    const int exponent = int(k[0]) - kExponentBias;
    double v = 0;
    for (int i = 0; i < kMaxDigits; ++i) {
        const int d = (i % 2 == 0) ? (k[2 + i / 2] >> 4) : (k[2 + i / 2] & 0x0F);
        v = v * 10 + d;
    }
    v *= std::pow(10.0, exponent - kMaxDigits);
    return sign * v;
}

int compareKeys(KeyType type, const std::uint8_t* a, const std::uint8_t* b, int n) {
    switch (type) {
    case KeyType::Character: {
        const int c = std::memcmp(a, b, size_t(n));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case KeyType::Numeric: {
        const int sa = numericSign(a), sb = numericSign(b);
        if (sa != sb) return sa < sb ? -1 : 1;
        if (sa == 0) return 0;
        int c = 0;
        if (a[0] != b[0])
            c = a[0] < b[0] ? -1 : 1;
        else {
            const int m = std::memcmp(a + 2, b + 2, kNumericKeyLength - 2);
            c = m < 0 ? -1 : (m > 0 ? 1 : 0);
        }
        return sa > 0 ? c : -c;
    }
    case KeyType::Date: {
        double x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

const std::array<std::uint8_t, 256>& upperTable(CodePage cp) {
    return caseTables(cp).upper;
}
const std::array<std::uint8_t, 256>& lowerTable(CodePage cp) {
    return caseTables(cp).lower;
}

// --- the compiled program ------------------------------------------------------------------------

namespace {

enum class VT { C, N, D, L };

enum class Op {
    Field,
    StrLit,
    NumLit,
    BoolLit,
    Concat,
    ConcatTrim, // C + C, C - C
    Add,
    Sub,
    Mul,
    Div,
    Neg, // numbers
    DatePlus,
    DateMinus,
    DateDiff, // D + N, D - N, D - D
    Eq,
    ExactEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Not,
    Upper,
    Lower,
    Str,
    Dtos,
    Substr,
    Right,
    RTrim,
    LTrim,
    AllTrim,
    Val,
    Iif,
    Year,
    Month,
    Day,
    Abs,
    Int,
    Round,
};

struct Node {
    Op op = Op::NumLit;
    VT type = VT::N;
    int maxLen = 0;  // texts: the longest result
    int scratch = 0; // texts: where the result is built
    int field = -1;
    double num = 0;
    bool flag = false;
    std::string str;
    int i1 = 0, i2 = 0; // constant arguments (STR width/decimals, SUBSTR start/length, ...)
    int k[3] = {-1, -1, -1};
};

struct Text {
    const char* p;
    int len;
    int det; // leading bytes fixed by the given fields
};

} // namespace

struct KeyExpression::Program {
    std::string text;
    std::vector<Node> nodes;
    int root = -1;
    KeyType type = KeyType::Character;
    int length = 0;
    bool fieldKey = false;
    std::vector<int> fieldsUsed;
    std::vector<FieldDef> fieldDefs;
    std::vector<int> offsets;
    const std::uint8_t* upper = nullptr;
    const std::uint8_t* lower = nullptr;
    mutable std::vector<char> scratch;

    struct Ctx {
        const std::uint8_t* rec;
        const std::vector<bool>* given;
        bool has(int field) const {
            return !given || (size_t(field) < given->size() && (*given)[size_t(field)]);
        }
    };

    const char* fieldBytes(const Ctx& c, int f) const {
        return reinterpret_cast<const char*>(c.rec) + offsets[size_t(f)];
    }

    Text evalC(int i, const Ctx& c) const;
    double evalN(int i, const Ctx& c, bool& det) const;
    long evalD(int i, const Ctx& c, bool& det) const;
    bool evalL(int i, const Ctx& c, bool& det) const;
    int build(const std::uint8_t* rec, const std::vector<bool>* given, std::uint8_t* out) const;
};

Text KeyExpression::Program::evalC(int i, const Ctx& c) const {
    const Node& n = nodes[size_t(i)];
    char* out = scratch.data() + n.scratch;
    switch (n.op) {
    case Op::Field: {
        const int w = fieldDefs[size_t(n.field)].width;
        return {fieldBytes(c, n.field), w, c.has(n.field) ? w : 0};
    }
    case Op::StrLit:
        return {n.str.data(), int(n.str.size()), int(n.str.size())};
    case Op::Concat: {
        const Text a = evalC(n.k[0], c);
        std::memmove(out, a.p, size_t(a.len));
        const Text b = evalC(n.k[1], c);
        std::memmove(out + a.len, b.p, size_t(b.len));
        return {out, a.len + b.len, a.det == a.len ? a.len + b.det : a.det};
    }
    case Op::ConcatTrim: {
        // dBase's "-": the left text's trailing blanks move to the end of the result.
        const Text a = evalC(n.k[0], c);
        int t = a.len;
        while (t > 0 && a.p[t - 1] == ' ')
            --t;
        std::memmove(out, a.p, size_t(t));
        const Text b = evalC(n.k[1], c);
        std::memmove(out + t, b.p, size_t(b.len));
        std::memset(out + t + b.len, ' ', size_t(a.len - t));
        const int len = a.len + b.len;
        int det = a.det == a.len ? (b.det == b.len ? len : t + b.det) : std::min(a.det, t);
        return {out, len, det};
    }
    case Op::Upper:
    case Op::Lower: {
        const Text a = evalC(n.k[0], c);
        const std::uint8_t* map = n.op == Op::Upper ? upper : lower;
        for (int j = 0; j < a.len; ++j)
            out[j] = char(map[std::uint8_t(a.p[j])]);
        return {out, a.len, a.det};
    }
    case Op::Str: {
        bool det = true;
        double v = evalN(n.k[0], c, det);
        const double scale = std::pow(10.0, n.i2);
        v = std::round(v * scale) / scale;
        if (v == 0) v = 0; // no "-0"
        char buf[128];
        int len = std::snprintf(buf, sizeof buf, "%*.*f", n.i1, n.i2, v);
        if (len > n.i1 || len < 0)
            std::memset(out, '*', size_t(n.i1));
        else
            std::memcpy(out, buf, size_t(n.i1));
        return {out, n.i1, det ? n.i1 : 0};
    }
    case Op::Dtos: {
        bool det = true;
        writeDtos(evalD(n.k[0], c, det), out);
        return {out, 8, det ? 8 : 0};
    }
    case Op::Substr: {
        const Text a = evalC(n.k[0], c);
        const int from = std::min(n.i1 - 1, a.len);
        const int len = std::min(n.i2, a.len - from);
        std::memmove(out, a.p + from, size_t(len));
        return {out, len, std::clamp(a.det - from, 0, len)};
    }
    case Op::Right: {
        const Text a = evalC(n.k[0], c);
        const int len = std::min(n.i1, a.len);
        std::memmove(out, a.p + a.len - len, size_t(len));
        return {out, len, a.det == a.len ? len : 0};
    }
    case Op::RTrim:
    case Op::LTrim:
    case Op::AllTrim: {
        const Text a = evalC(n.k[0], c);
        int from = 0, to = a.len;
        if (n.op != Op::RTrim)
            while (from < to && a.p[from] == ' ')
                ++from;
        if (n.op != Op::LTrim)
            while (to > from && a.p[to - 1] == ' ')
                --to;
        std::memmove(out, a.p + from, size_t(to - from));
        const int len = to - from;
        return {out, len, a.det == a.len ? len : std::clamp(a.det - from, 0, len)};
    }
    case Op::Iif: {
        bool det = true;
        const bool cond = evalL(n.k[0], c, det);
        Text t = evalC(cond ? n.k[1] : n.k[2], c);
        if (!det) t.det = 0;
        return t;
    }
    default:
        return {out, 0, 0};
    }
}

double KeyExpression::Program::evalN(int i, const Ctx& c, bool& det) const {
    const Node& n = nodes[size_t(i)];
    switch (n.op) {
    case Op::Field:
        if (!c.has(n.field)) det = false;
        return parseNumber(fieldBytes(c, n.field), fieldDefs[size_t(n.field)].width);
    case Op::NumLit:
        return n.num;
    case Op::Add:
        return evalN(n.k[0], c, det) + evalN(n.k[1], c, det);
    case Op::Sub:
        return evalN(n.k[0], c, det) - evalN(n.k[1], c, det);
    case Op::Mul:
        return evalN(n.k[0], c, det) * evalN(n.k[1], c, det);
    case Op::Div: {
        const double a = evalN(n.k[0], c, det), b = evalN(n.k[1], c, det);
        return b == 0 ? 0 : a / b;
    }
    case Op::Neg:
        return -evalN(n.k[0], c, det);
    case Op::DateDiff: {
        const long a = evalD(n.k[0], c, det), b = evalD(n.k[1], c, det);
        return double(a - b);
    }
    case Op::Val: {
        const Text t = evalC(n.k[0], c);
        if (t.det < t.len) det = false;
        return leadingNumber(t.p, t.len);
    }
    case Op::Year:
    case Op::Month:
    case Op::Day: {
        const long d = evalD(n.k[0], c, det);
        if (d <= 0) return 0;
        const Date x = Date::fromDays(d);
        return n.op == Op::Year ? x.y : (n.op == Op::Month ? x.m : x.d);
    }
    case Op::Abs:
        return std::fabs(evalN(n.k[0], c, det));
    case Op::Int:
        return std::trunc(evalN(n.k[0], c, det));
    case Op::Round: {
        const double scale = std::pow(10.0, n.i1);
        return std::round(evalN(n.k[0], c, det) * scale) / scale;
    }
    case Op::Iif: {
        const bool cond = evalL(n.k[0], c, det);
        return evalN(cond ? n.k[1] : n.k[2], c, det);
    }
    default:
        return 0;
    }
}

long KeyExpression::Program::evalD(int i, const Ctx& c, bool& det) const {
    const Node& n = nodes[size_t(i)];
    switch (n.op) {
    case Op::Field:
        if (!c.has(n.field)) det = false;
        return daysOfDtos(fieldBytes(c, n.field));
    case Op::DatePlus:
    case Op::DateMinus: {
        const long d = evalD(n.k[0], c, det);
        const double k = evalN(n.k[1], c, det);
        if (d <= 0) return 0;
        const long r = d + long(n.op == Op::DatePlus ? k : -k);
        return r > 0 ? r : 0;
    }
    case Op::Iif: {
        const bool cond = evalL(n.k[0], c, det);
        return evalD(cond ? n.k[1] : n.k[2], c, det);
    }
    default:
        return 0;
    }
}

bool KeyExpression::Program::evalL(int i, const Ctx& c, bool& det) const {
    const Node& n = nodes[size_t(i)];
    switch (n.op) {
    case Op::Field: {
        if (!c.has(n.field)) det = false;
        const char v = *fieldBytes(c, n.field);
        return v == 'T' || v == 't' || v == 'Y' || v == 'y';
    }
    case Op::BoolLit:
        return n.flag;
    case Op::And: {
        const bool a = evalL(n.k[0], c, det);
        const bool b = evalL(n.k[1], c, det);
        return a && b;
    }
    case Op::Or: {
        const bool a = evalL(n.k[0], c, det);
        const bool b = evalL(n.k[1], c, det);
        return a || b;
    }
    case Op::Not:
        return !evalL(n.k[0], c, det);
    case Op::Eq:
    case Op::ExactEq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: {
        const Node& a = nodes[size_t(n.k[0])];
        int cmp = 0;
        if (a.type == VT::C) {
            // Each node builds its text in its own part of the scratch area, so x stays valid.
            const Text x = evalC(n.k[0], c);
            const char* left = x.p;
            const int lx = x.len;
            const Text y = evalC(n.k[1], c);
            if (x.det < x.len || y.det < y.len) det = false;
            if (n.op == Op::Eq || n.op == Op::Ne) {
                // Without SET EXACT: equal when the left text starts with the right one.
                const bool eq = lx >= y.len && std::memcmp(left, y.p, size_t(y.len)) == 0;
                return n.op == Op::Eq ? eq : !eq;
            }
            const int m = std::min(lx, y.len);
            cmp = std::memcmp(left, y.p, size_t(m));
            for (int j = m; cmp == 0 && j < std::max(lx, y.len); ++j) {
                const char cx = j < lx ? left[j] : ' ', cy = j < y.len ? y.p[j] : ' ';
                cmp = cx == cy ? 0 : (std::uint8_t(cx) < std::uint8_t(cy) ? -1 : 1);
            }
        } else if (a.type == VT::N) {
            const double x = evalN(n.k[0], c, det), y = evalN(n.k[1], c, det);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (a.type == VT::D) {
            const long x = evalD(n.k[0], c, det), y = evalD(n.k[1], c, det);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const bool x = evalL(n.k[0], c, det), y = evalL(n.k[1], c, det);
            cmp = int(x) - int(y);
        }
        switch (n.op) {
        case Op::Eq:
        case Op::ExactEq:
            return cmp == 0;
        case Op::Ne:
            return cmp != 0;
        case Op::Lt:
            return cmp < 0;
        case Op::Le:
            return cmp <= 0;
        case Op::Gt:
            return cmp > 0;
        default:
            return cmp >= 0;
        }
    }
    case Op::Iif: {
        const bool cond = evalL(n.k[0], c, det);
        return evalL(cond ? n.k[1] : n.k[2], c, det);
    }
    default:
        return false;
    }
}

int KeyExpression::Program::build(const std::uint8_t* rec, const std::vector<bool>* given,
                                  std::uint8_t* out) const {
    const Ctx c{rec, given};
    const Node& r = nodes[size_t(root)];
    switch (type) {
    case KeyType::Character: {
        const Text t = evalC(root, c);
        const int len = std::min(t.len, length);
        std::memmove(out, t.p, size_t(len));
        std::memset(out + len, ' ', size_t(length - len));
        return t.det >= t.len ? length : t.det;
    }
    case KeyType::Numeric: {
        bool det = true;
        if (r.op == Op::Field) {
            det = c.has(r.field);
            encodeNumericKey(
                std::string_view(fieldBytes(c, r.field), size_t(fieldDefs[size_t(r.field)].width)), out);
        } else {
            encodeNumericKey(evalN(root, c, det), out);
        }
        return det ? length : 0;
    }
    case KeyType::Date: {
        bool det = true;
        const long d = evalD(root, c, det);
        const double j = d > 0 ? double(d + kJulianOfDayZero) : kBlankDateKey;
        std::memcpy(out, &j, 8);
        return det ? length : 0;
    }
    }
    return 0;
}

// --- the compiler --------------------------------------------------------------------------------

namespace {

class Compiler {
public:
    Compiler(std::string_view text, const RecordLayout& layout, const std::string& owner,
             KeyExpression::Program& p)
        : s_(text), layout_(layout), owner_(owner), p_(p) {}

    void run() {
        p_.root = parseOr();
        skipBlanks();
        if (pos_ < s_.size()) fail("unexpected \"" + std::string(s_.substr(pos_)) + "\"");
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Error(owner_ + ": index expression \"" + std::string(s_) + "\": " + what);
    }

    void skipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool peek(std::string_view tok) {
        skipBlanks();
        return s_.substr(pos_, tok.size()) == tok;
    }
    bool peekWord(std::string_view word) { // ".AND." and the like, without regard to case
        skipBlanks();
        return pos_ + word.size() <= s_.size() && equalsNoCase(s_.substr(pos_, word.size()), word);
    }
    bool accept(std::string_view tok) {
        if (!peek(tok)) return false;
        pos_ += tok.size();
        return true;
    }
    bool acceptWord(std::string_view word) {
        if (!peekWord(word)) return false;
        pos_ += word.size();
        return true;
    }
    void expect(std::string_view tok) {
        if (accept(tok)) return;
        std::string what = "\"";
        what += tok;
        what += "\" expected";
        fail(what);
    }

    // Texts built by a node get their own part of the scratch area; fields and literals are read
    // where they are.
    int add(Node n) {
        if (n.type == VT::C && n.op != Op::Field && n.op != Op::StrLit) {
            n.scratch = scratch_;
            scratch_ += n.maxLen;
            p_.scratch.resize(size_t(scratch_) + 1);
        }
        p_.nodes.push_back(std::move(n));
        return int(p_.nodes.size()) - 1;
    }
    const Node& at(int i) const { return p_.nodes[size_t(i)]; }
    VT type(int i) const { return at(i).type; }

    static const char* typeName(VT t) {
        switch (t) {
        case VT::C:
            return "text";
        case VT::N:
            return "number";
        case VT::D:
            return "date";
        default:
            return "logical";
        }
    }
    void need(int i, VT t, const char* where) {
        if (type(i) != t)
            fail(std::string(where) + " needs a " + typeName(t) + ", not a " + typeName(type(i)));
    }

    int parseOr() {
        int a = parseAnd();
        while (acceptWord(".OR.")) {
            int b = parseAnd();
            need(a, VT::L, ".OR.");
            need(b, VT::L, ".OR.");
            Node n;
            n.op = Op::Or;
            n.type = VT::L;
            n.k[0] = a;
            n.k[1] = b;
            a = add(n);
        }
        return a;
    }
    int parseAnd() {
        int a = parseNot();
        while (acceptWord(".AND.")) {
            int b = parseNot();
            need(a, VT::L, ".AND.");
            need(b, VT::L, ".AND.");
            Node n;
            n.op = Op::And;
            n.type = VT::L;
            n.k[0] = a;
            n.k[1] = b;
            a = add(n);
        }
        return a;
    }
    int parseNot() {
        if (acceptWord(".NOT.") || (peek("!") && !peek("!=") && accept("!"))) {
            int a = parseNot();
            need(a, VT::L, ".NOT.");
            Node n;
            n.op = Op::Not;
            n.type = VT::L;
            n.k[0] = a;
            return add(n);
        }
        return parseCompare();
    }
    int parseCompare() {
        int a = parseSum();
        static const std::pair<std::string_view, Op> ops[] = {
            {"==", Op::ExactEq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
            {"#", Op::Ne},       {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
        for (auto& [tok, op] : ops) {
            if (accept(tok)) {
                int b = parseSum();
                if (type(a) != type(b))
                    fail("comparison of a " + std::string(typeName(type(a))) + " with a " +
                         typeName(type(b)));
                Node n;
                n.op = op;
                n.type = VT::L;
                n.k[0] = a;
                n.k[1] = b;
                return add(n);
            }
        }
        return a;
    }
    int parseSum() {
        int a = parseProduct();
        for (;;) {
            bool plus;
            if (accept("+"))
                plus = true;
            else if (peek("-") && !peek("->") && accept("-"))
                plus = false;
            else
                return a;
            int b = parseProduct();
            Node n;
            n.k[0] = a;
            n.k[1] = b;
            const VT ta = type(a), tb = type(b);
            if (ta == VT::C && tb == VT::C) {
                n.op = plus ? Op::Concat : Op::ConcatTrim;
                n.type = VT::C;
                n.maxLen = at(a).maxLen + at(b).maxLen;
            } else if (ta == VT::N && tb == VT::N) {
                n.op = plus ? Op::Add : Op::Sub;
                n.type = VT::N;
            } else if (ta == VT::D && tb == VT::N) {
                n.op = plus ? Op::DatePlus : Op::DateMinus;
                n.type = VT::D;
            } else if (ta == VT::N && tb == VT::D && plus) {
                n.op = Op::DatePlus;
                n.type = VT::D;
                n.k[0] = b;
                n.k[1] = a;
            } else if (ta == VT::D && tb == VT::D && !plus) {
                n.op = Op::DateDiff;
                n.type = VT::N;
            } else {
                fail(std::string("\"") + (plus ? "+" : "-") + "\" of a " + typeName(ta) + " and a " +
                     typeName(tb));
            }
            if (n.type == VT::C && n.maxLen > kMaxKeyLength * 2) fail("text too long");
            a = add(n);
        }
    }
    int parseProduct() {
        int a = parseUnary();
        for (;;) {
            Op op;
            if (accept("*"))
                op = Op::Mul;
            else if (accept("/"))
                op = Op::Div;
            else
                return a;
            int b = parseUnary();
            need(a, VT::N, op == Op::Mul ? "\"*\"" : "\"/\"");
            need(b, VT::N, op == Op::Mul ? "\"*\"" : "\"/\"");
            Node n;
            n.op = op;
            n.type = VT::N;
            n.k[0] = a;
            n.k[1] = b;
            a = add(n);
        }
    }
    int parseUnary() {
        if (peek("-") && accept("-")) {
            int a = parseUnary();
            need(a, VT::N, "\"-\"");
            if (at(a).op == Op::NumLit) {
                p_.nodes[size_t(a)].num = -at(a).num;
                return a;
            }
            Node n;
            n.op = Op::Neg;
            n.type = VT::N;
            n.k[0] = a;
            return add(n);
        }
        if (accept("+")) return parseUnary();
        return parsePrimary();
    }

    int constantInt(int node, const char* what) {
        if (at(node).op != Op::NumLit) fail(std::string(what) + " must be a number written out");
        return int(std::lround(at(node).num));
    }

    int parsePrimary() {
        skipBlanks();
        if (pos_ >= s_.size()) fail("unexpected end");
        const char ch = s_[pos_];
        if (ch == '(') {
            ++pos_;
            int a = parseOr();
            expect(")");
            return a;
        }
        if (ch == '"' || ch == '\'' || ch == '[') {
            const char close = ch == '[' ? ']' : ch;
            const size_t end = s_.find(close, pos_ + 1);
            if (end == std::string_view::npos) fail("unterminated text");
            Node n;
            n.op = Op::StrLit;
            n.type = VT::C;
            n.str = fromUtf8(layout_.codePage, s_.substr(pos_ + 1, end - pos_ - 1));
            n.maxLen = int(n.str.size());
            pos_ = end + 1;
            return add(n);
        }
        if ((ch >= '0' && ch <= '9') ||
            (ch == '.' && pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9')) {
            size_t end = pos_;
            while (end < s_.size() && ((s_[end] >= '0' && s_[end] <= '9') || s_[end] == '.'))
                ++end;
            Node n;
            n.op = Op::NumLit;
            n.type = VT::N;
            const std::string t(s_.substr(pos_, end - pos_));
            auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n.num);
            if (ec != std::errc() || p != t.data() + t.size()) fail("bad number \"" + t + "\"");
            pos_ = end;
            return add(n);
        }
        if (ch == '.') {
            for (auto [word, value] :
                 {std::pair{".T.", true}, {".Y.", true}, {".F.", false}, {".N.", false}}) {
                if (acceptWord(word)) {
                    Node n;
                    n.op = Op::BoolLit;
                    n.type = VT::L;
                    n.flag = value;
                    return add(n);
                }
            }
            fail("unexpected \"" + std::string(s_.substr(pos_)) + "\"");
        }
        if (std::isalpha(std::uint8_t(ch)) || ch == '_') {
            size_t end = pos_;
            while (end < s_.size() && (std::isalnum(std::uint8_t(s_[end])) || s_[end] == '_'))
                ++end;
            const std::string name = upperAscii(s_.substr(pos_, end - pos_));
            pos_ = end;
            if (peek("->")) fail("aliases are not supported in keys");
            if (accept("(")) return parseCall(name);
            return fieldRef(name);
        }
        fail("unexpected \"" + std::string(s_.substr(pos_)) + "\"");
    }

    int fieldRef(const std::string& name) {
        for (size_t f = 0; f < layout_.fields.size(); ++f) {
            const FieldDef& fd = layout_.fields[f];
            if (!equalsNoCase(fd.name, name)) continue;
            Node n;
            n.op = Op::Field;
            n.field = int(f);
            switch (fd.type) {
            case FieldType::Character:
                n.type = VT::C;
                n.maxLen = fd.width;
                break;
            case FieldType::Numeric:
            case FieldType::Float:
                n.type = VT::N;
                break;
            case FieldType::Date:
                n.type = VT::D;
                break;
            case FieldType::Logical:
                n.type = VT::L;
                break;
            case FieldType::Memo:
                fail("memo field " + name + " cannot be part of a key");
            }
            if (std::find(p_.fieldsUsed.begin(), p_.fieldsUsed.end(), int(f)) == p_.fieldsUsed.end())
                p_.fieldsUsed.push_back(int(f));
            return add(n);
        }
        fail("unknown field " + name);
    }

    std::vector<int> args() {
        std::vector<int> a;
        if (accept(")")) return a;
        for (;;) {
            a.push_back(parseOr());
            if (accept(")")) return a;
            expect(",");
        }
    }

    int parseCall(const std::string& fn) {
        // Function names may be shortened to four letters, as dBase allows.
        auto is = [&](std::string_view full) {
            return fn == full ||
                   (fn.size() >= 4 && fn.size() < full.size() && full.substr(0, fn.size()) == fn);
        };
        const std::vector<int> a = args();
        auto arity = [&](size_t lo, size_t hi) {
            if (a.size() < lo || a.size() > hi)
                fail(fn + "() takes " + std::to_string(lo) +
                     (hi != lo ? " to " + std::to_string(hi) : std::string()) + " arguments");
        };
        Node n;
        n.k[0] = a.empty() ? -1 : a[0];
        if (is("UPPER") || is("LOWER")) {
            arity(1, 1);
            need(a[0], VT::C, fn.c_str());
            n.op = is("UPPER") ? Op::Upper : Op::Lower;
            n.type = VT::C;
            n.maxLen = at(a[0]).maxLen;
        } else if (fn == "STR") {
            arity(1, 3);
            need(a[0], VT::N, "STR()");
            n.op = Op::Str;
            n.type = VT::C;
            n.i1 = a.size() > 1 ? constantInt(a[1], "the width of STR()") : 10;
            n.i2 = a.size() > 2 ? constantInt(a[2], "the decimals of STR()") : 0;
            if (n.i1 < 1 || n.i1 > kMaxKeyLength) fail("bad width of STR()");
            n.i2 = std::clamp(n.i2, 0, std::max(0, n.i1 - 2));
            n.maxLen = n.i1;
        } else if (fn == "DTOS") {
            arity(1, 1);
            need(a[0], VT::D, "DTOS()");
            n.op = Op::Dtos;
            n.type = VT::C;
            n.maxLen = 8;
        } else if (is("SUBSTR") || fn == "LEFT") {
            const bool left = fn == "LEFT";
            arity(left ? 2 : 2, left ? 2 : 3);
            need(a[0], VT::C, fn.c_str());
            n.op = Op::Substr;
            n.type = VT::C;
            const int src = at(a[0]).maxLen;
            n.i1 = left ? 1 : constantInt(a[1], "the start of SUBSTR()");
            if (n.i1 < 1) fail("bad start of SUBSTR()");
            n.i2 = left ? constantInt(a[1], "the length of LEFT()")
                        : (a.size() > 2 ? constantInt(a[2], "the length of SUBSTR()") : src - n.i1 + 1);
            n.i2 = std::clamp(n.i2, 0, std::max(0, src - n.i1 + 1));
            n.maxLen = n.i2;
        } else if (fn == "RIGHT") {
            arity(2, 2);
            need(a[0], VT::C, "RIGHT()");
            n.op = Op::Right;
            n.type = VT::C;
            n.i1 = std::clamp(constantInt(a[1], "the length of RIGHT()"), 0, at(a[0]).maxLen);
            n.maxLen = n.i1;
        } else if (is("TRIM") || is("RTRIM") || is("LTRIM") || is("ALLTRIM")) {
            arity(1, 1);
            need(a[0], VT::C, fn.c_str());
            n.op = is("LTRIM") ? Op::LTrim : (is("ALLTRIM") ? Op::AllTrim : Op::RTrim);
            n.type = VT::C;
            n.maxLen = at(a[0]).maxLen;
        } else if (fn == "VAL") {
            arity(1, 1);
            need(a[0], VT::C, "VAL()");
            n.op = Op::Val;
            n.type = VT::N;
        } else if (fn == "IIF") {
            arity(3, 3);
            need(a[0], VT::L, "the condition of IIF()");
            if (type(a[1]) != type(a[2])) fail("the two values of IIF() differ in type");
            n.op = Op::Iif;
            n.type = type(a[1]);
            n.k[1] = a[1];
            n.k[2] = a[2];
            n.maxLen = std::max(at(a[1]).maxLen, at(a[2]).maxLen);
        } else if (fn == "YEAR" || is("MONTH") || fn == "DAY") {
            arity(1, 1);
            need(a[0], VT::D, fn.c_str());
            n.op = fn == "YEAR" ? Op::Year : (fn == "DAY" ? Op::Day : Op::Month);
            n.type = VT::N;
        } else if (fn == "ABS" || fn == "INT") {
            arity(1, 1);
            need(a[0], VT::N, fn.c_str());
            n.op = fn == "ABS" ? Op::Abs : Op::Int;
            n.type = VT::N;
        } else if (is("ROUND")) {
            arity(2, 2);
            need(a[0], VT::N, "ROUND()");
            n.op = Op::Round;
            n.type = VT::N;
            n.i1 = constantInt(a[1], "the decimals of ROUND()");
        } else {
            fail("unknown function " + fn + "()");
        }
        return add(n);
    }

    std::string_view s_;
    const RecordLayout& layout_;
    const std::string& owner_;
    KeyExpression::Program& p_;
    size_t pos_ = 0;
    int scratch_ = 0;
};

} // namespace

KeyExpression::KeyExpression() = default;
KeyExpression::~KeyExpression() = default;
KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;

KeyExpression KeyExpression::compile(std::string_view text, const RecordLayout& layout,
                                     const std::string& owner) {
    KeyExpression e;
    e.p_ = std::make_unique<Program>();
    Program& p = *e.p_;
    p.text = std::string(text);
    p.fieldDefs = layout.fields;
    p.offsets = layout.offsets;
    p.upper = upperTable(layout.codePage).data();
    p.lower = lowerTable(layout.codePage).data();
    const std::string_view trimmed = [&] {
        std::string_view t = text;
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        return t;
    }();
    auto fail = [&](const std::string& what) {
        throw Error(owner + ": index expression \"" + std::string(text) + "\": " + what);
    };
    if (trimmed.empty()) fail("empty key");
    Compiler(trimmed, layout, owner, p).run();
    const Node& r = p.nodes[size_t(p.root)];
    switch (r.type) {
    case VT::C:
        p.type = KeyType::Character;
        p.length = r.maxLen;
        if (p.length <= 0) fail("empty key");
        if (p.length > kMaxKeyLength) fail("key longer than " + std::to_string(kMaxKeyLength) + " bytes");
        break;
    case VT::N:
        p.type = KeyType::Numeric;
        p.length = kNumericKeyLength;
        break;
    case VT::D:
        p.type = KeyType::Date;
        p.length = kDateKeyLength;
        break;
    case VT::L:
        fail("a key cannot be a logical value");
    }
    p.fieldKey = r.op == Op::Field;
    if (p.fieldsUsed.empty()) fail("the key reads no field");
    return e;
}

const std::string& KeyExpression::text() const {
    return p_->text;
}
KeyType KeyExpression::type() const {
    return p_->type;
}
int KeyExpression::length() const {
    return p_->length;
}
bool KeyExpression::isFieldKey() const {
    return p_->fieldKey;
}
const std::vector<int>& KeyExpression::fields() const {
    return p_->fieldsUsed;
}

void KeyExpression::makeKey(const std::uint8_t* record, std::uint8_t* out) const {
    p_->build(record, nullptr, out);
}

int KeyExpression::makePartialKey(const std::uint8_t* record, const std::vector<bool>& given,
                                  std::uint8_t* out) const {
    return p_->build(record, &given, out);
}

} // namespace dbf
