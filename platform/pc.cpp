// The emulated PC's state and its BIOS services.
#include "platform/pc.h"

#include <array>
#include <deque>

#include "platform/backend.h"
#include "platform/bios_keys.h"

uint8_t VideoModeByte = 3;
uint16_t ScreenColumns = 80;
uint16_t PageOffset = 0;
uint8_t LastRowIndex = 24;
uint16_t KeyboardFlags = 0;

namespace {

std::array<CellWord, VideoCellCount> videoMemory;
uint8_t cursorColumn = 0;
uint8_t cursorRow = 0;
uint8_t cursorFirstLine = 6;
uint8_t cursorLastLine = 7;
struct Keystroke {
  uint16_t KeyWord;
  char32_t OtherCharacter;
};
std::deque<Keystroke> keyBuffer;
char32_t lastOtherCharacter = 0;
std::string closingLine;
Backend* backend = nullptr;

constexpr uint8_t InsScanCode = 0x52;

}  // namespace

CellWord VideoRead(uint32_t cellIndex) { return cellIndex < VideoCellCount ? videoMemory[cellIndex] : BlankCell; }

void VideoWrite(uint32_t cellIndex, CellWord cell) {
  if (cellIndex < VideoCellCount) videoMemory[cellIndex] = cell;
}

void BiosSetVideoMode(uint8_t mode) {
  VideoModeByte = mode;
  ScreenColumns = (mode <= 1) ? 40 : 80;
  LastRowIndex = 24;
  PageOffset = 0;
  const uint32_t visible = uint32_t{ScreenColumns} * (LastRowIndex + 1u);
  for (uint32_t i = 0; i < visible; ++i) videoMemory[i] = BlankCell;
  cursorColumn = 0;
  cursorRow = 0;
}

void BiosSetCursorPosition(uint8_t column, uint8_t row) {
  cursorColumn = column;
  cursorRow = row;
}

uint8_t BiosCursorColumn() { return cursorColumn; }
uint8_t BiosCursorRow() { return cursorRow; }

void BiosSetCursorShape(uint8_t firstLine, uint8_t lastLine) {
  cursorFirstLine = firstLine;
  cursorLastLine = lastLine;
}

uint8_t BiosCursorFirstLine() { return cursorFirstLine; }
uint8_t BiosCursorLastLine() { return cursorLastLine; }

void BiosTakeKeystroke(uint16_t keyWord, char32_t otherCharacter) {
  if ((keyWord >> 8) == InsScanCode) KeyboardFlags ^= InsertBit;
  keyBuffer.push_back({keyWord, keyWord == KeyOtherCharacter ? otherCharacter : 0});
}

uint16_t BiosWaitKey() {
  while (keyBuffer.empty()) {
    const uint16_t keyWord = backend->WaitForKey();
    BiosTakeKeystroke(keyWord, backend->OtherCharacter());
  }
  const Keystroke keystroke = keyBuffer.front();
  keyBuffer.pop_front();
  lastOtherCharacter = keystroke.OtherCharacter;
  return keystroke.KeyWord;
}

char32_t BiosOtherCharacter() { return lastOtherCharacter; }

bool BiosKeyPending() {
  uint16_t keyWord = 0;
  if (keyBuffer.empty() && backend->PollKey(keyWord)) BiosTakeKeystroke(keyWord, backend->OtherCharacter());
  return !keyBuffer.empty();
}

uint64_t BiosKeyPendingCalls(uint64_t calls) {
  if (calls == 0 || !keyBuffer.empty()) return 0;
  uint16_t keyWord = 0;
  const uint64_t quiet = backend->PollKeys(calls, keyWord);
  if (quiet < calls) BiosTakeKeystroke(keyWord, backend->OtherCharacter());
  return quiet;
}

void BiosBell() { backend->Bell(); }

void EndProgram(int code) { throw ProgramExit{code}; }

void SetClosingLine(const std::string& line) { closingLine = line; }
const std::string& ClosingLine() { return closingLine; }

void ResetPc(uint8_t startMode) {
  videoMemory.fill(BlankCell);
  BiosSetVideoMode(startMode);
  cursorFirstLine = 6;
  cursorLastLine = 7;
  keyBuffer.clear();
  lastOtherCharacter = 0;
  KeyboardFlags = 0;
  closingLine.clear();
}

void InstallBackend(Backend* newBackend) { backend = newBackend; }
Backend* InstalledBackend() { return backend; }
