// FoxPro-style tables, whose header keeps bytes after the field list's
// terminator, and tables with memo fields: the fields shown are the real
// ones, at the places other readers find them; a memo field shows as
// "-- MEMO --", Enter shows its text read-only, and neither file is touched.
#include <gtest/gtest.h>

#include "platform/bios_keys.h"
#include "tests/interop/edit_plan.h"
#include "tests/interop/interop_tables.h"
#include "tests/interop/reader_views.h"
#include "tests/interop/screen_search.h"
#include "tests/support/scripted_program.h"
#include "text/text_utils.h"
#include "tools/dbf_builder.h"

namespace {

constexpr uint8_t CurrentValueAttribute = 58;

// Each row sets either the second member or the third, a path under peers, and leaves the other
// null. The first becomes the test's name suffix, so it must be unique here and hold only letters,
// digits and underscores.
const TableSource FoxProTables[] = {
    {"python_dbf_foxpro", "fp_memo", nullptr},
    {"python_dbf_visual_foxpro", "vfp_plain", nullptr},
    {"cp1251", nullptr, "peers/infused-dbf/cp1251.dbf"},
    {"vfp_145_fields", nullptr, "peers/infused-dbf/dbase_30.dbf"},
    {"vfp_autoincrement", nullptr, "peers/infused-dbf/dbase_31.dbf"},
    {"vfp_varchar", nullptr, "peers/infused-dbf/dbase_32.dbf"},
    {"vfp_mazovia", nullptr, "peers/infused-dbf/mazovia.dbf"},
    {"vfp_memotest", nullptr, "peers/olemb-dbfread/memotest.dbf"},
};

class FoxProLayout : public ::testing::TestWithParam<TableSource> {};

TEST_P(FoxProLayout, OnlyTheRealFieldsAtTheOffsetsDbfreadFinds) {
  const PreparedTable table = PrepareTable(GetParam());
  SKIP_WITHOUT_TABLE(table);
  const TableShape shape = ReadShape(table.Path);
  ASSERT_TRUE(shape.Opened);
  const DbfreadView reader = ReadWithDbfread(table.Path);
  ASSERT_TRUE(reader.Opened) << reader.Error;

  // The header counts more descriptors than there are fields: the bytes
  // after the terminator are not fields.
  const size_t counted = (shape.HeaderSize - 1u) / 32u - 1u;
  // With 3 fields and 263 bytes after the terminator the header is 392 bytes: 391 / 32 - 1 counts
  // 11 descriptors, 8 more than there are.
  EXPECT_LT(shape.Fields.size(), counted);
  EXPECT_EQ(shape.HeaderSize - (32u + 32u * shape.Fields.size() + 1u), 263u);
  // Stops here on a difference, since the loop uses one index for both lists.
  ASSERT_EQ(shape.Fields.size(), reader.Fields.size());
  for (size_t i = 0; i < shape.Fields.size(); ++i) {
    SCOPED_TRACE(reader.Fields[i].Name);
    EXPECT_EQ(std::string(1, shape.Fields[i].FieldType), reader.Fields[i].Type);
    EXPECT_EQ(shape.Fields[i].Length, reader.Fields[i].Length);
    EXPECT_EQ(shape.Fields[i].Decimals, reader.Fields[i].Decimals);
    EXPECT_EQ(shape.Fields[i].Offset, reader.Fields[i].Offset);
  }
}

INSTANTIATE_TEST_SUITE_P(HeadersWithBytesAfterTheTerminator, FoxProLayout, ::testing::ValuesIn(FoxProTables),
                         [](const ::testing::TestParamInfo<TableSource>& source) { return source.param.Name; });

// fp_memo, dbase_30.dbf and memotest.dbf are also among FoxProTables, under other names.
const TableSource MemoTables[] = {
    {"python_dbf_db3_memo", "db3_memo", nullptr},
    {"python_dbf_foxpro_memo", "fp_memo", nullptr},
    {"dbase3_dbt", nullptr, "peers/infused-dbf/dbase_83.dbf"},
    {"dbase4_dbt", nullptr, "peers/infused-dbf/dbase_8b.dbf"},
    {"vfp_fpt", nullptr, "peers/infused-dbf/dbase_30.dbf"},
    {"foxpro2_fpt", nullptr, "peers/infused-dbf/dbase_f5.dbf"},
    {"vfp_upper_case_fpt", nullptr, "peers/olemb-dbfread/memotest.dbf"},
    {"dbase4_client_dbt", nullptr, "peers/yellowfeather-DbfDataReader/client.dbf"},
};

class MemoTable : public ::testing::TestWithParam<TableSource> {};

TEST_P(MemoTable, ShowsThePlaceholderOpensTheTextAndLeavesBothFilesAlone) {
  const PreparedTable table = PrepareTable(GetParam());
  SKIP_WITHOUT_TABLE(table);
  ASSERT_FALSE(table.MemoPath.empty()) << "no memo file beside " << table.Path;
  // Both files are read before the program runs, to be compared byte for byte at the end.
  const std::string tableBytes = ReadFileBytes(table.Path);
  const std::string memoBytes = ReadFileBytes(table.MemoPath);
  const TableShape shape = ReadShape(table.Path);
  ASSERT_TRUE(shape.Opened);
  // Fields count from 1, so 0 can stand for no memo field; the first M field ends the loop.
  uint16_t memoField = 0;
  for (size_t i = 0; i < shape.Fields.size() && memoField == 0; ++i)
    if (shape.Fields[i].FieldType == 'M') memoField = static_cast<uint16_t>(i + 1);
  ASSERT_NE(memoField, 0) << "no memo field";

  ScriptedProgram program;
  // The box's keys come first in the script, and its screen is dropped again after the run, so
  // that the snapshot numbers below count from the table's first screen.
  DismissMissingIndexBox(program.Script(), table);
  for (uint16_t f = 1; f < memoField; ++f) program.Script().Key(KeyRight);
  // Two rounds of F4, Enter and Esc: the first F4 turns to record mode, the second back to browse
  // mode, and Esc closes the memo window each time.
  program.Script().Key(KeyF4).Key(KeyEnter).Key(KeyEsc).Key(KeyF4).Key(KeyEnter).Key(KeyEsc).Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  ExpectAndDropMissingIndexBox(program.Script(), table);
  // A key left over would mean the program ended before the script did.
  EXPECT_EQ(program.Script().KeysLeft(), 0u);
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  // One snapshot is taken per key, before the key acts: memoField - 1 Rights and the 7 keys after
  // them. With the memo in field 3 that makes 9 screens; numbers 3 and 6 show the value, 4 and 7
  // the memo window.
  ASSERT_EQ(screens.size(), memoField + 6u);
  // Record mode, then browse mode, with the memo field current; each time
  // Enter brings up the memo window.
  for (const size_t shown : {memoField + 0u, memoField + 3u}) {
    SCOPED_TRACE("screen " + std::to_string(shown));
    EXPECT_EQ(TextFromAttribute(screens[shown], CurrentValueAttribute, 10), "-- MEMO --");
    EXPECT_NE(SnapshotScreen(screens[shown + 1]).find(" Memo : "), std::string::npos)
        << SnapshotScreen(screens[shown + 1]);
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
  EXPECT_TRUE(ReadFileBytes(table.Path) == tableBytes) << "the table changed";
  EXPECT_TRUE(ReadFileBytes(table.MemoPath) == memoBytes) << "the memo file changed";
}

INSTANTIATE_TEST_SUITE_P(TablesWithMemoFiles, MemoTable, ::testing::ValuesIn(MemoTables),
                         [](const ::testing::TestParamInfo<TableSource>& source) { return source.param.Name; });

}  // namespace
