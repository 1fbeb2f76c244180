// How every test prints the values it compares, so that a failure shows text as text and engine
// values by kind and value instead of their bytes. The build puts this file in front of every test
// source (cmake/KorveldTest.cmake); the Qt part only where the test is built with Qt.
#pragma once

#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>

#if __has_include("dbf/value.h")
#include "dbf/value.h"

namespace dbf {

inline void PrintTo(const Date& d, std::ostream* os) {
    if (d.isNull()) {
        *os << "(empty date)";
        return;
    }
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.y, d.m, d.d);
    *os << b;
}

inline void PrintTo(const Value& v, std::ostream* os) {
    switch (v.kind()) {
    case Value::Kind::Null:
        *os << "(null)";
        break;
    case Value::Kind::Text:
        *os << '"' << *v.text() << '"';
        break;
    case Value::Kind::Number: {
        char b[40];
        const auto r = std::to_chars(b, b + sizeof b, v.toDouble()); // shortest form that reads back
        *os << std::string(b, r.ptr);
        break;
    }
    case Value::Kind::Date:
        PrintTo(v.toDate(), os);
        break;
    case Value::Kind::Bool:
        *os << (v.toBool() ? "true" : "false");
        break;
    }
}

}  // namespace dbf
#endif

#if __has_include(<QString>)
#include <QDate>
#include <QString>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QDate& d, std::ostream* os) {
    *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("(null date)"));
}
#endif
