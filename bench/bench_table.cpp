// The benchmarks' tables, streamed through the shared table writer.
#include "bench/bench_table.h"

#include <cstdio>
#include <cstdlib>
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

// 1 + 30 + 20 + 25 + 5 + 10 + 8 + 1 = 100 bytes a record; or 40 C(25).
DbfBuilder LayoutOf(BenchLayout layout) {
  DbfBuilder table;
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

}  // namespace

void WriteBenchTable(const std::string& path, uint32_t records, BenchLayout layout) {
  if (!LayoutOf(layout).WriteStreamed(path, records, layout == BenchLayout::Wide ? WideRecord : NarrowRecord)) {
    std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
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
