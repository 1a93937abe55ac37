// Today's date as DOS gives it (INT 21h function 2Ah), from the system
// clock in local time; a test can fix the date it answers.
#pragma once

#include <cstdint>
#include <optional>

struct DosDate {
  uint16_t Year = 1980;
  uint8_t Month = 1;
  uint8_t Day = 1;
};

DosDate DosGetDate();
// From now on DosGetDate answers date; nullopt goes back to the clock.
void FixDosDate(std::optional<DosDate> date);
