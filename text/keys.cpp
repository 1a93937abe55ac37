// ReadKey and KeyWaiting over the BIOS keyboard service.
#include "text/keys.h"

#include "platform/pc.h"

KeyCode ReadKey() { return BiosWaitKey(); }

bool KeyWaiting() { return BiosKeyPending(); }

uint64_t KeyWaitingCalls(uint64_t calls) { return BiosKeyPendingCalls(calls); }
