// A table in code page 866: the cells show the stored bytes, typed Cyrillic
// letters are stored as their code-page-866 bytes, and other programs read
// the letters back.
#include <gtest/gtest.h>

#include "platform/bios_keys.h"
#include "tests/interop/edit_plan.h"
#include "tests/interop/interop_tables.h"
#include "tests/interop/reader_views.h"
#include "tests/interop/tool_run.h"
#include "tests/support/scripted_program.h"
#include "text/text_utils.h"
#include "tools/dbf_builder.h"

namespace {

// "Ёжиков Яков" and "Юлия" in code page 866 and in UTF-8: both ends of the
// alphabet, both cases and the letter Ё, which stands apart in both.
const std::string TypedSurname = "\xF0\xA6\xA8\xAA\xAE\xA2 \x9F\xAA\xAE\xA2";
const std::string SurnameLetters = "Ёжиков Яков";
const std::string TypedName = "\x9E\xAB\xA8\xEF";
const std::string NameLetters = "Юлия";
// "Иванов", the first record's surname as python3-dbf stored it.
const std::string FirstSurname = "\x88\xA2\xA0\xAD\xAE\xA2";

const TableSource Cp866Tables[] = {
    {"python_dbf_cp866", "db3_cp866", nullptr},
    {"made_db3_cp866", nullptr, "made/db3_cp866.dbf"},
};

class Cp866Table : public ::testing::TestWithParam<TableSource> {};

void TypeInto(ScriptedBackend& script, uint8_t length, const std::string& bytes) {
  script.Key(KeyEnter);
  for (uint8_t i = 0; i < length; ++i) script.Key(KeyDel);
  script.Type(bytes).Key(KeyEnter);
}

TEST_P(Cp866Table, TypedLettersAreStoredInTheCodePageAndReadBack) {
  const PreparedTable table = PrepareTable(GetParam());
  SKIP_WITHOUT_TABLE(table);
  const TableShape shape = ReadShape(table.Path);
  ASSERT_TRUE(shape.Opened);
  ASSERT_GE(shape.Fields.size(), 2u);
  ASSERT_GE(shape.RecordCount, 1);
  const FieldDesc surname = shape.Fields[0];
  const FieldDesc name = shape.Fields[1];
  ASSERT_EQ(surname.FieldType, 'C');
  ASSERT_EQ(name.FieldType, 'C');
  const std::string original = ReadFileBytes(table.Path);

  ScriptedProgram program;
  program.Script().Key(KeyF4);  // record mode shows the first record's fields
  TypeInto(program.Script(), surname.Length, TypedSurname);
  program.Script().Key(KeyDown);
  TypeInto(program.Script(), name.Length, TypedName);
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  EXPECT_EQ(program.Script().KeysLeft(), 0u);

  // The cells hold the stored bytes: the surname's row in record mode.
  const std::vector<uint16_t>& recordMode = program.Script().Snapshots.at(1);
  const std::string storedSurname = original.substr(RecordPlace(shape, 1) + surname.Offset, surname.Length);
  EXPECT_EQ(SnapshotText(recordMode, 16, 2, surname.Length), storedSurname);
  if (GetParam().Tool != nullptr) {
    EXPECT_EQ(storedSurname.substr(0, FirstSurname.size()), FirstSurname);
  }

  const std::string after = ReadFileBytes(table.Path);
  std::string expected = original;
  expected.replace(RecordPlace(shape, 1) + surname.Offset, surname.Length, PadRight(TypedSurname, surname.Length));
  expected.replace(RecordPlace(shape, 1) + name.Offset, name.Length, PadRight(TypedName, name.Length));
  EXPECT_TRUE(after == expected) << "only the two fields' bytes change";

  const DbfreadView reader = ReadWithDbfread(table.Path, "cp866");
  ASSERT_TRUE(reader.Opened) << reader.Error;
  ASSERT_GE(reader.Records.size(), 1u);
  EXPECT_EQ(reader.Records[0].Values.at(0), SurnameLetters);
  EXPECT_EQ(reader.Records[0].Values.at(1), NameLetters);

  if (!ToolInstalled("ogrinfo")) GTEST_SKIP() << "GDAL (ogrinfo) is not installed";
  // GDAL takes the code page from the header's language byte (26h, 866).
  const GdalView gdal = ReadWithGdal(table.Path);
  ASSERT_TRUE(gdal.Opened) << gdal.Error;
  ASSERT_EQ(gdal.Features.count(0), 1u);
  const std::vector<GdalField>& fields = gdal.Features.at(0).Fields;
  ASSERT_GE(fields.size(), 2u);
  EXPECT_EQ(fields[0].Value, SurnameLetters);
  EXPECT_EQ(fields[1].Value, NameLetters);
}

INSTANTIATE_TEST_SUITE_P(CodePage866, Cp866Table, ::testing::ValuesIn(Cp866Tables),
                         [](const ::testing::TestParamInfo<TableSource>& source) { return source.param.Name; });

}  // namespace
