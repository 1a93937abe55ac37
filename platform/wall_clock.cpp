// The wall clock over time() and localtime_r().
#include "platform/wall_clock.h"

#include <cstdio>
#include <ctime>

// The count of seconds is independent of the time zone, which enters only when LocalTimeText
// formats it.
int64_t WallClockSeconds() { return static_cast<int64_t>(time(nullptr)); }

std::string LocalTimeText(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&when, &local) == nullptr) return "?";
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give 2024-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
