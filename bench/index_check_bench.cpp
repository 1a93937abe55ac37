// index_check_bench make FOLDER RECORDS: a table like the xsharp TEST10K.DBF
// (FIRST, LAST, STATE, CITY, SALARY, ...; 120-byte records) of RECORDS
// records and three dBASE III indexes over it (LAST, STATE and the numeric
// SALARY), and a fourth, unique on LAST, written once and kept; prints the
// table's path. The indexes are built from sorted keys, leaves full, as a
// bulk load writes them. index_check_speed.sh times --check of the three
// against cat; index_update_speed.sh edits through them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/dbf_builder.h"

namespace {

const char* const Lasts[] = {"Smith",  "Jones", "Miller", "Davis", "Garcia", "Wilson", "Taylor", "Clark", "Lewis",
                             "Walker", "Young", "Allen",  "King",  "Wright", "Scott",  "Green",  "Baker", "Adams"};
const char* const States[] = {"AK", "AL", "AZ", "CA", "CO", "FL", "GA", "IL", "NY", "OR", "TX", "WA", "WI", "WY"};

uint32_t Mix(uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352d;
  n ^= n >> 15;
  n *= 0x846ca68b;
  return n ^ (n >> 16);
}

std::string Last(uint32_t n) { return std::string(Lasts[Mix(n) % 18]) + std::to_string(Mix(n + 7) % 1000); }
std::string State(uint32_t n) { return States[Mix(n * 3) % 14]; }
double Salary(uint32_t n) { return static_cast<double>(Mix(n * 5) % 100000) / 100.0; }
std::string SalaryText(uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%9.2f", Salary(n));
  return text;
}

struct Keyed {
  std::string Key;
  uint32_t Record;
};

void PutLong(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A dBASE III .ndx of sorted keys: full leaves, then branch levels up to
// one root, each block 512 bytes.
// unique: only the first record of each key is indexed.
void WriteNdx(const std::string& path, const std::string& expression, std::vector<Keyed>& keys, bool numeric,
              bool unique = false) {
  std::stable_sort(keys.begin(), keys.end(), [numeric](const Keyed& a, const Keyed& b) {
    if (!numeric) return a.Key < b.Key;
    double x = 0, y = 0;
    std::memcpy(&x, a.Key.data(), 8);
    std::memcpy(&y, b.Key.data(), 8);
    return x < y;
  });
  if (unique)
    keys.erase(std::unique(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.Key == b.Key; }),
               keys.end());
  const uint16_t keyLength = static_cast<uint16_t>(keys.front().Key.size());
  const uint16_t entry = static_cast<uint16_t>((keyLength + 8 + 3) / 4 * 4);
  const uint32_t perBlock = (512 - 8) / entry;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(std::string(512, '\0').data(), 512);
  uint32_t nextBlock = 1;
  struct Child {
    uint32_t Block;
    std::string LastKey;
  };
  std::vector<Child> level;
  for (size_t start = 0; start < keys.size(); start += perBlock) {
    const size_t count = std::min<size_t>(perBlock, keys.size() - start);
    std::string block(512, '\0');
    PutLong(block, 0, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      PutLong(block, 4 + i * entry + 4, keys[start + i].Record);
      block.replace(4 + i * entry + 8, keyLength, keys[start + i].Key);
    }
    out.write(block.data(), 512);
    level.push_back({nextBlock++, keys[start + count - 1].Key});
  }
  while (level.size() > 1) {
    std::vector<Child> above;
    for (size_t start = 0; start < level.size(); start += perBlock + 1) {
      const size_t count = std::min<size_t>(perBlock + 1, level.size() - start);
      std::string block(512, '\0');
      PutLong(block, 0, static_cast<uint32_t>(count - 1));
      for (size_t i = 0; i < count; ++i) {
        PutLong(block, 4 + i * entry, level[start + i].Block);
        if (i + 1 < count) block.replace(4 + i * entry + 8, keyLength, level[start + i].LastKey);
      }
      out.write(block.data(), 512);
      above.push_back({nextBlock++, level[start + count - 1].LastKey});
    }
    level.swap(above);
  }
  std::string header(512, '\0');
  PutLong(header, 0, level.front().Block);
  PutLong(header, 4, nextBlock);
  PutWord(header, 12, keyLength);
  PutWord(header, 14, static_cast<uint16_t>(perBlock));
  PutWord(header, 16, numeric ? 1 : 0);
  PutWord(header, 18, entry);
  header[23] = unique ? 1 : 0;
  header.replace(24, expression.size(), expression);
  out.seekp(0);
  out.write(header.data(), 512);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "make") {
    std::fprintf(stderr, "usage: index_check_bench make FOLDER RECORDS\n");
    return 4;
  }
  const std::string folder = argv[2];
  const uint32_t records = static_cast<uint32_t>(std::stoul(argv[3]));
  std::filesystem::create_directories(folder);
  const std::string table = folder + "/IDX" + std::to_string(records) + ".DBF";
  const std::string indexes[] = {
      folder + "/IDX" + std::to_string(records) + "L.NDX", folder + "/IDX" + std::to_string(records) + "S.NDX",
      folder + "/IDX" + std::to_string(records) + "P.NDX", folder + "/IDX" + std::to_string(records) + "U.NDX"};
  DbfBuilder builder;
  builder.Fields = {{"FIRST", 'C', 20, 0}, {"LAST", 'C', 20, 0}, {"STREET", 'C', 30, 0}, {"CITY", 'C', 30, 0},
                    {"STATE", 'C', 2, 0},  {"ZIP", 'C', 10, 0},  {"SALARY", 'N', 9, 2}};
  const uint64_t size = builder.HeaderSize() + static_cast<uint64_t>(builder.RecordSize()) * records + 1;
  bool ready = std::filesystem::exists(table) && std::filesystem::file_size(table) == size;
  for (const std::string& index : indexes) ready = ready && std::filesystem::exists(index);
  if (!ready) {
    builder.WriteStreamed(table, records, [](uint32_t n) {
      return DbfRecordSpec{' ',
                           {"First" + std::to_string(n % 977), Last(n), std::to_string(n) + " Main Street",
                            "Springfield", State(n), std::to_string(10000 + n % 89999), SalaryText(n)}};
    });
    std::vector<Keyed> keys(records);
    for (uint32_t n = 1; n <= records; ++n) {
      std::string last = Last(n);
      last.resize(20, ' ');
      keys[n - 1] = {last, n};
    }
    WriteNdx(indexes[0], "LAST", keys, false);
    for (uint32_t n = 1; n <= records; ++n) {
      std::string last = Last(n);
      last.resize(20, ' ');
      keys[n - 1] = {last, n};
    }
    WriteNdx(indexes[3], "LAST", keys, false, true);
    keys.resize(records);
    for (uint32_t n = 1; n <= records; ++n) keys[n - 1] = {State(n), n};
    WriteNdx(indexes[1], "STATE", keys, false);
    for (uint32_t n = 1; n <= records; ++n) {
      const double salary = std::stod(SalaryText(n));
      std::string key(8, '\0');
      std::memcpy(key.data(), &salary, 8);
      keys[n - 1] = {key, n};
    }
    WriteNdx(indexes[2], "SALARY", keys, true);
  }
  std::printf("%s\n", table.c_str());
  return 0;
}
