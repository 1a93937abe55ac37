// The editor's key table against what documents the keys: --help's list is
// written from it; the README's key table and the manual page's KEYS name
// every active key with --help's words, the info windows show the lines
// the table gives for later keys, and a planned key is documented nowhere
// until it works. (tests/cli/manual_test.py compares the rendered page.)
#include "app/editor_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/text_commands.h"
#include "platform/bios_keys.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

std::string FileText(const std::string& relative) {
  std::ifstream file(SourcePath(relative));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of --help's "Keys in the editor:" up to the blank line.
std::string HelpKeySection() {
  const size_t start = HelpText.find("Keys in the editor:\n");
  if (start == std::string::npos) return {};
  const size_t end = HelpText.find("\n\n", start);
  return HelpText.substr(start, end - start + 1);
}

// What a key does on one line, as the README's table and the page have it.
std::string OneLine(const char* does) {
  std::string line = does;
  for (char& ch : line) {
    if (ch == '\n') ch = ' ';
  }
  return line;
}

// The page's form of a name: its '-' escaped.
std::string PageName(const std::string& name) {
  std::string out;
  for (const char ch : name) {
    if (ch == '-') out += '\\';
    out += ch;
  }
  return out;
}

TEST(EditorKeys, EveryActiveKeyIsInHelpReadmeAndManualPage) {
  const std::string readme = FileText("README.md");
  const std::string page = FileText("doc/dorvex.1");
  const size_t keysStart = page.find(".SH KEYS");
  ASSERT_NE(keysStart, std::string::npos);
  const std::string keys = page.substr(keysStart, page.find("\n.SH ", keysStart + 1) - keysStart);
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(keys.empty());
  const std::string help = HelpKeySection();
  for (const EditorKey& key : EditorKeys()) {
    if (key.Plan != KeyPlan::Active) continue;
    const std::string name = key.Name;
    EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name << " is not in --help";
    EXPECT_NE(readme.find("\n| " + name + " | " + OneLine(key.Does) + " |"), std::string::npos)
        << name << " is not in the README's key table as '" << OneLine(key.Does) << "'";
    EXPECT_NE(keys.find("\n.B " + PageName(name) + "\n"), std::string::npos) << name << " is not in the page's KEYS";
  }
}

TEST(EditorKeys, APlannedKeyIsDocumentedNowhere) {
  const std::string readme = FileText("README.md");
  const std::string page = FileText("doc/dorvex.1");
  const std::string help = HelpKeySection();
  for (const EditorKey& key : EditorKeys()) {
    if (key.Plan != KeyPlan::Planned) continue;
    const std::string name = key.Name;
    EXPECT_EQ(help.find("\n  " + name + " "), std::string::npos) << name << " is planned, yet --help lists it";
    EXPECT_EQ(readme.find("\n| " + name + " |"), std::string::npos) << name << " is planned, yet the README lists it";
    EXPECT_EQ(page.find("\n.B " + PageName(name) + "\n"), std::string::npos)
        << name << " is planned, yet the page lists it";
    EXPECT_EQ(key.WindowLine, nullptr) << name << " is planned, yet a window names it";
  }
}

TEST(EditorKeys, NoKeyWordHasTwoRows) {
  std::set<uint16_t> seen;
  for (const EditorKey& key : EditorKeys()) {
    for (const uint16_t word : key.Words) {
      if (word != 0) {
        EXPECT_TRUE(seen.insert(word).second) << key.Name << ": key word " << word << " twice";
      }
    }
    EXPECT_NE(key.Words[0], 0) << key.Name << " has no key word";
  }
}

TEST(EditorKeys, TheInfoWindowsShowTheirLinesAboutLaterKeys) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10}};
  table.Records.push_back({' ', {"n"}});
  const std::string path = table.WriteTo(ScratchDir("editor_keys") + "/T.DBF");
  ScriptedProgram program;
  program.Script().Keys({KeyF1, KeyEnter, KeyF3, KeyEnter, KeyF10});
  ASSERT_EQ(program.RunOn(path), 0);
  std::string screens;
  for (const auto& snapshot : program.Script().Snapshots) {
    for (int row = 0; row < 25; ++row) screens += SnapshotText(snapshot, 0, row, 80) + "\n";
  }
  for (const EditorKey& key : EditorKeys()) {
    if (key.WindowLine == nullptr) continue;
    EXPECT_NE(screens.find(key.WindowLine), std::string::npos)
        << key.Name << ": '" << key.WindowLine << "' is on no window";
  }
}

}  // namespace
