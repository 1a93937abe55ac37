// Indexes kept current through random sequences of commands: edits of key
// and other fields, appends, F8, undo and redo, made through the table
// layer as the editor makes them, on a table with indexes of every format
// the editor writes (unique, descending and FOR tags among them). After
// every command the table must hold what a model of it holds, --check's
// index check must find every tag current, and every tag must hold exactly
// the entries a rebuild from the model's records gives, in the tag's order,
// with the unique rule kept: the first record to get a key holds it, and
// when it leaves the key the first other record in the table with that key
// takes its place; a change that would give a candidate key another record
// holds is refused. The commands come from one session, or from two opens
// of the table and its indexes (two editors) in turns.
//
// Each sequence is seeded and says its seed when it fails;
// DORVEX_MODEL_SEED=N replays sequence N alone, DORVEX_MODEL_STEPS=N makes
// every sequence N commands long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "table/index/index_check.h"
#include "table/index/index_file.h"
#include "table/index/table_indexes.h"
#include "table/journal.h"
#include "table/undo.h"
#include "tests/table/table_fixture.h"
#include "text/table_encoding.h"
#include "tools/index_builder.h"

namespace {

// NAME C(24), CITY C(6), AMOUNT N(8,2), BORN D, NOTE C(10): 57-byte records;
// keys long enough that a few hundred records split leaves and branches.
const std::vector<DbfFieldSpec> ModelFields = {
    {"NAME", 'C', 24, 0}, {"CITY", 'C', 6, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0}, {"NOTE", 'C', 10, 0}};

struct IndexFileShape {
  std::string Name;
  std::string Bytes;
  bool Structural = false;  // the table's own .cdx or .mdx, announced by header byte 28
};

struct FormatCase {
  const char* Name;
  IndexFormat Format;
  std::vector<IndexFileShape> (*Files)();
};

std::vector<IndexFileShape> NtxFiles() {
  return {{"names.ntx", EmptyNtx({"", "UPPER(NAME)", "!DELETED()", 24})},
          {"cities.ntx", EmptyNtx({"", "CITY", "", 6, 'C', 0, true})},
          {"amounts.ntx", EmptyNtx({"", "AMOUNT", "", 8, 'C', 2, false, true})},
          {"born.ntx", EmptyNtx({"", "BORN", "", 8})}};
}

std::vector<IndexFileShape> NdxFiles() {
  return {{"names.ndx", EmptyNdx({"", "UPPER(NAME)", "", 24})},
          {"cities.ndx", EmptyNdx({"", "CITY", "", 6, 'C', 0, true})},
          {"amounts.ndx", EmptyNdx({"", "AMOUNT", "", 8, 'N'})},
          {"born.ndx", EmptyNdx({"", "BORN", "", 8, 'D'})}};
}

std::vector<IndexFileShape> MdxFiles() {
  return {{"table.mdx",
           EmptyMdx("TABLE", {{"NAME", "UPPER(NAME)", "", 24},
                              {"CITY", "CITY", "", 6, 'C', 0, true},
                              {"AMOUNT", "AMOUNT", "", 12, 'N', 0, false, true},
                              {"BORN", "BORN", "", 8, 'D'},
                              {"CITYNAME", "CITY+NAME", "", 30, 'C', 0, true, true}}),
           true}};
}

std::vector<IndexFileShape> CompactIdxFiles() {
  return {{"names.idx", EmptyCompactIdx({"", "UPPER(NAME)", "!DELETED()", 24})},
          {"cities.idx", EmptyCompactIdx({"", "CITY", "", 6, 'C', 0, true})},
          {"amounts.idx", EmptyCompactIdx({"", "AMOUNT", "", 8, 'C', 0, false, true})},
          {"born.idx", EmptyCompactIdx({"", "DTOS(BORN)", "", 8})}};
}

std::vector<IndexFileShape> CdxFiles() {
  return {{"table.cdx",
           EmptyCdx({{"NAME", "UPPER(NAME)", "!DELETED()", 24},
                     {"CITY", "CITY", "", 6, 'C', 0, true},
                     {"AMOUNT", "AMOUNT", "", 8, 'C', 0, false, true},
                     {"BORN", "BORN", "", 8},
                     {"RICH", "CITY+NAME", "AMOUNT > 100", 30, 'C', 0, true, true},
                     {"PLACE", "UPPER(NAME)+NOTE", "AMOUNT > 500", 34, 'C', 0, false, false, true}}),
           true}};
}

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.Name; }

