// The field kinds as the user meets them: for every type letter and a few
// lengths, in tables with and without a memo file, what --check says the
// editor does with a field is what Enter does, and a field whose memo
// pointers --check tests is never offered for editing. Then the general
// field of a table with a memo file: shown and refused like a picture
// field, passed over by the search, its pointer never touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "app/app_state.h"
#include "platform/bios_keys.h"
#include "table/table_check.h"
#include "tests/app/editor_test_support.h"

namespace {

// The search's Esc poll never finds a key: the scan runs to its end.
constexpr uint64_t NeverPolled = std::numeric_limits<uint64_t>::max();

// What Enter offered on the field, read off the screen.
enum class Offered { FreeText, Number, Date, DateTime, Logical, MemoWindow, Refused, Nothing };

struct Reaction {
  Offered What = Offered::Nothing;
  std::string Message;  // the message box's text when refused
};

std::string ScreenText(const Snapshot& screen) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += SnapshotText(screen, 0, row, 80) + "\n";
  return text;
}

Reaction ReactionOn(const Snapshot& screen) {
  const std::string text = ScreenText(screen);
  const auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
  const size_t cannot = text.find("I cannot edit");
  if (cannot != std::string::npos) {
    const std::string message = text.substr(cannot, text.find("field", cannot) + 5 - cannot);
    // A memo that cannot be read is refused with the memo's own message.
    return {message == "I cannot edit MEMO field" ? Offered::MemoWindow : Offered::Refused, message};
  }
  if (has(" Memo : ")) return {Offered::MemoWindow, ""};
  if (has(" Edit String ")) return {Offered::FreeText, ""};
  if (has(" Edit Number ")) return {Offered::Number, ""};
  if (has("Edit Date-Time :")) return {Offered::DateTime, ""};
  if (has("Edit Date :")) return {Offered::Date, ""};
  if (has("Edit Logical :")) return {Offered::Logical, ""};
  return {};
}

std::string WithCharacters(const std::string& text) {
  std::string shown;
  for (const char ch : text) shown += ch >= 0x20 && ch < 0x7F ? std::string(1, ch) : "\\" + std::to_string(uint8_t(ch));
  return shown;
}

