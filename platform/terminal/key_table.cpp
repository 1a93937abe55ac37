// Key words of the PC keyboard and the sequences terminals send for them.
#include "platform/terminal/key_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/bios_keys.h"

namespace {

// The xterm modifier parameter of "ESC [1;5H" and friends: 1 + Shift 1,
// Alt 2, Ctrl 4.
KeyModifier ModifierFromParameter(int parameter) {
  switch (parameter) {
    case 1:
      return KeyModifier::None;
    case 2:
      return KeyModifier::Shift;
    case 3:
      return KeyModifier::Alt;
    case 5:
      return KeyModifier::Ctrl;
    default:
      return KeyModifier::Other;
  }
}

// What BIOS function 00h returns for each key, plain and with one modifier.
// The grey keys give the same words with Shift as without; Ctrl with the
// cursor block only where the 84-key keyboard had it.
struct KeyWords {
  NamedKey Key;
  uint16_t Plain, Shift, Alt, Ctrl;
};

constexpr uint16_t F(int n) { return KeyFunction(n); }
constexpr uint16_t ShiftF(int n) { return static_cast<uint16_t>(KeyShiftF1 + (n - 1) * 0x100); }
constexpr uint16_t CtrlF(int n) { return static_cast<uint16_t>(0x5E00 + (n - 1) * 0x100); }
constexpr uint16_t AltF(int n) { return KeyAltFunction(n); }

constexpr std::array<KeyWords, 41> KeyWordTable = {{
    {NamedKey::Up, KeyUp, KeyUp, 0, 0},
    {NamedKey::Down, KeyDown, KeyDown, 0, 0},
    {NamedKey::Left, KeyLeft, KeyLeft, 0, KeyCtrlLeft},
    {NamedKey::Right, KeyRight, KeyRight, 0, KeyCtrlRight},
    {NamedKey::Home, KeyHome, KeyHome, 0, KeyCtrlHome},
    {NamedKey::End, KeyEnd, KeyEnd, 0, KeyCtrlEnd},
    {NamedKey::PgUp, KeyPgUp, KeyPgUp, 0, 0x8400},
    {NamedKey::PgDn, KeyPgDn, KeyPgDn, 0, 0x7600},
    {NamedKey::Ins, KeyIns, KeyIns, 0, 0},
    {NamedKey::Del, KeyDel, KeyDel, 0, 0},
    {NamedKey::F1, F(1), ShiftF(1), AltF(1), CtrlF(1)},
    {NamedKey::F2, F(2), ShiftF(2), AltF(2), CtrlF(2)},
    {NamedKey::F3, F(3), ShiftF(3), AltF(3), CtrlF(3)},
    {NamedKey::F4, F(4), ShiftF(4), AltF(4), CtrlF(4)},
    {NamedKey::F5, F(5), ShiftF(5), AltF(5), CtrlF(5)},
    {NamedKey::F6, F(6), ShiftF(6), AltF(6), CtrlF(6)},
    {NamedKey::F7, F(7), ShiftF(7), AltF(7), CtrlF(7)},
    {NamedKey::F8, F(8), ShiftF(8), AltF(8), CtrlF(8)},
    {NamedKey::F9, F(9), ShiftF(9), AltF(9), CtrlF(9)},
    {NamedKey::F10, F(10), ShiftF(10), AltF(10), CtrlF(10)},
    {NamedKey::F11, 0, 0, 0, 0},
    {NamedKey::F12, 0, 0, 0, 0},
    {NamedKey::BackTab, KeyShiftTab, KeyShiftTab, 0, 0},
    {NamedKey::KeypadEnter, KeyEnter, KeyEnter, 0, 0},
    // The keypad with Num Lock on: its own scan code and the character.
    {NamedKey::Keypad0, 0x5230, 0x5230, 0, 0},
    {NamedKey::Keypad1, 0x4F31, 0x4F31, 0, 0},
    {NamedKey::Keypad2, 0x5032, 0x5032, 0, 0},
    {NamedKey::Keypad3, 0x5133, 0x5133, 0, 0},
    {NamedKey::Keypad4, 0x4B34, 0x4B34, 0, 0},
    {NamedKey::Keypad5, 0x4C35, 0x4C35, 0, 0},
    {NamedKey::Keypad6, 0x4D36, 0x4D36, 0, 0},
    {NamedKey::Keypad7, 0x4737, 0x4737, 0, 0},
    {NamedKey::Keypad8, 0x4838, 0x4838, 0, 0},
    {NamedKey::Keypad9, 0x4939, 0x4939, 0, 0},
    {NamedKey::KeypadPoint, 0x532E, 0x532E, 0, 0},
    {NamedKey::KeypadPlus, 0x4E2B, 0x4E2B, 0, 0},
    {NamedKey::KeypadMinus, 0x4A2D, 0x4A2D, 0, 0},
    {NamedKey::KeypadStar, 0x372A, 0x372A, 0, 0},
    {NamedKey::KeypadSlash, 0x352F, 0x352F, 0, 0},
    {NamedKey::PasteStart, 0, 0, 0, 0},
    {NamedKey::PasteEnd, 0, 0, 0, 0},
}};

constexpr NamedKey FunctionKey(int n) { return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n - 1); }

