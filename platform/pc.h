// The emulated PC that the rest of the program runs on: text-mode video
// memory, the BIOS data-area values, the BIOS keyboard buffer with its Insert
// bit, the hardware cursor, the bell and the end of the program.
//
// Nothing above platform/ sees the terminal or POSIX; it sees only this PC.
// Every video access is bounded: a cell outside the array is never written
// and reads as a blank in attribute 7.
#pragma once

#include <cstdint>
#include <string>

// ---- Video memory ---------------------------------------------------------
// A colour adapter's 16,384 cells. Each cell is the PC's 16 bits, character
// in the low byte, attribute in the high byte, and above them the cell's
// character set, as a VGA selects a second font per cell: 0 is the PC's own
// (the character byte's glyph); any other value is the code point of a
// table character the PC's set lacks, which the cell shows instead, its
// character byte then being '?'. Rows below the visible screen follow on
// and are never displayed; pop-up windows are composed there.
using CellWord = uint32_t;
constexpr uint32_t VideoCellCount = 16384;
constexpr uint16_t BlankCell = 0x0720;

// The code point a cell shows in place of its character byte; 0 for a cell
// of the PC's own character set.
constexpr char32_t TableGlyphOf(CellWord cell) { return cell >> 16; }
// A cell of the second character set: code point (at most U+FFFF), '?' as
// its character byte, the attribute.
constexpr CellWord TableGlyphCell(char32_t codePoint, uint8_t attribute) {
  return (static_cast<CellWord>(codePoint) << 16) | (static_cast<CellWord>(attribute) << 8) | '?';
}

CellWord VideoRead(uint32_t cellIndex);              // BlankCell when out of range
void VideoWrite(uint32_t cellIndex, CellWord cell);  // dropped when out of range

// ---- BIOS data area (segment 0040h) ---------------------------------------
// One record, as at power-on until a mode is set; ResetPc assigns it anew.
struct BiosDataArea {
  uint8_t VideoModeByte = 3;    // 0049h: current video mode
  uint16_t ScreenColumns = 80;  // 004Ah: cells per row
  uint16_t PageOffset = 0;      // 004Eh: byte offset of the active page
  uint8_t LastRowIndex = 24;    // 0084h: rows on screen minus 1
  uint16_t KeyboardFlags = 0;   // 0017h: shift states; bit 7 is Insert
};
extern BiosDataArea Bios;

constexpr uint16_t InsertBit = 0x80;

// The video cell index of screen cell (column, row), 0-based, on the active
// page: the page's first cell (Bios.PageOffset / 2), then row x
// Bios.ScreenColumns + column. Columns past the row's end run on into the next row and rows past
// the screen's last into those below it, as the addresses do on the PC.
inline uint32_t CellIndex(uint32_t column, uint32_t row) {
  return Bios.PageOffset / 2u + row * Bios.ScreenColumns + column;
}

// INT 10h, AH=00h. Modes 0 and 1 are 40 x 25, 2, 3 and 7 are 80 x 25; any
// other mode is taken as 80 x 25. The visible page is cleared to BlankCell,
// the cursor goes to the top-left corner.
void BiosSetVideoMode(uint8_t mode);

// INT 10h, AH=02h (page 0). Row 255 hides the cursor below every screen.
void BiosSetCursorPosition(uint8_t column, uint8_t row);
uint8_t BiosCursorColumn();
uint8_t BiosCursorRow();

// INT 10h, AH=01h: first and last scan line of the cursor.
void BiosSetCursorShape(uint8_t firstLine, uint8_t lastLine);
uint8_t BiosCursorFirstLine();
uint8_t BiosCursorLastLine();

// ---- Keyboard (INT 16h) ---------------------------------------------------
// Waits until a key word is in the buffer and removes it.
uint16_t BiosWaitKey();
// The character of the key word BiosWaitKey last returned when that was
// KeyOtherCharacter; 0 otherwise.
char32_t BiosOtherCharacter();
// True when a key word is waiting; it stays in the buffer. Never blocks.
bool BiosKeyPending();
// `calls` calls of BiosKeyPending at once, ending at the first that finds a
// key waiting: returns how many found none (`calls` when none did).
uint64_t BiosKeyPendingCalls(uint64_t calls);
// Puts a key word into the buffer as the keyboard interrupt does: an Ins key
// (scan code 52h) flips the Insert bit of Bios.KeyboardFlags as it arrives.
// A KeyOtherCharacter word carries its character along.
void BiosTakeKeystroke(uint16_t keyWord, char32_t otherCharacter = 0);

// ---- Bell and program end -------------------------------------------------
void BiosBell();

// Thrown by EndProgram; the entry point catches it, lets the back end restore
// the terminal and returns the code. Tests catch it to read the code.
struct ProgramExit {
  int Code;
};
[[noreturn]] void EndProgram(int code);

// A line the back end shows below the whole final screen when the program
// ends, as the last thing the user reads: the reason a program stopped while
// its full screen was up. Screen bytes, shown as the screen's characters are;
// empty (the state at reset) for none.
void SetClosingLine(const std::string& line);
const std::string& ClosingLine();

// ---- The whole machine ----------------------------------------------------
// Back to power-on, by assigning the PC's records afresh: mode 3, blank
// screen in attribute 7, cursor top-left and in the overwrite-sized default
// shape, empty keyboard buffer, flags 0, no closing line. startMode lets a
// test start the PC in a 40-column mode. The installed back end stays.
void ResetPc(uint8_t startMode = 3);
