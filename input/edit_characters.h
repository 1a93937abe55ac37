// The characters a line editor edits a value in. The editors work on one
// byte a character: the PC's own characters and the single-byte code pages
// are their stored bytes; a UTF-8 value is edited in an alphabet of the
// edit's own, each of its characters beyond ASCII given one of the bytes
// 80h-FFh, so that it takes one position, one cell and one Backspace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "screen/table_text.h"
#include "text/keys.h"
#include "text/text_utils.h"

class EditCharacters {
 public:
  // The alphabet's bytes for characters beyond ASCII (80h-FFh).
  static constexpr size_t AlphabetLetters = 128;

  // storedLimit: the most bytes the stored value may take (0: no limit
  // beyond the editor's width).
  EditCharacters(CharacterSet stored, uint16_t storedLimit);
  EditCharacters(const EditCharacters&) = delete;
  EditCharacters& operator=(const EditCharacters&) = delete;

  // The stored value as the working text, and back.
  Text FromStored(const Text& stored);
  Text ToStored(const Text& working) const;
  // The working byte for the character a typed key carries (TypedCharacterOf);
  // nothing when the value's code page lacks it or the screen could not show
  // it. working is the text being edited (the alphabet is renewed from it
  // when it has run out of bytes).
  std::optional<char> ByteForKey(KeyCode key, Text& working);
  // True when the working text's stored form keeps to the limit.
  bool Fits(const Text& working) const;
  // The positions past the working text that a typed character can still
  // reach: each blank between takes a byte of the limit too, so a UTF-8
  // value whose letters take two or three bytes reaches fewer positions than
  // its bytes. SIZE_MAX when there is no limit.
  size_t ReachablePast(const Text& working) const;
  // The character set the working text is written to the screen in.
  CharacterSet Shown() const;

 private:
  bool IsAlphabet() const { return stored_ != PcCharacters && stored_->IsUtf8(); }
  std::optional<char> AlphabetByte(char32_t codePoint);

  CharacterSet stored_;
  uint16_t limit_;
  std::array<char16_t, AlphabetLetters> letters_{};  // the alphabet: byte 80h + i is letters_[i] (0: free)
  TableEncoding alphabet_;
};

// True when a stored value can be edited whole in characters: always for
// the PC's characters and single-byte code pages; for UTF-8 when it holds at
// most AlphabetLetters different characters beyond ASCII (only a long field
// holds more), as each must have a byte of the edit's alphabet.
bool EditableInCharacters(const Text& stored, CharacterSet characters);
