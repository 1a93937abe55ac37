// Fuzz target: arbitrary bytes as the table file and, when the input has
// them (fuzz/table_input.h), as the memo file and the .cpg file beside it.
// The table is opened as the program opens it, with the code page its
// .cpg file or header byte 29 gives; both views are drawn over its records
// and fields, every field's dialog is opened and left with Esc and every
// memo shown in its window; then the whole program runs over it with keys
// that only look: the fields list, the file facts, both views, a search and
// its next match.
// The search's block test is also held against its field-by-field rule on
// the records of the first block.
// Faults: any sanitizer report, any change to the three files, since
// nothing here asks for one, and a block search that finds another record
// or field than the rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/block_search.h"
#include "app/editor_screen.h"
#include "app/field_editing.h"
#include "app/memo_window.h"
#include "app/program.h"
#include "app/table_characters.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/table_input.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "table/base.h"
#include "table/binary_fields.h"
#include "table/field_kinds.h"
#include "table/record_scan.h"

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

// Keys for the dialogs opened from here: each takes one Esc (a message box
// too), a memo window scrolls first. Keys one dialog leaves go to the next.
void ScriptEscapes(FuzzRun& run, size_t count) {
  while (run.Script().KeysLeft() < count) run.Script().Key(KeyEsc);
}

// Enter's dialog of every field of the first record and the memo window of
// every memo field of the first records, each left with Esc.
void OpenEveryDialog(FuzzRun& run, const std::vector<int32_t>& records) {
  constexpr size_t RecordsWithMemos = 4;
  for (uint32_t f = 1; f <= App.Table.FieldCount; ++f) {
    DrawWith(false, records.front(), f);
    ScriptEscapes(run, 2);
    EditCurrentField();
  }
  for (size_t i = 0; i < std::min(records.size(), RecordsWithMemos); ++i)
    for (uint16_t f = 1; f <= App.Table.FieldCount; ++f) {
      if (KindOf(App.Table, f).Edit != FieldEdit::ShowMemo) continue;
      DrawWith(false, records[i], f);
      run.Script().Keys({KeyPgDn, KeyDown, KeyEnd, KeyUp, KeyPgUp, KeyHome});
      ScriptEscapes(run, 8);
      ShowCurrentMemo(f);
    }
}

// What the field-by-field rule finds from record `from`, field fromField on
// among the records the scan holds, each taken into RecordBuffer as the
// search takes the record it stops at.
RecordMatch MatchByFields(const RecordScan& scan, const Text& searched, int32_t from, uint16_t fromField) {
  for (int32_t r = from; ScanHolds(scan, r); ++r, fromField = 1) {
    ReadHeldRecord(App.Table, scan, r);
    if (const uint16_t field = FirstFieldShowing(App.Table, searched, fromField)) return {r, field};
  }
  return {scan.FirstRecord + scan.RecordsHeld, 0};
}

// A part of the first value the record in RecordBuffer shows in place of
// its bytes (a binary field's value, .NULL.): two characters from its
// middle; empty when it shows none.
Text PartOfShownValue() {
  Text shown;
  for (uint16_t j = 1; j <= App.Table.FieldCount; ++j)
    if (KindOf(App.Table, j).Search != FieldSearch::NotSearched && ShownAsValue(App.Table, j, shown) && !shown.empty())
      return shown.substr(shown.size() / 2, 2);
  return Text();
}

