// Stored characters turned into cells, through a cache per character set so
// that a redraw costs a table look-up per byte for single-byte pages.
#include "screen/table_text.h"

#include <array>
#include <memory>

#include "platform/code_page.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

// For each Basic Multilingual Plane character, the byte of the screen's code
// page (80h-FFh) that shows it, 0 when there is none.
const std::array<uint8_t, 0x10000>& ScreenBytes() {
  static const std::unique_ptr<std::array<uint8_t, 0x10000>> bytes = [] {
    auto table = std::make_unique<std::array<uint8_t, 0x10000>>();
    table->fill(0);
    for (int byte = 0x80; byte < 0x100; ++byte) {
      const char32_t glyph = GlyphFor(static_cast<uint8_t>(byte), ActiveCodePage());
      if (glyph < 0x10000) (*table)[glyph] = static_cast<uint8_t>(byte);
    }
    return table;
  }();
  return *bytes;
}

ShowFault FaultOf(CharacterFault fault) {
  switch (fault) {
    case CharacterFault::NotInPage:
      return ShowFault::NotInPage;
    case CharacterFault::Malformed:
      return ShowFault::Malformed;
    case CharacterFault::Cut:
      return ShowFault::Cut;
    case CharacterFault::None:
      break;
  }
  return ShowFault::None;
}

// The cell (attribute 0) and fault of each byte of the last single-byte
// page asked for.
struct PageCells {
  CharacterSet Page = nullptr;
  std::array<Cell, 256> Cells{};
  std::array<ShowFault, 256> Faults{};
};

const PageCells& CellsOfPage(CharacterSet page) {
  static PageCells cache;
  if (cache.Page != page) {
    for (int byte = 0; byte < 256; ++byte) {
      const char one = static_cast<char>(byte);
      const StoredCharacter stored = ReadStoredCharacter(*page, std::string_view(&one, 1));
      cache.Cells[byte] = CellForCharacter(stored.CodePoint, 0);
      cache.Faults[byte] = stored.Fault != CharacterFault::None ? FaultOf(stored.Fault)
                           : TableGlyphOf(cache.Cells[byte]) == Replacement && stored.CodePoint != Replacement
                               ? ShowFault::NoTerminalForm
                               : ShowFault::None;
    }
    cache.Page = page;
  }
  return cache;
}

}  // namespace

const Cell* SingleByteCells(CharacterSet characters) {
  if (characters == PcCharacters || characters->IsUtf8() || characters->Number == ChangingPageNumber) return nullptr;
  return CellsOfPage(characters).Cells.data();
}

Cell CellForCharacter(char32_t codePoint, uint8_t attribute) {
  const Cell attributeBits = static_cast<Cell>(attribute) << 8;
  if (codePoint < 0x80) return attributeBits | codePoint;
  // The last characters looked up, by their low bits: a table's text keeps
  // to a few alphabets.
  struct Remembered {
    char32_t CodePoint = 0;
    Cell Shown = 0;
  };
  static std::array<Remembered, 1024> remembered;
  Remembered& slot = remembered[codePoint & 1023];
  if (slot.CodePoint != codePoint) {
    Cell shown = 0;
    if (codePoint < 0x10000) shown = ScreenBytes()[codePoint];
    if (shown == 0) shown = TableGlyphCell(ShowsInOneColumn(codePoint) ? codePoint : Replacement, 0);
    slot = {codePoint, shown};
  }
  return slot.Shown | attributeBits;
}

ShownCharacter ShowCharacterAt(const Text& text, size_t at, CharacterSet characters, uint8_t attribute) {
  const auto byte = static_cast<uint8_t>(text[at]);
  if (characters == PcCharacters) return {MakeCell(static_cast<char>(byte), attribute), 1, ShowFault::None};
  if (!characters->IsUtf8() && characters->Number == ChangingPageNumber) {
    const StoredCharacter stored = ReadStoredCharacter(*characters, std::string_view(text).substr(at, 1));
    return {CellForCharacter(stored.CodePoint, attribute), 1, FaultOf(stored.Fault)};
  }
  if (!characters->IsUtf8()) {
    const PageCells& page = CellsOfPage(characters);
    return {page.Cells[byte] | (static_cast<Cell>(attribute) << 8), 1, page.Faults[byte]};
  }
  if (byte < 0x80) return {MakeCell(static_cast<char>(byte), attribute), 1, ShowFault::None};
  const StoredCharacter stored = ReadStoredCharacter(*characters, std::string_view(text).substr(at));
  const Cell shown = CellForCharacter(stored.CodePoint, attribute);
  ShowFault fault = FaultOf(stored.Fault);
  if (fault == ShowFault::None && TableGlyphOf(shown) == Replacement && stored.CodePoint != Replacement) {
    fault = ShowFault::NoTerminalForm;
  }
  // A character the text ends inside takes its lead byte only: its other
  // bytes show as the cells they are once anything follows (a blank that
  // pads the text), so a text's width never changes by what is put after it.
  if (stored.Fault == CharacterFault::Cut) return {shown, 1, fault};
  return {shown, stored.Length, fault};
}

size_t ShownWidth(const Text& text, CharacterSet characters) {
  if (characters == PcCharacters || !characters->IsUtf8()) return text.size();
  size_t cells = 0;
  for (size_t at = 0; at < text.size(); ++cells) at += ShowCharacterAt(text, at, characters, 0).Length;
  return cells;
}

Text CutToWidth(const Text& text, size_t width, CharacterSet characters) {
  if (characters == PcCharacters || !characters->IsUtf8()) return text.substr(0, width);
  size_t at = 0;
  for (size_t cells = 0; at < text.size() && cells < width; ++cells) {
    at += ShowCharacterAt(text, at, characters, 0).Length;
  }
  return text.substr(0, at);
}

Text PadToWidth(const Text& text, size_t width, CharacterSet characters) {
  const size_t shown = ShownWidth(text, characters);
  return shown >= width ? text : text + Text(width - shown, ' ');
}

ShowFault FirstShowFault(const Text& text, CharacterSet characters) {
  if (characters == PcCharacters) return ShowFault::None;
  for (size_t at = 0; at < text.size();) {
    const ShownCharacter shown = ShowCharacterAt(text, at, characters, 0);
    if (shown.Fault != ShowFault::None) return shown.Fault;
    at += shown.Length;
  }
  return ShowFault::None;
}

void PutCentredText(uint8_t column, uint8_t row, uint8_t width, const Text& text, CharacterSet characters,
                    uint8_t attribute) {
  const Text shown = CutToWidth(text, width, characters);
  // The odd cell of the surplus falls to the right of the text.
  uint32_t at = column + static_cast<uint32_t>(width - ShownWidth(shown, characters)) / 2;
  for (size_t byte = 0; byte < shown.size();) {
    const ShownCharacter character = ShowCharacterAt(shown, byte, characters, attribute);
    VideoWrite(CellIndex(at++, row), character.Shown);
    byte += character.Length;
  }
}
