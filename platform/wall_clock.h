// The time of day for records a user reads later (the journal's entries):
// seconds since 1970 (UTC), and their text in local time.
#pragma once

#include <cstdint>
#include <string>

int64_t WallClockSeconds();
// "YYYY-MM-DD HH:MM:SS" in local time (TZ); "?" when the time has no such
// text.
std::string LocalTimeText(int64_t seconds);