// BlockSearch against MatchByFields for texts from the first record (two
// of its bytes, a part of a shown value) and two a shown value often
// holds, from the first and the last records of the first block, from
// fields 1 and 2.
void CheckBlockSearch() {
  constexpr int32_t Ends = 16;
  RecordScan scan;
  if (App.Table.RecordSize < 2 || !ScanReach(App.Table, scan, 1)) return;
  const uint8_t* first = RecordBytesInScan(App.Table, scan, 1);
  const size_t middle = App.Table.RecordSize / 2;
  ReadHeldRecord(App.Table, scan, 1);
  for (const Text& searched :
       {Text(reinterpret_cast<const char*>(first) + 1, 1),
        Text(reinterpret_cast<const char*>(first) + middle, std::min<size_t>(3, App.Table.RecordSize - middle)),
        PartOfShownValue(), Text("1"), Text("UL")}) {
    BlockSearch search(App.Table, searched);
    const int32_t last = scan.FirstRecord + scan.RecordsHeld - 1;
    for (int32_t from = scan.FirstRecord; from <= last; ++from) {
      if (from - scan.FirstRecord >= Ends && last - from >= Ends) continue;
      for (const uint16_t fromField : {uint16_t{1}, uint16_t{2}}) {
        const RecordMatch byBlock = search.FirstMatch(scan, from, fromField);
        const RecordMatch byFields = MatchByFields(scan, searched, from, fromField);
        if (byBlock.Record != byFields.Record || byBlock.Field != byFields.Field)
          FuzzFault("the block search found record " + std::to_string(byBlock.Record) + " field " +
                    std::to_string(byBlock.Field) + ", the field-by-field rule record " +
                    std::to_string(byFields.Record) + " field " + std::to_string(byFields.Field));
      }
    }
  }
}

// The browse grid from every field at the first and the last record (each
// grid shows up to 19 records around the current one), the record list of
// every listed record, and of the first record from every field; then the
// dialogs. A failing read ends the program as it would in a real run
// (ProgramExit).
void DrawEveryView(const std::string& path) {
  FuzzRun run;
  try {
    TableEngine.StopOnError = true;
    App.ProgramArgument = path;
    OpenBase(App.Table, App.ProgramArgument);
    FindCodePageOfTable(nullptr);
    CheckBlockSearch();
    OpenEditorScreen();
    const std::vector<int32_t> records = RecordsToList(App.Table.RecordCount);
    for (const int32_t r : {records.front(), records.back()})
      for (uint32_t f = 1; f <= App.Table.FieldCount; ++f) DrawWith(true, r, f);
    for (const int32_t r : records) DrawWith(false, r, 1);
    for (uint32_t f = 2; f <= App.Table.FieldCount; ++f) DrawWith(false, records.front(), f);
    OpenEveryDialog(run, records);
    CloseEditorScreen();
    CloseBase(App.Table);
  } catch (const ProgramExit&) {
  } catch (const ScriptExhausted&) {
  }
}

// Every window that shows facts, the moves of both views, and a search for
// a digit with its next match (F6 only redraws, and closes the box a search
// without a match leaves).
void LookAround(const std::string& path) {
  FuzzRun run;
  run.Script().Keys({KeyF3, KeyEsc, KeyF2, KeyEnd, KeyUp, KeyEsc, KeyCtrlEnd, KeyPgDn, KeyF4, KeyPgUp, KeyEnd});
  run.Script().Keys({KeyCtrlHome, KeyF7}).Type("1").Keys({KeyEnter, KeyF6, KeyShiftF7, KeyF6, KeyAltF7, KeyF6});
  run.Script().Key(KeyF10);
  run.RunProgramOn(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzTablePath("draw");
  static const std::string stem = path.substr(0, path.size() - 4);
  static const std::string dbt = stem + ".dbt";
  static const std::string fpt = stem + ".fpt";
  static const std::string cpg = stem + ".cpg";
  const TableInput::Parts parts = TableInput::Split(std::string_view(reinterpret_cast<const char*>(data), size));
  PlaceFile(path, true, parts.Table);
  PlaceFile(dbt, parts.HasMemo && !parts.MemoIsFpt, parts.Memo);
  PlaceFile(fpt, parts.HasMemo && parts.MemoIsFpt, parts.Memo);
  PlaceFile(cpg, parts.HasCodePageFile, parts.CodePageFile);

  DrawEveryView(path);
  LookAround(path);
  if (!FileUnchanged(path, true, parts.Table)) FuzzFault("the table changed though nothing was edited");
  if (!FileUnchanged(dbt, parts.HasMemo && !parts.MemoIsFpt, parts.Memo) ||
      !FileUnchanged(fpt, parts.HasMemo && parts.MemoIsFpt, parts.Memo))
    FuzzFault("the memo file changed");
  if (!FileUnchanged(cpg, parts.HasCodePageFile, parts.CodePageFile)) FuzzFault("the .cpg file changed");
  return 0;
}
