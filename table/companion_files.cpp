// Finding a table's companion files by the table's name and an extension.
#include "table/companion_files.h"

#include <algorithm>

#include "platform/block_file.h"

namespace {

// Extensions are ASCII letters.
std::string InUpperCase(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

size_t NameStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The spellings tried before the folder is read.
std::vector<std::string> ExactSpellings(const std::string& tablePath, const std::string& extension) {
  const std::string stem = PathWithoutExtension(tablePath);
  std::vector<std::string> spellings{stem + "." + extension};
  if (InUpperCase(extension) != extension) spellings.push_back(stem + "." + InUpperCase(extension));
  return spellings;
}

}  // namespace

std::string NameInFolder(const std::string& path) { return path.substr(NameStart(path)); }

std::string PathWithoutExtension(const std::string& tablePath) {
  const size_t dot = tablePath.rfind('.');
  if (dot == std::string::npos || dot <= NameStart(tablePath)) return tablePath;
  return tablePath.substr(0, dot);
}

std::vector<std::string> FindCompanions(const std::string& tablePath, const std::string& extension) {
  // A name with a zero byte inside would name a shorter path.
  if (tablePath.find('\0') != std::string::npos) return {};
  std::vector<std::string> found;
  for (const std::string& spelling : ExactSpellings(tablePath, extension))
    if (IsRegularFile(spelling)) found.push_back(spelling);
  const std::string stem = PathWithoutExtension(tablePath);
  const size_t nameStart = NameStart(stem);
  const std::string folder = stem.substr(0, nameStart);
  const std::string name = stem.substr(nameStart);
  for (const std::string& other : FilesNamedAnyCase(folder, name + "." + extension)) {
    // The table's own name in its own case; only the extension's case may
    // differ.
    if (other.compare(0, stem.size(), stem) != 0) continue;
    if (std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
  }
  return found;
}

std::string FindCompanion(const std::string& tablePath, const std::string& extension) {
  if (tablePath.find('\0') != std::string::npos) return std::string();
  for (const std::string& spelling : ExactSpellings(tablePath, extension))
    if (IsRegularFile(spelling)) return spelling;
  const std::vector<std::string> found = FindCompanions(tablePath, extension);
  return found.empty() ? std::string() : found.front();
}
