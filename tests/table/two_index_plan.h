// For the write-plan and journal tests: a table and two index files in a
// test's folder (a.cdx and b.ntx of patterned bytes: the plan code never
// reads their format), and one plan over the three as an edit of a key
// writes it - record 2's NAME, then a.cdx's pages (one grown, a leaf, the
// header), then b.ntx's (one grown, a page).
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "table/index_file_locks.h"
#include "table/write_plan.h"
#include "tests/table/table_fixture.h"

inline std::string FileBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes replaced in place (the same file: its inode stays).
inline void PutFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct TwoIndexPlan {
  std::string Table, A, B;
  WritePlan Plan;
  std::vector<std::string> Before;  // the three files' bytes, table first

  static std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 7 + (i / 7) % 3);
    return bytes;
  }
  static PlanStep Step(PlanFile file, uint64_t offset, const std::string& old, const std::string& now) {
    return PlanStep{.File = file,
                    .Offset = offset,
                    .Old = std::vector<uint8_t>(old.begin(), old.end()),
                    .New = std::vector<uint8_t>(now.begin(), now.end())};
  }

  // The files made in dir, the plan made for them.
  void Make(const std::string& dir) {
    Table = ThreeFieldTable(3).WriteTo(dir + "/table.dbf");
    A = dir + "/a.cdx";
    B = dir + "/b.ntx";
    PutFileBytes(A, Pattern(2048, 'a'));
    PutFileBytes(B, Pattern(4096, 'b'));
    Plan = WritePlan{};
    for (const auto& [path, lock] : {std::pair{A, FoxIndexLockOffset}, std::pair{B, ClipperIndexLockOffset}}) {
      PlanIndexFile file{path, {}, lock};
      DosIdentityOfPath(path.c_str(), file.Identity);
      Plan.Files.push_back(file);
    }
    Plan.Kind = PlanKind::Edit;
    Plan.Record = 2;
    Plan.Field = 1;
    Plan.Steps = {
        Step(TableFile, 129 + 24 + 1, "NAME2     ", "CHANGED   "),
        Step(1, 2048, "", std::string(512, 'N')),
        Step(1, 600, Pattern(2048, 'a').substr(600, 4), "LEAF"),
        Step(1, 8, Pattern(2048, 'a').substr(8, 4), "HEAD"),
        Step(2, 4096, "", std::string(1024, 'M')),
        Step(2, 1030, Pattern(4096, 'b').substr(1030, 3), "PAG"),
    };
    Before = Snapshot();
  }

  std::vector<std::string> Snapshot() const { return {FileBytesOf(Table), FileBytesOf(A), FileBytesOf(B)}; }
  // The files as the plan's first `done` steps leave them.
  std::vector<std::string> After(size_t done) const {
    std::vector<std::string> files = Before;
    for (size_t i = 0; i < done; ++i) {
      const PlanStep& step = Plan.Steps[i];
      std::string& bytes = files[step.File];
      if (bytes.size() < step.Offset + step.New.size()) bytes.resize(step.Offset + step.New.size());
      std::copy(step.New.begin(), step.New.end(), bytes.begin() + static_cast<std::ptrdiff_t>(step.Offset));
    }
    return files;
  }
  std::vector<std::string> AfterAll() const { return After(Plan.Steps.size()); }
  // The three files given these bytes, in place.
  void Place(const std::vector<std::string>& files) const {
    PutFileBytes(Table, files[0]);
    PutFileBytes(A, files[1]);
    PutFileBytes(B, files[2]);
  }
};