const FormatCase FormatCases[] = {{"Ntx", IndexFormat::Ntx, NtxFiles},
                                  {"Ndx", IndexFormat::Ndx, NdxFiles},
                                  {"Mdx", IndexFormat::Mdx, MdxFiles},
                                  {"CompactIdx", IndexFormat::CompactIdx, CompactIdxFiles},
                                  {"Cdx", IndexFormat::Cdx, CdxFiles}};

using Record = std::vector<uint8_t>;

// One change as the model sees it: record's bytes before (empty: the
// record is new) and after (empty: it left the table).
struct Change {
  int32_t Number = 0;
  Record Before;
  Record After;
};

// The commands of a sequence and the values it writes: few distinct keys,
// so that duplicates, shared prefixes and the unique rule come up often.
class CommandSource {
 public:
  explicit CommandSource(uint32_t seed) : Random_(seed) {}

  uint32_t Below(uint32_t bound) { return std::uniform_int_distribution<uint32_t>(0, bound - 1)(Random_); }

  std::string FieldValue(uint16_t field) {
    static const char* const Syllables[] = {"AN", "BO", "an", "CA", "DE", "bo", "XU", "MAR", "Z"};
    static const char* const Cities[] = {"ROME", "OSLO", "LIMA", "BERN", "RIGA", "rome"};
    char text[32];
    switch (field) {
      case 1: {
        if (Below(10) == 0) return "";
        std::string name;
        for (uint32_t n = 1 + Below(7); n > 0; --n) name += Syllables[Below(9)];
        return name.substr(0, 24);
      }
      case 2:
        return Below(7) == 0 ? "" : Cities[Below(6)];
      case 3: {
        if (Below(12) == 0) return "";
        const int cents =
            Below(3) == 0 ? static_cast<int>(Below(5)) * 10000 - 20000 : static_cast<int>(Below(2000000)) - 999999;
        std::snprintf(text, sizeof text, "%8.2f", cents / 100.0);
        return text;
      }
      case 4:
        if (Below(8) == 0) return "";
        std::snprintf(text, sizeof text, "%04u%02u%02u", 1890 + Below(220), 1 + Below(12), 1 + Below(28));
        return text;
      default:
        return "NOTE" + std::to_string(Below(1000));
    }
  }

 private:
  std::mt19937 Random_;
};

