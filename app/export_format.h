// The two forms an export writes: CSV (RFC 4180: a header line, fields
// quoted where they hold a comma, a quote or a line break, CRLF between
// records) and JSON Lines (one object per record, names in column order).
// Values arrive as UTF-8 and leave escaped as each form needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "table/field_values.h"

struct ExportLayout {
  ExportForm Form = ExportForm::Csv;
  std::vector<std::string> Names;  // the columns' names, UTF-8
  // Control characters (C0, DEL, C1) of the data written as escapes, never
  // raw: for a terminal. JSON escapes C0 always, as the form demands.
  bool EscapeControls = false;
};

// The CSV header line (with its CRLF); nothing for JSON.
void AppendHeaderLine(const ExportLayout& layout, std::string& out);
// One record's line: values in column order, as many as the layout's
// names.
void AppendRecordLine(const ExportLayout& layout, const std::vector<FieldValue>& values, std::string& out);
