// Fuzz target: the whole program on a small valid table, driven by an
// arbitrary key sequence. Input bytes below 20h choose one of the keys the
// program compares; the others are typed as characters. The first byte
// chooses the table: one with records of every field type, or the same
// table empty. The script always ends with keys that leave every dialog
// and then the editor.
// Faults: any sanitizer report; a header byte other than the record count
// changed; a count or a file size that does not match the appends made.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/session_key_bytes.h"
#include "platform/bios_keys.h"
#include "tools/dbf_builder.h"

namespace {

// In the order of SessionByte.
constexpr uint16_t CommandKeys[SessionByte::Count] = {
    KeyEnter,     KeyEsc, KeyF1,       KeyF2,       KeyF3,        KeyF4,      KeyF5,    KeyF6,
    KeyF7,        KeyF8,  KeyF9,       KeyF10,      KeyUp,        KeyDown,    KeyLeft,  KeyRight,
    KeyHome,      KeyEnd, KeyPgUp,     KeyPgDn,     KeyCtrlHome,  KeyCtrlEnd, KeyIns,   KeyDel,
    KeyBackspace, KeyTab, KeyShiftTab, KeyCtrlLeft, KeyCtrlRight, KeyAltX,    KeyAltF1, KeyAlt1,
};

static_assert(SessionByte::Count == 0x20, "every byte below 20h is a command key");

uint16_t KeyForByte(uint8_t byte) { return byte < SessionByte::Count ? CommandKeys[byte] : KeyWordForCharacter(byte); }

// Every type the editor treats apart, including a text too long for its
// dialog and a number wider than the number dialog; one record deleted,
// one with zero bytes in its fields.
DbfBuilder SessionTable(bool withRecords) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 8, 2}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                  {"BODY", 'M', 10, 0}, {"PIC", 'P', 10, 0},  {"RATE", 'F', 6, 2}, {"NOTE", 'C', 100, 0},
                  {"BIG", 'N', 45, 0},  {"ODD", '?', 3, 0}};
  if (!withRecords) return table;
  for (int n = 1; n <= 25; ++n) {
    const std::string number = std::to_string(n);
    const std::string date = n == 4 ? "" : "199312" + std::string(n < 10 ? "0" : "") + number;
    table.Records.push_back({n == 3 ? '*' : ' ',
                             {"R" + number, "   " + number + ".50", date, n % 2 ? "T" : "F", "0000000001", "0000000002",
                              "1.5", std::string(60 + n, 'n'), number, "abc"}});
  }
  table.ByteOverrides[table.RecordOffset(5) + 1] = 0;   // NAME of record 5 starts with a zero byte
  table.ByteOverrides[table.RecordOffset(5) + 28] = 0;  // so does its OK
  return table;
}

uint32_t CountIn(const std::string& bytes) {
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<uint8_t>(bytes[4 + static_cast<size_t>(i)]);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzTablePath("keys");
  static const std::string tables[2] = {SessionTable(true).Bytes(), SessionTable(false).Bytes()};
  static const DbfBuilder layout = SessionTable(true);
  if (size == 0) return 0;
  const std::string& before = tables[data[0] & 1];
  WriteWholeFile(path, reinterpret_cast<const uint8_t*>(before.data()), before.size());

  FuzzRun run;
  uint32_t appends = 0;
  for (size_t i = 1; i < size; ++i) {
    const uint16_t key = KeyForByte(data[i]);
    run.Script().Key(key);
    if (key == KeyF9) ++appends;
  }
  // Esc leaves the line editors and the fields list, Enter the go-to line,
  // F10 the editor.
  for (int i = 0; i < 4; ++i) run.Script().Keys({KeyEsc, KeyEnter, KeyF10});
  const int code = run.RunProgramOn(path);
  if (code != 0 && code != -1) FuzzFault("exit code " + std::to_string(code) + " on an intact table");

  const std::string after = ReadWholeFile(path);
  const size_t headerSize = layout.HeaderSize();
  if (after.size() < before.size()) FuzzFault("the file became shorter");
  if (after.substr(0, 4) != before.substr(0, 4) || after.substr(8, headerSize - 8) != before.substr(8, headerSize - 8))
    FuzzFault("a header byte other than the record count changed");
  // Only F9 appends, and not every F9 reaches the main loop.
  const uint32_t countBefore = CountIn(before);
  const uint32_t countAfter = CountIn(after);
  if (countAfter < countBefore || countAfter > countBefore + appends) FuzzFault("record count out of step");
  const size_t recordsEnd = headerSize + size_t{countAfter} * layout.RecordSize();
  if (after.size() != std::max(before.size(), recordsEnd)) FuzzFault("file size does not match the records");
  return 0;
}
