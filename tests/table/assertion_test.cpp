// The invariants DORVEX_ASSERT checks stop a debug or sanitizer build at the
// fault, where a release build would read out of bounds unseen.
#include <gtest/gtest.h>

#include "table/calendar.h"
#include "table/dbf_layout.h"

namespace {

#if defined(DORVEX_ASSERTIONS)
TEST(Assertions, FieldZeroAndMonthThirteenStopTheProgram) {
  Base base;
  base.Fields.resize(2);
  EXPECT_DEATH(base.Field(0), "DORVEX_ASSERT\\(fieldNo >= 1");
  EXPECT_DEATH(base.Field(3), "DORVEX_ASSERT\\(fieldNo >= 1");
  EXPECT_DEATH(DaysInMonth(2024, 13), "DORVEX_ASSERT\\(month >= 1");
  EXPECT_EQ(&base.Field(2), &base.Fields[1]);
}
#else
TEST(Assertions, FieldZeroAndMonthThirteenStopTheProgram) {
  GTEST_SKIP() << "DORVEX_ASSERT is off in this build (on in Debug and sanitizer builds)";
}
#endif

}  // namespace
