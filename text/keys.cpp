// ReadKey and KeyWaiting over the BIOS keyboard service.
#include "text/keys.h"

#include "platform/code_page.h"
#include "platform/pc.h"

// Passes key reads and polls on to the BIOS layer and turns a key word into its character.
KeyCode ReadKey() { return BiosWaitKey(); }

bool KeyWaiting() { return BiosKeyPending(); }

uint64_t KeyWaitingCalls(uint64_t calls) { return BiosKeyPendingCalls(calls); }

char32_t TypedCharacterOf(KeyCode key) {
  // Tested first, because this key's character comes from the BIOS layer and not from the key
  // word's low byte.
  if (key == KeyOtherCharacter) return BiosOtherCharacter();
  const auto byte = static_cast<uint8_t>(CharacterOf(key));
  return byte < 0x80 ? char32_t{byte} : GlyphFor(byte, ActiveCodePage());
}
