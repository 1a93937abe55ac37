// Planning the edits of an interop run and the bytes they leave.
#include "tests/interop/edit_plan.h"

#include <algorithm>
#include <cctype>

#include "platform/bios_keys.h"
#include "table/base.h"
#include "table/binary_fields.h"
#include "table/file_facts.h"
#include "tests/support/scripted_program.h"

namespace {

constexpr size_t LongestEditedText = 70;
// PlanEdits passes over an N field wider than this, and a later, narrower N field can still take
// its place.
constexpr uint8_t WidestNumber = 41;

void AddTyped(std::vector<uint16_t>& keys, const std::string& bytes) {
  for (const char c : bytes) keys.push_back(KeyWordForCharacter(static_cast<uint8_t>(c)));
}

// Gives exactly Length bytes, filling with blanks what the record does not reach. The early return
// is needed because substr throws when the offset lies beyond the end.
std::string FieldBytes(const std::string& record, const FieldDesc& field) {
  if (field.Offset >= record.size()) return std::string(field.Length, ' ');
  std::string bytes = record.substr(field.Offset, field.Length);
  bytes.resize(field.Length, ' ');
  return bytes;
}

PlannedEdit TextEdit(const FieldDesc& field, const std::string& typedText) {
  PlannedEdit edit;
  // With the field 4 long, "Edited" is typed as "Edit"; with 10, it is stored as "Edited" and four
  // blanks.
  edit.Typed = typedText.substr(0, std::min<size_t>(field.Length, LongestEditedText));
  // The dialog opens on the old text: Del takes it away from the front.
  edit.DialogKeys.assign(field.Length, KeyDel);
  AddTyped(edit.DialogKeys, edit.Typed);
  edit.Stored = edit.Typed;
  edit.Stored.resize(field.Length, ' ');
  return edit;
}

PlannedEdit NumberEdit(const FieldDesc& field, const std::string& old) {
  PlannedEdit edit;
  std::string number = field.Length >= 2 ? "77" : "7";
  // The 3 counts two digits and the point. Length 4 with 2 decimals has no room and gets a plain
  // 77, so the number never outgrows the field and the padding below cannot wrap.
  if (field.Decimals > 0 && field.Length >= field.Decimals + 3u) number += "." + std::string(field.Decimals, '5');
  // Leading blanks are skipped so that a right-aligned old value compares equal. The other number
  // has no decimals: an old 77.55 becomes 66.
  if (old.find_first_not_of(' ') != std::string::npos && old.substr(old.find_first_not_of(' ')) == number)
    number = field.Length >= 2 ? "66" : "6";
  edit.Typed = number;
  // The editor opens at the end of the old number: Backspace takes it away.
  edit.DialogKeys.assign(field.Length, KeyBackspace);
  AddTyped(edit.DialogKeys, number);
  edit.Stored = std::string(field.Length - number.size(), ' ') + number;
  return edit;
}

// Takes the 8 stored bytes YYYYMMDD; fewer than 2 would make substr throw. An old 20050315 is
// typed over as 04/16/06 and gives 20060416, an old 19050101 keeps its century and gives 19050315,
// and a blank date gets century 20.
PlannedEdit DateEdit(const std::string& old) {
  PlannedEdit edit;
  // The shown date has no century: the stored one stays when the year
  // digits are the stored ones; new digits 05 and 06 fall in the century
  // window (79 years back, 20 on from this year) as 2005 and 2006 for any
  // year from 1987 to 2084.
  const std::string shown = old.substr(2, 6) == "050315" ? "04/16/06" : "03/15/05";
  const bool storedYear = old.size() >= 4 &&
                          std::all_of(old.begin(), old.begin() + 4,
                                      [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }) &&
                          old.substr(2, 2) == shown.substr(6, 2);
  const std::string century = storedYear ? old.substr(0, 2) : "20";
  AddTyped(edit.DialogKeys, shown);
  edit.Typed = century + shown.substr(6, 2) + shown.substr(0, 2) + shown.substr(3, 2);
  edit.Stored = edit.Typed;
  return edit;
}

// Whatever is not T, t, Y or y, a blank included, counts as false and becomes T. The key is typed
// in lower case, but the capital is expected in the file.
PlannedEdit LogicalEdit(const std::string& old) {
  PlannedEdit edit;
  const bool isTrue = !old.empty() && std::string("TtYy").find(old[0]) != std::string::npos;
  edit.Typed = isTrue ? "F" : "T";
  edit.DialogKeys.push_back(KeyWordForCharacter(static_cast<uint8_t>(isTrue ? 'f' : 't')));
  edit.Stored = edit.Typed;
  return edit;
}

}  // namespace

TableShape ReadShape(const std::string& path) {
  ScriptedProgram program;
  TableShape shape;
  Base base;
  // Set before the open, so that a table that fails to open comes back with Opened false and zero
  // counts.
  TableEngine.StopOnError = false;
  if (OpenBase(base, path) != BaseError::Ok) return shape;
  shape.Opened = true;
  shape.HeaderSize = base.HeaderSize;
  shape.RecordSize = base.RecordSize;
  shape.RecordCount = base.RecordCount;
  shape.Fields = base.Fields;
  CloseBase(base);
  return shape;
}

