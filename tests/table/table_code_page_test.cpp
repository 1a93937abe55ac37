// Which code page a table gets: the option before the .cpg file before
// header byte 29 before the default, names as GDAL and shapelib write them,
// and what F3 reports for each.
#include "table/table_code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "table/base.h"
#include "tests/table/table_fixture.h"

namespace {

class CodePageTest : public TableTest {
 protected:
  std::string Table(uint8_t languageDriver) {
    DbfBuilder builder = ThreeFieldTable(1);
    const std::string path = Write(builder, "towns.dbf");
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(29);
    file.put(static_cast<char>(languageDriver));
    return path;
  }
  void Cpg(const std::string& fileName, const std::string& text) { std::ofstream(PathOf(fileName)) << text; }
  TableCodePage Find(const std::string& path, const char* option = nullptr) {
    EXPECT_EQ(OpenBase(base, path), BaseError::Ok);
    return FindTableCodePage(option ? EncodingNamed(option) : nullptr, path, base.LanguageDriver);
  }
};

TEST_F(CodePageTest, OptionThenCpgThenByte29ThenDefault) {
  const std::string path = Table(0xC9);  // 1251
  EXPECT_EQ(CodePageReport(Find(path)), "1251 (byte 29 C9h)");
  CloseBase(base);
  Cpg("towns.CpG", "UTF-8\r\n");
  const TableCodePage fromCpg = Find(path);
  EXPECT_TRUE(fromCpg.Encoding->IsUtf8());
  EXPECT_EQ(CodePageReport(fromCpg), "UTF-8 (.cpg)");
  CloseBase(base);
  const TableCodePage fromOption = Find(path, "cp1252");
  EXPECT_EQ(fromOption.Encoding->Number, 1252);
  EXPECT_EQ(CodePageReport(fromOption), "1252 (option)");
}

// Pages are named as their users know them: DOS and Windows pages by
// number, the others by their names.
TEST_F(CodePageTest, ReportsNameThePagesAsTheirUsersKnowThem) {
  const std::string path = Table(0);
  const std::pair<const char*, const char*> cases[] = {
      {"koi8-r", "KOI8-R (option)"},         {"20866", "KOI8-R (option)"},      {"KOI8U", "KOI8-U (option)"},
      {"iso-8859-2", "ISO-8859-2 (option)"}, {"latin1", "ISO-8859-1 (option)"}, {"8859_15", "ISO-8859-15 (option)"},
      {"windows-1250", "1250 (option)"},     {"OEM 866", "866 (option)"},       {"utf8", "UTF-8 (option)"},
      {"10000", "10000 (option)"},
  };
  for (const auto& [option, report] : cases) {
    EXPECT_EQ(CodePageReport(Find(path, option)), report) << option;
    CloseBase(base);
  }
  Cpg("towns.cpg", "KOI8-R\r\n");
  EXPECT_EQ(CodePageReport(Find(path)), "KOI8-R (.cpg)");
  CloseBase(base);
  std::remove(PathOf("towns.cpg").c_str());
}

TEST_F(CodePageTest, UnknownByte29AndCpgFallBackToTheDefaultAndSaySo) {
  const std::string path = Table(0x7F);
  TableCodePage found = Find(path);
  EXPECT_EQ(found.Encoding->Number, 866);
  EXPECT_EQ(CodePageReport(found), "866 (byte 29 7Fh unknown)");
  CloseBase(base);
  Cpg("towns.cpg", "EBCDIC 37");
  EXPECT_EQ(CodePageReport(Find(path)), "866 (.cpg, 29 unknown)");
  CloseBase(base);
  const std::string unset = Table(0);
  EXPECT_EQ(CodePageReport(Find(unset)), "866 (.cpg unknown)");
  CloseBase(base);
  std::remove(PathOf("towns.cpg").c_str());
  EXPECT_EQ(CodePageReport(Find(unset)), "866 (default)");
  CloseBase(base);
  // A multi-byte code page the program has no table for counts as unknown.
  EXPECT_EQ(CodePageReport(Find(Table(0x13))), "866 (byte 29 13h unknown)");
}

TEST_F(CodePageTest, CpgBesideATableWithoutExtensionOrWithDotsInItsFolder) {
  std::filesystem::create_directories(PathOf("a.b"));
  DbfBuilder builder = ThreeFieldTable(1);
  const std::string path = Write(builder, "a.b/TOWNS");
  Cpg("a.b/TOWNS.cpg", "1252");
  EXPECT_EQ(CodePageReport(Find(path)), "1252 (.cpg)");
}

TEST(CodePageNames, AsCommandLinesAndCpgFilesGiveThem) {
  struct Case {
    const char* Name;
    uint16_t Number;  // 0: unknown
  };
  const Case cases[] = {
      {"866", 866},
      {"cp1251", 1251},
      {"CP1252", 1252},
      {"ANSI 1251", 1251},
      {"OEM 866", 866},
      {"windows-1250", 1250},
      {"IBM850", 850},
      {"utf-8", 65001},
      {"UTF8", 65001},
      {"latin1", 28591},
      {"88591", 28591},
      {"8859_5", 28595},
      {"ISO-8859-15", 28605},
      {"KOI8-R", 20866},
      {"LDID/201", 1251},
      {"cp932", 0},
      {"", 0},
      {"cp", 0},
      {"1251x", 0},
      {"ISO-8859-12", 0},
      {"99999999", 0},
      {"LDID/999", 0},
  };
  for (const Case& c : cases) {
    const TableEncoding* encoding = EncodingNamed(c.Name);
    EXPECT_EQ(encoding ? encoding->Number : 0, c.Number) << c.Name;
  }
}

TEST(LanguageDrivers, TheDocumentedBytes) {
  const std::pair<uint8_t, uint16_t> bytes[] = {
      {0x01, 437}, {0x02, 850},  {0x03, 1252}, {0x57, 1252}, {0x58, 1252}, {0x59, 1252}, {0x26, 866},  {0x65, 866},
      {0x64, 852}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0x7D, 1255}, {0x7E, 1256}, {0x6A, 737},
      {0x6B, 857}, {0x66, 865},  {0xCC, 1257}, {0x4D, 936},  {0x00, 0},    {0xFF, 0},
  };
  for (const auto& [byte, page] : bytes) EXPECT_EQ(CodePageOfLanguageDriver(byte), page) << std::hex << int{byte};
}

}  // namespace