// A dBASE III memo file of one header block: its next free block is 1, so
// every block past 0 lies past its end.
void WriteMemoFile(const std::string& path) {
  std::string bytes(512, '\0');
  bytes[0] = 1;
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

struct Claims {
  bool Said = false;  // --check says what the editor does with field 2
  Reaction Editor;
  bool PointersTested = false;  // --check tested field 2's memo pointers
};

// What --check says of field 2 "F".
Claims CheckClaims(const std::string& path) {
  Claims claims;
  for (const CheckFinding& finding : CheckTable(path)) {
    const std::string& text = finding.Text;
    if (text.find("field \"F\": memo block") != std::string::npos) claims.PointersTested = true;
    if (text.rfind("field 2 \"F\"", 0) != 0) continue;
    if (text.find("the editor edits it as free text") != std::string::npos) {
      claims.Said = true;
      claims.Editor = {Offered::FreeText, ""};
    } else if (const size_t refused = text.find("does not edit it (\""); refused != std::string::npos) {
      claims.Said = true;
      const size_t from = refused + 19;
      claims.Editor = {Offered::Refused, text.substr(from, text.find('"', from) - from)};
    } else if (text.find("shows its memo read-only") != std::string::npos) {
      claims.Said = true;
      claims.Editor = {Offered::MemoWindow, ""};
    }
  }
  return claims;
}

TEST(FieldKinds, CheckAndEditorAgreeOnEveryTypeLetter) {
  const std::string dir = ScratchDir("every_letter");
  int said = 0;
  int tested = 0;
  for (const bool memoFile : {false, true}) {
    for (int letter = 0; letter < 256; ++letter) {
      for (const uint16_t length : {1, 4, 8, 10}) {
        SCOPED_TRACE("type " + std::to_string(letter) + ", length " + std::to_string(length) +
                     (memoFile ? ", memo file" : ", no memo file"));
        DbfBuilder table;
        table.Fields = {{"K", 'C', 3, 0}, {"F", static_cast<char>(letter), length, 0}};
        // Record 1 holds zero bytes (no memo, no value); record 2 a memo
        // pointer past the memo file's end, which --check reports when it
        // reads the field as a memo pointer.
        const std::string pastEnd = length == 4 ? std::string("\x0F\x27\0\0", 4) : "9999";
        table.Records = {{' ', {"key", std::string(length, '\0')}}, {' ', {"two", pastEnd}}};
        const std::string path = table.WriteTo(dir + "/T.DBF");
        std::remove((dir + "/T.DBT").c_str());
        if (memoFile) WriteMemoFile(dir + "/T.DBT");

        const Claims claims = CheckClaims(path);
        ScriptedProgram program;
        program.Script().Keys({KeyRight, KeyEnter, KeyEsc, KeyF10, KeyF10});
        program.RunOn(path);
        ASSERT_GE(program.Script().Snapshots.size(), 3u);
        const Reaction editor = ReactionOn(program.Script().Snapshots[2]);
        if (claims.Said) {
          ++said;
          EXPECT_EQ(editor.What, claims.Editor.What) << ScreenText(program.Script().Snapshots[2]);
          EXPECT_EQ(editor.Message, claims.Editor.Message);
        }
        if (claims.PointersTested) {
          ++tested;
          EXPECT_TRUE(editor.What == Offered::MemoWindow || editor.What == Offered::Refused)
              << WithCharacters(ScreenText(program.Script().Snapshots[2]));
        }
      }
    }
  }
  // The unknown letters, and the general fields by their memo file.
  EXPECT_GT(said, 1000);
  // M, G, P of 10 and 4 bytes, B of 10, W of 4.
  EXPECT_EQ(tested, 8);
}

class GeneralField : public testing::Test {
 protected:
  std::string Table(const char* name, bool memoFile) {
    DbfBuilder table;
    table.Fields = {{"K", 'C', 3, 0}, {"PIC", 'G', 10, 0}};
    table.Records = {{' ', {"one", "         1"}}, {' ', {"two", "        12"}}};
    const std::string dir = ScratchDir(name);
    if (memoFile) WriteMemoFile(dir + "/T.DBT");
    return table.WriteTo(dir + "/T.DBF");
  }
};

TEST_F(GeneralField, InATableWithAMemoFileIsShownAndRefusedAndKeepsItsPointer) {
  const std::string path = Table("general_memo", true);
  const std::string before = ReadFileBytes(path);
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter, KeyEnter, KeyF4, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  const Snapshot& grid = program.Script().Snapshots[1];
  EXPECT_NE(PaneRow(grid, 1).find("- GENERAL -"), std::string::npos) << PaneRow(grid, 1);
  EXPECT_EQ(PaneRow(grid, 1).find(" 1 "), std::string::npos);
  const Snapshot& box = program.Script().Snapshots[2];
  EXPECT_EQ(TrimBlanks(SnapshotText(box, 21, 9, 38)), "I cannot edit GENERAL field");
  const Snapshot& list = program.Script().Snapshots[4];
  EXPECT_EQ(Trimmed(PaneRow(list, 1)), " PIC         : - GENERAL -");
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(GeneralField, InATableWithAMemoFileIsPassedOverBySearch) {
  const std::string path = Table("general_memo_search", true);
  ScriptedProgram program;
  program.Script().Key(KeyF7).Type("12").Key(KeyEnter).AfterPolls(NeverPolled).Key(KeyEnter).Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0);
  EXPECT_EQ(App.RecordNo, 1);
}

TEST_F(GeneralField, WithoutAMemoFileIsShownAndEditedAsText) {
  const std::string path = Table("general_text", false);
  ScriptedProgram program;
  program.Script().Keys({KeyRight, KeyEnter, KeyEsc, KeyF7}).Type("12").Key(KeyEnter).AfterPolls(NeverPolled);
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(path), 0);
  EXPECT_NE(PaneRow(program.Script().Snapshots[1], 1).find("         1"), std::string::npos);
  EXPECT_NE(ScreenText(program.Script().Snapshots[2]).find(" Edit String "), std::string::npos);
  EXPECT_EQ(App.RecordNo, 2);
}

}  // namespace
