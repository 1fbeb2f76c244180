// dbfdump: prints a dBase table's field definitions, then its live rows.
//
//   dbfdump FILE [TAG]
//
// One line per field ("NAME TYPE WIDTH DECIMALS"), a line "---", then one line per live row with
// the fields separated by "|": texts and memos in UTF-8, numbers, dates (YYYYMMDD) and logicals as
// stored. In a value, "\" , "|", line feeds and carriage returns are written "\\", "\|", "\n", "\r"
// so that a row stays on one line. With TAG the rows come in that index tag's order.
#include "dbf/table.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string escaped(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '|':
            r += "\\|";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\r':
            r += "\\r";
            break;
        default:
            r += c;
        }
    }
    return r;
}

std::string shown(const dbf::FieldDef& f, const dbf::Value& v) {
    if (v.isNull()) return {};
    switch (f.type) {
    case dbf::FieldType::Date:
        return v.toDate().toDtos();
    case dbf::FieldType::Logical:
        return v.toBool() ? "T" : "F";
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float: {
        // As stored: the field's decimals, no padding.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v.toDouble());
        return buf;
    }
    default:
        return escaped(v.toString());
    }
}

int usage() {
    std::cerr << "usage: dbfdump FILE [TAG]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") return usage();
        args.push_back(a);
    }
    if (args.empty() || args.size() > 2) return usage();
    const std::string& file = args[0];
    const std::string tag = args.size() > 1 ? args[1] : std::string();

    const size_t slash = file.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    try {
        dbf::Table t;
        t.open(dir, name, dbf::OpenMode::Shared, tag);
        const auto& fields = t.fields();
        for (const auto& f : fields)
            std::cout << f.name << ' ' << char(f.type) << ' ' << f.width << ' ' << f.decimals << '\n';
        std::cout << "---\n";
        int rc = 0;
        for (t.first(); !t.eof(); t.next()) {
            std::string line;
            for (size_t i = 0; i < fields.size(); ++i) {
                if (i) line += '|';
                // A damaged value (a bad memo pointer) is reported and left empty; the dump goes on.
                try {
                    line += shown(fields[i], t.value(int(i)));
                } catch (const dbf::Error& e) {
                    std::cerr << "dbfdump: record " << t.recNo() << ": " << e.what() << '\n';
                    rc = 1;
                }
            }
            std::cout << line << '\n';
        }
        std::cout.flush();
        return std::cout ? rc : 1;
    } catch (const std::exception& e) {
        std::cerr << "dbfdump: " << e.what() << '\n';
        return 1;
    }
}
