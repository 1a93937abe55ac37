// The key decoder as a table: terminal type, the bytes as they were read
// (one string per read), whether the escape delay then passed, and the BIOS
// key words that must come out.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/terminal/terminal_session.h"

namespace {

constexpr const char* AllTypes = "";  // the case holds under every type below
const std::vector<std::string> TerminalTypes = {
    "tmux-256color", "screen", "xterm-256color", "linux", "rxvt-unicode", "rxvt-unicode-256color", "no-such-terminal"};

struct DecoderCase {
  const char* Name;
  const char* TerminalType;
  std::vector<std::string> Reads;
  bool DelayPasses;
  std::vector<uint16_t> Expected;
};

uint16_t Char(uint8_t byte) { return KeyWordForCharacter(byte); }

const std::vector<DecoderCase> Cases = {
    // Function keys as tmux and xterm send them, and the VT220 forms.
    {"F1-F4 SS3", AllTypes, {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, false, {KeyF1, KeyF2, KeyF3, KeyF4}},
    {"F5-F10",
     AllTypes,
     {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
     false,
     {KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10}},
    {"F1-F4 VT220", AllTypes, {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, false, {KeyF1, KeyF2, KeyF3, KeyF4}},
    {"F1-F5 Linux console",
     AllTypes,
     {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
     false,
     {KeyF1, KeyF2, KeyF3, KeyF4, KeyF5}},
    {"Shift-F1 and Ctrl-F1", AllTypes, {"\x1b[1;2P\x1b[1;5P"}, false, {KeyShiftF1, 0x5E00}},
    {"Alt-F1..Alt-F10",
     AllTypes,
     {"\x1b[1;3P\x1b[1;3Q\x1b[1;3R\x1b[1;3S\x1b[15;3~\x1b[17;3~\x1b[18;3~\x1b[19;3~\x1b[20;3~\x1b[21;3~"},
     false,
     {0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00, 0x6D00, 0x6E00, 0x6F00, 0x7000, 0x7100}},
    {"Alt-F1 as ESC prefix (rxvt)", AllTypes, {"\x1b\x1b[11~"}, false, {KeyAltF1}},
    {"F11 and F12 give nothing", AllTypes, {"\x1b[23~\x1b[24~a"}, false, {Char('a')}},
    // The cursor block.
    {"arrows CSI", AllTypes, {"\x1b[A\x1b[B\x1b[C\x1b[D"}, false, {KeyUp, KeyDown, KeyRight, KeyLeft}},
    {"arrows SS3", AllTypes, {"\x1bOA\x1bOB\x1bOC\x1bOD"}, false, {KeyUp, KeyDown, KeyRight, KeyLeft}},
    {"Home and End, every form",
     AllTypes,
     {"\x1b[1~\x1b[4~\x1b[H\x1b[F\x1bOH\x1bOF\x1b[7~\x1b[8~"},
     false,
     {KeyHome, KeyEnd, KeyHome, KeyEnd, KeyHome, KeyEnd, KeyHome, KeyEnd}},
    {"PgUp PgDn Ins Del", AllTypes, {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~"}, false, {KeyPgUp, KeyPgDn, KeyIns, KeyDel}},
    {"Ctrl-Home Ctrl-End xterm", AllTypes, {"\x1b[1;5H\x1b[1;5F"}, false, {KeyCtrlHome, KeyCtrlEnd}},
    {"Ctrl-Home Ctrl-End rxvt", AllTypes, {"\x1b[7^\x1b[8^"}, false, {KeyCtrlHome, KeyCtrlEnd}},
    {"Ctrl-Left Ctrl-Right",
     AllTypes,
     {"\x1b[1;5D\x1b[1;5C\x1bOd\x1bOc"},
     false,
     {KeyCtrlLeft, KeyCtrlRight, KeyCtrlLeft, KeyCtrlRight}},
    {"Shift-arrows as plain arrows", AllTypes, {"\x1b[1;2A\x1b[b"}, false, {KeyUp, KeyDown}},
    {"keys the PC does not report are dropped",
     AllTypes,
     {"\x1b[1;5A\x1b[1;3H\x1b[1;7P\x1b[3;5~b"},
     false,
     {Char('b')}},
    {"Shift-Tab", AllTypes, {"\x1b[Z"}, false, {KeyShiftTab}},
    // Alt as an ESC prefix.
    {"Alt-1..Alt-0",
     AllTypes,
     {"\x1b"
      "1\x1b"
      "5\x1b"
      "9\x1b"
      "0"},
     false,
     {KeyAlt1, 0x7C00, 0x8000, KeyAlt0}},
    {"Alt-x either case", AllTypes, {"\x1bx\x1bX"}, false, {KeyAltX, KeyAltX}},
    {"Alt-O after the delay", AllTypes, {"\x1bO"}, true, {0x1800}},
    {"Alt with a sign the PC lacks", AllTypes, {"\x1b;a"}, false, {Char('a')}},
    {"Alt-Backspace, Alt-Enter dropped", AllTypes, {"\x1b\x7f\x1b\r"}, false, {}},
    {"Alt with a Cyrillic letter dropped",
     AllTypes,
     {"\x1b\xd0\xb6"
      "a"},
     false,
     {Char('a')}},
    // Control keys.
    {"Backspace is 0x7F", AllTypes, {"\x7f"}, false, {KeyBackspace}},
    {"Ctrl-H is not Backspace", AllTypes, {"\b"}, false, {KeyCtrlH}},
    {"Enter and Ctrl-J", AllTypes, {"\r\n"}, false, {KeyEnter, KeyCtrlJ}},
    {"keypad Enter", AllTypes, {"\x1bOM"}, false, {KeyEnter}},
    {"keypad digits in application mode",
     AllTypes,
     {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"},
     false,
     {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34, 0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939}},
    {"keypad signs in application mode",
     AllTypes,
     {"\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo"},
     false,
     {0x532E, 0x4E2B, 0x4A2D, 0x372A, 0x352F}},
    {"Tab", AllTypes, {"\t"}, false, {KeyTab}},
    {"Ctrl-letters", AllTypes, {"\x01\x04"}, false, {0x1E01, 0x2004}},
    {"Ctrl-U and Ctrl-R: undo and redo", AllTypes, {"\x15\x12"}, false, {KeyCtrlU, KeyCtrlR}},
    {"NUL dropped", AllTypes, {std::string(1, '\0') + "a"}, false, {Char('a')}},
    // Esc alone, and what the delay does to held bytes.
    {"Esc alone", AllTypes, {"\x1b"}, true, {KeyEsc}},
    {"Esc twice", AllTypes, {"\x1b\x1b"}, true, {KeyEsc, KeyEsc}},
    {"Esc then a key sequence", AllTypes, {"\x1b\x1b[11"}, true, {KeyEsc}},
    {"ESC [ cut short", AllTypes, {"\x1b["}, true, {}},
    {"CSI cut short dropped", AllTypes, {"\x1b[1;5"}, true, {}},
    // Split reads.
    {"CSI split over three reads", AllTypes, {"\x1b[1", ";5", "H"}, false, {KeyCtrlHome}},
    {"SS3 split after ESC", AllTypes, {"\x1b", "OP"}, false, {KeyF1}},
    {"UTF-8 split", AllTypes, {"\xd0", "\xb6"}, false, {Char(0xA6)}},
    {"Alt-digit split", AllTypes, {"\x1b", "7"}, false, {0x7E00}},
    // Unknown sequences go whole, up to their final byte.
    {"unknown CSI", AllTypes, {"\x1b[99~a"}, false, {Char('a')}},
    {"device attributes reply", AllTypes, {"\x1b[?1;2ca"}, false, {Char('a')}},
    {"unknown SS3", AllTypes, {"\x1bOza"}, false, {Char('a')}},
    {"unknown CSI split", AllTypes, {"\x1b[12", "3;4", "5~", "a"}, false, {Char('a')}},
    {"mouse report prefix", AllTypes, {"\x1b[<0;1;1Ma"}, false, {Char('a')}},
    {"broken CSI ends before a control byte", AllTypes, {"\x1b[1\r"}, false, {KeyEnter}},
    // Characters.
    {"ASCII with US scan codes", AllTypes, {"aZ1 "}, false, {0x1E61, 0x2C5A, 0x0231, 0x3920}},
    {"Cyrillic through code page 866",
     AllTypes,
     {"\xd0\xb6\xd0\x96\xd1\x91"},
     false,
     {Char(0xA6), Char(0x86), Char(0xF1)}},
    // Characters the code page lacks, and those whose glyph shares a control
    // code's byte, come as KeyOtherCharacter (never as the control code).
    {"characters the code page lacks as KeyOtherCharacter",
     AllTypes,
     {"\xe2\x82\xac\xc3\xa4"
      "a"},
     false,
     {KeyOtherCharacter, KeyOtherCharacter, Char('a')}},
    {"glyphs of control codes are not typed as control codes",
     AllTypes,
     {"\xc2\xa7\xe2\x98\xba"
      "a"},
     false,
     {KeyOtherCharacter, KeyOtherCharacter, Char('a')}},
    {"malformed UTF-8 dropped",
     AllTypes,
     {"\xff\xc0\xaf\xed\xa0\x80"
      "a"},
     false,
     {Char('a')}},
    {"UTF-8 cut short dropped after the delay", AllTypes, {"\xe2\x82"}, true, {}},
    // Bracketed paste: no pasted line end or control code fires a command.
    {"paste",
     AllTypes,
     {"\x1b[200~ab\r\ncd\t\x1b\x7f\x1b[201~\r"},
     false,
     {Char('a'), Char('b'), Char('c'), Char('d'), KeyEnter}},
    {"paste split at its end marker", AllTypes, {"\x1b[200~x\r", "\x1b[20", "1~\r"}, false, {Char('x'), KeyEnter}},
    {"paste keeps Cyrillic", AllTypes, {"\x1b[200~\xd0\xb6\x1b[201~"}, false, {Char(0xA6)}},
    // Sequences taken from terminfo by name.
    {"xterm keypad Home/End", "xterm-256color", {"\x1bOH\x1bOF"}, false, {KeyHome, KeyEnd}},
    {"rxvt F1", "rxvt-unicode", {"\x1b[11~"}, false, {KeyF1}},
    {"Linux console F1", "linux", {"\x1b[[A"}, false, {KeyF1}},
    // Shift with the function keys in each terminal's own numbering: the
    // VT220 one (Shift-F3..F10 are kf13-kf20, "ESC [25~".."ESC [34~") on
    // rxvt and the Linux console, xterm's parameter elsewhere.
    {"rxvt-unicode-256color Shift-F7", "rxvt-unicode-256color", {"\x1b[31~"}, false, {KeyShiftF7}},
    {"rxvt-unicode Shift-F7", "rxvt-unicode", {"\x1b[31~"}, false, {KeyShiftF7}},
    {"Linux console Shift-F7", "linux", {"\x1b[31~"}, false, {KeyShiftF7}},
    {"rxvt-unicode-256color Shift-F3..F10",
     "rxvt-unicode-256color",
     {"\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~"},
     false,
     {0x5600, 0x5700, 0x5800, 0x5900, KeyShiftF7, 0x5B00, 0x5C00, 0x5D00}},
    {"Linux console Shift-F3..F10",
     "linux",
     {"\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~"},
     false,
     {0x5600, 0x5700, 0x5800, 0x5900, KeyShiftF7, 0x5B00, 0x5C00, 0x5D00}},
    {"xterm Shift-F7", "xterm-256color", {"\x1b[18;2~"}, false, {KeyShiftF7}},
    {"tmux Shift-F7", "tmux-256color", {"\x1b[18;2~"}, false, {KeyShiftF7}},
    {"xterm has no VT220 Shift-F7", "xterm-256color", {"\x1b[31~a"}, false, {Char('a')}},
};

TEST(KeyDecoder, DecodesEveryCaseUnderEveryTerminalType) {
  for (const std::string& type : TerminalTypes) {
    const TerminfoLookup terminfo = TerminfoOfType(type);
    const KeySequenceMap sequences = BuildKeySequences(terminfo);
    for (const DecoderCase& testCase : Cases) {
      if (*testCase.TerminalType != '\0' && type != testCase.TerminalType) continue;
      KeyDecoder decoder({sequences, BackspaceSendsCtrlH(terminfo), CodePage::Cp866});
      for (const std::string& read : testCase.Reads) decoder.Feed(read);
      if (testCase.DelayPasses) decoder.EscapeDelayPassed();
      std::vector<uint16_t> words;
      while (decoder.HasKey()) words.push_back(decoder.TakeKey());
      EXPECT_EQ(words, testCase.Expected) << testCase.Name << " under TERM=" << type;
      if (testCase.DelayPasses) {
        EXPECT_FALSE(decoder.WaitingForMore()) << testCase.Name << " under TERM=" << type;
      }
    }
  }
}

TEST(KeyDecoder, HoldsWhatCouldStillBecomeASequence) {
  KeyDecoder decoder({BuildKeySequences(TerminfoOfType("tmux-256color")), false, CodePage::Cp866});
  for (const std::string held : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\xd0"}) {
    decoder.Feed(held);
    EXPECT_TRUE(decoder.WaitingForMore()) << held;
    EXPECT_FALSE(decoder.HasKey()) << held;
    decoder.EscapeDelayPassed();
    while (decoder.HasKey()) decoder.TakeKey();
  }
  decoder.Feed("a");
  EXPECT_FALSE(decoder.WaitingForMore());
  EXPECT_EQ(decoder.TakeKey(), Char('a'));
}

// While the size notice is shown only the keys that leave the editor stay.
TEST(KeyDecoder, DropsAllButF10AndEsc) {
  KeyDecoder decoder({BuildKeySequences(TerminfoOfType("tmux-256color")), false, CodePage::Cp866});
  decoder.Feed("a\x1b[20~\x1b[21~\r\x1bOP");
  decoder.Feed("\x1b");
  decoder.EscapeDelayPassed();
  decoder.DropAllButLeavingKeys();
  EXPECT_EQ(decoder.TakeKey(), KeyF10);
  EXPECT_EQ(decoder.TakeKey(), KeyEsc);
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, BackspaceIsCtrlHWhereTerminfoSaysSo) {
  const TerminfoLookup ctrlH = [](const std::string& name) {
    return name == "kbs" ? std::string("\b") : std::string();
  };
  ASSERT_TRUE(BackspaceSendsCtrlH(ctrlH));
  KeyDecoder decoder({BuildKeySequences(ctrlH), true, CodePage::Cp866});
  decoder.Feed("\b\x7f");
  EXPECT_EQ(decoder.TakeKey(), KeyBackspace);
  EXPECT_EQ(decoder.TakeKey(), KeyBackspace);
}

TEST(KeyDecoder, TerminfoStringsComeBeforeTheFixedOnes) {
  // A terminal whose F1 sends what is Home elsewhere.
  const TerminfoLookup odd = [](const std::string& name) {
    return name == "kf1" ? std::string("\x1b[1~") : std::string();
  };
  KeyDecoder decoder({BuildKeySequences(odd), false, CodePage::Cp866});
  decoder.Feed("\x1b[1~\x1b[4~");
  EXPECT_EQ(decoder.TakeKey(), KeyF1);
  EXPECT_EQ(decoder.TakeKey(), KeyEnd);
}

TEST(KeyDecoder, CodePage437LettersUnder437) {
  KeyDecoder decoder({BuildKeySequences(TerminfoOfType("tmux-256color")), false, CodePage::Cp437});
  decoder.Feed("\xc3\xa4\xd0\xb6\xc3\x9f");  // ä, ж (not in 437), ß
  std::vector<uint16_t> words;
  std::vector<char32_t> others;
  while (decoder.HasKey()) {
    words.push_back(decoder.TakeKey());
    others.push_back(decoder.OtherCharacter());
  }
  EXPECT_EQ(words, (std::vector<uint16_t>{Char(0x84), KeyOtherCharacter, Char(0xE1)}));
  EXPECT_EQ(others, (std::vector<char32_t>{0, U'ж', 0}));
}

TEST(KeyDecoder, EveryUpperHalfCharacterArrivesAsItsByteWithAScanCode) {
  KeyDecoder decoder({{}, false, CodePage::Cp866});
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string utf8;
    AppendUtf8(utf8, GlyphFor(static_cast<uint8_t>(byte), CodePage::Cp866));
    decoder.Feed(utf8);
    ASSERT_TRUE(decoder.HasKey()) << std::hex << byte;
    const uint16_t word = decoder.TakeKey();
    EXPECT_EQ(word & 0xFF, byte);
    EXPECT_NE(word >> 8, 0) << std::hex << byte;
  }
}

}  // namespace
