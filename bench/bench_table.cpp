// The benchmarks' tables, written in chunks.
#include "bench/bench_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct BenchField {
  std::string Name;
  char Type;
  uint8_t Length;
  uint8_t Decimals;
};

// 1 + 30 + 20 + 25 + 5 + 10 + 8 + 1 = 100 bytes a record.
const std::vector<BenchField> NarrowFields = {
    {"NAME", 'C', 30, 0},   {"CITY", 'C', 20, 0}, {"NOTE", 'C', 25, 0},  {"CODE", 'C', 5, 0},
    {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0},
};

constexpr int WideFieldCount = 40;
constexpr uint8_t WideFieldLength = 25;

std::vector<BenchField> WideFields() {
  std::vector<BenchField> fields;
  for (int i = 1; i <= WideFieldCount; ++i) fields.push_back({"TEXT" + std::to_string(i), 'C', WideFieldLength, 0});
  return fields;
}

const std::vector<BenchField>& FieldsOf(BenchLayout layout) {
  static const std::vector<BenchField> wide = WideFields();
  return layout == BenchLayout::Wide ? wide : NarrowFields;
}

void PutLong(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

const char* const Names[] = {"Anna Karlsson", "Boris Petrov",  "Chen Wei",    "Dora Lind",
                             "Emil Novak",    "Fatima Haddad", "Gustav Berg", "Hana Sato"};
const char* const Cities[] = {"Oslo", "Riga", "Lyon", "Graz", "Porto", "Turku", "Brno"};
const char* const Notes[] = {"paid in full", "second reminder", "call back", "", "moved away", "new customer"};

void AppendNarrowRecord(std::string& chunk, uint32_t r) {
  char number[32];
  chunk += Padded(Names[r % 8] + std::string(" ") + std::to_string(r), 30);
  chunk += Padded(Cities[r % 7], 20);
  chunk += Padded(Notes[r % 6], 25);
  chunk += Padded(std::to_string(r % 99991), 5);
  std::snprintf(number, sizeof number, "%10.2f", (r % 100000) / 7.0);
  chunk += number;
  std::snprintf(number, sizeof number, "%04u%02u%02u", 1950 + r % 60, 1 + r % 12, 1 + r % 28);
  chunk += number;
  chunk += (r % 2) ? 'T' : 'F';
}

// Names, cities, notes and numbers in turn, so that every field holds text
// of the kind a real table has.
void AppendWideRecord(std::string& chunk, uint32_t r) {
  for (uint32_t k = 0; k < WideFieldCount; ++k) {
    std::string value;
    switch (k % 4) {
      case 0:
        value = Names[(r + k) % 8];
        break;
      case 1:
        value = Cities[(r + k) % 7];
        break;
      case 2:
        value = Notes[(r + k) % 6];
        break;
      default:
        value = std::to_string(r * 7 + k);
        break;
    }
    chunk += Padded(value, WideFieldLength);
  }
}

}  // namespace

// A dBASE III table of `records` records, written in chunks so that the
// generator's memory does not grow with the table.
void WriteBenchTable(const std::string& path, uint32_t records, BenchLayout layout) {
  const std::vector<BenchField>& fields = FieldsOf(layout);
  const size_t fieldCount = fields.size();
  const uint16_t headerSize = static_cast<uint16_t>(32 + 32 * fieldCount + 1);
  uint16_t recordSize = 1;
  for (const BenchField& field : fields) recordSize = static_cast<uint16_t>(recordSize + field.Length);

  std::string header(headerSize, '\0');
  header[0] = 0x03;
  header[1] = 93;
  header[2] = 5;
  header[3] = 7;
  PutLong(header, 4, records);
  PutWord(header, 8, headerSize);
  PutWord(header, 10, recordSize);
  for (size_t i = 0; i < fieldCount; ++i) {
    const size_t at = 32 + 32 * i;
    std::copy(fields[i].Name.begin(), fields[i].Name.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
    header[at + 11] = fields[i].Type;
    header[at + 16] = static_cast<char>(fields[i].Length);
    header[at + 17] = static_cast<char>(fields[i].Decimals);
  }
  header[headerSize - 1] = 0x0D;

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::string chunk;
  for (uint32_t r = 1; r <= records; ++r) {
    chunk += ' ';
    if (layout == BenchLayout::Wide) {
      AppendWideRecord(chunk, r);
    } else {
      AppendNarrowRecord(chunk, r);
    }
    if (chunk.size() >= (1u << 20) || r == records) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  out.put(0x1A);
}

uint64_t BenchTableSize(uint32_t records, BenchLayout layout) {
  const std::vector<BenchField>& fields = FieldsOf(layout);
  uint64_t recordSize = 1;
  for (const BenchField& field : fields) recordSize += field.Length;
  return 32u + 32u * fields.size() + 1u + recordSize * records + 1u;
}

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
