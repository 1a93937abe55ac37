// Field type names and the name, size and date of a file as its directory
// entry gives them.
#include "table/file_facts.h"

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "table/field_kinds.h"
#include "tests/table/table_fixture.h"

namespace {

struct TypeCase {
  char Letter;
  const char* Name;
};

class TypeNames : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeNames, UpperCaseLettersOnly) { EXPECT_EQ(FieldTypeName(GetParam().Letter), GetParam().Name); }

// A letter without a name comes back as itself. Case matters: C is Character, but c stays c.
INSTANTIATE_TEST_SUITE_P(Letters, TypeNames,
                         ::testing::Values(TypeCase{'C', "Character"}, TypeCase{'N', "Numeric"},
                                           TypeCase{'L', "Logical"}, TypeCase{'D', "Date"}, TypeCase{'M', "Memo"},
                                           TypeCase{'F', "Float"}, TypeCase{'G', "General"}, TypeCase{'P', "Picture"},
                                           TypeCase{'c', "c"}, TypeCase{' ', " "}, TypeCase{'T', "T"},
                                           TypeCase{'0', "0"}));

struct NameCase {
  const char* Path;
  const char* Name;
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, NameAndExtensionOfTheLastPart) { EXPECT_EQ(FileNameOf(GetParam().Path), GetParam().Name); }

// The names are whole: the DOS rule cut them to 8 + 4 characters
// ("ABCDEFGH.DBF"), wrong for Linux names.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileNames,
    ::testing::Values(NameCase{"C:\\DATA\\CLIENTS.DBF", "CLIENTS.DBF"}, NameCase{"A:CLIENTS.DBF", "CLIENTS.DBF"},
                      NameCase{"ABCDEFGHIJKL.DBF", "ABCDEFGHIJKL.DBF"}, NameCase{"A.B.C.D", "A.B.C.D"},
                      NameCase{"NAME", "NAME"}, NameCase{"C:\\DATA\\", ""}, NameCase{"", ""},
                      NameCase{"data/sub/clients.dbf", "clients.dbf"}, NameCase{"/tmp/x/Mixed.Dbf", "Mixed.Dbf"},
                      NameCase{"a/b\\c:d.x", "d.x"}, NameCase{"a\\b/c.dbf", "c.dbf"}, NameCase{"dir/", ""},
                      NameCase{".hidden", ".hidden"}, NameCase{"table.extension", "table.extension"}));

// A time at noon, so that the date is the same in every nearby time zone.
std::filesystem::file_time_type Noon(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // The day starts at midnight UTC, so with twelve hours added, zones less than twelve hours away
  // still see the same date.
  const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  // File times are counted on a clock of their own, so the system time has to be converted before
  // last_write_time can take it.
  return file_clock::from_sys(sys_seconds{date} + hours{12});
}

using FileFactsTest = TableTest;

TEST_F(FileFactsTest, SizeAndDateOfAFile) {
  const std::string path = PathOf("only.dbf");
  WriteFileBytes(path, std::string(1234, 'x'));
  // This has to follow the writing, which sets the time to now.
  std::filesystem::last_write_time(path, Noon(1993, 5, 7));
  EXPECT_EQ(FileSizeOf(path), 1234u);
  EXPECT_EQ(FileDateText(path), "05/07/93");
  // Wildcards give the first match.
  EXPECT_EQ(FileSizeOf(dir + "/*.dbf"), 1234u);
  // The question mark stands for one character, here the o of only. The test writes just one file,
  // so the order of the folder's entries does not matter.
  EXPECT_EQ(FileSizeOf(dir + "/?nly.*"), 1234u);
  EXPECT_EQ(FileDateText(dir + "/*"), "05/07/93");
}

