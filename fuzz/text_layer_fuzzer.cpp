// Fuzz target: arbitrary bytes through the layer that turns stored and typed
// text into screen cells - one stored character at a time in a code page or
// UTF-8 (the first byte chooses the encoding), cells, widths and cuts, the
// memo window's lines, typed UTF-8 into stored text, and the texts printed
// on a terminal (PrintableText, ScreenTextFromUtf8).
// Faults: any sanitizer report; a step that takes no byte or more than are
// left; a cell whose glyph is a control character; a cut that is no prefix
// or too wide; a padding of the wrong width; a memo line wider than the
// window; stored text that does not read back as the UTF-8 it came from; a
// control byte in a text printed on the terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/memo_window.h"
#include "app/printable_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"
#include "platform/display_text.h"
#include "screen/table_text.h"
#include "text/table_encoding.h"

namespace {

constexpr uint16_t Encodings[] = {866,  437,   850,   1250,  1251,  1252, 1253,
                                  1255, 10000, 20866, 28591, 28595, 874,  Utf8CodePage};
constexpr size_t EncodingCount = sizeof Encodings / sizeof Encodings[0];

bool IsControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

void CheckStoredCharacters(const TableEncoding& encoding, std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const StoredCharacter character = ReadStoredCharacter(encoding, bytes.substr(at));
    if (character.Length == 0 || character.Length > bytes.size() - at) FuzzFault("a stored character of bad length");
    if (character.Fault != CharacterFault::None && character.CodePoint != 0xFFFD)
      FuzzFault("a faulty stored character that is not U+FFFD");
    if (character.Fault == CharacterFault::None) {
      std::string again;
      if (!AppendStoredCharacter(encoding, character.CodePoint, again) ||
          ReadStoredCharacter(encoding, again).CodePoint != character.CodePoint)
        FuzzFault("a stored character that does not store again");
    }
    at += character.Length;
  }
}

void CheckCells(const std::string& text, CharacterSet characters) {
  size_t cells = 0;
  for (size_t at = 0; at < text.size(); ++cells) {
    const ShownCharacter shown = ShowCharacterAt(text, at, characters, 7);
    if (shown.Length == 0 || shown.Length > text.size() - at) FuzzFault("a shown character of bad length");
    for (const CodePage page : {CodePage::Cp866, CodePage::Cp437})
      if (IsControl(GlyphOfCell(shown.Shown, page))) FuzzFault("a cell whose glyph is a control character");
    at += shown.Length;
  }
  if (ShownWidth(text, characters) != cells) FuzzFault("ShownWidth differs from the cells shown");
  for (const size_t width : {size_t{0}, size_t{1}, cells / 2, cells}) {
    const std::string cut = CutToWidth(text, width, characters);
    if (text.compare(0, cut.size(), cut) != 0 || ShownWidth(cut, characters) > width) FuzzFault("a bad cut");
    const std::string padded = PadToWidth(cut, width, characters);
    if (ShownWidth(padded, characters) != width) FuzzFault("a padding of the wrong width");
  }
  for (const size_t width : {size_t{1}, size_t{7}, size_t{76}})
    for (const std::string& line : MemoLines(text, width, characters))
      if (ShownWidth(line, characters) > width) FuzzFault("a memo line wider than the window");
}

void CheckTypedText(const TableEncoding& encoding, const std::string& utf8) {
  std::string stored;
  if (!StoredTextFromUtf8(encoding, utf8, stored)) return;
  std::u32string typed;
  for (size_t at = 0; at < utf8.size();) {
    const Utf8Step step = ReadUtf8(std::string_view(utf8).substr(at));
    if (step.Length == 0 || (step.Length == 1 && step.CodePoint == 0xFFFD))
      FuzzFault("StoredTextFromUtf8 took a text that is not UTF-8");
    typed += step.CodePoint;
    at += step.Length;
  }
  std::u32string back;
  for (size_t at = 0; at < stored.size();) {
    const StoredCharacter character = ReadStoredCharacter(encoding, std::string_view(stored).substr(at));
    back += character.CodePoint;
    at += character.Length;
  }
  if (back != typed) FuzzFault("stored text does not read back as the text typed");
}

void CheckPrinted(const std::string& bytes) {
  const std::string printable = PrintableText(bytes);
  for (size_t at = 0; at < printable.size();) {
    const Utf8Step step = ReadUtf8(std::string_view(printable).substr(at));
    if (step.Length == 0 || (step.Length == 1 && step.CodePoint == 0xFFFD) || IsControl(step.CodePoint))
      FuzzFault("PrintableText left a control or a broken sequence");
    at += step.Length;
  }
  for (const char ch : ScreenTextFromUtf8(bytes))
    if (static_cast<uint8_t>(ch) < 0x20) FuzzFault("ScreenTextFromUtf8 left a control byte");
  for (const CodePage page : {CodePage::Cp866, CodePage::Cp437})
    if (CodePageTextFromUtf8(bytes, page).size() > bytes.size()) FuzzFault("a code-page text longer than its UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const TableEncoding* encoding = EncodingOfNumber(Encodings[data[0] % EncodingCount]);
  if (encoding == nullptr) FuzzFault("a listed code page is missing");
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckStoredCharacters(*encoding, text);
  CheckCells(text, encoding);
  CheckCells(text, PcCharacters);
  CheckTypedText(*encoding, text);
  CheckPrinted(text);
  EncodingNamed(text);
  return 0;
}
