#include "core/taules.h"

namespace core {

std::string s(const QString& q) { return q.toStdString(); }
QString q(const std::string& s) { return QString::fromStdString(s); }

namespace {

// The key value typed as the tag's first key field wants it.
dbf::Value clau(const dbf::Table& t, const QString& valor) {
    const std::vector<std::string> camps = t.indexFields();
    if (!camps.empty()) {
        const int f = t.fieldIndex(camps.front());
        if (f >= 0 && t.fields()[size_t(f)].isNumber()) return dbf::Value(valor.trimmed().toDouble());
        if (f >= 0 && t.fields()[size_t(f)].type == dbf::FieldType::Date) return dbf::Value(valor.toStdString()).toDate();
    }
    return dbf::Value(s(valor));
}

// Switches to a tag and back.
class AmbTag {
public:
    AmbTag(dbf::Table& t, const QString& tag) : t_(t), abans_(t.indexName()) { t_.setIndexName(s(tag)); }
    ~AmbTag() {
        try {
            t_.setIndexName(abans_);
        } catch (...) {
        }
    }
    AmbTag(const AmbTag&) = delete;
    AmbTag& operator=(const AmbTag&) = delete;

private:
    dbf::Table& t_;
    std::string abans_;
};

}  // namespace

bool TaulaBuida(dbf::Dataset& d) { return !d.isOpen() || d.recordCount() == 0; }

bool LocalitzaValor(dbf::Table& t, const QString& camp, const QString& valor, const QString& mode) {
    if (!t.isOpen() || t.fieldIndex(s(camp)) < 0) return false;
    const int f = t.fieldNo(s(camp));
    const bool teFila = !(t.eof() && t.bof());
    const dbf::Dataset::Bookmark on = teFila ? t.bookmark() : 0;
    if (mode.toUpper() == QLatin1String("CONT")) {
        if (!teFila) return false;
        t.next();
        if (t.eof()) {
            t.gotoBookmark(on);
            return false;
        }
    } else {
        t.first();
    }
    for (; !t.eof(); t.next())
        if (q(t.value(f).toString()) == valor) return true;
    if (teFila) t.gotoBookmark(on);
    return false;
}

bool ExisteixCodi(const QString& valor, dbf::Table& t, const QString& tag, bool acceptaBuit, const QString& tipus) {
    if (acceptaBuit) {
        if (tipus == QLatin1String("C") && valor.isEmpty()) return true;
        if (tipus == QLatin1String("N") && valor == QLatin1String("0")) return true;
    }
    AmbTag amb(t, tag);
    return t.findKey({clau(t, valor)});
}

QString AgafaCamp(const QString& valor, dbf::Table& t, const QString& camp, const QString& tag) {
    AmbTag amb(t, tag);
    if (!t.findKey({clau(t, valor)})) return {};
    return q(t.asString(s(camp)));
}

}  // namespace core
