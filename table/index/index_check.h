// The check of a table's indexes behind --check: every tag walked for its
// structure (an error when broken), then each tag compared with the table
// in one pass over the records (a warning when stale: keys out of order,
// record numbers past the count, records missing or doubled, keys that
// differ from what the records' fields give). Reads only.
#pragma once

#include <vector>

#include "table/index/table_indexes.h"
#include "table/table_check.h"

// The findings on the indexes FindTableIndexes found. Nothing when the table
// has none and byte 28 announces none.
std::vector<CheckFinding> CheckTableIndexes(const IndexedTable& table, const TableIndexes& indexes);
