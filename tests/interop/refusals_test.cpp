// Files the program refuses at start-up, each with its message and exit
// code 4, and left as they were: other dBASE-family layouts whose header
// fails the date test, a table without fields, a file that may not be
// written.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/interop/interop_tables.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

struct Refusal {
  const char* Name;
  TableSource Source;
  bool ReadOnly;
  const char* Message;
};

const Refusal Refusals[] = {
    // dBASE II / FoxBASE: its bytes 1 to 3 are no date (month 0).
    {"dbase2", {"refused_dbase2", nullptr, "peers/infused-dbf/dbase_02.dbf"}, false, "Base Error : File is not DBF"},
    // A header of 33 bytes: the terminator and no field.
    {"no_fields", {"refused_no_fields", nullptr, "peers/infused-dbf/polygon.dbf"}, false, "Base Error : not Memory"},
    {"read_only_made", {"refused_read_only_made", "db3_basic", nullptr}, true, "Base Error : Open Error"},
    {"read_only_fixture",
     {"refused_read_only_fixture", nullptr, "peers/pyshp/latin1.dbf"},
     true,
     "Base Error : Open Error"},
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.Name; }

class RefusedFile : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedFile, EndsWithItsMessageAndLeavesTheFileAlone) {
  const PreparedTable table = PrepareTable(GetParam().Source);
  SKIP_WITHOUT_TABLE(table);
  namespace fs = std::filesystem;
  if (GetParam().ReadOnly)
    fs::permissions(table.Path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  const std::string before = ReadFileBytes(table.Path);

  ScriptedProgram program;
  EXPECT_EQ(program.RunOn(table.Path), 4);
  EXPECT_NE(ScreenDump().find(GetParam().Message), std::string::npos) << ScreenDump();
  EXPECT_TRUE(ReadFileBytes(table.Path) == before);
  fs::permissions(table.Path, fs::perms::owner_write, fs::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(StartUp, RefusedFile, ::testing::ValuesIn(Refusals),
                         [](const ::testing::TestParamInfo<Refusal>& refusal) { return refusal.param.Name; });

}  // namespace
