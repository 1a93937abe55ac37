// Fuzz target: arbitrary bytes as a table for --check, the same bytes as
// its memo file and the first of them as its .cpg file, so that hostile
// headers, field lists, memo headers and pointers all meet the check.
// Faults: any sanitizer report, a finding that prints empty or with a
// control byte once made printable as --check prints it, and any change to
// the three files, which the check only reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/printable_text.h"
#include "fuzz/fuzz_support.h"
#include "table/table_check.h"

namespace {

constexpr size_t CodePageFileBytes = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table = FuzzTablePath("check") + ".dbf";
  static const std::string memo = table.substr(0, table.size() - 4) + ".dbt";
  static const std::string codePage = table.substr(0, table.size() - 4) + ".cpg";
  WriteWholeFile(table, data, size);
  WriteWholeFile(memo, data, size);
  WriteWholeFile(codePage, data, std::min(size, CodePageFileBytes));
  const std::string before(reinterpret_cast<const char*>(data), size);
  {
    FuzzRun run;
    for (const CheckFinding& finding : CheckTable(table)) {
      const std::string line = PrintableText(finding.Text);
      const bool control = std::any_of(line.begin(), line.end(), [](char ch) {
        const auto byte = static_cast<uint8_t>(ch);
        return byte < 0x20 || byte == 0x7F;
      });
      if (line.empty() || control) FuzzFault("a finding printed empty or with a control byte: " + line);
    }
  }
  if (ReadWholeFile(table) != before || ReadWholeFile(memo) != before ||
      ReadWholeFile(codePage) != before.substr(0, CodePageFileBytes))
    FuzzFault("the check changed a file");
  return 0;
}
