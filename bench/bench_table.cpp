// The benchmarks' tables, streamed through the shared table writer.
#include "bench/bench_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/dbf_builder.h"

namespace {

constexpr int WideFieldCount = 40;
constexpr uint16_t WideFieldLength = 25;

const char* const Names[] = {"Anna Karlsson", "Boris Petrov",  "Chen Wei",    "Dora Lind",
                             "Emil Novak",    "Fatima Haddad", "Gustav Berg", "Hana Sato"};
const char* const Cities[] = {"Oslo", "Riga", "Lyon", "Graz", "Porto", "Turku", "Brno"};
const char* const Notes[] = {"paid in full", "second reminder", "call back", "", "moved away", "new customer"};

// 1 + 30 + 20 + 25 + 5 + 10 + 8 + 1 = 100 bytes a record; or 40 C(25); or
// 1 + 30 + 20 + 4 + 8 + 8 + 8 + 21 = 100 bytes with FoxPro's binary fields.
DbfBuilder LayoutOf(BenchLayout layout) {
  DbfBuilder table;
  if (layout == BenchLayout::FoxPro) {
    table.FileType = 0x30;
    table.AfterTerminator = std::string(263, '\0');
    table.Fields = {
        {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"COUNT", 'I', 4, 0}, {"PRICE", 'Y', 8, 4},
        {"RATE", 'B', 8, 2},  {"STAMP", 'T', 8, 0}, {"NOTE", 'C', 21, 0},
    };
    return table;
  }
  if (layout == BenchLayout::Memo) {
    table.FileType = 0x83;
    table.Year = 126;
    table.Month = 12;
    table.Day = 23;
    table.Fields = {{"TEXT", 'C', 89, 0}, {"BODY", 'M', 10, 0}};
    return table;
  }
  if (layout == BenchLayout::Wide) {
    for (int i = 1; i <= WideFieldCount; ++i)
      table.Fields.push_back({"TEXT" + std::to_string(i), 'C', WideFieldLength, 0});
    return table;
  }
  table.Fields = {
      {"NAME", 'C', 30, 0},   {"CITY", 'C', 20, 0}, {"NOTE", 'C', 25, 0},  {"CODE", 'C', 5, 0},
      {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0},
  };
  return table;
}

DbfRecordSpec NarrowRecord(uint32_t r) {
  char amount[32];
  std::snprintf(amount, sizeof amount, "%10.2f", (r % 100000) / 7.0);
  char born[32];
  std::snprintf(born, sizeof born, "%04u%02u%02u", 1950 + r % 60, 1 + r % 12, 1 + r % 28);
  return {' ',
          {Names[r % 8] + std::string(" ") + std::to_string(r), Cities[r % 7], Notes[r % 6], std::to_string(r % 99991),
           amount, born, (r % 2) ? "T" : "F"}};
}

std::string LittleEndian(uint64_t value, size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Values that vary from record to record: counts, prices with cents,
// rates with fractions, date-times of every second of some 30 years.
DbfRecordSpec FoxProRecord(uint32_t r) {
  const double rate = (r % 100000) / 7.0;
  uint64_t rateBits = 0;
  std::memcpy(&rateBits, &rate, sizeof rate);
  constexpr uint64_t JulianDayOf1990 = 2447893;
  const uint64_t seconds = uint64_t{r} * 997;
  const std::string stamp =
      LittleEndian(JulianDayOf1990 + seconds / 86400, 4) + LittleEndian(seconds % 86400 * 1000, 4);
  return {' ',
          {Names[r % 8] + std::string(" ") + std::to_string(r), Cities[r % 7], LittleEndian(r * 13u, 4),
           LittleEndian(uint64_t{r % 50000} * 125, 8), LittleEndian(rateBits, 8), stamp, Notes[r % 6]}};
}

// Names, cities, notes and numbers in turn, so that every field holds text
// of the kind a real table has.
DbfRecordSpec WideRecord(uint32_t r) {
  DbfRecordSpec record{' ', {}};
  for (uint32_t k = 0; k < WideFieldCount; ++k) {
    switch (k % 4) {
      case 0:
        record.Values.push_back(Names[(r + k) % 8]);
        break;
      case 1:
        record.Values.push_back(Cities[(r + k) % 7]);
        break;
      case 2:
        record.Values.push_back(Notes[(r + k) % 6]);
        break;
      default:
        record.Values.push_back(std::to_string(r * 7 + k));
        break;
    }
  }
  return record;
}

DbfRecordSpec MemoRecord(uint32_t) { return {' ', {std::string(89, 'x'), "         1"}}; }

// A .DBT of two 512-byte blocks: the header (next free block 3), and block
// 1 that every record points to, empty.
void WriteMemoFile(const std::string& tablePath) {
  const std::string memoPath = tablePath.substr(0, tablePath.size() - 4) + ".DBT";
  std::ofstream memo(memoPath, std::ios::binary | std::ios::trunc);
  const std::string blocks = std::string(1, '\x03') + std::string(1023, '\0');
  if (!memo.write(blocks.data(), static_cast<std::streamsize>(blocks.size()))) {
    std::fprintf(stderr, "bench: cannot write %s\n", memoPath.c_str());
    std::exit(1);
  }
}

}  // namespace

void WriteBenchTable(const std::string& path, uint32_t records, BenchLayout layout) {
  const auto recordAt = layout == BenchLayout::Wide     ? WideRecord
                        : layout == BenchLayout::FoxPro ? FoxProRecord
                        : layout == BenchLayout::Memo   ? MemoRecord
                                                        : NarrowRecord;
  if (!LayoutOf(layout).WriteStreamed(path, records, recordAt)) {
    std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  if (layout == BenchLayout::Memo) WriteMemoFile(path);
}

uint64_t BenchTableSize(uint32_t records, BenchLayout layout) {
  const DbfBuilder table = LayoutOf(layout);
  return table.HeaderSize() + uint64_t{table.RecordSize()} * records + 1u;
}

uint16_t BenchHeaderSize(BenchLayout layout) { return LayoutOf(layout).HeaderSize(); }
uint16_t BenchRecordSize(BenchLayout layout) { return LayoutOf(layout).RecordSize(); }

std::string EnsureBenchTable(const std::string& folder, const std::string& stem, uint32_t records, BenchLayout layout) {
  std::filesystem::create_directories(folder);
  const std::string path = (std::filesystem::path(folder) / (stem + std::to_string(records) + ".DBF")).string();
  std::error_code error;
  if (std::filesystem::file_size(path, error) != BenchTableSize(records, layout) || error)
    WriteBenchTable(path, records, layout);
  return path;
}

// The process's peak resident memory in KiB, from /proc; 0 where unknown.
long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}