class IndexModelTest : public TableTest, public ::testing::WithParamInterface<FormatCase> {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
  }
  void TearDown() override {
    CloseSessions();
    TableTest::TearDown();
    if (!memoryFolder.empty() && !HasFailure()) std::filesystem::remove_all(memoryFolder);
  }

  // A fresh folder for one sequence: in memory-backed storage where there is
  // one (thousands of commands, each made durable, cost nothing there), kept
  // when the test fails.
  std::string ModelFolder(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_directory("/dev/shm", error)) return ScratchDir("IndexModel." + name);
    memoryFolder = "/dev/shm/dorvex-index-model-" + std::to_string(getpid());
    const std::string folder = memoryFolder + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
  }

  void CloseSessions() {
    CloseTableIndexes(indexes);
    CloseTableIndexes(secondIndexes);
    CloseJournal(base);
    CloseJournal(second);
    CloseBase(base);
    CloseBase(second);
  }
  void RunSequence(uint32_t seed, uint32_t steps, bool twoSessions);

  // The table (empty) and its index files, opened as the editor opens them.
  void OpenTable() {
    DbfBuilder builder;
    builder.Fields = ModelFields;
    const std::vector<IndexFileShape> files = GetParam().Files();
    for (const IndexFileShape& file : files) {
      WriteFileBytes(PathOf(file.Name), file.Bytes);
      if (file.Structural) {
        builder.ByteOverrides[28] = 0x01;
      } else {
        named.push_back(PathOf(file.Name));
      }
    }
    tablePath = Write(builder);
    ASSERT_EQ(OpenBase(base, tablePath), BaseError::Ok);
    OpenJournal(base);
    indexes = FindTableIndexes(Described(), named);
    ASSERT_EQ(indexes.Indexes.size(), files.size());
    for (const TableIndex& index : indexes.Indexes) {
      ASSERT_EQ(index.File.Format, GetParam().Format) << index.File.Path;
      ASSERT_TRUE(index.File.NotUnderstood.empty()) << index.File.Path << ": " << index.File.NotUnderstood;
      for (size_t tag = 0; tag < index.File.Tags.size(); ++tag) {
        ASSERT_TRUE(index.File.Tags[tag].NotUnderstood.empty()) << index.File.Tags[tag].NotUnderstood;
        ASSERT_TRUE(index.Keys[tag].Reproducible) << index.File.Tags[tag].Name << ": " << index.Keys[tag].Reason;
      }
    }
  }

  // What the index finder and the check know of the table now.
  IndexedTable Described() const { return DescribedTable(base, tablePath, *EncodingOfNumber(DefaultCodePage())); }

  TableIndexes indexes;
  Base second;  // another editor's open of the same table
  TableIndexes secondIndexes;
  std::string memoryFolder;
  std::vector<std::string> named;
  std::string tablePath;
};

// The model: the records, and for each unique tag which record holds each
// key (the rule depends on the order the changes came in, not only on the
// records).
using TagId = std::pair<size_t, size_t>;  // index, tag
struct Model {
  std::vector<Record> Records;  // Records[0] is record 1
  std::map<TagId, std::map<std::string, uint32_t>> Holders;
};

// Unique tags and candidate keys hold each key once.
bool HoldsKeysOnce(const IndexTag& tag) { return tag.Unique || tag.Candidate; }

bool KeyOf(const TableIndex& index, size_t tag, const std::vector<FieldDesc>& fields, const Record& record,
           std::string& key) {
  if (record.empty()) return false;
  std::string problem;
  const RecordView view{record.data(), record.size(), &fields};
  return RecordKey(index.Keys[tag], view, key, problem) == KeyOutcome::Key;
}

// The change made to the model's records, and the unique rule kept for it.
void ApplyToModel(Model& model, const TableIndexes& indexes, const std::vector<FieldDesc>& fields,
                  const Change& change) {
  if (change.Before.empty()) {
    model.Records.push_back(change.After);
  } else if (change.After.empty()) {
    model.Records.pop_back();
  } else {
    model.Records[change.Number - 1] = change.After;
  }
  for (size_t i = 0; i < indexes.Indexes.size(); ++i) {
    const TableIndex& index = indexes.Indexes[i];
    for (size_t tag = 0; tag < index.File.Tags.size(); ++tag) {
      if (!HoldsKeysOnce(index.File.Tags[tag])) continue;
      std::map<std::string, uint32_t>& holders = model.Holders[{i, tag}];
      std::string before;
      std::string after;
      const bool left = KeyOf(index, tag, fields, change.Before, before);
      const bool came = KeyOf(index, tag, fields, change.After, after);
      if (left && came && before == after) continue;
      if (left) {
        const auto holder = holders.find(before);
        if (holder != holders.end() && holder->second == static_cast<uint32_t>(change.Number)) {
          holders.erase(holder);
          std::string key;
          for (size_t n = 1; n <= model.Records.size(); ++n) {
            if (n != static_cast<size_t>(change.Number) && KeyOf(index, tag, fields, model.Records[n - 1], key) &&
                key == before) {
              holders[before] = static_cast<uint32_t>(n);
              break;
            }
          }
        }
      }
      if (came && holders.count(after) == 0) holders[after] = static_cast<uint32_t>(change.Number);
    }
  }
}

