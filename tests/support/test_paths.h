// Where tests find the project's files, the fixtures beside the checkout and
// a scratch folder of their own.
#pragma once

#include <string>

// The project's source folder.
std::string SourcePath(const std::string& relative);
// The folder of DBF files made by other programs, beside the checkout (or
// the one DORVEX_FIXTURES names); empty when it is not there (tests that
// need it then skip).
std::string FixturesDir();
// A fresh, empty scratch folder of the running test (removed and made
// anew): under the build folder, in a folder named after the test, so
// tests running at the same time never share one.
std::string ScratchDir(const std::string& name);

// True when a missing fixture is a fault rather than a reason to skip:
// DORVEX_FIXTURES_REQUIRED is set (CI sets it when ../shared is there).
bool FixturesRequired();

// Ends the current test for want of a fixture: skipped with the reason
// (ctest reports it SKIPPED), or failed when FixturesRequired().
#define SKIP_FOR_MISSING_FIXTURE(reason)                                         \
  do {                                                                           \
    if (FixturesRequired()) FAIL() << (reason) << " (DORVEX_FIXTURES_REQUIRED)"; \
    GTEST_SKIP() << (reason);                                                    \
  } while (0)

// Ends the current test as SKIP_FOR_MISSING_FIXTURE when the fixtures are
// absent.
#define REQUIRE_FIXTURES()                                                               \
  do {                                                                                   \
    if (FixturesDir().empty()) SKIP_FOR_MISSING_FIXTURE("../shared/fixtures is absent"); \
  } while (0)
