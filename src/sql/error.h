// Errors of the local SQL layer: a statement that does not parse, names a missing table or column,
// lacks a parameter value, or a batch move that cannot run. The message names the statement.
#pragma once

#include "dbf/value.h"

namespace sql {

class Error : public dbf::Error {
public:
    using dbf::Error::Error;
};

} // namespace sql