TEST_F(FileFactsTest, ADirectoryMatchesItselfWithSizeZero) {
  WriteFileBytes(PathOf("inside.dbf"), "abc");
  // Creating a file inside changes the folder's own time, so the date is set afterwards.
  std::filesystem::last_write_time(dir, Noon(2001, 12, 25));
  // The 3 bytes of the file inside are not counted.
  EXPECT_EQ(FileSizeOf(dir), 0u);
  EXPECT_EQ(FileDateText(dir), "12/25/01");
}

TEST_F(FileFactsTest, NothingMatches) {
  for (const std::string& path :
       {PathOf("missing.dbf"), dir + "/*.none", dir + "/nofolder/*.dbf", dir + "/nofolder/x.dbf", std::string()}) {
    // Size 0 alone does not tell a missing file from a folder or an empty file; the dots in the
    // date text do.
    EXPECT_EQ(FileSizeOf(path), 0u) << path;
    EXPECT_EQ(FileDateText(path), "../../..") << path;
  }
}

// A path with a zero byte inside names no file, not the shorter path before
// the zero.
TEST_F(FileFactsTest, ZeroByteInThePathMatchesNothing) {
  const std::string path = PathOf("real.dbf");
  WriteFileBytes(path, "12345");
  // Passed on as a C string, this path would end at real.dbf and give size 5. The next check puts
  // the zero at the very end, where the cut name would be exactly the real one.
  EXPECT_EQ(FileSizeOf(path + std::string(1, '\0') + "x"), 0u);
  EXPECT_EQ(FileDateText(path + std::string(1, '\0')), "../../..");
}

struct StampCase {
  int Year;
  unsigned Month;
  unsigned Day;
  const char* Shown;
};

class DateStamps : public TableTest, public ::testing::WithParamInterface<StampCase> {};

// DOS date stamps hold the years 1980 to 2107; dates outside are clamped to
// the nearest end of that range.
TEST_P(DateStamps, ClampedToTheRangeOfAStamp) {
  const std::string path = PathOf("dated.dbf");
  WriteFileBytes(path, "x");
  std::filesystem::last_write_time(path, Noon(GetParam().Year, GetParam().Month, GetParam().Day));
  EXPECT_EQ(FileDateText(path), GetParam().Shown);
  DosDirEntry entry;
  ASSERT_TRUE(DosFindFirst(path.c_str(), entry));
  // An unchanged year means the date fits a stamp, so this also chooses which stamp to expect.
  const int year = std::clamp(GetParam().Year, 1980, 2107);
  if (year == GetParam().Year) {
    // The stamp holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
    // bits 0 to 4. For 7 May 1993 that is 13 * 512 + 5 * 32 + 7 = 6823.
    EXPECT_EQ(entry.DateStamp, ((year - 1980) << 9) | (GetParam().Month << 5) | GetParam().Day);
  } else {
    // The whole date is clamped, not just its year: 0x0021 is 1 January 1980, and 0xFF9F is 127 *
    // 512 + 12 * 32 + 31, which is 31 December 2107. So 4 March 1960 shows 01/01/80 and not
    // 03/04/80.
    EXPECT_EQ(entry.DateStamp, year == 1980 ? 0x0021 : 0xFF9F);
  }
}

// The cases stand on both sides of each limit: the last day of 1979 and the first of 1980, the
// last day of 2107 and the first of 2108. The one in 1960 also has a time before 1970, which is
// negative in system time.
INSTANTIATE_TEST_SUITE_P(Years, DateStamps,
                         ::testing::Values(StampCase{1960, 3, 4, "01/01/80"}, StampCase{1970, 1, 2, "01/01/80"},
                                           StampCase{1975, 6, 1, "01/01/80"}, StampCase{1979, 12, 31, "01/01/80"},
                                           StampCase{1980, 1, 1, "01/01/80"}, StampCase{1993, 5, 7, "05/07/93"},
                                           StampCase{2000, 2, 29, "02/29/00"}, StampCase{2107, 12, 31, "12/31/07"},
                                           StampCase{2108, 1, 1, "12/31/07"}, StampCase{2150, 6, 1, "12/31/07"}));

}  // namespace
