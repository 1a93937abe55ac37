// Fuzz target: arbitrary bytes as the table file. The table is opened as
// the program opens it and both views are drawn over its records and
// fields; then the whole program runs over it with keys that only look.
// Faults: any sanitizer report, and any change to the file, since nothing
// here asks for one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "app/editor_screen.h"
#include "app/program.h"
#include "fuzz/fuzz_support.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "table/base.h"

namespace {

// Record mode shows one record: the first records, and the last ones,
// which hostile counts put far beyond the file. An empty table also draws
// with no current record, as Ctrl-End leaves it.
std::vector<int32_t> RecordsToList(int32_t count) {
  constexpr int32_t Leading = 12;
  if (count <= 0) return {1, 0};
  std::vector<int32_t> records;
  for (int32_t r = 1; r <= std::min(count, Leading); ++r) records.push_back(r);
  for (int64_t r = std::max(Leading + 1, count - 1); r <= count; ++r) records.push_back(static_cast<int32_t>(r));
  return records;
}

void DrawWith(bool browse, int32_t recordNo, uint32_t fieldNo) {
  App.BrowseMode = browse;
  App.RecordNo = recordNo;
  App.FieldNo = static_cast<uint16_t>(fieldNo);
  DrawView();
}

// The browse grid from every field at the first and the last record (each
// grid shows up to 19 records around the current one), the record list of
// every listed record, and of the first record from every field. A failing
// read ends the program as it would in a real run (ProgramExit).
void DrawEveryView(const std::string& path) {
  try {
    TableEngine.StopOnError = true;
    App.ProgramArgument = path;
    OpenBase(App.Table, App.ProgramArgument);
    OpenEditorScreen();
    const std::vector<int32_t> records = RecordsToList(App.Table.RecordCount);
    for (const int32_t r : {records.front(), records.back()})
      for (uint32_t f = 1; f <= App.Table.FieldCount; ++f) DrawWith(true, r, f);
    for (const int32_t r : records) DrawWith(false, r, 1);
    for (uint32_t f = 2; f <= App.Table.FieldCount; ++f) DrawWith(false, records.front(), f);
    CloseEditorScreen();
    CloseBase(App.Table);
  } catch (const ProgramExit&) {
  }
}

// Every window that shows facts, and the moves of both views.
void LookAround(const std::string& path) {
  FuzzRun run;
  run.Script().Keys({KeyF3, KeyEsc, KeyF2, KeyEnd, KeyUp, KeyEsc, KeyCtrlEnd, KeyPgDn, KeyF4, KeyPgUp, KeyEnd, KeyF10});
  run.RunProgramOn(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzTablePath("draw");
  WriteWholeFile(path, data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  {
    FuzzRun run;
    DrawEveryView(path);
  }
  LookAround(path);
  if (ReadWholeFile(path) != before) FuzzFault("the file changed though nothing was edited");
  return 0;
}
