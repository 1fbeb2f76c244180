// The production index side of the table cursor. Until tags are supported, tables have none.
#include "table.h"

namespace dbf {

struct Table::IndexImpl {};

void Table::indexOpenProduction() {}
void Table::indexClose() {}
void Table::indexOnAppend(long, const std::uint8_t*) {}
void Table::indexOnUpdate(long, const std::uint8_t*, const std::uint8_t*) {}
void Table::indexOnDelete(long, const std::uint8_t*) {}
void Table::indexRebuildAll() {}
bool Table::indexActive() const { return false; }
long Table::indexFirst() { return 0; }
long Table::indexLast() { return 0; }
long Table::indexNext(long) { return 0; }
long Table::indexPrior(long) { return 0; }

std::vector<IndexDef> Table::indexDefs() const { return {}; }
std::string Table::indexName() const { return {}; }
void Table::setIndexName(std::string_view tag) {
    if (!tag.empty()) throw Error(name() + ": no index tag " + std::string(tag));
}
void Table::addIndex(const IndexDef&) { throw Error(name() + ": indexes are not supported yet"); }
void Table::deleteIndexFile() {}
std::vector<std::string> Table::indexFields() const { return {}; }
bool Table::findKey(const Values&) { throw Error(name() + ": no active index"); }
void Table::findNearest(const Values&) { throw Error(name() + ": no active index"); }
void Table::setKey() { throw Error(name() + ": no active index"); }
bool Table::gotoKey() { throw Error(name() + ": no active index"); }
void Table::gotoNearest() { throw Error(name() + ": no active index"); }
void Table::setRange(const Values&, const Values&) { throw Error(name() + ": no active index"); }
void Table::cancelRange() {}
bool Table::hasRange() const { return false; }
bool Table::checkIndexes(std::string*) const { return true; }

}  // namespace dbf