// True when the change would give a candidate key another record holds to
// the record: the change is refused, as Visual FoxPro refuses it.
bool GivesHeldCandidateKey(const Model& model, const TableIndexes& indexes, const std::vector<FieldDesc>& fields,
                           const Change& change) {
  for (size_t i = 0; i < indexes.Indexes.size(); ++i) {
    const TableIndex& index = indexes.Indexes[i];
    for (size_t tag = 0; tag < index.File.Tags.size(); ++tag) {
      if (!index.File.Tags[tag].Candidate) continue;
      std::string before;
      std::string after;
      const bool left = KeyOf(index, tag, fields, change.Before, before);
      if (!KeyOf(index, tag, fields, change.After, after) || (left && before == after)) continue;
      const auto holders = model.Holders.find({i, tag});
      if (holders == model.Holders.end()) continue;
      const auto holder = holders->second.find(after);
      if (holder != holders->second.end() && holder->second != static_cast<uint32_t>(change.Number)) return true;
    }
  }
  return false;
}

struct Entry {
  std::string Key;
  uint32_t Record = 0;
  bool operator==(const Entry& other) const { return Key == other.Key && Record == other.Record; }
};

std::string Hex(const std::string& bytes) {
  static const char Digits[] = "0123456789abcdef";
  std::string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      text += ch;
    } else {
      text += "\\x";
      text += Digits[byte >> 4];
      text += Digits[byte & 15];
    }
  }
  return text;
}

std::string Listed(const std::vector<Entry>& entries, size_t from) {
  std::string text;
  for (size_t i = from; i < entries.size() && i < from + 4; ++i)
    text += " [" + Hex(entries[i].Key) + "] " + std::to_string(entries[i].Record) + ";";
  return text.empty() ? " (none)" : text;
}

// The entries a rebuild of the tag from the model gives, in the tag's order:
// keys as the format compares them (from the greatest in a descending tag),
// equal keys by record number.
std::vector<Entry> Rebuilt(const Model& model, const TableIndexes& indexes, size_t i, size_t tag,
                           const std::vector<FieldDesc>& fields) {
  const TableIndex& index = indexes.Indexes[i];
  const IndexTag& header = index.File.Tags[tag];
  std::vector<Entry> entries;
  if (HoldsKeysOnce(header)) {
    const auto holders = model.Holders.find({i, tag});
    if (holders != model.Holders.end())
      for (const auto& [key, record] : holders->second) entries.push_back({key, record});
  } else {
    std::string key;
    for (size_t n = 1; n <= model.Records.size(); ++n)
      if (KeyOf(index, tag, fields, model.Records[n - 1], key)) entries.push_back({key, static_cast<uint32_t>(n)});
  }
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    int order = CompareIndexKeys(index.File, header, reinterpret_cast<const uint8_t*>(a.Key.data()),
                                 reinterpret_cast<const uint8_t*>(b.Key.data()));
    if (header.Descending) order = -order;
    return order != 0 ? order < 0 : a.Record < b.Record;
  });
  return entries;
}

