// The name, size and date of a file as its directory entry gives them.
#include "table/file_facts.h"

#include "platform/dos_file.h"

namespace {

// The first entry matching path. A path with a zero byte inside matches
// nothing: handed to the system it would name a shorter path.
bool FindEntry(const Text& path, DosDirEntry& entry) {
  if (path.find('\0') != Text::npos) return false;
  return DosFindFirst(path.c_str(), entry);
}

}  // namespace

Text FileNameOf(const Text& path) {
  // Paths typed in the DOS manner and in the Linux manner both end their
  // directory part at a separator.
  const size_t separator = path.find_last_of("\\:/");
  const Text lastPart = separator == Text::npos ? path : path.substr(separator + 1);
  // Whole: the DOS cut to 8 + 4 characters would show a Linux name wrongly.
  return lastPart;
}

uint64_t FileSizeOf(const Text& path) {
  DosDirEntry entry;
  return FindEntry(path, entry) ? entry.Size : 0;
}

Text FileDateText(const Text& path) {
  DosDirEntry entry;
  if (!FindEntry(path, entry)) return "../../..";
  const uint16_t year = static_cast<uint16_t>(1980 + (entry.DateStamp >> 9));
  const uint16_t month = static_cast<uint16_t>((entry.DateStamp >> 5) & 0x0F);
  const uint16_t day = static_cast<uint16_t>(entry.DateStamp & 0x1F);
  return FormatDate(year, month, day);
}
