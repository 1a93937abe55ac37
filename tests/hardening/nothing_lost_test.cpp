// Nothing lost: long scripted sessions of edits of every editable type,
// deletion marks and appends on copies of real tables, compared byte by
// byte with the file the session must leave. The expected file is worked
// out here from the original bytes and the user's commands alone: the
// header keeps every byte but the count, untouched records keep theirs, and
// the memo file beside the table is never touched.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "tests/hardening/hardening_support.h"

namespace {

struct FieldLayout {
  char Type;
  size_t Length;
  size_t Offset;  // in the record; the deletion flag is byte 0
};

// The table as its header describes it, read independently of the engine.
struct TableLayout {
  size_t HeaderSize = 0;
  size_t RecordSize = 0;
  std::vector<FieldLayout> Fields;

  explicit TableLayout(const std::string& bytes) {
    HeaderSize = static_cast<uint8_t>(bytes[8]) | static_cast<size_t>(static_cast<uint8_t>(bytes[9])) << 8;
    RecordSize = static_cast<uint8_t>(bytes[10]) | static_cast<size_t>(static_cast<uint8_t>(bytes[11])) << 8;
    size_t offset = 1;
    for (size_t at = 32; at + 32 <= HeaderSize && bytes[at] != '\x0D'; at += 32) {
      const size_t length = static_cast<uint8_t>(bytes[at + 16]);
      Fields.push_back({bytes[at + 11], length, offset});
      offset += length;
    }
  }
  size_t RecordStart(uint32_t n) const { return HeaderSize + (n - 1) * RecordSize; }
};

std::string Rtrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A session: the keys typed so far and the file they must leave.
class Session {
 public:
  Session(std::string original) : layout_(original), expected_(std::move(original)) {}

  const std::string& Expected() const { return expected_; }
  const std::vector<uint16_t>& Keys() const { return keys_; }
  uint32_t Count() const { return LongAt(expected_, 4); }

  void GoToRecord(uint32_t n) {
    keys_.push_back(KeyF5);
    Type(std::to_string(n));
    keys_.push_back(KeyEnter);
    record_ = n;
  }

  // Field f (from 1) of the current record that fits the edit; false when
  // none of the type does.
  bool GoToFieldOfType(char type, const std::function<bool(const std::string& stored, size_t length)>& fits) {
    for (size_t f = 0; f < layout_.Fields.size(); ++f) {
      const FieldLayout& field = layout_.Fields[f];
      if (field.Type != type || !fits(Stored(field), field.Length)) continue;
      keys_.push_back(KeyHome);
      keys_.insert(keys_.end(), f, KeyRight);
      field_ = f;
      return true;
    }
    return false;
  }

  // Enter, "Zq" typed in front of the text, Enter: the text padded with
  // blanks to the field.
  void EditCharacter() {
    ASSERT_TRUE(GoToFieldOfType('C', [](const std::string& stored, size_t length) {
      return stored.find('\0') == std::string::npos && Rtrim(stored).size() + 2 <= std::min<size_t>(length, 70);
    }));
    const std::string stored = Stored(Field());
    Edit("Zq", KeyEnter);
    std::string value = "Zq" + Rtrim(stored);
    value.resize(Field().Length, ' ');
    Store(value);
  }

  // Enter, the old number rubbed out, 42 typed, Enter: right-aligned.
  void EditNumber() {
    ASSERT_TRUE(GoToFieldOfType('N', [](const std::string&, size_t length) { return length >= 2 && length <= 41; }));
    keys_.push_back(KeyEnter);
    keys_.insert(keys_.end(), Field().Length, KeyBackspace);
    Type("42");
    keys_.push_back(KeyEnter);
    Store(std::string(Field().Length - 2, ' ') + "42");
  }

  // Enter, 07x04x76 typed over MM/DD/YY, Enter: the stored century kept
  // when the stored year already ends in 76; otherwise the year 76 taken in
  // the window from 79 years before this year to 20 years after it.
  void EditDate() {
    ASSERT_TRUE(GoToFieldOfType('D', [](const std::string&, size_t length) { return length == 8; }));
    const std::string stored = Stored(Field());
    const bool sameYear = std::isdigit(static_cast<unsigned char>(stored[0])) &&
                          std::isdigit(static_cast<unsigned char>(stored[1])) && stored.substr(2, 2) == "76";
    const std::time_t now = std::time(nullptr);
    const int thisYear = std::gmtime(&now)->tm_year + 1900;
    const int year = 1976 >= thisYear - 79 && 1976 <= thisYear + 20 ? 1976 : 2076;
    Edit("07x04x76", KeyEnter);
    Store((sameYear ? stored.substr(0, 2) : std::to_string(year / 100)) + "760704");
  }

  // Enter, t, Enter: T in the first byte.
  void EditLogical() {
    ASSERT_TRUE(GoToFieldOfType('L', [](const std::string& stored, size_t) { return stored[0] != '\0'; }));
    Edit("t", KeyEnter);
    Store("T");
  }

