// The emulated PC's state and its BIOS services.
#include "platform/pc.h"

#include <array>
#include <deque>

#include "platform/backend.h"
#include "platform/bios_keys.h"

// Holds the state of the emulated PC and answers its BIOS calls for video cells, cursor and keys.
// Keys come from the installed Backend through BiosTakeKeystroke into one first-in, first-out
// buffer, which BiosWaitKey empties. InstallBackend must come before the bell or any key call that
// finds the buffer empty, since the pointer starts null and is not checked.
BiosDataArea Bios;

namespace {

// The character travels with its key word, so keys buffered later cannot change what
// BiosOtherCharacter gives for this one.
struct Keystroke {
  uint16_t KeyWord;
  char32_t OtherCharacter;
};

constexpr std::array<CellWord, VideoCellCount> BlankVideoMemory() {
  std::array<CellWord, VideoCellCount> cells{};
  cells.fill(BlankCell);
  return cells;
}

// Everything of the PC but its BIOS data area, as at power-on.
struct PcMachine {
  std::array<CellWord, VideoCellCount> VideoMemory = BlankVideoMemory();
  uint8_t CursorColumn = 0;
  uint8_t CursorRow = 0;
  uint8_t CursorFirstLine = 6;
  uint8_t CursorLastLine = 7;
  std::deque<Keystroke> KeyBuffer;
  char32_t LastOtherCharacter = 0;  // of the key word BiosWaitKey last returned
  std::string ClosingLine;
};

PcMachine Machine;
Backend* backend = nullptr;

constexpr uint8_t InsScanCode = 0x52;

}  // namespace

CellWord VideoRead(uint32_t cellIndex) {
  return cellIndex < VideoCellCount ? Machine.VideoMemory[cellIndex] : BlankCell;
}

void VideoWrite(uint32_t cellIndex, CellWord cell) {
  if (cellIndex < VideoCellCount) Machine.VideoMemory[cellIndex] = cell;
}

void BiosSetVideoMode(uint8_t mode) {
  Bios.VideoModeByte = mode;
  Bios.ScreenColumns = (mode <= 1) ? 40 : 80;
  Bios.LastRowIndex = 24;
  Bios.PageOffset = 0;
  // Only the visible cells are blanked: 40 * 25 = 1000 or 80 * 25 = 2000. Cells beyond them keep
  // their contents.
  const uint32_t visible = uint32_t{Bios.ScreenColumns} * (Bios.LastRowIndex + 1u);
  for (uint32_t i = 0; i < visible; ++i) Machine.VideoMemory[i] = BlankCell;
  Machine.CursorColumn = 0;
  Machine.CursorRow = 0;
}

void BiosSetCursorPosition(uint8_t column, uint8_t row) {
  Machine.CursorColumn = column;
  Machine.CursorRow = row;
}

uint8_t BiosCursorColumn() { return Machine.CursorColumn; }
uint8_t BiosCursorRow() { return Machine.CursorRow; }

void BiosSetCursorShape(uint8_t firstLine, uint8_t lastLine) {
  Machine.CursorFirstLine = firstLine;
  Machine.CursorLastLine = lastLine;
}

uint8_t BiosCursorFirstLine() { return Machine.CursorFirstLine; }
uint8_t BiosCursorLastLine() { return Machine.CursorLastLine; }

void BiosTakeKeystroke(uint16_t keyWord, char32_t otherCharacter) {
  // The high byte is the scan code, so 0x5200 flips the insert state. This happens when the key
  // enters the buffer, not when the program reads it.
  if ((keyWord >> 8) == InsScanCode) Bios.KeyboardFlags ^= InsertBit;
  Machine.KeyBuffer.push_back({keyWord, keyWord == KeyOtherCharacter ? otherCharacter : 0});
}

uint16_t BiosWaitKey() {
  while (Machine.KeyBuffer.empty()) {
    const uint16_t keyWord = backend->WaitForKey();
    BiosTakeKeystroke(keyWord, backend->OtherCharacter());
  }
  const Keystroke keystroke = Machine.KeyBuffer.front();
  Machine.KeyBuffer.pop_front();
  Machine.LastOtherCharacter = keystroke.OtherCharacter;
  return keystroke.KeyWord;
}

char32_t BiosOtherCharacter() { return Machine.LastOtherCharacter; }

bool BiosKeyPending() {
  uint16_t keyWord = 0;
  // The backend is polled only when the buffer is empty. A key found is queued, not consumed, so
  // the next BiosWaitKey returns it.
  if (Machine.KeyBuffer.empty() && backend->PollKey(keyWord)) BiosTakeKeystroke(keyWord, backend->OtherCharacter());
  return !Machine.KeyBuffer.empty();
}

uint64_t BiosKeyPendingCalls(uint64_t calls) {
  if (calls == 0 || !Machine.KeyBuffer.empty()) return 0;
  uint16_t keyWord = 0;
  const uint64_t quiet = backend->PollKeys(calls, keyWord);
  // A result below calls means a key ended the polling: with calls 100 and quiet 40, the key is
  // buffered and 40 is returned. A result of 100 means no key came.
  if (quiet < calls) BiosTakeKeystroke(keyWord, backend->OtherCharacter());
  return quiet;
}

void BiosBell() { backend->Bell(); }

void EndProgram(int code) { throw ProgramExit{code}; }

void SetClosingLine(const std::string& line) { Machine.ClosingLine = line; }
const std::string& ClosingLine() { return Machine.ClosingLine; }

void ResetPc(uint8_t startMode) {
  Bios = BiosDataArea{};
  Machine = PcMachine{};
  // The mode is set last, because the assignments above would overwrite its BIOS fields. The
  // installed backend lies outside both structures and stays.
  BiosSetVideoMode(startMode);
}

void InstallBackend(Backend* newBackend) { backend = newBackend; }
Backend* InstalledBackend() { return backend; }
