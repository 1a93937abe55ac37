// Fuzz target: arbitrary bytes as the journal of a small table with an
// index file beside it, read at open (a torn tail cut off, the plans
// without an outcome recovered, in the table and the index file) and listed
// by --history. The first byte chooses whether the bytes follow the table's
// true first line, whether each of their lines gets a matching CRC, so that
// the entries' parser is reached, not only the CRC check, and whether "@I"
// in them stands for the index file as an entry's file list names it (its
// path, device and inode), so that plans over both files are reached.
// Faults: any sanitizer report, a --history line with a control byte, a
// journal still torn after the open, and a table or index file changed by
// a journal without the table's first line (which holds no entry for it).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/journal_commands.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_file.h"
#include "platform/private_files.h"
#include "table/base.h"
#include "table/journal.h"
#include "table/journal_recovery.h"
#include "tools/dbf_builder.h"

namespace {

uint32_t Crc32(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : text) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string Sealed(const std::string& text) {
  char crc[16];
  std::snprintf(crc, sizeof crc, " *%08x\n", Crc32(text));
  return text + crc;
}

std::string SealedLines(std::string_view bytes) {
  std::string out;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    out += Sealed(std::string(bytes.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string table = FuzzTablePath("journal");
  static const std::string tableBytes = NumberedTable(5).Bytes();
  static const std::string index = FuzzTablePath("journal-index");
  static const std::string indexBytes = [] {
    std::string bytes(1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
  }();
  FuzzRun run;  // a fresh state folder
  PlaceFile(table, true, tableBytes);
  PlaceFile(index, true, indexBytes);
  const uint8_t choice = data[0];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string fullPath;
  const std::string journal = JournalPathOf(Text(table), fullPath);
  DosFileIdentity identity, indexIdentity;
  if (journal.empty() || !DosIdentityOfPath(table.c_str(), identity) ||
      !DosIdentityOfPath(index.c_str(), indexIdentity))
    FuzzFault("no journal path for the table");
  if ((choice & 4) != 0) {
    const std::string named =
        index + " " + std::to_string(indexIdentity.Device) + " " + std::to_string(indexIdentity.Inode);
    for (size_t at = rest.find("@I"); at != std::string::npos; at = rest.find("@I", at + named.size()))
      rest.replace(at, 2, named);
  }
  std::string bytes;
  if ((choice & 1) != 0)
    bytes = Sealed("dorvex-journal 1 " + std::to_string(identity.Device) + " " + std::to_string(identity.Inode) +
                   " 1 " + fullPath);
  bytes += (choice & 2) != 0 ? SealedLines(rest) : rest;
  DosMakePrivateFolder(journal.substr(0, journal.rfind('/')));
  PlaceFile(journal, true, bytes);

  TableEngine.StopOnError = false;
  Base base;
  if (OpenBase(base, table) != BaseError::Ok) FuzzFault("the table does not open");
  OpenJournal(base);
  RecoverUnfinishedPlans(base);
  CloseBase(base);
  JournalContents contents;
  if (ReadJournal(journal, contents) && contents.TornTail) FuzzFault("the journal is still torn after the open");
  if ((choice & 1) == 0 && !FileUnchanged(table, true, tableBytes))
    FuzzFault("a journal without the table's first line changed the table");
  if ((choice & 1) == 0 && !FileUnchanged(index, true, indexBytes))
    FuzzFault("a journal without the table's first line changed the index file");

  std::ostringstream out;
  RunHistoryCommand(table, nullptr, out);
  for (const char ch : out.str()) {
    const auto byte = static_cast<uint8_t>(ch);
    if ((byte < 0x20 && ch != '\n') || byte == 0x7F) FuzzFault("--history printed a control byte: " + out.str());
  }
  return 0;
}
