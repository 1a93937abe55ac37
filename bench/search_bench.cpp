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
#include "bench/bench_table.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string AbsentText = "QZXWV-none";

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

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000u;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "dorvex-bench";
  const std::string path = EnsureBenchTable(folder.string(), "SEARCH", records);

  std::cout << "table: " << path << ", " << records << " records of 100 bytes\n";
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
