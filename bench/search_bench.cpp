// Times the search through large tables against reading the same file with
// cat: each case runs through the whole program on the scripted back end,
// from the F7 key to the box or the redraw that ends the search. The cases
// are texts of rare bytes, texts made only of a table's commonest bytes
// (blanks, digits, one letter), texts as long as the prompt takes, a text
// found only in the last record, on a table of 100-byte records, on the
// same with a .cpg file saying UTF-8, on one of 40 fields of 25 bytes, and
// on a Visual FoxPro table with integer, currency, double and date-time
// fields (texts no value of them can show, and texts they can).
//
//   search_bench [records] [folder] [search-only | cold] [runs]
//
// Defaults: 1000000 records (the wide table gets a tenth as many), in the
// temp folder, 5 runs. cat FILE > /dev/null and the search take turns, run
// after run; each case prints the medians and the median of the runs'
// ratios, against its target, and the program's peak memory at the end;
// "search-only" leaves out cat, so that /usr/bin/time -v measures the
// program alone; "cold" drops the table from the page cache before each
// cat and each search, so that both read it from the disk.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/program.h"
#include "bench/bench_table.h"
#include "platform/bios_keys.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// One run of a shell command.
double TimeCommand(const std::string& command) {
  const Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) == -1) return -1;
  return SecondsOf(Clock::now() - start);
}

// The file's pages out of the page cache (only this file's: other work on
// the machine keeps its cache), so that the next read comes from the disk.
void DropFromCache(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return;
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  close(descriptor);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    // The box cuts a long text, so only the start of the words is looked for.
    if (ScreenDump().find("\" Not Fou") != std::string::npos) SawNotFound = true;
    const uint16_t key = ScriptedBackend::WaitForKey();
    WaitEnds.push_back(Clock::now());
    return key;
  }
};

struct SearchCase {
  const char* Name;
  std::string Text;
  bool InLastRecord;  // found in the last record; otherwise found nowhere
  double Target;      // the most times cat the search may take
};

// The program's search over the table: F7, the text, Enter; then, past
// every poll of the scan, Enter for the not-found box and F10. Returns the
// seconds from taking F7 to the next key wait, or -1 when the search did
// not end as the case says.
double TimeProgramSearch(const std::string& path, const SearchCase& c, int32_t records) {
  TimingBackend backend;
  backend.RecordSnapshots = false;
  backend.Key(KeyF7).Type(c.Text).Key(KeyEnter);
  backend.AfterPolls(std::numeric_limits<uint64_t>::max());
  if (!c.InLastRecord) backend.Key(KeyEnter);
  backend.Key(KeyF10);
  InstallBackend(&backend);
  ResetPc();
  ResetProgramState();
  const int code = RunProgram({path});
  const bool ended = code == 0 && (c.InLastRecord ? App.RecordNo == records : backend.SawNotFound);
  ResetProgramState();
  InstallBackend(nullptr);
  // Waits: 0 the main loop (F7), then the typed text and Enter in the
  // prompt, then the box or the main loop.
  const size_t firstKey = 0;
  const size_t endWait = 2 + c.Text.size();
  if (!ended || backend.WaitStarts.size() <= endWait) return -1;
  return SecondsOf(backend.WaitStarts[endWait] - backend.WaitEnds[firstKey]);
}

// The last record's first field after the deletion flag gets the text
// (the rest of the field blank), so that only that record holds it.
void MarkLastRecord(const std::string& path, uint32_t records, BenchLayout layout, const std::string& text,
                    size_t fieldOffset, size_t fieldLength) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const uint64_t recordSize = BenchRecordSize(layout);
  file.seekp(static_cast<std::streamoff>(BenchHeaderSize(layout) + recordSize * (records - 1) + fieldOffset));
  std::string value = text;
  value.resize(fieldLength, ' ');
  file.write(value.data(), static_cast<std::streamsize>(value.size()));
}

struct TableRun {
  const char* Name;
  std::string Path;
  uint32_t Records;
  std::vector<SearchCase> Cases;
};

