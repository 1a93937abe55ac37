// The benchmarks' table, streamed through the shared table writer.
#include "bench/bench_table.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/dbf_builder.h"

namespace {

// 1 + 30 + 20 + 25 + 5 + 10 + 8 + 1 = 100 bytes a record.
DbfBuilder BenchLayout() {
  DbfBuilder table;
  table.Fields = {
      {"NAME", 'C', 30, 0},   {"CITY", 'C', 20, 0}, {"NOTE", 'C', 25, 0},  {"CODE", 'C', 5, 0},
      {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0},
  };
  return table;
}

DbfRecordSpec BenchRecord(uint32_t r) {
  static const char* const Names[] = {"Anna Karlsson", "Boris Petrov",  "Chen Wei",    "Dora Lind",
                                      "Emil Novak",    "Fatima Haddad", "Gustav Berg", "Hana Sato"};
  static const char* const Cities[] = {"Oslo", "Riga", "Lyon", "Graz", "Porto", "Turku", "Brno"};
  static const char* const Notes[] = {"paid in full", "second reminder", "call back", "", "moved away", "new customer"};
  char amount[32];
  std::snprintf(amount, sizeof amount, "%10.2f", (r % 100000) / 7.0);
  char born[32];
  std::snprintf(born, sizeof born, "%04u%02u%02u", 1950 + r % 60, 1 + r % 12, 1 + r % 28);
  return {' ',
          {Names[r % 8] + std::string(" ") + std::to_string(r), Cities[r % 7], Notes[r % 6], std::to_string(r % 99991),
           amount, born, (r % 2) ? "T" : "F"}};
}

}  // namespace

void WriteBenchTable(const std::string& path, uint32_t records) {
  if (!BenchLayout().WriteStreamed(path, records, BenchRecord)) {
    std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

uint64_t BenchTableSize(uint32_t records) {
  const DbfBuilder layout = BenchLayout();
  return layout.HeaderSize() + uint64_t{layout.RecordSize()} * records + 1u;
}

std::string EnsureBenchTable(const std::string& folder, const std::string& stem, uint32_t records) {
  std::filesystem::create_directories(folder);
  const std::string path = (std::filesystem::path(folder) / (stem + std::to_string(records) + ".DBF")).string();
  std::error_code error;
  if (std::filesystem::file_size(path, error) != BenchTableSize(records) || error) WriteBenchTable(path, records);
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
