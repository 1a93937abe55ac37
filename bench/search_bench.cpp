// Times the search through a large table against reading the same file
// with cat and grep: a full scan that finds nothing, run through the whole
// program on the scripted back end, from the F7 key to the not-found box.
//
//   search_bench [records] [folder] [search-only]
//
// Defaults: 1000000 records, in the temp folder. Prints the times, the
// ratios and the program's peak memory; "search-only" leaves out cat and
// grep, so that /usr/bin/time -v measures the program alone.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string AbsentText = "QZXWV-none";

struct BenchField {
  const char* Name;
  char Type;
  uint8_t Length;
  uint8_t Decimals;
};

// 1 + 30 + 20 + 25 + 5 + 10 + 8 + 1 = 100 bytes a record.
const BenchField Fields[] = {
    {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"NOTE", 'C', 25, 0}, {"CODE", 'C', 5, 0},
    {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0},
};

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

// A dBASE III table of `records` records, written in chunks so that the
// generator's memory does not grow with the table.
void WriteTable(const std::string& path, uint32_t records) {
  const size_t fieldCount = std::size(Fields);
  const uint16_t headerSize = static_cast<uint16_t>(32 + 32 * fieldCount + 1);
  uint16_t recordSize = 1;
  for (const BenchField& field : Fields) recordSize = static_cast<uint16_t>(recordSize + field.Length);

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
    const std::string name = Fields[i].Name;
    std::copy(name.begin(), name.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
    header[at + 11] = Fields[i].Type;
    header[at + 16] = static_cast<char>(Fields[i].Length);
    header[at + 17] = static_cast<char>(Fields[i].Decimals);
  }
  header[headerSize - 1] = 0x0D;

  static const char* const Names[] = {"Anna Karlsson", "Boris Petrov", "Chen Wei", "Dora Lind",
                                      "Emil Novak", "Fatima Haddad", "Gustav Berg", "Hana Sato"};
  static const char* const Cities[] = {"Oslo", "Riga", "Lyon", "Graz", "Porto", "Turku", "Brno"};
  static const char* const Notes[] = {"paid in full", "second reminder", "call back", "",
                                      "moved away", "new customer"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::string chunk;
  char number[32];
  for (uint32_t r = 1; r <= records; ++r) {
    chunk += ' ';
    chunk += Padded(Names[r % 8] + std::string(" ") + std::to_string(r), 30);
    chunk += Padded(Cities[r % 7], 20);
    chunk += Padded(Notes[r % 6], 25);
    chunk += Padded(std::to_string(r % 99991), 5);
    std::snprintf(number, sizeof number, "%10.2f", (r % 100000) / 7.0);
    chunk += number;
    std::snprintf(number, sizeof number, "%04u%02u%02u", 1950 + r % 60, 1 + r % 12, 1 + r % 28);
    chunk += number;
    chunk += (r % 2) ? 'T' : 'F';
    if (chunk.size() >= (1u << 20) || r == records) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  out.put(0x1A);
}

double SecondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Best of three runs of a shell command.
double TimeCommand(const std::string& command) {
  double best = std::numeric_limits<double>::max();
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) == -1) return -1;
    best = std::min(best, SecondsOf(Clock::now() - start));
  }
  return best;
}

// The scripted back end with the moment of every key wait noted, and the
// not-found box checked where it waits.
class TimingBackend : public ScriptedBackend {
 public:
  std::vector<Clock::time_point> WaitStarts;
  std::vector<Clock::time_point> WaitEnds;
  bool SawNotFound = false;

  uint16_t WaitForKey() override {
    WaitStarts.push_back(Clock::now());
    if (ScreenText(21, 9, 38).find("Not Found !") != std::string::npos) SawNotFound = true;
    const uint16_t key = ScriptedBackend::WaitForKey();
    WaitEnds.push_back(Clock::now());
    return key;
  }
};

// The program's search over the table: F7, the text, Enter; the not-found
// box is closed by a key the scan cannot see; F10 ends. Returns the seconds
// from taking F7 to the box waiting for its key.
double TimeProgramSearch(const std::string& path, bool& sawNotFound) {
  TimingBackend backend;
  backend.RecordSnapshots = false;
  backend.Key(KeyF7).Type(AbsentText).Key(KeyEnter);
  backend.AfterPolls(std::numeric_limits<uint64_t>::max()).Key(KeyEnter).Key(KeyF10);
  InstallBackend(&backend);
  ResetPc();
  ResetProgramState();
  const int code = RunProgram({path});
  ResetProgramState();
  InstallBackend(nullptr);
  sawNotFound = backend.SawNotFound && code == 0;
  // Waits: 0 the main loop (F7), then the typed text and Enter in the
  // prompt, then the not-found box.
  const size_t firstKey = 0;
  const size_t boxWait = 2 + AbsentText.size();
  if (backend.WaitStarts.size() <= boxWait) return -1;
  return SecondsOf(backend.WaitStarts[boxWait] - backend.WaitEnds[firstKey]);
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

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000u;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "dorvex-bench";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / ("SEARCH" + std::to_string(records) + ".DBF")).string();

  std::cout << "table: " << path << ", " << records << " records of 100 bytes\n";
  if (!std::filesystem::exists(path) ||
      std::filesystem::file_size(path) != 32u + 32u * std::size(Fields) + 1u + 100ull * records + 1u) {
    WriteTable(path, records);
  }
  const long memoryBefore = PeakMemoryKiB();

  const bool searchOnly = argc > 3 && std::string(argv[3]) == "search-only";
  const std::string quoted = "'" + path + "'";
  TimeCommand("cat " + quoted + " > /dev/null");  // warms the cache
  const double cat = searchOnly ? 0 : TimeCommand("cat " + quoted + " > /dev/null");
  const double grep = searchOnly ? 0 : TimeCommand("grep -c -F '" + AbsentText + "' " + quoted + " > /dev/null");

  double search = std::numeric_limits<double>::max();
  bool allNotFound = true;
  for (int run = 0; run < 3; ++run) {
    bool sawNotFound = false;
    search = std::min(search, TimeProgramSearch(path, sawNotFound));
    allNotFound = allNotFound && sawNotFound;
  }
  const long memoryAfter = PeakMemoryKiB();

  std::printf("program search (F7)      %8.3f s\n", search);
  std::printf("peak memory              %8ld KiB (%ld KiB before the searches)\n", memoryAfter, memoryBefore);
  if (!searchOnly) {
    std::printf("cat FILE > /dev/null     %8.3f s   search = %5.2f x cat\n", cat, search / cat);
    std::printf("grep -c -F TEXT FILE     %8.3f s   search = %5.2f x grep\n", grep, search / grep);
    std::printf("target: search <= 4 x cat: %s\n", search <= 4 * cat ? "met" : "MISSED");
  }
  if (!allNotFound) {
    std::printf("the search did not end with the not-found box\n");
    return 1;
  }
  return 0;
}
