// Times opening a table and shows what an open table holds in memory: for
// the table named on the command line (a copy of it, as the open is for
// writing) and for a table of a million records written on the spot, to
// show that neither time nor memory depends on the number of records.
//
//   open_bench [table.dbf] [opens]      (defaults: no table of one's own, 2000)
//
// Prints, per table: records, fields, the mean open+close time, the bytes
// held by the open Base and the process's peak memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_table.h"
#include "table/base.h"

namespace {

using Clock = std::chrono::steady_clock;

// A dBASE III table of one 23-byte character field and count records.
void WriteLargeTable(const std::string& path, uint32_t count) {
  std::string header(65, '\0');
  header[0] = 0x03;
  header[1] = 93;
  header[2] = 5;
  header[3] = 7;
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  header[8] = 65;
  header[10] = 24;
  header.replace(32, 4, "TEXT");
  header[43] = 'C';
  header[48] = 23;
  header[64] = 0x0D;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header;
  const std::string record = " " + std::string(23, 'r');
  for (uint32_t i = 0; i < count; ++i) out << record;
  out << '\x1A';
}

void Measure(const char* label, const std::string& path, int opens) {
  Base base;
  if (OpenBase(base, path) != BaseError::Ok) {
    std::printf("%-24s cannot be opened: %s\n", label, BaseErrorText(TableEngine.LastError));
    return;
  }
  const size_t held = base.Fields.capacity() * sizeof(FieldDesc) + base.RecordBuffer.capacity();
  std::printf("%-24s %9d records %4u fields, Base holds %7zu bytes\n", label, base.RecordCount, base.FieldCount, held);
  CloseBase(base);

  const auto start = Clock::now();
  for (int i = 0; i < opens; ++i) {
    OpenBase(base, path);
    CloseBase(base);
  }
  const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / opens;
  std::printf("%-24s open+close %8.1f us (mean of %d), peak memory %ld KiB\n", label, micros, opens, PeakMemoryKiB());
}

}  // namespace

int main(int argc, char** argv) {
  const int opens = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dorvex_open_bench";
  std::filesystem::create_directories(folder);
  std::printf("peak memory at start %ld KiB\n", PeakMemoryKiB());

  if (argc > 1) {
    const std::filesystem::path copy = folder / "given.dbf";
    std::filesystem::copy_file(argv[1], copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    Measure(std::filesystem::path(argv[1]).filename().c_str(), copy.string(), opens);
  }
  const std::string large = (folder / "million.dbf").string();
  WriteLargeTable(large, 1000000);
  Measure("million.dbf", large, opens);
  std::filesystem::remove_all(folder);
  return 0;
}
