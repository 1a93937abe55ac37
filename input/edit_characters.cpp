// The line editors' characters: stored text in and out, typed characters
// into the value's code page.
#include "input/edit_characters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

// A character the screen shows as itself: faithful, one cell.
bool Showable(char32_t codePoint) {
  return codePoint < 0x80 || TableGlyphOf(CellForCharacter(codePoint, 0)) != Replacement;
}

// The alphabet keeps a character beyond the 16 bits of its cells as the
// replacement character.
char32_t AlphabetCharacter(char32_t codePoint) { return codePoint > 0xFFFF ? Replacement : codePoint; }

}  // namespace

EditCharacters::EditCharacters(CharacterSet stored, uint16_t storedLimit)
    : stored_(stored), limit_(storedLimit), alphabet_{0, "", letters_.data()} {}

Text EditCharacters::FromStored(const Text& stored) {
  if (!IsAlphabet()) return stored;
  Text working;
  for (size_t at = 0; at < stored.size();) {
    const StoredCharacter character = ReadStoredCharacter(*stored_, std::string_view(stored).substr(at));
    at += character.Length;
    const std::optional<char> byte = AlphabetByte(character.CodePoint);
    working += byte ? *byte : '?';
  }
  return working;
}

Text EditCharacters::ToStored(const Text& working) const {
  if (!IsAlphabet()) return working;
  Text stored;
  for (const char ch : working) {
    const auto byte = static_cast<uint8_t>(ch);
    AppendStoredCharacter(*stored_, byte < 0x80 ? char32_t{byte} : char32_t{letters_[byte - 0x80]}, stored);
  }
  return stored;
}

std::optional<char> EditCharacters::ByteForKey(KeyCode key, Text& working) {
  const char32_t codePoint = TypedCharacterOf(key);
  if (stored_ == PcCharacters) {
    if (key == KeyOtherCharacter) return std::nullopt;
    return CharacterOf(key);
  }
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  if (!Showable(codePoint)) return std::nullopt;
  if (!IsAlphabet()) {
    Text stored;
    if (!AppendStoredCharacter(*stored_, codePoint, stored)) return std::nullopt;
    return stored[0];
  }
  if (const std::optional<char> byte = AlphabetByte(codePoint)) return byte;
  // Every byte is taken by a character once typed: the alphabet starts
  // afresh from the text as it stands (at most 255 characters of it, fewer
  // than 128 of them different letters of a UTF-8 field).
  const Text stored = ToStored(working);
  letters_.fill(0);
  working = FromStored(stored);
  return AlphabetByte(codePoint);
}

std::optional<char> EditCharacters::AlphabetByte(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  codePoint = AlphabetCharacter(codePoint);
  for (size_t i = 0; i < letters_.size(); ++i) {
    if (letters_[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  for (size_t i = 0; i < letters_.size(); ++i) {
    if (letters_[i] == 0) {
      letters_[i] = static_cast<char16_t>(codePoint);
      return static_cast<char>(0x80 + i);
    }
  }
  return std::nullopt;
}

bool EditCharacters::Fits(const Text& working) const {
  if (limit_ == 0 || !IsAlphabet()) return limit_ == 0 || working.size() <= limit_;
  return ToStored(working).size() <= limit_;
}

size_t EditCharacters::ReachablePast(const Text& working) const {
  if (limit_ == 0) return SIZE_MAX;
  const size_t stored = IsAlphabet() ? ToStored(working).size() : working.size();
  return stored < limit_ ? limit_ - stored : 0;
}

CharacterSet EditCharacters::Shown() const { return IsAlphabet() ? &alphabet_ : stored_; }

bool EditableInCharacters(const Text& stored, CharacterSet characters) {
  if (characters == PcCharacters || !characters->IsUtf8()) return true;
  std::vector<char32_t> letters;
  for (size_t at = 0; at < stored.size();) {
    const StoredCharacter character = ReadStoredCharacter(*characters, std::string_view(stored).substr(at));
    at += character.Length;
    if (character.CodePoint < 0x80) continue;
    const char32_t letter = AlphabetCharacter(character.CodePoint);
    if (std::find(letters.begin(), letters.end(), letter) != letters.end()) continue;
    if (letters.size() == EditCharacters::AlphabetLetters) return false;
    letters.push_back(letter);
  }
  return true;
}