constexpr double PlainTarget = 1.3;
constexpr double NoValueTarget = 1.5;  // FoxPro, a text no binary value can show
constexpr double AnyTextTarget = 3;    // FoxPro, any text

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000u;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "dorvex-bench";
  const bool searchOnly = argc > 3 && std::string(argv[3]) == "search-only";
  const bool cold = argc > 3 && std::string(argv[3]) == "cold";
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const uint32_t wideRecords = std::max<uint32_t>(1, records / 10);

  const std::string lastText = "the very last one";
  TableRun narrow{"100-byte records", EnsureBenchTable(folder.string(), "SEARCH", records), records, {}};
  MarkLastRecord(narrow.Path, records, BenchLayout::Narrow, lastText, 51, 25);  // NOTE
  narrow.Cases = {
      {"rare bytes", "QZXWV-none", false, PlainTarget},
      {"one letter and blanks", "A A A A", false, PlainTarget},
      {"one letter and blanks, short", "V V V", false, PlainTarget},
      {"digits and blanks", "1 1 1 1 1", false, PlainTarget},
      {"27 blanks and a digit (across fields)", std::string(27, ' ') + "7", false, PlainTarget},
      {"28 characters, name-like", "Anna Karlsson 12345678901234", false, PlainTarget},
      {"found in the last record", lastText, true, PlainTarget},
  };
  // The same records in a table whose .cpg file says UTF-8.
  TableRun utf8{"100-byte records, UTF-8 (.cpg)", EnsureBenchTable(folder.string(), "SEARCHUTF", records), records, {}};
  MarkLastRecord(utf8.Path, records, BenchLayout::Narrow, lastText, 51, 25);
  {
    std::ofstream cpg(utf8.Path.substr(0, utf8.Path.size() - 4) + ".cpg");
    cpg << "UTF-8\n";
  }
  utf8.Cases = {
      {"rare bytes", "QZXWV-none", false, PlainTarget},
      {"one letter and blanks", "A A A A", false, PlainTarget},
      {"digits and blanks", "1 1 1 1 1", false, PlainTarget},
      {"found in the last record", lastText, true, PlainTarget},
  };
  TableRun wide{"1001-byte records (40 C(25))",
                EnsureBenchTable(folder.string(), "SEARCHWIDE", wideRecords, BenchLayout::Wide),
                wideRecords,
                {}};
  MarkLastRecord(wide.Path, wideRecords, BenchLayout::Wide, lastText, 1, 25);
  wide.Cases = {
      {"rare bytes", "QZXWV-none", false, PlainTarget},
      {"one letter and blanks", "A A A A", false, PlainTarget},
      {"28 characters, name-like", "Fatima Haddad 1234567890123", false, PlainTarget},
      {"found in the last record", lastText, true, PlainTarget},
  };
  TableRun foxPro{"Visual FoxPro, 100-byte records with I, Y, B, T",
                  EnsureBenchTable(folder.string(), "SEARCHFOX", records, BenchLayout::FoxPro),
                  records,
                  {}};
  MarkLastRecord(foxPro.Path, records, BenchLayout::FoxPro, lastText, 1, 30);  // NAME
  foxPro.Cases = {
      {"rare bytes (no value shows them)", "QZXWV-none", false, NoValueTarget},
      {"one letter and blanks (no value)", "A A A A", false, NoValueTarget},
      {"found in the last record (no value)", lastText, true, NoValueTarget},
      {"digits and blanks (no value's layout)", "1 1 1 1 1", false, NoValueTarget},
      {"digits (integers, doubles as text)", "99999999", false, AnyTextTarget},
      {"a date no calendar has (date-times)", "02/30/20", false, AnyTextTarget},
      {"a number with its point (doubles)", "0.123456789", false, AnyTextTarget},
  };

  const long memoryBefore = PeakMemoryKiB();
  bool allEnded = true;
  bool allWithin = true;
  for (const TableRun& table : {narrow, utf8, wide, foxPro}) {
    const std::string quoted = "'" + table.Path + "'";
    const std::string cat = "cat " + quoted + " > /dev/null";
    TimeCommand(cat);  // warms the cache
    std::printf("%s: %s, %u records\n", table.Name, table.Path.c_str(), table.Records);
    for (const SearchCase& c : table.Cases) {
      std::vector<double> cats, searches, ratios;
      for (int run = 0; run < runs; ++run) {
        if (cold) DropFromCache(table.Path);
        const double catSeconds = searchOnly ? 0 : TimeCommand(cat);
        if (cold) DropFromCache(table.Path);
        const double seconds = TimeProgramSearch(table.Path, c, static_cast<int32_t>(table.Records));
        if (seconds < 0) allEnded = false;
        cats.push_back(catSeconds);
        searches.push_back(seconds);
        if (!searchOnly) ratios.push_back(seconds / catSeconds);
      }
      std::printf("  %-40s %8.3f s", c.Name, Median(searches));
      if (!searchOnly) {
        const double ratio = Median(ratios);
        const bool within = ratio <= c.Target;
        allWithin = allWithin && within;
        std::printf("  cat %7.3f s  %5.2f x cat (target %.1f: %s)", Median(cats), ratio, c.Target,
                    within ? "met" : "MISSED");
      }
      std::printf("\n");
    }
  }
  const long memoryAfter = PeakMemoryKiB();
  std::printf("peak memory %8ld KiB (%ld KiB before the searches)\n", memoryAfter, memoryBefore);
  if (!searchOnly) std::printf("targets (medians of %d runs): %s\n", runs, allWithin ? "all met" : "MISSED");
  if (!allEnded) {
    std::printf("a search did not end as its case says (not-found box, or the last record found)\n");
    return 1;
  }
  return 0;
}
