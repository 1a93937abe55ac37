// A small program on the terminal back end for the tmux tests. It shows
// each BIOS key word it receives ("0001 3B00" lines, newest at the bottom,
// the count and the last word on row 1), or with --palette the six frame
// styles, all 256 attributes and every glyph. Ctrl-D ends it; --bell rings
// the bell at each key.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal/terminal_backend.h"

namespace {

constexpr uint16_t KeyCtrlD = 0x2004;
constexpr uint8_t Grey = 0x07;

void Put(int column, int row, const std::string& bytes, uint8_t attribute = Grey) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    VideoWrite(CellIndex(uint32_t(column) + uint32_t(i), uint32_t(row)),
               static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(bytes[i])));
  }
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Decimal(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*u", digits, value);
  return text;
}

// The six frame styles, in the order top-left, top, top-right, right,
// bottom-right, bottom, bottom-left, left.
const char* const FrameStyles[6] = {
    "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA", "\xD5\xCD\xB8\xB3\xD9\xC4\xC0\xB3",
    "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3", "\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3", "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB",
};

void DrawFrame(int column, int row, const char* style) {
  const int inner = 6;
  Put(column, row, std::string(1, style[0]) + std::string(inner, style[1]) + style[2]);
  Put(column, row + 1, std::string(1, style[7]) + std::string(inner, ' ') + style[3]);
  Put(column, row + 2, std::string(1, style[6]) + std::string(inner, style[5]) + style[4]);
}

void DrawPalette() {
  for (int style = 0; style < 6; ++style) DrawFrame(style * 10, 0, FrameStyles[style]);
  // Attribute bg * 16 + fg at column fg, row 4 + bg.
  for (int background = 0; background < 16; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      Put(foreground, 4 + background, "X", static_cast<uint8_t>(background * 16 + foreground));
    }
  }
  std::string low;
  for (int byte = 0; byte < 0x20; ++byte) low += static_cast<char>(byte);
  Put(0, 21, low + "\x7F");
  std::string high;
  for (int byte = 0x80; byte < 0x100; ++byte) high += static_cast<char>(byte);
  Put(0, 22, high.substr(0, 80));
  Put(0, 23, high.substr(80));
  Put(0, 24, "PALETTE READY");
  BiosSetCursorPosition(0, 255);
}

void ShowKeys(const std::vector<uint16_t>& words) {
  const int firstRow = 3;
  const int shownRows = 22;
  Put(0, 1, "COUNT " + Decimal(unsigned(words.size()), 4) + " LAST " + (words.empty() ? "----" : Hex(words.back(), 4)));
  const size_t first = words.size() > size_t(shownRows) ? words.size() - shownRows : 0;
  for (int row = 0; row < shownRows; ++row) {
    const size_t index = first + size_t(row);
    Put(0, firstRow + row,
        index < words.size() ? Decimal(unsigned(index + 1), 4) + " " + Hex(words[index], 4) : "         ");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto has = [&args](const char* option) {
    for (const std::string& arg : args)
      if (arg == option) return true;
    return false;
  };
  const std::unique_ptr<Backend> terminal = MakeTerminalBackend();
  InstallBackend(terminal.get());
  ResetPc();
  if (terminal->StartInteractive() != InteractiveStart::Started) {
    std::fprintf(stderr, "key echo: no terminal\n");
    return 4;
  }
  const bool palette = has("--palette");
  const bool bell = has("--bell");
  std::vector<uint16_t> words;
  if (palette) {
    DrawPalette();
  } else {
    Put(0, 0, "KEY ECHO  Ctrl-D ends");
    ShowKeys(words);
    BiosSetCursorShape(0x1E, 0x1F);
    BiosSetCursorPosition(40, 1);
  }
  int code = 0;
  try {
    for (;;) {
      const uint16_t word = BiosWaitKey();
      if (word == KeyCtrlD) EndProgram(0);
      if (bell) BiosBell();
      if (!palette) {
        words.push_back(word);
        ShowKeys(words);
      }
    }
  } catch (const ProgramExit& exit) {
    code = exit.Code;
  }
  Put(0, 2, "KEY ECHO DONE");
  BiosSetCursorPosition(0, 3);
  terminal->Finish(code);
  return code;
}
