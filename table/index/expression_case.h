// UPPER() and LOWER() of index expressions: which letters each engine
// changes. Clipper and dBASE change a-z only; FoxPro changes every letter of
// the table's single-byte code page that has its other case in the page.
#pragma once

#include <string>

#include "table/index/index_expression.h"
#include "text/table_encoding.h"

std::string ChangeCase(const std::string& text, bool toUpper, ExpressionDialect dialect, const TableEncoding& encoding);
