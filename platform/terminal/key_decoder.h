// Turns the bytes a terminal sends into BIOS key words. Pure: bytes in, key
// words out, no terminal and no clock. The caller tells it when the escape
// delay has passed with nothing more (a lone Esc, a sequence cut short).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/terminal/key_table.h"

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
constexpr int EscapeDelayMilliseconds = 25;

struct KeyDecoderSettings {
  KeySequenceMap Sequences;
  bool BackspaceIsCtrlH = false;  // terminfo kbs is ^H
  CodePage Characters = CodePage::Cp866;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderSettings settings);

  // Takes bytes as they were read; a sequence may be split over calls.
  // Decoded key words are queued.
  void Feed(std::string_view bytes);
  // True while the front of the input could still be the start of a longer
  // sequence; the caller then calls EscapeDelayPassed once the delay has
  // passed without more bytes.
  bool WaitingForMore() const { return !pending_.empty(); }
  // Resolves what is held: a lone ESC is Esc, ESC and one character Alt with
  // it, anything cut short is dropped.
  void EscapeDelayPassed();

  bool HasKey() const { return !keys_.empty(); }
  uint16_t TakeKey();
  // The character of the key word TakeKey last returned when that was
  // KeyOtherCharacter (typed, but not in the code page); 0 otherwise.
  char32_t OtherCharacter() const { return lastOther_; }
  // Drops every queued key but F10 and Esc, the keys that leave the editor:
  // while the terminal is too small to show the screen, only they act.
  void DropAllButLeavingKeys();

 private:
  // Decodes keys from the front of pending_ while it can. With final set,
  // nothing is left waiting for more bytes.
  void Decode(bool final);
  // Each returns the number of bytes taken from the front, 0 to wait.
  size_t DecodeEscape(std::string_view bytes, bool final);
  size_t DecodeCharacter(std::string_view bytes, bool final);
  size_t DecodeInPaste(std::string_view bytes, bool final);
  void Emit(uint16_t keyWord, char32_t otherCharacter = 0);
  void EmitEvent(KeyEvent event);

  KeyDecoderSettings settings_;
  std::string pending_;
  struct DecodedKey {
    uint16_t KeyWord;
    char32_t OtherCharacter;
  };
  std::deque<DecodedKey> keys_;
  char32_t lastOther_ = 0;
  bool inPaste_ = false;
};
