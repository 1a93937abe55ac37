// How one screen cell looks on the terminal: its glyph, the colour pair and
// the bold/reverse flags, from the PC attribute and the terminal's colours.
// Pure; the painter hands the result to curses.
#pragma once

#include <cstdint>

#include "platform/code_page.h"

struct TerminalColours {
  int Colours = 0;  // 0: no colour at all
  int Pairs = 0;
};

struct CellLook {
  char32_t Glyph;
  int Pair;      // colour pair number; 0 is the terminal's grey on black
  bool Bold;     // bright foreground where only 8 colours exist
  bool Reverse;  // light background on a terminal without colours
  // On a terminal without colours: standout for a cyan background (the
  // current cell, the value being edited), underline for a coloured
  // foreground on black (the F2 highlight).
  bool Standout = false;
  bool Underline = false;
  bool operator==(const CellLook&) const = default;
};

// A PC colour (blue=1, green=2, red=4) as the ANSI colour (red=1, blue=4).
constexpr int AnsiColour(int pcColour) { return (pcColour & 0x0A) | ((pcColour & 1) << 2) | ((pcColour & 4) >> 2); }

// True when the terminal can show the 16 foreground and background colours
// directly; otherwise 8 colours with bold for bright foregrounds.
bool HasSixteenColours(TerminalColours colours);

// Number of colour pairs to set up with PairColours: 1 .. count-1.
int ColourPairCount(TerminalColours colours);
// The ANSI foreground and background of a pair number.
struct PairColour {
  int Foreground, Background;
};
PairColour PairColours(int pair, TerminalColours colours);

// The glyph is the cell's table character when it has one (TableGlyphOf),
// otherwise its character byte through the code page.
CellLook LookOfCell(uint32_t cell, TerminalColours colours, CodePage codePage);
