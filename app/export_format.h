// The two forms an export writes: CSV (RFC 4180: a header line, fields
// quoted where they hold a comma, a quote or a line break, CRLF between
// records) and JSON Lines (one object per record, names in column order).
// Values arrive as UTF-8 and leave escaped as each form needs.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "table/field_values.h"

// The lines of an export as they are made, handed to the output in blocks.
// Appends are inline: an export makes some ten of them per field.
class ExportBuffer {
 public:
  void Put(char ch) {
    if (size_ == bytes_.size()) Grow(1);
    bytes_[size_++] = ch;
  }
  void Put(std::string_view text) {
    if (bytes_.size() - size_ < text.size()) Grow(text.size());
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  const char* Data() const { return bytes_.data(); }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  void Grow(size_t more) { bytes_.resize(std::max(bytes_.size() * 2, size_ + more + 4096)); }
  std::vector<char> bytes_;
  size_t size_ = 0;
};

struct ExportLayout {
  ExportForm Form = ExportForm::Csv;
  std::vector<std::string> Names;  // the columns' names, UTF-8
  // Control characters (C0, DEL, C1) of the data written as escapes, never
  // raw: for a terminal. JSON escapes C0 always, as the form demands.
  bool EscapeControls = false;
  std::vector<std::string> JsonNames;  // each name as a JSON string and ':', made by PrepareLayout
};

// Makes what the layout's lines need once its names and forms are set.
void PrepareLayout(ExportLayout& layout);
// The CSV header line (with its CRLF); nothing for JSON.
void AppendHeaderLine(const ExportLayout& layout, ExportBuffer& out);
// A record's line is its values, column 0 first, then EndRecordLine: CSV
// separates them with commas, JSON makes them an object.
void AppendValue(const ExportLayout& layout, size_t column, const ValueView& value, ExportBuffer& out);
void EndRecordLine(const ExportLayout& layout, ExportBuffer& out);