// What is wrong after a command, in words; empty when nothing is.
std::string Verify(const Model& model, Base& base, const IndexedTable& table, const std::vector<std::string>& named,
                   const TableIndexes& opened) {
  if (base.RecordCount != static_cast<int32_t>(model.Records.size()))
    return "the table counts " + std::to_string(base.RecordCount) + " records, the model " +
           std::to_string(model.Records.size());
  for (size_t n = 1; n <= model.Records.size(); ++n) {
    if (ReadRecord(base, static_cast<int32_t>(n)) != BaseError::Ok) return "record " + std::to_string(n) + " unread";
    if (base.RecordBuffer != model.Records[n - 1])
      return "record " + std::to_string(n) + " holds [" +
             Hex(std::string(base.RecordBuffer.begin(), base.RecordBuffer.end())) + "], the model [" +
             Hex(std::string(model.Records[n - 1].begin(), model.Records[n - 1].end())) + "]";
  }
  TableIndexes now = FindTableIndexes(table, named);
  std::string wrong;
  size_t current = 0;
  size_t tags = 0;
  for (const CheckFinding& finding : CheckTableIndexes(table, now)) {
    if (finding.Level != CheckLevel::Note) wrong += "--check: " + finding.Text + "\n";
    if (finding.Text.find(" is current: ") != std::string::npos) ++current;
  }
  for (size_t i = 0; i < now.Indexes.size() && wrong.empty(); ++i) {
    const IndexFile& file = now.Indexes[i].File;
    tags += file.Tags.size();
    for (size_t tag = 0; tag < file.Tags.size(); ++tag) {
      std::vector<Entry> walked;
      const TagWalkResult walk = WalkTag(file, tag, [&walked](const IndexEntry& entry) {
        walked.push_back({std::string(reinterpret_cast<const char*>(entry.Key), entry.KeyLength), entry.RecordNumber});
        return true;
      });
      const std::vector<Entry> expected = Rebuilt(model, opened, i, tag, table.Fields);
      const std::string name = file.Path.substr(file.Path.rfind('/') + 1) + " tag " + file.Tags[tag].Name;
      if (walk.FaultCount > 0) wrong += name + ": walk fault: " + walk.Faults.front().What + "\n";
      if (walked == expected) continue;
      size_t first = 0;
      while (first < walked.size() && first < expected.size() && walked[first] == expected[first]) ++first;
      wrong += name + ": " + std::to_string(walked.size()) + " entries, a rebuild " + std::to_string(expected.size()) +
               "; from entry " + std::to_string(first) + " the tag holds" + Listed(walked, first) + " a rebuild" +
               Listed(expected, first) + "\n";
    }
  }
  if (wrong.empty() && current != tags)
    wrong = std::to_string(current) + " of " + std::to_string(tags) + " tags found current by --check\n";
  CloseTableIndexes(now);
  return wrong;
}

// A command done, for undo and redo: its plan, and its change to the model.
struct Done {
  WritePlan Plan;
  Change Made;
};

uint32_t SeedFromEnvironment(const char* name, uint32_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : otherwise;
}

// The empty files the sequences start from: every tag understood, its keys
// reproducible, and --check finding each current.
TEST_P(IndexModelTest, EmptyIndexesAreReadAsCurrent) {
  OpenTable();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Verify(Model(), base, Described(), named, indexes), "");
}