// With header 97 and records of 20, record 3 begins at 137. RecordCount + 1 gives the place of an
// appended record.
size_t RecordPlace(const TableShape& shape, int32_t n) {
  return shape.HeaderSize + static_cast<size_t>(n - 1) * shape.RecordSize;
}

char ToggledFlag(char flag) { return flag == ' ' ? '*' : ' '; }

std::vector<PlannedEdit> PlanEdits(const TableShape& shape, const std::string& record, const std::string& typedText) {
  std::vector<PlannedEdit> edits;
  // A type is added once an edit is planned for it, not when a field is passed over, so an L field
  // of 3 leaves a later one of 1 to be taken.
  std::string typesDone;
  for (size_t i = 0; i < shape.Fields.size(); ++i) {
    const FieldDesc& field = shape.Fields[i];
    const char type = field.FieldType;
    if (typesDone.find(type) != std::string::npos) continue;
    const std::string old = FieldBytes(record, field);
    PlannedEdit edit;
    if (type == 'C' && field.Length >= 1) {
      edit = TextEdit(field, typedText);
    } else if (type == 'N' && field.Length >= 1 && field.Length <= WidestNumber) {
      edit = NumberEdit(field, old);
    } else if (type == 'D' && field.Length == 8) {
      edit = DateEdit(old);
    } else if (type == 'L' && field.Length == 1) {
      edit = LogicalEdit(old);
    } else {
      continue;
    }
    edit.FieldNo = static_cast<uint16_t>(i + 1);
    edit.Field = field;
    edits.push_back(edit);
    typesDone += type;
  }
  return edits;
}

ChangeRun PlanChangeRun(const TableShape& shape, const std::string& fileBytes, const std::string& typedText) {
  ChangeRun run;
  run.EditedRecord = 1;
  run.ToggledRecord = shape.RecordCount == 0 ? 1 : shape.RecordCount;
  // An empty table has no record 1 yet: the old values are taken as blanks, and the record that F9
  // appends is edited and toggled.
  const std::string record = shape.RecordCount == 0 ? std::string(shape.RecordSize, ' ')
                                                    : fileBytes.substr(RecordPlace(shape, 1), shape.RecordSize);
  run.Edits = PlanEdits(shape, record, typedText);
  return run;
}

void ScriptChangeRun(ScriptedBackend& script, const TableShape& shape, const ChangeRun& run) {
  if (shape.RecordCount == 0) script.Key(KeyF9);
  for (const PlannedEdit& edit : run.Edits) {
    // Starting each edit from the first field lets FieldNo - 1 steps reach it wherever the last
    // edit left the cursor.
    script.Key(KeyCtrlHome);
    for (uint16_t f = 1; f < edit.FieldNo; ++f) script.Key(KeyRight);
    script.Key(KeyEnter);
    for (const uint16_t key : edit.DialogKeys) script.Key(key);
    script.Key(KeyEnter);
  }
  // F8 must come before the F9 below, or the appended record would be the last one and get the
  // toggle.
  script.Key(KeyCtrlEnd).Key(KeyF8);
  if (shape.RecordCount > 0) script.Key(KeyF9);
  script.Key(KeyF10);
}

std::string ExpectedAfterChangeRun(const std::string& original, const TableShape& shape, const ChangeRun& run) {
  std::string bytes = original;
  const size_t appended = RecordPlace(shape, shape.RecordCount + 1);
  if (bytes.size() < appended + shape.RecordSize) bytes.resize(appended + shape.RecordSize);
  // Written before the edits and the toggle because in an empty table they fall on this same
  // record.
  bytes.replace(appended, shape.RecordSize, BlankRecord(shape));
  const uint32_t count = static_cast<uint32_t>(shape.RecordCount) + 1;
  // Low byte first: a count of 300 is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  const size_t edited = RecordPlace(shape, run.EditedRecord);
  for (const PlannedEdit& edit : run.Edits) bytes.replace(edited + edit.Field.Offset, edit.Field.Length, edit.Stored);
  const size_t toggled = RecordPlace(shape, run.ToggledRecord);
  bytes[toggled] = ToggledFlag(bytes[toggled]);
  return bytes;
}

std::string BlankRecord(const TableShape& shape) {
  std::string record(shape.RecordSize, ' ');
  const std::string binaryTypes = "I+YT@O0";
  for (const FieldDesc& field : shape.Fields) {
    const char type = field.FieldType;
    const bool binary = binaryTypes.find(type) != std::string::npos || (type == 'B' && field.Length == 8) ||
                        (std::string("MGPW").find(type) != std::string::npos && field.Length == 4);
    // Without this check replace would lengthen the record, or throw, when a field reaches past
    // its end.
    if (binary && field.Offset + field.Length <= record.size())
      record.replace(field.Offset, field.Length, field.Length, '\0');
  }
  return record;
}

std::string ShownValue(const FieldDesc& field, const std::string& raw) {
  const char type = field.FieldType;
  const BinaryKind kind = BinaryKindOf(field);
  // BinaryValueText gets no size, so bytes shorter than the field are not passed to it.
  if (kind != BinaryKind::None && raw.size() >= field.Length)
    return BinaryValueText(kind, reinterpret_cast<const uint8_t*>(raw.data()));
  if (type == 'M') return "-- MEMO --";
  if (type == 'P') return "- PICTURE -";
  const std::string text = raw.substr(0, raw.find('\0'));
  if (type == 'D') return DbfDateToDisplay(text);
  return text;
}
