// Fuzz target: arbitrary bytes as a table for --check with its memo file and
// .cpg file: those of the input's parts (fuzz/table_input.h), else the same
// bytes as a .dbt file and the first of them as the .cpg file, so that
// hostile headers, field lists, memo headers and pointers all meet the
// check.
// Faults: any sanitizer report, a finding that prints empty or with a
// control byte once made printable as --check prints it, and any change to
// the three files, which the check only reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/printable_text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/table_input.h"
#include "table/table_check.h"

namespace {

constexpr size_t CodePageFileBytes = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string table = FuzzTablePath("check");
  static const std::string stem = table.substr(0, table.size() - 4);
  static const std::string dbt = stem + ".dbt";
  static const std::string fpt = stem + ".fpt";
  static const std::string cpg = stem + ".cpg";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TableInput::Parts parts = TableInput::Split(input);
  if (!parts.HasMemo) {
    parts.HasMemo = true;
    parts.Memo = parts.Table;
  }
  if (!parts.HasCodePageFile) {
    parts.HasCodePageFile = true;
    parts.CodePageFile = parts.Table.substr(0, std::min(parts.Table.size(), CodePageFileBytes));
  }
  const bool hasDbt = !parts.MemoIsFpt;
  PlaceFile(table, true, parts.Table);
  PlaceFile(dbt, hasDbt, parts.Memo);
  PlaceFile(fpt, !hasDbt, parts.Memo);
  PlaceFile(cpg, true, parts.CodePageFile);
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
  if (!FileUnchanged(table, true, parts.Table) || !FileUnchanged(dbt, hasDbt, parts.Memo) ||
      !FileUnchanged(fpt, !hasDbt, parts.Memo) || !FileUnchanged(cpg, true, parts.CodePageFile))
    FuzzFault("the check changed a file");
  return 0;
}
