// Fuzz target: the whole program on a small valid table, driven by an
// arbitrary key sequence. Input bytes below 20h choose one of the keys the
// program compares; the others are typed as characters. The first byte
// chooses the table by its two low bits (fuzz/session_tables.h): dBASE
// with a dBASE III memo file, the same empty, FoxPro's binary fields with
// an .fpt file, or UTF-8 text with a dBASE IV memo file. The script always ends with keys that
// leave every dialog and then the editor.
// Faults: any sanitizer report; a header byte other than the record count
// changed; a count or a file size that does not match the appends made; a
// change to the memo file or the .cpg file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/session_key_bytes.h"
#include "fuzz/session_tables.h"
#include "platform/bios_keys.h"

namespace {

// In the order of SessionByte.
constexpr uint16_t CommandKeys[SessionByte::Count] = {
    KeyEnter,     KeyEsc, KeyF1,       KeyF2,       KeyF3,        KeyF4,      KeyF5,      KeyF6,
    KeyF7,        KeyF8,  KeyF9,       KeyF10,      KeyUp,        KeyDown,    KeyLeft,    KeyRight,
    KeyHome,      KeyEnd, KeyPgUp,     KeyPgDn,     KeyCtrlHome,  KeyCtrlEnd, KeyIns,     KeyDel,
    KeyBackspace, KeyTab, KeyShiftTab, KeyCtrlLeft, KeyCtrlRight, KeyAltX,    KeyShiftF7, KeyCtrlU,
};

static_assert(SessionByte::Count == 0x20, "every byte below 20h is a command key");

uint16_t KeyForByte(uint8_t byte) { return byte < SessionByte::Count ? CommandKeys[byte] : KeyWordForCharacter(byte); }

uint32_t CountIn(const std::string& bytes) {
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<uint8_t>(bytes[4 + static_cast<size_t>(i)]);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzTablePath("keys");
  static const std::string stem = path.substr(0, path.size() - 4);
  static const SessionFiles sessions[4] = {DbaseSession(true), DbaseSession(false), FoxProSession(), Utf8Session()};
  static const std::string tables[4] = {sessions[0].Table.Bytes(), sessions[1].Table.Bytes(), sessions[2].Table.Bytes(),
                                        sessions[3].Table.Bytes()};
  if (size == 0) return 0;
  const SessionFiles& session = sessions[data[0] & 3];
  const std::string& before = tables[data[0] & 3];
  const std::string memoPath = stem + "." + session.MemoSuffix;
  const std::string otherMemoPath = stem + (session.MemoSuffix == "dbt" ? ".fpt" : ".dbt");
  const std::string codePagePath = stem + ".cpg";
  const bool hasCodePageFile = !session.CodePageFile.empty();
  PlaceFile(path, true, before);
  PlaceFile(memoPath, true, session.Memo);
  PlaceFile(otherMemoPath, false, "");
  PlaceFile(codePagePath, hasCodePageFile, session.CodePageFile);

  FuzzRun run;
  uint32_t appends = 0;
  for (size_t i = 1; i < size; ++i) {
    const uint16_t key = KeyForByte(data[i]);
    run.Script().Key(key);
    if (key == KeyF9) ++appends;
  }
  // Esc leaves the line editors, the memo window and the fields list, Enter
  // the go-to line, F10 the editor.
  for (int i = 0; i < 4; ++i) run.Script().Keys({KeyEsc, KeyEnter, KeyF10});
  const int code = run.RunProgramOn(path);
  if (code != 0 && code != -1) FuzzFault("exit code " + std::to_string(code) + " on an intact table");

  const std::string after = ReadWholeFile(path);
  const DbfBuilder& layout = session.Table;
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
  if (!FileUnchanged(memoPath, true, session.Memo) || !FileUnchanged(otherMemoPath, false, ""))
    FuzzFault("the memo file changed");
  if (!FileUnchanged(codePagePath, hasCodePageFile, session.CodePageFile)) FuzzFault("the .cpg file changed");
  return 0;
}
