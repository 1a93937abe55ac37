// Fuzz target: arbitrary bytes as an index file, read as each of the five
// formats in turn (.ntx, .ndx, .idx, .cdx, .mdx): every tag's header decoded
// and every tag walked, then --check of a small table with the file named by
// --index, which also evaluates the tags' expressions against the records.
// Faults: any sanitizer report, a walk that hands more entries than the file
// could hold, a finding that prints empty or with a control byte, and any
// change to the index file or the table, which are only read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/printable_text.h"
#include "fuzz/fuzz_support.h"
#include "table/index/index_file.h"
#include "table/table_check.h"
#include "tools/dbf_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table = FuzzTablePath("index");
  static const std::string stem = table.substr(0, table.size() - 4);
  static const std::string tableBytes = NumberedTable(12).Bytes();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  PlaceFile(table, true, tableBytes);
  for (const char* extension : {".ntx", ".ndx", ".idx", ".cdx", ".mdx"}) {
    const std::string path = stem + extension;
    PlaceFile(path, true, input);
    IndexFile file;
    Text why;
    if (OpenIndexFile(path, file, why)) {
      for (size_t tag = 0; tag < file.Tags.size(); ++tag) {
        uint64_t entries = 0;
        WalkTag(file, tag, [&entries](const IndexEntry&) {
          ++entries;
          return true;
        });
        // Each entry takes at least one byte of a page of the file.
        if (entries > size) FuzzFault("a walk handed more entries than the file has bytes");
      }
      CloseIndexFile(file);
    }
    {
      FuzzRun run;
      for (const CheckFinding& finding : CheckTable(table, nullptr, {path})) {
        const std::string line = PrintableText(finding.Text);
        const bool control = std::any_of(line.begin(), line.end(), [](char ch) {
          const auto byte = static_cast<uint8_t>(ch);
          return byte < 0x20 || byte == 0x7F;
        });
        if (line.empty() || control) FuzzFault("a finding printed empty or with a control byte: " + line);
      }
    }
    if (!FileUnchanged(path, true, input) || !FileUnchanged(table, true, tableBytes))
      FuzzFault("reading the index changed a file");
    PlaceFile(path, false, {});
  }
  return 0;
}