  // An edit of a text field left with Esc changes nothing.
  void CancelledEdit() {
    ASSERT_TRUE(GoToFieldOfType('C', [](const std::string&, size_t) { return true; }));
    Edit("lost", KeyEsc);
  }

  void ToggleDeleted() {
    keys_.push_back(KeyF8);
    char& flag = expected_[layout_.RecordStart(record_)];
    flag = flag == ' ' ? '*' : ' ';
  }

  // A blank record behind the last one, over whatever followed it; the
  // new record becomes the current one.
  void Append() {
    keys_.push_back(KeyF9);
    const uint32_t count = Count() + 1;
    const size_t start = layout_.RecordStart(count);
    if (expected_.size() < start + layout_.RecordSize) expected_.resize(start + layout_.RecordSize);
    expected_.replace(start, layout_.RecordSize, std::string(layout_.RecordSize, ' '));
    PutLongAt(expected_, 4, count);
    record_ = count;
  }

 private:
  const FieldLayout& Field() const { return layout_.Fields[field_]; }
  std::string Stored(const FieldLayout& field) const {
    return expected_.substr(layout_.RecordStart(record_) + field.Offset, field.Length);
  }
  void Store(const std::string& value) {
    expected_.replace(layout_.RecordStart(record_) + Field().Offset, value.size(), value);
  }
  void Type(const std::string& text) {
    for (const char ch : text) keys_.push_back(KeyWordForCharacter(static_cast<uint8_t>(ch)));
  }
  void Edit(const std::string& typed, uint16_t endKey) {
    keys_.push_back(KeyEnter);
    Type(typed);
    keys_.push_back(endKey);
  }

  TableLayout layout_;
  std::string expected_;
  std::vector<uint16_t> keys_;
  uint32_t record_ = 1;
  size_t field_ = 0;
};

// Copies the fixture (and its memo file) to a scratch folder; returns the
// copy's path.
std::string CopyFixture(const std::string& relative, const std::string& memo, const std::string& scratch) {
  const std::filesystem::path from = std::filesystem::path(FixturesDir()) / relative;
  const std::filesystem::path to = std::filesystem::path(ScratchDir(scratch)) / from.filename();
  std::filesystem::copy_file(from, to);
  std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  if (!memo.empty()) {
    const std::filesystem::path memoTo = to.parent_path() / std::filesystem::path(memo).filename();
    std::filesystem::copy_file(from.parent_path() / memo, memoTo);
  }
  return to.string();
}

void RunAndCompare(const std::string& path, const Session& session) {
  ASSERT_NE(session.Expected(), ReadFileBytes(path)) << "the session must change the file";
  std::vector<uint16_t> keys = session.Keys();
  keys.push_back(KeyF10);
  const RunResult result = RunWithKeys(path, keys);
  ASSERT_EQ(result.Code, 0) << result.Screen;
  ASSERT_EQ(result.File.size(), session.Expected().size());
  for (size_t i = 0; i < result.File.size(); ++i)
    ASSERT_EQ(result.File[i], session.Expected()[i]) << "first difference at byte " << i;
}

TEST(NothingLost, LongSessionOnDbase3Table) {
  REQUIRE_FIXTURES();
  const std::string path = CopyFixture("peers/yellowfeather-DbfDataReader/dbase_03.dbf", "", "lost_dbase_03");
  Session session(ReadFileBytes(path));
  const uint32_t count = session.Count();
  session.EditCharacter();
  session.GoToRecord(5);
  session.EditNumber();
  session.GoToRecord(7);
  session.EditDate();
  session.EditCharacter();
  session.GoToRecord(2);
  session.ToggleDeleted();
  session.GoToRecord(3);
  session.ToggleDeleted();
  session.ToggleDeleted();
  session.Append();
  session.EditCharacter();
  session.EditNumber();
  session.EditDate();
  session.Append();
  session.ToggleDeleted();
  session.GoToRecord(count);
  session.EditCharacter();
  session.CancelledEdit();
  session.GoToRecord(1);
  session.EditNumber();
  RunAndCompare(path, session);
}

TEST(NothingLost, LongSessionOnMemoTableLeavesMemoFile) {
  REQUIRE_FIXTURES();
  const std::string path = CopyFixture("peers/infused-dbf/dbase_83.dbf", "dbase_83.dbt", "lost_dbase_83");
  const std::string memoPath = std::filesystem::path(path).replace_extension(".dbt").string();
  const std::string memoBefore = ReadFileBytes(memoPath);
  ASSERT_FALSE(memoBefore.empty());
  Session session(ReadFileBytes(path));
  const uint32_t count = session.Count();
  session.EditCharacter();
  session.EditLogical();
  session.EditNumber();
  session.GoToRecord(count / 2);
  session.EditCharacter();
  session.ToggleDeleted();
  session.Append();
  session.EditCharacter();
  session.EditLogical();
  session.EditNumber();
  session.GoToRecord(count);
  session.ToggleDeleted();
  session.EditLogical();
  session.CancelledEdit();
  session.Append();
  session.Append();
  RunAndCompare(path, session);
  EXPECT_EQ(ReadFileBytes(memoPath), memoBefore) << "the memo file is never touched";
}

}  // namespace