// One sequence of seed: steps commands, from one session (undo and redo
// among them) or from two taking turns at random (each its own open of the
// table and of its indexes, as two editors have: no undo, which the other's
// changes may rightly refuse).
void IndexModelTest::RunSequence(uint32_t seed, uint32_t steps, bool twoSessions) {
  CloseSessions();
  named.clear();
  dir = ModelFolder(std::string(GetParam().Name) + (twoSessions ? ".two." : ".") + std::to_string(seed));
  setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
  OpenTable();
  if (HasFatalFailure()) return;
  base.Indexes = &indexes;
  if (twoSessions) {
    ASSERT_EQ(OpenBase(second, tablePath), BaseError::Ok);
    OpenJournal(second);
    secondIndexes = FindTableIndexes(Described(), named);
    second.Indexes = &secondIndexes;
  }
  CommandSource source(seed);
  Model model;
  std::vector<Done> done;
  std::vector<Done> undone;
  uint32_t runLeft = 0;
  uint32_t runPick = 0;
  for (uint32_t step = 1; step <= steps; ++step) {
    const bool other = twoSessions && source.Below(2) == 1;
    Base& session = other ? second : base;
    ASSERT_EQ(RefreshRecordCount(session), BaseError::Ok);
    const int32_t count = session.RecordCount;
    uint32_t pick = count == 0 ? 0 : source.Below(twoSessions ? 88 : 100);
    // Now and then a run of undos (much of what came before taken back:
    // entries leave in bulk, pages empty, and later pages reuse them) or
    // of redos.
    if (!twoSessions && runLeft == 0 && source.Below(150) == 0) {
      runLeft = 20 + source.Below(200);
      runPick = source.Below(3) == 0 ? 96 : 90;
    }
    if (runLeft > 0) {
      --runLeft;
      pick = runPick;
    }
    std::string command = other ? "the second session's " : "";
    Done now;
    BaseError result = BaseError::Ok;
    if (pick < 30) {
      command += "F9";
      result = AppendRecord(session, &now.Plan);
      now.Made = {count + 1, {}, Record(session.RecordSize, ' ')};
    } else if (pick < 88) {
      const auto record = static_cast<int32_t>(1 + source.Below(static_cast<uint32_t>(count)));
      ASSERT_EQ(ReadRecord(session, record), BaseError::Ok);
      const Record seen = session.RecordBuffer;
      Record after = seen;
      if (pick < 78) {
        const auto field = static_cast<uint16_t>(1 + source.Below(session.FieldCount));
        const FieldDesc& desc = session.Field(field);
        std::string value = source.FieldValue(field);
        value.resize(desc.Length, ' ');
        std::copy(value.begin(), value.end(), after.begin() + desc.Offset);
        command +=
            "edit of record " + std::to_string(record) + " field " + std::to_string(field) + " to [" + value + "]";
      } else {
        after[0] = after[0] == DeletedFlag ? PresentFlag : DeletedFlag;
        command += "F8 on record " + std::to_string(record);
      }
      if (after == seen) continue;
      session.RecordBuffer = after;
      result = WriteRecord(session, record, seen, &now.Plan);
      now.Made = {record, seen, after};
    } else if (pick < 95 && !done.empty()) {
      command = "undo";
      result = UndoChange(session, done.back().Plan, now.Plan);
      now.Made = {done.back().Made.Number, done.back().Made.After, done.back().Made.Before};
    } else if (!undone.empty()) {
      command = "redo";
      result = UndoChange(session, undone.back().Plan, now.Plan);
      now.Made = {undone.back().Made.Number, undone.back().Made.After, undone.back().Made.Before};
    } else {
      continue;
    }
    const std::string where = std::string(GetParam().Name) + ", seed " + std::to_string(seed) +
                              " (DORVEX_MODEL_SEED=" + std::to_string(seed) + "), step " + std::to_string(step) + ", " +
                              command;
    ASSERT_EQ(result, BaseError::Ok) << where;
    // A refused change leaves everything as it was, and stays to be undone
    // or redone.
    const bool refused = GivesHeldCandidateKey(model, indexes, base.Fields, now.Made);
    ASSERT_EQ(session.Refused, refused ? WriteRefusal::IndexRefused : WriteRefusal::None)
        << where << (refused ? ": gives a candidate key another record holds" : ": refused: ") << session.RefusalDetail;
    if (!refused) {
      if (command == "undo") {
        done.pop_back();
        undone.push_back(now);
      } else if (command == "redo") {
        undone.pop_back();
        done.push_back(now);
      } else {
        undone.clear();
        done.push_back(now);
      }
      ApplyToModel(model, indexes, base.Fields, now.Made);
    }
    ASSERT_EQ(RefreshRecordCount(base), BaseError::Ok);
    const std::string wrong = Verify(model, base, Described(), named, indexes);
    ASSERT_TRUE(wrong.empty()) << where << ":\n" << wrong << "(the files are kept in " << dir << ")";
  }
}

TEST_P(IndexModelTest, RandomCommandsKeepEveryTagCurrent) {
  const uint32_t steps = SeedFromEnvironment("DORVEX_MODEL_STEPS", 1500);
  const uint32_t only = SeedFromEnvironment("DORVEX_MODEL_SEED", 0);
  for (const uint32_t seed : only != 0 ? std::vector<uint32_t>{only} : std::vector<uint32_t>{1, 2}) {
    RunSequence(seed, steps, false);
    if (HasFatalFailure()) return;
  }
}

TEST_P(IndexModelTest, RandomCommandsFromTwoSessionsKeepEveryTagCurrent) {
  const uint32_t steps = SeedFromEnvironment("DORVEX_MODEL_STEPS", 800);
  RunSequence(SeedFromEnvironment("DORVEX_MODEL_SEED", 3), steps, true);
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexModelTest, ::testing::ValuesIn(FormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& format) { return format.param.Name; });

}  // namespace
