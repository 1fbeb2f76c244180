// Field look-up shared by every dataset.
#include "dataset.h"

namespace dbf {

int Dataset::fieldIndex(std::string_view fieldName) const {
    const auto& fs = fields();
    for (size_t i = 0; i < fs.size(); ++i)
        if (equalsNoCase(fs[i].name, fieldName)) return int(i);
    return -1;
}

int Dataset::fieldNo(std::string_view fieldName) const {
    const int i = fieldIndex(fieldName);
    if (i < 0) throw Error(name() + ": field " + std::string(fieldName) + " not found");
    return i;
}

} // namespace dbf
