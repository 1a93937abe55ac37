// DORVEX_ASSERT(condition): the invariants the headers state, checked in
// debug, sanitizer and fuzz builds (DORVEX_ASSERTIONS defined) and compiled
// out of a release build. A broken one is a fault of the program, not of
// its input: the message names the condition and its place on standard
// error, then the program aborts (so a sanitizer or fuzzer reports it with
// its stack).
#pragma once

#if defined(DORVEX_ASSERTIONS)
#define DORVEX_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : DorvexAssertionFailed(#condition, __FILE__, __LINE__))
#else
#define DORVEX_ASSERT(condition) static_cast<void>(0)
#endif

[[noreturn]] void DorvexAssertionFailed(const char* condition, const char* file, int line);
