// Today's date from the system clock, or the one a test fixed.
#include "platform/dos_clock.h"

#include <time.h>

namespace {

std::optional<DosDate> fixedDate;

}  // namespace

DosDate DosGetDate() {
  if (fixedDate) return *fixedDate;
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
          static_cast<uint8_t>(local.tm_mday)};
}

void FixDosDate(std::optional<DosDate> date) { fixedDate = date; }
