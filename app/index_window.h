// F6: the table's index files in a window that scrolls as the memo window
// does: each file with its format and why it is the table's, each tag with
// its key and FOR expressions, its flags and its state (checked and
// current, stale and how, or not understood and why).
#pragma once

#include <string>
#include <vector>

#include "table/index/table_indexes.h"
#include "table/table_check.h"

// The window's text, one line for each fact, from the indexes and the
// findings of their check (CheckTableIndexes).
std::string IndexReport(const TableIndexes& indexes, const std::vector<CheckFinding>& findings);

// F6: checks the open table's indexes and shows the report; does nothing
// on a table that has no index and whose byte 28 announces none.
void ShowIndexWindow();
