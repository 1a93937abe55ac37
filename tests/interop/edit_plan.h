// What one interop run does to a table and what it must leave in the file:
// the table's layout as this program opens it, one planned edit for the
// first field of each editable type (C, N, D, L), the keys that make them,
// and the bytes the file must hold afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scripted/scripted_backend.h"
#include "table/dbf_layout.h"

struct TableShape {
  bool Opened = false;
  uint16_t HeaderSize = 0;
  uint16_t RecordSize = 0;
  int32_t RecordCount = 0;
  std::vector<FieldDesc> Fields;  // Fields[0] is field 1
};

// The layout this program reads from the table at path (opened and closed
// again with the table engine; no report stops the test).
TableShape ReadShape(const std::string& path);

struct PlannedEdit {
  uint16_t FieldNo = 0;
  FieldDesc Field;
  std::vector<uint16_t> DialogKeys;  // after Enter has opened the dialog, up to its closing Enter
  std::string Stored;                // the field's bytes afterwards, Length of them
  std::string Typed;                 // C: the text typed; D: YYYYMMDD; L: "T" or "F"; N: the number typed
};

// The edits of one run on a record whose bytes are record (flag first): the
// first C field (text typed: typedText cut to the field), the first N field
// of at most 41 characters, the first D field of 8 and the first L field of
// 1, each given a value it does not hold yet.
std::vector<PlannedEdit> PlanEdits(const TableShape& shape, const std::string& record,
                                   const std::string& typedText = "Edited");

// The run that changes the table: (with no records, F9 first) every edit
// made on record 1, F8 on the last record, F9 (with records), F10.
struct ChangeRun {
  int32_t EditedRecord = 1;
  int32_t ToggledRecord = 1;
  std::vector<PlannedEdit> Edits;
};
ChangeRun PlanChangeRun(const TableShape& shape, const std::string& fileBytes, const std::string& typedText = "Edited");
void ScriptChangeRun(ScriptedBackend& script, const TableShape& shape, const ChangeRun& run);
// The file's bytes after that run: the edited fields, the toggled flag, the
// blank record written at HeaderSize + RecordCount * RecordSize (over a
// trailing end marker) and the count in header bytes 4 to 7 raised by 1;
// every other byte as it was.
std::string ExpectedAfterChangeRun(const std::string& original, const TableShape& shape, const ChangeRun& run);
// A record as F9 appends it: blanks, with zero bytes in the fields FoxPro
// stores as binary numbers (I, +, Y, T, @, O, 0, B of 8 bytes, memo pointers
// of 4 bytes).
std::string BlankRecord(const TableShape& shape);
// The deletion flag the toggle leaves: '*' for a blank, a blank for anything else.
char ToggledFlag(char flag);

// Where record n (from 1) begins in the file.
size_t RecordPlace(const TableShape& shape, int32_t n);

// The value the editor shows for a field holding raw: "-- MEMO --",
// "- PICTURE -", a date as MM/DD/YY, FoxPro's binary values as their texts
// (whose agreement with other readers the FoxPro value tests check),
// otherwise the bytes up to the first zero byte.
std::string ShownValue(const FieldDesc& field, const std::string& raw);
