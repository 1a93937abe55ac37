// Key decoding: the table's sequences first, then the generic shapes of
// escape sequences, so that no byte of an unknown sequence is ever typed.
#include "platform/terminal/key_decoder.h"

#include <algorithm>

#include "platform/bios_keys.h"

namespace {

constexpr char Escape = '\x1b';
constexpr std::string_view PasteEndSequence = "\x1b[201~";
// Longer escape sequences are noise; they are dropped, not waited for.
constexpr size_t LongestControlSequence = 64;

enum class MatchKind { Complete, Prefix, None };
struct SequenceMatch {
  MatchKind Kind;
  KeyEvent Event{};
  size_t Length = 0;
};

SequenceMatch MatchSequence(const KeySequenceMap& sequences, std::string_view bytes) {
  // The sequences end in a final byte, so at most one of them begins bytes.
  for (size_t length = 2; length <= bytes.size(); ++length) {
    const auto found = sequences.find(std::string(bytes.substr(0, length)));
    if (found != sequences.end()) return {MatchKind::Complete, found->second, length};
  }
  const auto next = sequences.lower_bound(std::string(bytes));
  if (next != sequences.end() && next->first.starts_with(bytes)) return {MatchKind::Prefix};
  return {MatchKind::None};
}

struct ControlSequence {
  size_t Length;  // bytes it takes up (so far, when incomplete)
  bool Complete;
};

// "ESC [" or "ESC O", parameter and intermediate bytes 0x20-0x3F, a final
// byte 0x40-0x7E. The Linux console's "ESC [ [ A" has one byte more. A byte
// that cannot belong to a sequence ends it, broken, before that byte.
ControlSequence MeasureControlSequence(std::string_view bytes) {
  size_t position = 2;
  if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') position = 3;
  for (; position < bytes.size() && position < LongestControlSequence; ++position) {
    const auto byte = static_cast<uint8_t>(bytes[position]);
    if (byte >= 0x40 && byte <= 0x7E) return {position + 1, true};
    if (byte < 0x20 || byte > 0x3F) return {position, true};
  }
  return {position, position >= LongestControlSequence};
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderSettings settings) : settings_(std::move(settings)) {}

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

void KeyDecoder::EscapeDelayPassed() { Decode(true); }

void KeyDecoder::DropAllButLeavingKeys() {
  std::erase_if(keys_, [](const DecodedKey& key) { return key.KeyWord != KeyF10 && key.KeyWord != KeyEsc; });
}

uint16_t KeyDecoder::TakeKey() {
  const DecodedKey key = keys_.front();
  keys_.pop_front();
  lastOther_ = key.OtherCharacter;
  return key.KeyWord;
}

void KeyDecoder::Decode(bool final) {
  while (!pending_.empty()) {
    const std::string_view bytes = pending_;
    size_t taken = 0;
    if (inPaste_) {
      taken = DecodeInPaste(bytes, final);
    } else if (bytes[0] == Escape) {
      taken = DecodeEscape(bytes, final);
    } else {
      taken = DecodeCharacter(bytes, final);
    }
    if (taken == 0) return;
    pending_.erase(0, std::min(taken, pending_.size()));
  }
}

size_t KeyDecoder::DecodeEscape(std::string_view bytes, bool final) {
  if (bytes.size() == 1) {
    if (!final) return 0;
    Emit(KeyEsc);
    return 1;
  }
  const SequenceMatch match = MatchSequence(settings_.Sequences, bytes);
  if (match.Kind == MatchKind::Complete) {
    EmitEvent(match.Event);
    return match.Length;
  }
  if (match.Kind == MatchKind::Prefix && !final) return 0;

  const auto second = static_cast<uint8_t>(bytes[1]);
  if (second == Escape) {
    // Alt as an ESC prefix on a key sequence (rxvt's Alt-F1 is ESC ESC [11~).
    const SequenceMatch inner = MatchSequence(settings_.Sequences, bytes.substr(1));
    if (inner.Kind == MatchKind::Complete) {
      const KeyModifier modifier = inner.Event.Modifier == KeyModifier::None ? KeyModifier::Alt : KeyModifier::Other;
      EmitEvent({inner.Event.Key, modifier});
      return 1 + inner.Length;
    }
    if (inner.Kind == MatchKind::Prefix && !final) return 0;
    Emit(KeyEsc);  // Esc, and the second ESC starts afresh
    return 1;
  }
  if (second == '[' || second == 'O') {
    if (bytes.size() == 2) {
      if (!final) return 0;
      if (const uint16_t word = AltCharacterWord(second); word != 0) Emit(word);
      return 2;
    }
    const ControlSequence sequence = MeasureControlSequence(bytes);
    if (!sequence.Complete && !final) return 0;
    return sequence.Length;  // unknown: dropped whole
  }
  if (second >= 0x20 && second < 0x7F) {
    if (const uint16_t word = AltCharacterWord(second); word != 0) Emit(word);
    return 2;
  }
  if (second >= 0x80) {
    // Alt with a non-ASCII character: the PC has no word for it.
    const Utf8Step step = ReadUtf8(bytes.substr(1));
    if (step.Length == 0) return final ? bytes.size() : 0;
    return 1 + step.Length;
  }
  return 2;  // Alt with a control key (Alt-Enter, Alt-Backspace): dropped
}

size_t KeyDecoder::DecodeCharacter(std::string_view bytes, bool final) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == 0x7F) {
    Emit(KeyBackspace);
  } else if (first == '\b') {
    Emit(settings_.BackspaceIsCtrlH ? KeyBackspace : KeyCtrlH);
  } else if (first == 0) {
    // Ctrl-Space / Ctrl-@: no word of its own through function 00h here.
  } else if (first < 0x80) {
    Emit(KeyWordForCharacter(first));
  } else {
    const Utf8Step step = ReadUtf8(bytes);
    if (step.Length == 0) return final ? bytes.size() : 0;
    const std::optional<uint8_t> byte = CodePageByteFor(step.CodePoint, settings_.Characters);
    // The code page's letters and signs arrive as their bytes. Any other
    // character - one the code page lacks, or one whose glyph stands for a
    // control code (§ is 0x15, which would arrive as Ctrl-U) - comes as
    // KeyOtherCharacter with the character, for the editors of a table in
    // another code page; the C1 controls are dropped.
    if (step.CodePoint != 0xFFFD && byte && *byte >= 0x80) {
      Emit(KeyWordForCharacter(*byte));
    } else if (step.CodePoint != 0xFFFD && step.CodePoint >= 0xA0) {
      Emit(KeyOtherCharacter, step.CodePoint);
    }
    return step.Length;
  }
  return 1;
}

size_t KeyDecoder::DecodeInPaste(std::string_view bytes, bool final) {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == Escape) {
    if (bytes.starts_with(PasteEndSequence)) {
      inPaste_ = false;
      return PasteEndSequence.size();
    }
    if (PasteEndSequence.starts_with(bytes)) return final ? bytes.size() : 0;
    return 1;
  }
  // Pasted line ends, tabs and other control codes would fire commands.
  if (first < 0x20 || first == 0x7F) return 1;
  return DecodeCharacter(bytes, final);
}

void KeyDecoder::Emit(uint16_t keyWord, char32_t otherCharacter) { keys_.push_back({keyWord, otherCharacter}); }

void KeyDecoder::EmitEvent(KeyEvent event) {
  if (event.Key == NamedKey::PasteStart && event.Modifier == KeyModifier::None) {
    inPaste_ = true;
    return;
  }
  if (const uint16_t word = BiosWordFor(event); word != 0) Emit(word);
}
