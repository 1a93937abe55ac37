// Times the commands that keep indexes current, on a table and its indexes
// made by index_check_bench (copies: the commands change them):
//
//   index_update_bench time TABLE PLAIN_TABLE UNIQUE INDEX...
//     an edit of a key field (LAST) and an F9, each journaled and made
//     durable, through the INDEX files of TABLE, taking turns with the same
//     on PLAIN_TABLE (a copy) with no index; then
//     the unique rule's table search alone: a key edit through the UNIQUE
//     index (unique on LAST) that moves the only record holding a key off
//     it, so that the whole table is searched for the next holder, against
//     reading the table's file once (the bare read calls).
//   index_update_bench once edit|append TABLE INDEX...
//     one key edit or one F9, for strace to count its system calls.
//
// Medians (and the 90th percentile) in ms, as durable_write_bench prints
// them; the journal goes to a folder beside the table.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "table/base.h"
#include "table/index/table_indexes.h"
#include "table/journal.h"
#include "text/table_encoding.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t LastField = 2;  // LAST C(20)
constexpr int Changes = 60;

double Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s %3zu times: median %8.3f ms, 90%% %8.3f ms\n", what, ms.size(), ms[ms.size() / 2],
              ms[ms.size() * 9 / 10]);
  return ms[ms.size() / 2];
}

double Timed(const std::function<bool()>& change) {
  const auto start = Clock::now();
  if (!change()) {
    std::fprintf(stderr, "a command failed or was refused\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Opened {
  Base Table;
  IndexedTable Described;
  TableIndexes Indexes;
};

bool OpenFiles(Opened& opened, const std::string& path, const std::vector<std::string>& indexes) {
  const std::string state = std::filesystem::path(path).parent_path().string() + "/index_update_bench_state";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  if (OpenBase(opened.Table, path) != BaseError::Ok || OpenJournal(opened.Table).Unwritable) return false;
  opened.Described = DescribedTable(opened.Table, path, *EncodingOfNumber(DefaultCodePage()));
  // No index named: none at all (the folder is not looked at).
  if (indexes.empty()) return true;
  opened.Indexes = FindTableIndexes(opened.Described, indexes);
  if (opened.Indexes.Indexes.size() != indexes.size()) return false;
  opened.Table.Indexes = &opened.Indexes;
  return true;
}

bool Open(Opened& opened, const std::string& path, const std::vector<std::string>& indexes) {
  if (OpenFiles(opened, path, indexes)) return true;
  std::fprintf(stderr, "%s or its indexes do not open\n", path.c_str());
  return false;
}

void Close(Opened& opened) {
  CloseTableIndexes(opened.Indexes);
  CloseJournal(opened.Table);
  CloseBase(opened.Table);
}

// Record n's LAST made text (blank-padded); false when not written.
bool EditLast(Base& base, int32_t n, const std::string& text) {
  if (ReadRecord(base, n) != BaseError::Ok) return false;
  const std::vector<uint8_t> seen = base.RecordBuffer;
  const FieldDesc& field = base.Field(LastField);
  std::string value = text;
  value.resize(field.Length, ' ');
  std::copy(value.begin(), value.end(), base.RecordBuffer.begin() + field.Offset);
  return WriteRecord(base, n, seen) == BaseError::Ok && base.Refused == WriteRefusal::None;
}

bool Append(Base& base) { return AppendRecord(base) == BaseError::Ok && base.Refused == WriteRefusal::None; }

// Record numbers spread over the table, the same in every run.
int32_t Spread(const Base& base, int i) {
  return static_cast<int32_t>(1 + (static_cast<uint64_t>(i) * 2654435761u) % static_cast<uint32_t>(base.RecordCount));
}

// Reading the whole file once, 1 MB a call.
double ReadWhole(const std::string& path) {
  return Timed([&path] {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    std::vector<char> buffer(1 << 20);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    return close(fd) == 0;
  });
}

int TimeAll(const std::string& table, const std::string& plainTable, const std::string& unique,
            const std::vector<std::string>& indexes) {
  std::vector<double> edits, appends, plainEdits, plainAppends, searches, reads;
  {
    // The two tables take turns, so that both see the same disk.
    Opened opened, plain;
    if (!Open(opened, table, indexes) || !Open(plain, plainTable, {})) return 1;
    std::printf("%s: %d records, %zu indexes; %s: none\n", table.c_str(), opened.Table.RecordCount, indexes.size(),
                plainTable.c_str());
    for (int i = 0; i < Changes; ++i) {
      const int32_t record = Spread(opened.Table, i);
      const std::string value = "Edited" + std::to_string(i);
      edits.push_back(Timed([&] { return EditLast(opened.Table, record, value); }));
      plainEdits.push_back(Timed([&] { return EditLast(plain.Table, record, value); }));
    }
    for (int i = 0; i < Changes; ++i) {
      appends.push_back(Timed([&] { return Append(opened.Table); }));
      plainAppends.push_back(Timed([&] { return Append(plain.Table); }));
    }
    Close(opened);
    Close(plain);
  }
  {
    Opened opened;
    if (!Open(opened, table, {unique})) return 1;
    const int32_t lonely = opened.Table.RecordCount / 2;
    for (int i = 0; i < 5; ++i) {
      // The record takes a key no other record has (it becomes its holder),
      // then leaves it: the whole table is searched for another holder.
      if (!EditLast(opened.Table, lonely, "Lonely" + std::to_string(i))) return 1;
      searches.push_back(Timed([&] { return EditLast(opened.Table, lonely, "Lonely" + std::to_string(i) + "x"); }));
      reads.push_back(ReadWhole(table));
    }
    Close(opened);
  }
  const double edit = Report("key edit, 3 tags", edits);
  const double plainEdit = Report("the same edit, no index", plainEdits);
  const double append = Report("F9, 3 tags", appends);
  const double plainAppend = Report("F9, no index", plainAppends);
  const double search = Report("unique rule: whole-table search", searches);
  const double read = Report("read of the table's file", reads);
  std::printf("with / without indexes, medians: key edit %.2fx, F9 %.2fx\n", edit / plainEdit, append / plainAppend);
  std::printf("unique rule's table search / one read of the table: %.2fx\n", search / (read > 0 ? read : 1));
  return 0;
}

int Once(const std::string& command, const std::string& table, const std::vector<std::string>& indexes) {
  Opened opened;
  if (!Open(opened, table, indexes)) return 1;
  // A value of this run's own, so that the edit changes the record.
  const bool done =
      command == "append" ? Append(opened.Table) : EditLast(opened.Table, 12345, "Once" + std::to_string(getpid()));
  Close(opened);
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 4 && args[0] == "time")
    return TimeAll(args[1], args[2], args[3], std::vector<std::string>(args.begin() + 4, args.end()));
  if (args.size() >= 3 && args[0] == "once" && (args[1] == "edit" || args[1] == "append"))
    return Once(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  std::fprintf(stderr,
               "usage: index_update_bench time TABLE PLAIN_TABLE UNIQUE INDEX...\n"
               "       index_update_bench once edit|append TABLE INDEX...\n");
  return 4;
}
