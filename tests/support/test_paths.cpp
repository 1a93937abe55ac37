// Paths for tests.
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

std::string SourcePath(const std::string& relative) { return std::string(DORVEX_SOURCE_DIR) + "/" + relative; }

std::string FixturesDir() {
  // A checkout elsewhere (a second worktree) names the folder in DORVEX_FIXTURES.
  const char* named = std::getenv("DORVEX_FIXTURES");
  const std::filesystem::path dir = named != nullptr && *named != '\0'
                                        ? std::filesystem::path(named)
                                        : std::filesystem::path(DORVEX_SOURCE_DIR) / ".." / "shared" / "fixtures";
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return {};
  return std::filesystem::canonical(dir, error).string();
}

bool FixturesRequired() {
  const char* required = std::getenv("DORVEX_FIXTURES_REQUIRED");
  return required != nullptr && *required != '\0' && std::string(required) != "0";
}

namespace {

// The running test's full name as a folder name, so that tests run in
// parallel processes never share a scratch folder.
std::string CurrentTestFolder() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return "outside-tests";
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-') ch = '_';
  }
  return name;
}

}  // namespace

std::string ScratchDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(DORVEX_BINARY_DIR) / "scratch" / CurrentTestFolder() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}
