// The one mapping from a PC cell to what the terminal draws.
//
// Pair numbers run foreground first with the grey foreground (ANSI 7) at 0,
// so that pair 0, which curses fixes as grey on black, is exactly the PC's
// attribute 07h and every other combination gets a pair of its own.
#include "platform/terminal/cell_look.h"

namespace {

constexpr int AnsiBlack = 0;
constexpr int AnsiCyan = 6;
constexpr int AnsiGrey = 7;

int ColourCount(TerminalColours colours) { return HasSixteenColours(colours) ? 16 : 8; }

}  // namespace

bool HasSixteenColours(TerminalColours colours) { return colours.Colours >= 16 && colours.Pairs >= 256; }

int ColourPairCount(TerminalColours colours) {
  if (colours.Colours < 8 || colours.Pairs < 64) return 0;
  const int count = ColourCount(colours);
  return count * count;
}

PairColour PairColours(int pair, TerminalColours colours) {
  const int count = ColourCount(colours);
  return {(pair % count) ^ 7, pair / count};
}

CellLook LookOfCell(uint32_t cell, TerminalColours colours, CodePage codePage) {
  const int attribute = (cell >> 8) & 0xFF;
  const int foreground = AnsiColour(attribute & 0x0F);
  const int background = AnsiColour(attribute >> 4);
  CellLook look{GlyphOfCell(cell, codePage), 0, false, false};
  if (ColourPairCount(colours) == 0) {
    // Without colours the cells that colour alone sets apart keep apart:
    // light grey backgrounds (title line, key bar, windows) reversed, cyan
    // ones (the current cell, an edited value) in standout, a coloured text
    // on black (the F2 highlight) underlined.
    look.Bold = (foreground & 8) != 0;
    look.Reverse = (background & 7) == AnsiGrey;
    look.Standout = (background & 7) == AnsiCyan;
    look.Underline = (background & 7) == AnsiBlack && (foreground & 7) != AnsiBlack && (foreground & 7) != AnsiGrey;
    return look;
  }
  if (HasSixteenColours(colours)) {
    look.Pair = (foreground ^ 7) + 16 * background;
  } else {
    look.Pair = ((foreground & 7) ^ 7) + 8 * (background & 7);
    look.Bold = (foreground & 8) != 0;
  }
  return look;
}