void Add(KeySequenceMap& map, const std::string& bytes, KeyEvent event) {
  if (bytes.size() >= 2 && bytes[0] == '\x1b') map.emplace(bytes, event);  // the first one stays
}

// ---- terminfo names ----
struct NamedCapability {
  std::string Name;
  KeyEvent Event;
};

// True when the terminal numbers its shifted function keys the VT220 way, as
// rxvt, the Linux console and PuTTY do: Shift-F1..F10 are kf11-kf20 (Shift-F7
// is kf17, "ESC [31~"), kf13 being a plain "ESC [25~". xterm and its
// followers give Shift its own parameter ("ESC [1;2P") in kf13-kf24.
bool NumbersShiftKeysAsVt220(const TerminfoLookup& terminfo) {
  const std::string shiftF3 = terminfo("kf13");
  if (shiftF3.size() < 4 || !shiftF3.starts_with("\x1b[") || !shiftF3.ends_with('~')) return false;
  return std::all_of(shiftF3.begin() + 2, shiftF3.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<NamedCapability> TerminfoKeyNames(const TerminfoLookup& terminfo) {
  using enum NamedKey;
  using enum KeyModifier;
  std::vector<NamedCapability> names = {
      {"kcuu1", {Up, None}},   {"kcud1", {Down, None}}, {"kcub1", {Left, None}},   {"kcuf1", {Right, None}},
      {"khome", {Home, None}}, {"kend", {End, None}},   {"kpp", {PgUp, None}},     {"knp", {PgDn, None}},
      {"kich1", {Ins, None}},  {"kdch1", {Del, None}},  {"kcbt", {BackTab, None}}, {"kent", {KeypadEnter, None}},
      {"kri", {Up, Shift}},    {"kind", {Down, Shift}}, {"kLFT", {Left, Shift}},   {"kRIT", {Right, Shift}},
      {"kHOM", {Home, Shift}}, {"kEND", {End, Shift}},  {"kPRV", {PgUp, Shift}},   {"kNXT", {PgDn, Shift}},
      {"kIC", {Ins, Shift}},   {"kDC", {Del, Shift}},
  };
  if (NumbersShiftKeysAsVt220(terminfo)) {
    // kf1-kf12 plain, kf13-kf20 Shift-F3..F10; nothing further is numbered.
    // kf11 and kf12 are F11 and F12, which the PC does not report, as much
    // as Shift-F1 and Shift-F2: the bytes are the same.
    for (int n = 1; n <= 12; ++n) names.push_back({"kf" + std::to_string(n), {FunctionKey(n), None}});
    for (int n = 3; n <= 10; ++n) names.push_back({"kf" + std::to_string(n + 10), {FunctionKey(n), Shift}});
  } else {
    // kf1-kf12 plain, kf13-24 Shift, kf25-36 Ctrl, kf37-48 Ctrl-Shift, kf49-60 Alt.
    constexpr std::array<KeyModifier, 5> functionGroups = {None, Shift, Ctrl, Other, Alt};
    for (int group = 0; group < 5; ++group) {
      for (int n = 1; n <= 12; ++n) {
        names.push_back({"kf" + std::to_string(group * 12 + n), {FunctionKey(n), functionGroups[group]}});
      }
    }
  }
  // Extended names of ncurses' xterm entries: kHOM5 is Ctrl-Home, kUP3 Alt-Up.
  const std::array<std::pair<const char*, NamedKey>, 10> extended = {{
      {"kUP", Up},
      {"kDN", Down},
      {"kLFT", Left},
      {"kRIT", Right},
      {"kHOM", Home},
      {"kEND", End},
      {"kPRV", PgUp},
      {"kNXT", PgDn},
      {"kIC", Ins},
      {"kDC", Del},
  }};
  for (const auto& [stem, key] : extended) {
    for (int parameter = 2; parameter <= 8; ++parameter) {
      names.push_back({stem + std::to_string(parameter), {key, ModifierFromParameter(parameter)}});
    }
  }
  return names;
}

// ---- fixed sequences ----
void AddFixedSequences(KeySequenceMap& map) {
  using enum NamedKey;
  using enum KeyModifier;
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";

  // "ESC [ n ~" keys of the VT220 family, with xterm modifiers "ESC [ n ; m ~"
  // and rxvt's "ESC [ n ^" (Ctrl), "ESC [ n $" (Shift), "ESC [ n @" (both).
  const std::array<std::pair<int, NamedKey>, 20> tildeKeys = {{
      {1, Home}, {2, Ins}, {3, Del}, {4, End}, {5, PgUp}, {6, PgDn}, {7, Home}, {8, End},  {11, F1},  {12, F2},
      {13, F3},  {14, F4}, {15, F5}, {17, F6}, {18, F7},  {19, F8},  {20, F9},  {21, F10}, {23, F11}, {24, F12},
  }};
  for (const auto& [code, key] : tildeKeys) {
    const std::string stem = csi + std::to_string(code);
    Add(map, stem + "~", {key, None});
    for (int parameter = 2; parameter <= 8; ++parameter) {
      Add(map, stem + ";" + std::to_string(parameter) + "~", {key, ModifierFromParameter(parameter)});
    }
    Add(map, stem + "^", {key, Ctrl});
    Add(map, stem + "$", {key, Shift});
    Add(map, stem + "@", {key, Other});
  }
  Add(map, csi + "200~", {PasteStart, None});
  Add(map, csi + "201~", {PasteEnd, None});

  // Final-letter keys: "ESC [ A", "ESC O A", "ESC [1;5A", "ESC O5A".
  const std::array<std::pair<char, NamedKey>, 10> letterKeys = {{
      {'A', Up},
      {'B', Down},
      {'C', Right},
      {'D', Left},
      {'H', Home},
      {'F', End},
      {'P', F1},
      {'Q', F2},
      {'R', F3},
      {'S', F4},
  }};
  for (const auto& [letter, key] : letterKeys) {
    Add(map, csi + letter, {key, None});
    Add(map, ss3 + letter, {key, None});
    for (int parameter = 2; parameter <= 8; ++parameter) {
      const KeyModifier modifier = ModifierFromParameter(parameter);
      Add(map, csi + "1;" + std::to_string(parameter) + letter, {key, modifier});
      Add(map, ss3 + std::to_string(parameter) + letter, {key, modifier});
    }
  }
  Add(map, csi + "Z", {BackTab, None});
  Add(map, ss3 + "M", {KeypadEnter, None});
  // The keypad in application mode (smkx sends DECKPAM), as rxvt-unicode,
  // PuTTY and VT terminals send it even with Num Lock on.
  const std::array<std::pair<char, NamedKey>, 15> keypadKeys = {{
      {'p', Keypad0},
      {'q', Keypad1},
      {'r', Keypad2},
      {'s', Keypad3},
      {'t', Keypad4},
      {'u', Keypad5},
      {'v', Keypad6},
      {'w', Keypad7},
      {'x', Keypad8},
      {'y', Keypad9},
      {'n', KeypadPoint},
      {'k', KeypadPlus},
      {'m', KeypadMinus},
      {'j', KeypadStar},
      {'o', KeypadSlash},
  }};
  for (const auto& [letter, key] : keypadKeys) Add(map, ss3 + letter, {key, None});

  // rxvt: "ESC [ a" Shift-Up ..., "ESC O a" Ctrl-Up ...
  const std::array<std::pair<char, NamedKey>, 4> rxvtArrows = {{{'a', Up}, {'b', Down}, {'c', Right}, {'d', Left}}};
  for (const auto& [letter, key] : rxvtArrows) {
    Add(map, csi + letter, {key, Shift});
    Add(map, ss3 + letter, {key, Ctrl});
  }

  // Linux console: F1-F5 are "ESC [ [ A" to "ESC [ [ E".
  const std::string_view consoleLetters = "ABCDE";
  for (size_t i = 0; i < consoleLetters.size(); ++i) {
    Add(map, csi + "[" + consoleLetters[i], {FunctionKey(static_cast<int>(i) + 1), None});
  }
}

}  // namespace

uint16_t BiosWordFor(KeyEvent event) {
  for (const KeyWords& row : KeyWordTable) {
    if (row.Key != event.Key) continue;
    switch (event.Modifier) {
      case KeyModifier::None:
        return row.Plain;
      case KeyModifier::Shift:
        return row.Shift;
      case KeyModifier::Alt:
        return row.Alt;
      case KeyModifier::Ctrl:
        return row.Ctrl;
      case KeyModifier::Other:
        return 0;
    }
  }
  return 0;
}

uint16_t AltCharacterWord(uint8_t character) {
  if (character >= '0' && character <= '9') return KeyAltDigit(character - '0');
  if (character == '-') return 0x8200;
  if (character == '=') return 0x8300;
  if (std::isalpha(character) != 0) {
    return static_cast<uint16_t>(KeyWordForCharacter(static_cast<uint8_t>(std::tolower(character))) & 0xFF00);
  }
  return 0;
}

KeySequenceMap BuildKeySequences(const TerminfoLookup& terminfo) {
  KeySequenceMap map;
  for (const NamedCapability& capability : TerminfoKeyNames(terminfo))
    Add(map, terminfo(capability.Name), capability.Event);
  AddFixedSequences(map);
  return map;
}

bool BackspaceSendsCtrlH(const TerminfoLookup& terminfo) { return terminfo("kbs") == "\b"; }
