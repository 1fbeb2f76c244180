// Counters for tests and benchmarks: how many table rows the SQL layer read, so that a check can
// tell a keyed read from a scan without timing anything.
#pragma once

namespace sql::stats {

long long rowsRead(); // rows visited by virtual-table cursors since the last reset
void resetRowsRead();

} // namespace sql::stats
