// Times the two changes that wait for the disk: an edit written back (the
// record's lock, its bytes read again, written, fdatasync) and an append
// (the header lock, the header and size read again, the record written
// marked deleted, the count, the flag cleared, an fdatasync after each), on
// a table of 1,000 records in the folder given (default $TMPDIR or /tmp -
// put it on the disk you care about: on tmpfs an fdatasync costs nothing).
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

#include "table/base.h"
#include "tools/dbf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (const double value : ms) sum += value;
  std::printf("%-8s %4zu times: median %7.3f ms, 90%% %7.3f ms, mean %7.3f ms\n", what, ms.size(), ms[ms.size() / 2],
              ms[ms.size() * 9 / 10], sum / static_cast<double>(ms.size()));
}

std::vector<double> Timed(int times, const std::function<void(int)>& change) {
  std::vector<double> ms;
  for (int i = 0; i < times; ++i) {
    const auto start = Clock::now();
    change(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = argc > 1 ? argv[1] : (tmp != nullptr ? tmp : "/tmp");
  const int changes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const std::string path = folder + "/durable_write_bench.dbf";
  NumberedTable(1000).WriteTo(path);

  Base base;
  if (OpenBase(base, path) != BaseError::Ok) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  std::printf("table %s, records of %u bytes\n", path.c_str(), base.RecordSize);
  const std::vector<double> edits = Timed(changes, [&](int i) {
    ReadRecord(base, 1 + i % 1000);
    const std::vector<uint8_t> seen = base.RecordBuffer;
    base.RecordBuffer[1] = static_cast<uint8_t>('A' + i % 26);
    WriteRecord(base, 1 + i % 1000, seen);
  });
  const std::vector<double> appends = Timed(changes, [&](int) { AppendRecord(base); });
  const bool failed = TableEngine.LastError != BaseError::Ok || base.Refused != WriteRefusal::None;
  CloseBase(base);
  std::filesystem::remove(path);
  Report("edit", edits);
  Report("append", appends);
  return failed ? 1 : 0;
}
