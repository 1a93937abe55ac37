// The end of a run whose invariant broke (platform/assertion.h).
#include "platform/assertion.h"

#include <cstdio>
#include <cstdlib>

void DorvexAssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: DORVEX_ASSERT(%s) failed\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
