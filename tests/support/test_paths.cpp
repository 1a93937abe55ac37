// Paths for tests.
#include "tests/support/test_paths.h"

#include <filesystem>

std::string SourcePath(const std::string& relative) { return std::string(DORVEX_SOURCE_DIR) + "/" + relative; }

std::string FixturesDir() {
  const std::filesystem::path dir = std::filesystem::path(DORVEX_SOURCE_DIR) / ".." / "shared" / "fixtures";
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return {};
  return std::filesystem::canonical(dir, error).string();
}

std::string ScratchDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(DORVEX_BINARY_DIR) / "scratch" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}
