// Finding a table's companion files: the name without its extension, every
// case of the extension, the order the editor takes them in, and the names
// that are not the table's.
#include "table/companion_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_paths.h"

namespace {

// Only a dot inside the last part of the path starts an extension, and a dot that begins the name
// does not. So .dbf stays whole, while dir/..dbf loses .dbf after its first dot.
TEST(CompanionFiles, PathWithoutExtension) {
  struct Case {
    const char* Path;
    const char* Stem;
  };
  const Case cases[] = {
      {"T.DBF", "T"},
      {"dir/T.dbf", "dir/T"},
      {"dir/T", "dir/T"},
      {"a.b/T", "a.b/T"},
      {"a.b/T.x.dbf", "a.b/T.x"},
      {".dbf", ".dbf"},
      {"dir/.dbf", "dir/.dbf"},
      {"dir/..dbf", "dir/."},
      {"T.", "T"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PathWithoutExtension(c.Path), c.Stem) << c.Path;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(CompanionFiles, EveryCaseOfTheExtensionAsGivenFirstThenUpperThenTheRest) {
  const std::string dir = ScratchDir("companions_order");
  // Only the first four names belong to T. The name t.dbt differs in the case of the table's own
  // name, and T.dbt.old and TT.dbt merely resemble it.
  for (const char* name : {"T.dbt", "T.Dbt", "T.DBT", "T.dBt", "t.dbt", "T.dbt.old", "TT.dbt", "U.DBT"})
    Touch(dir + "/" + name);
  std::filesystem::create_directory(dir + "/T.cpg");  // a folder, not a file
  const std::vector<std::string> found = FindCompanions(dir + "/T.DBF", "dbt");
  // The whole order is compared: dbt as given, DBT, then the rest, with Dbt before dBt as in byte
  // order.
  EXPECT_EQ(found, (std::vector<std::string>{dir + "/T.dbt", dir + "/T.DBT", dir + "/T.Dbt", dir + "/T.dBt"}));
  EXPECT_EQ(FindCompanion(dir + "/T.DBF", "dbt"), dir + "/T.dbt");
  EXPECT_EQ(FindCompanion(dir + "/U.dbf", "dbt"), dir + "/U.DBT");
  EXPECT_TRUE(FindCompanions(dir + "/T.DBF", "cpg").empty());
  EXPECT_EQ(FindCompanion(dir + "/V.DBF", "dbt"), "");
  // Cut at the zero byte, this path would be dir/T and would find T.dbt.
  EXPECT_EQ(FindCompanion(dir + "/T" + std::string(1, '\0') + "x.DBF", "dbt"), "");
}

TEST(CompanionFiles, AnOddCaseIsFoundByReadingTheFolder) {
  const std::string dir = ScratchDir("companions_odd_case");
  Touch(dir + "/Towns.cPg");
  EXPECT_EQ(FindCompanion(dir + "/Towns.dbf", "cpg"), dir + "/Towns.cPg");
  EXPECT_EQ(FindCompanion(dir + "/towns.dbf", "cpg"), "");  // the table's own name keeps its case
}

TEST(CompanionFiles, BesideATableInTheCurrentFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back at the end for later tests.
  std::filesystem::current_path(ScratchDir("companions_here"));
  Touch("HERE.Ntx");
  EXPECT_EQ(FindCompanions("HERE.DBF", "ntx"), std::vector<std::string>{"HERE.Ntx"});
  std::filesystem::current_path(before);
}

}  // namespace
