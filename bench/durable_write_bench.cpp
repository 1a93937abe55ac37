// Times the two changes that wait for the disk: an edit written back (the
// record's lock, its bytes read again, written, fdatasync) and an append
// (the header lock, the header and size read again, the record written
// marked deleted, the count, the flag cleared, an fdatasync after each), on
// a table of 1,000 records in the folder given (default $TMPDIR or /tmp -
// put it on the disk you care about: on tmpfs an fdatasync costs nothing),
// each without and with the journal (its entry appended and committed
// first: one fdatasync more), the two tables taking turns; then the
// journal's bytes per change.
//
//   durable_write_bench [folder] [changes]      (defaults: $TMPDIR, 200)
//
// Prints the median, the 90th percentile and the mean of each, in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/journal.h"
#include "tools/dbf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Prints the figures and returns the median.
double Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (const double value : ms) sum += value;
  std::printf("%-14s %4zu times: median %7.3f ms, 90%% %7.3f ms, mean %7.3f ms\n", what, ms.size(), ms[ms.size() / 2],
              ms[ms.size() * 9 / 10], sum / static_cast<double>(ms.size()));
  return ms[ms.size() / 2];
}

// One table of the run: opened, with or without its journal.
struct BenchTable {
  std::string Path;
  Base Table;
  bool Journaled = false;
};

bool OpenBenchTable(BenchTable& bench, const std::string& path, bool journaled) {
  bench.Path = path;
  bench.Journaled = journaled;
  NumberedTable(1000).WriteTo(path);
  if (OpenBase(bench.Table, path) != BaseError::Ok) return false;
  return !journaled || !OpenJournal(bench.Table).Unwritable;
}

void Edit(BenchTable& bench, int i) {
  Base& base = bench.Table;
  ReadRecord(base, 1 + i % 1000);
  const std::vector<uint8_t> seen = base.RecordBuffer;
  base.RecordBuffer[1] = static_cast<uint8_t>(seen[1] == 'A' + i % 26 ? 'a' + i % 26 : 'A' + i % 26);
  WriteRecord(base, 1 + i % 1000, seen);
}

uint64_t JournalSize(const BenchTable& bench) {
  uint64_t size = 0;
  if (bench.Table.Journal.IsOpen) DosFileSize(bench.Table.Journal.Handle, size);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = argc > 1 ? argv[1] : (tmp != nullptr ? tmp : "/tmp");
  const int changes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  // The journal on the same disk as the table, never in the user's home.
  const std::string state = folder + "/durable_write_bench_state";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  std::filesystem::remove_all(state);

  BenchTable plain, journaled;
  if (!OpenBenchTable(plain, folder + "/durable_write_bench.dbf", false) ||
      !OpenBenchTable(journaled, folder + "/durable_write_bench_journaled.dbf", true)) {
    std::fprintf(stderr, "cannot open the tables or the journal in %s\n", folder.c_str());
    return 1;
  }
  std::printf("tables in %s, records of %u bytes; journal in %s\n", folder.c_str(), plain.Table.RecordSize,
              state.c_str());
  // The two tables take turns, so that both see the same disk.
  std::vector<double> edits, journaledEdits, appends, journaledAppends;
  const auto timedOnce = [](std::vector<double>& into, const std::function<void()>& change) {
    const auto start = Clock::now();
    change();
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  for (int i = 0; i < changes; ++i) {
    timedOnce(edits, [&] { Edit(plain, i); });
    timedOnce(journaledEdits, [&] { Edit(journaled, i); });
  }
  const uint64_t afterEdits = JournalSize(journaled);
  for (int i = 0; i < changes; ++i) {
    timedOnce(appends, [&] { AppendRecord(plain.Table); });
    timedOnce(journaledAppends, [&] { AppendRecord(journaled.Table); });
  }
  const uint64_t afterAppends = JournalSize(journaled);
  const bool failed = TableEngine.LastError != BaseError::Ok || plain.Table.Refused != WriteRefusal::None ||
                      journaled.Table.Refused != WriteRefusal::None;
  CloseBase(plain.Table);
  CloseBase(journaled.Table);
  std::filesystem::remove(plain.Path);
  std::filesystem::remove(journaled.Path);
  std::filesystem::remove_all(state);
  const double edit = Report("edit", edits);
  const double journaledEdit = Report("edit+journal", journaledEdits);
  const double append = Report("append", appends);
  const double journaledAppend = Report("append+journal", journaledAppends);
  std::printf("journal / no journal, medians: edit %.2fx, append %.2fx (target: at most 2x)\n", journaledEdit / edit,
              journaledAppend / append);
  std::printf("journal bytes per change: edit %.0f, append %.0f\n", static_cast<double>(afterEdits) / changes,
              static_cast<double>(afterAppends - afterEdits) / changes);
  return failed ? 1 : 0;
}
