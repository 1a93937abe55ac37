// Times a 10 GB table through the whole program on the scripted back end: a
// sparse file of 100,000,000 records of 100 bytes (the first and the last
// written), opened, Ctrl-End, then Ctrl-Home and F7 to the text in the last
// record, against `cat FILE > /dev/null` of the same file in the same run.
//
//   large_table_bench [folder] [runs]
//
// Defaults: the temp folder, 3 runs; the medians are printed. The file is
// removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/program.h"
#include "bench/bench_table.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"
#include "tools/dbf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t Count = 100000000;
constexpr uint16_t RecordSize = 100;
const std::string Needle = "the needle at the end";

double SecondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

class TimingBackend : public ScriptedBackend {
 public:
  std::vector<Clock::time_point> WaitStarts;
  std::vector<Clock::time_point> WaitEnds;

  uint16_t WaitForKey() override {
    WaitStarts.push_back(Clock::now());
    const uint16_t key = ScriptedBackend::WaitForKey();
    WaitEnds.push_back(Clock::now());
    return key;
  }
};

struct Times {
  double Open = 0;
  double LastRecord = 0;
  double Search = 0;
  bool Found = false;
};

Times RunOnce(const std::string& path) {
  TimingBackend backend;
  backend.RecordSnapshots = false;
  backend.Key(KeyCtrlEnd).Key(KeyCtrlHome).Key(KeyF7).Type(Needle).Key(KeyEnter);
  backend.AfterPolls(~uint64_t{0});
  backend.Key(KeyF10);
  InstallBackend(&backend);
  ResetPc();
  ResetProgramState();
  const Clock::time_point start = Clock::now();
  const int code = RunProgram({path});
  Times times;
  times.Found = code == 0 && App.RecordNo == static_cast<int32_t>(Count);
  ResetProgramState();
  InstallBackend(nullptr);
  // Waits: 0 the first screen (Ctrl-End), 1 Ctrl-Home, 2 F7, then the
  // text and Enter in the prompt, then the found record.
  const size_t enter = 3 + Needle.size();
  if (backend.WaitStarts.size() <= enter + 1) return times;
  times.Open = SecondsOf(backend.WaitStarts[0] - start);
  times.LastRecord = SecondsOf(backend.WaitStarts[1] - backend.WaitEnds[0]);
  times.Search = SecondsOf(backend.WaitStarts[enter + 1] - backend.WaitEnds[enter]);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "dorvex-bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "SPARSE10G.DBF").string();
  DbfBuilder table;
  table.Fields = {{"TEXT", 'C', RecordSize - 1, 0}};
  table.Records = {{' ', {"first"}}};
  if (table.WriteSparse(path, Count, RecordSize) == 0) {
    std::printf("no sparse file of 10 GB in %s\n", folder.c_str());
    return 1;
  }
  std::string last = " " + Needle;
  last.resize(RecordSize, ' ');
  WriteBytesAt(path, table.HeaderSize() + uint64_t{Count - 1} * RecordSize, last);

  const std::string cat = "cat '" + path + "' > /dev/null";
  if (std::system(cat.c_str()) != 0) return 1;  // the pages into the cache
  std::vector<double> cats, opens, lasts, searches, ratios;
  bool allFound = true;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    if (std::system(cat.c_str()) != 0) return 1;
    cats.push_back(SecondsOf(Clock::now() - start));
    const Times times = RunOnce(path);
    allFound = allFound && times.Found;
    opens.push_back(times.Open);
    lasts.push_back(times.LastRecord);
    searches.push_back(times.Search);
    ratios.push_back(times.Search / cats.back());
  }
  std::filesystem::remove(path);
  std::printf("10 GB sparse table, %u records of %u bytes (medians of %d runs):\n", Count, RecordSize, runs);
  std::printf("  open to the first screen %10.3f s\n", Median(opens));
  std::printf("  Ctrl-End                 %10.3f s\n", Median(lasts));
  std::printf("  F7 to the last record    %10.3f s   cat %7.3f s   %5.2f x cat\n", Median(searches), Median(cats),
              Median(ratios));
  std::printf("peak memory %8ld KiB\n", PeakMemoryKiB());
  if (!allFound) {
    std::printf("the search did not end on the last record\n");
    return 1;
  }
  return 0;
}
