// Tables written by other programs, browsed and edited with this program
// and read back by other programs: python3-dbfread and GDAL must see the
// same fields, the same untouched records, the new values, the new record
// count and the deletion flag; the file must differ only in those bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/bios_keys.h"
#include "platform/code_page.h"
#include "tests/interop/edit_plan.h"
#include "tests/interop/interop_tables.h"
#include "tests/interop/reader_views.h"
#include "tests/interop/tool_run.h"
#include "tests/support/scripted_program.h"
#include "text/table_encoding.h"
#include "text/text_utils.h"
#include "tools/dbf_builder.h"

namespace {

using Snapshot = std::vector<uint16_t>;

// Each row gives either the kind of table to make or the path of a stored file, with nullptr for
// the other. The first text becomes the test's name, so it must be unique and hold only letters,
// digits and underscores. The encoding, where there is one, is passed to dbfread.
const TableSource Tables[] = {
    // Made at run time with Debian's tools.
    {"python_dbf_db3", "db3_basic", nullptr},
    {"python_dbf_db3_empty", "db3_empty", nullptr},
    {"python_dbf_db3_memo", "db3_memo", nullptr},
    {"python_dbf_db3_cp866", "db3_cp866", nullptr},
    {"python_dbf_foxpro_memo", "fp_memo", nullptr},
    {"python_dbf_visual_foxpro", "vfp_plain", nullptr},
    {"shapelib", "shapelib_basic", nullptr},
    {"gdal_shapefile", "ogr_points", nullptr},
    // Written by other programs, from public test suites.
    {"vfp_cp1251", nullptr, "peers/infused-dbf/cp1251.dbf"},
    {"dbase3_utf8_names", nullptr, "peers/infused-dbf/dbase_03_cyrillic.dbf", "utf-8"},
    {"vfp_145_fields_memo", nullptr, "peers/infused-dbf/dbase_30.dbf"},
    {"vfp_autoincrement", nullptr, "peers/infused-dbf/dbase_31.dbf"},
    {"vfp_varchar", nullptr, "peers/infused-dbf/dbase_32.dbf"},
    {"dbase3_memo", nullptr, "peers/infused-dbf/dbase_83.dbf"},
    {"dbase4_memo", nullptr, "peers/infused-dbf/dbase_8b.dbf"},
    {"foxpro2_memo", nullptr, "peers/infused-dbf/dbase_f5.dbf"},
    {"vfp_zero_flags", nullptr, "peers/infused-dbf/mazovia.dbf"},
    {"dbase3_invalid_date", nullptr, "peers/olemb-dbfread/invalid_value.dbf"},
    {"vfp_memo", nullptr, "peers/olemb-dbfread/memotest.dbf"},
    {"stray_bytes_at_end", nullptr, "peers/pyshp/corrupt_too_long.dbf"},
    {"latin1_no_end_marker", nullptr, "peers/pyshp/latin1.dbf"},
    {"dbase4_many_end_markers", nullptr, "peers/yellowfeather-DbfDataReader/client.dbf"},
    {"dbase3_deleted", nullptr, "peers/yellowfeather-DbfDataReader/dbase_03.dbf"},
    {"dbase3_zero_bytes", nullptr, "peers/yellowfeather-DbfDataReader/dbase_03_nullchar.dbf"},
};

// The cast matters where char is signed: bytes from 80h up would be negative there and count as
// control bytes.
bool HasControlBytes(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

std::string FieldName(const FieldDesc& field) { return TextFromBytes(field.Name, FieldNameBytes); }

// The first differing byte of two files, for failure messages.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "none";
  // If one file is the beginning of the other, the loop ends at the shorter length: equal bytes in
  // files of 10 and 12 give offset 10.
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  return "offset " + std::to_string(i) + " (sizes " + std::to_string(expected.size()) + " and " +
         std::to_string(actual.size()) + ")";
}

// A stored text as the screen's cells hold it: a table whose header names a
// code page other than the screen's 866 has each character it stores shown
// as the screen's byte for it, or as a cell of the second character set,
// whose character byte is '?'. Bytes below 80h stand for themselves.
std::string ScreenBytesOf(const std::string& stored, uint8_t languageDriver) {
  const TableEncoding* encoding = EncodingOfNumber(CodePageOfLanguageDriver(languageDriver));
  // With no known encoding, or with the default code page, the stored bytes are compared with the
  // screen as they are.
  if (encoding == nullptr || encoding->Number == DefaultCodePage()) return stored;
  std::string shown;
  for (size_t at = 0; at < stored.size();) {
    // A character may take several stored bytes but gives one byte here, so the result can be
    // shorter than the stored text.
    const StoredCharacter character = ReadStoredCharacter(*encoding, std::string_view(stored).substr(at));
    const std::optional<uint8_t> pcByte = character.CodePoint < 0x80
                                              ? std::optional<uint8_t>(static_cast<uint8_t>(character.CodePoint))
                                              : CodePageByteFor(character.CodePoint, CodePage::Cp866);
    // '?' stands both for bytes that cannot be decoded and for characters code page 866 lacks.
    shown += character.Fault == CharacterFault::None && pcByte ? static_cast<char>(*pcByte) : '?';
    // Moves on by at least one byte, so that a character of length 0 cannot keep the loop going
    // for ever.
    at += std::max<size_t>(character.Length, 1);
  }
  return shown;
}

// Compares values and not texts, since readers may print a number in another form than it was
// typed: "12.50" and "12.5" are the same here.
bool SameNumber(const std::string& shown, const std::string& typed) {
  return std::fabs(std::strtod(shown.c_str(), nullptr) - std::strtod(typed.c_str(), nullptr)) < 1e-9;
}

// Prepares a table for each test and keeps its bytes, and those of its memo file if it has one, as
// they were before the program ran. Both tests measure the file on disk against these copies, so
// nothing may change them or the shape after SetUp.
class RoundTrip : public ::testing::TestWithParam<TableSource> {
 protected:
  void SetUp() override {
    table = PrepareTable(GetParam());
    SKIP_WITHOUT_TABLE(table);
    original = ReadFileBytes(table.Path);
    if (!table.MemoPath.empty()) memo = ReadFileBytes(table.MemoPath);
    shape = ReadShape(table.Path);
    // A fatal failure here keeps the test body from running, so the tests can rely on a shape that
    // was read.
    ASSERT_TRUE(shape.Opened) << table.Path;
  }

  // The bytes of field f (from 1) of record n as the file holds them, at the
  // place dbfread finds the field when it could read the table.
  std::string StoredField(const DbfreadView& reader, int32_t n, uint16_t f) const {
    // Records and fields count from 1, the vectors from 0. When dbfread refused the table or lists
    // fewer records or fields, the bytes are cut from the original file by the shape's own
    // offsets.
    if (reader.Opened && n <= static_cast<int32_t>(reader.Records.size()) && f <= reader.Records[n - 1].Raw.size())
      return reader.Records[n - 1].Raw[f - 1];
    const FieldDesc& field = shape.Fields[f - 1];
    return original.substr(RecordPlace(shape, n) + field.Offset, field.Length);
  }

  // The deletion flag is the first byte of a record, '*' marking a deleted one.
  char Flag(int32_t n) const { return original[RecordPlace(shape, n)]; }
  // Byte 29 of the header names the code page; a file too short to have it counts as 0.
  uint8_t LanguageDriver() const { return original.size() > 29 ? static_cast<uint8_t>(original[29]) : 0; }

  PreparedTable table;
  std::string original, memo;
  TableShape shape;
};

// Walks through all records twice, first in the grid and then in record mode, and checks the
// screen recorded for each against the bytes stored in the file. At the end the table and its memo
// file must be unchanged, byte for byte.
TEST_P(RoundTrip, BrowsingEveryRecordShowsItsStoredValuesAndChangesNothing) {
  const DbfreadView reader = ReadWithDbfread(table.Path, GetParam().Encoding);
  // A refusal by dbfread is only reported: StoredField then finds the values through the shape.
  if (!reader.Opened) std::cout << "[ dbfread ] refuses " << GetParam().Name << ": " << reader.Error << "\n";
  const int32_t count = shape.RecordCount;

  ScriptedProgram program;
  DismissMissingIndexBox(program.Script(), table);
  // The first record is current at the start, so count - 1 steps reach the last. An empty table or
  // one of a single record gets no step.
  for (int32_t r = 1; r < count; ++r) program.Script().Key(KeyDown);
  program.Script().Key(KeyF4).Key(KeyCtrlHome);
  for (int32_t r = 1; r < count; ++r) program.Script().Key(KeyPgDn);
  program.Script().Key(KeyF10);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  ExpectAndDropMissingIndexBox(program.Script(), table);
  const std::vector<Snapshot>& screens = program.Script().Snapshots;
  // One screen belongs to each key. For 3 records that is 2 Down, F4, Ctrl-Home, 2 PgDn and F10,
  // so 7 screens; an empty table has the 3 screens of F4, Ctrl-Home and F10.
  ASSERT_EQ(screens.size(), static_cast<size_t>(2 * std::max(count, 1) + 1));

  const std::string total = "/" + std::to_string(count);
  for (int32_t r = 1; r <= count; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const bool deleted = Flag(r) == '*';
    // Browse mode: the counter, the title's mark and the first cell of the
    // current record's row.
    const Snapshot& grid = screens[r - 1];
    // Only the end of the counter is compared, such as "3/12", as what stands before it depends on
    // the width of the numbers.
    const std::string counter = SnapshotText(grid, 56, 0, 23);
    EXPECT_EQ(counter.substr(counter.size() - (std::to_string(r) + total).size()), std::to_string(r) + total);
    EXPECT_EQ(SnapshotText(grid, 45, 0, 7), deleted ? "Deleted" : "       ");
    // From 18 records on, the grid scrolls once the current record is past the 11th. With 30
    // records, record 5 is on row 7 and record 11 on row 13; record 12 has firstRow 2 and stays on
    // row 13, as do those after it.
    const int32_t firstRow = count < 18 || r < 11 ? 1 : r - 10;
    const int row = 3 + (r - firstRow);
    const std::string first = ScreenBytesOf(ShownValue(shape.Fields[0], StoredField(reader, r, 1)), LanguageDriver());
    // Values with control bytes are left out, here and in record mode below.
    if (!HasControlBytes(first)) {
      const size_t shown = std::min<size_t>(first.size(), 72);
      EXPECT_EQ(SnapshotText(grid, 2, row, static_cast<int>(shown)), first.substr(0, shown));
    }
    EXPECT_EQ(SnapshotText(grid, 1, row, 1), deleted ? "*" : " ");

    // Record mode: every field's value on its row until one wraps.
    const Snapshot& list = screens[count + r];
    const size_t rows = std::min<size_t>(shape.Fields.size(), 20);
    for (uint16_t f = 1; f <= rows; ++f) {
      const std::string value =
          ScreenBytesOf(ShownValue(shape.Fields[f - 1], StoredField(reader, r, f)), LanguageDriver());
      // Ends the checks of this record's fields altogether, not just of this one, as the rows of
      // the later fields are no longer taken as known.
      if (HasControlBytes(value)) break;
      const size_t fits = std::min<size_t>(value.size(), 63);
      EXPECT_EQ(SnapshotText(list, 16, 1 + f, static_cast<int>(fits)), value.substr(0, fits)) << "field " << f;
      EXPECT_EQ(SnapshotText(list, 1, 1 + f, 1), deleted ? "*" : " ");
      // A value of 63 characters or more has its first 63 compared; the fields after it may stand
      // on lower rows than 1 + f.
      if (value.size() >= 63) break;
    }
  }
  EXPECT_EQ(FirstDifference(original, ReadFileBytes(table.Path)), "none");
  if (!table.MemoPath.empty()) {
    EXPECT_TRUE(ReadFileBytes(table.MemoPath) == memo) << "the memo file changed";
  }
}

// Plans the edits from the table itself, lets the program carry them out and compares the file
// with the bytes worked out beforehand. Only then are the readers asked again, each being held to
// what it saw before the run. A reader that refused the original table is left out with a message.
TEST_P(RoundTrip, EditsLeaveATableOtherProgramsReadWithTheNewValues) {
  // The program edits the file in place, so both readers must have their first look before it
  // runs.
  const DbfreadView dbfreadBefore = ReadWithDbfread(table.Path, GetParam().Encoding);
  const bool haveGdal = ToolInstalled("ogrinfo");
  const GdalView gdalBefore = haveGdal ? ReadWithGdal(table.Path) : GdalView{};
  const ChangeRun run = PlanChangeRun(shape, original);
  std::string edited;
  for (const PlannedEdit& edit : run.Edits)
    edited += std::string(" ") + edit.Field.FieldType + ":" + FieldName(edit.Field);
  std::cout << "[ edits ] " << GetParam().Name << ":" << (edited.empty() ? " none" : edited) << "\n";

  ScriptedProgram program;
  ScriptChangeRun(program.Script(), shape, run);
  ASSERT_EQ(program.RunOn(table.Path), 0) << ScreenDump();
  // Keys left over would mean that the program ended before it had taken the whole script.
  EXPECT_EQ(program.Script().KeysLeft(), 0u);

  const std::string expected = ExpectedAfterChangeRun(original, shape, run);
  const std::string after = ReadFileBytes(table.Path);
  // This has to be fatal: the checks below take the flags from the expected bytes and rely on the
  // file holding the same.
  ASSERT_EQ(FirstDifference(expected, after), "none");
  if (!table.MemoPath.empty()) {
    EXPECT_TRUE(ReadFileBytes(table.MemoPath) == memo) << "the memo file changed";
  }

  const int32_t count = shape.RecordCount;
  std::vector<char> flags;
  // The run adds one record, so a table of 3 gives flags for records 1 to 4, that of record n at
  // index n - 1.
  for (int32_t n = 1; n <= count + 1; ++n) flags.push_back(expected[RecordPlace(shape, n)]);
  // Gives nullptr for a field the plan leaves alone. The pointer leads into run.Edits, which must
  // not change while it is in use.
  const auto editOf = [&](uint16_t f) -> const PlannedEdit* {
    for (const PlannedEdit& edit : run.Edits)
      if (edit.FieldNo == f) return &edit;
    return nullptr;
  };

  if (!dbfreadBefore.Opened) {
    std::cout << "[ dbfread ] refuses " << GetParam().Name << " before the edit too: " << dbfreadBefore.Error << "\n";
  } else {
    SCOPED_TRACE("dbfread");
    const DbfreadView dbfreadAfter = ReadWithDbfread(table.Path, GetParam().Encoding);
    ASSERT_TRUE(dbfreadAfter.Opened) << dbfreadAfter.Error;
    EXPECT_EQ(dbfreadAfter.Count, count + 1);
    ASSERT_EQ(dbfreadAfter.Fields.size(), dbfreadBefore.Fields.size());
    for (size_t i = 0; i < dbfreadAfter.Fields.size(); ++i) {
      EXPECT_EQ(dbfreadAfter.Fields[i].Name, dbfreadBefore.Fields[i].Name);
      EXPECT_EQ(dbfreadAfter.Fields[i].Offset, dbfreadBefore.Fields[i].Offset);
    }
    ASSERT_EQ(dbfreadAfter.Records.size(), static_cast<size_t>(count + 1));
    for (int32_t n = 1; n <= count + 1; ++n) {
      SCOPED_TRACE("record " + std::to_string(n));
      const DbfreadRecord& now = dbfreadAfter.Records[n - 1];
      EXPECT_EQ(now.Flag, std::string(1, flags[n - 1]));
      for (uint16_t f = 1; f <= now.Values.size(); ++f) {
        // Picks one of three cases: a planned edit must show its new value, another field of an
        // old record must be as before, and a field of the added record must be blank.
        const PlannedEdit* edit = n == run.EditedRecord ? editOf(f) : nullptr;
        const char type = dbfreadAfter.Fields[f - 1].Type.empty() ? '?' : dbfreadAfter.Fields[f - 1].Type[0];
        const std::string& value = now.Values[f - 1];
        if (edit != nullptr) {
          EXPECT_EQ(now.Raw[f - 1], edit->Stored) << "field " << f;
          // Numbers are compared by value, while the stored bytes above must match exactly.
          if (type == 'N') {
            EXPECT_TRUE(SameNumber(value, edit->Typed)) << value << " for " << edit->Typed;
          } else {
            EXPECT_EQ(value, edit->Typed) << "field " << f;
          }
        } else if (n <= count) {
          EXPECT_EQ(now.Raw[f - 1], dbfreadBefore.Records[n - 1].Raw[f - 1]) << "field " << f;
          EXPECT_EQ(value, dbfreadBefore.Records[n - 1].Values[f - 1]) << "field " << f;
        } else {
          const DbfreadField& field = dbfreadAfter.Fields[f - 1];
          // The offset counts from the deletion flag, as BlankRecord's text does, so a field at
          // offset 1 starts right after the flag.
          EXPECT_EQ(now.Raw[f - 1], BlankRecord(shape).substr(field.Offset, field.Length)) << "field " << f;
          // A blank text reads as empty, a blank number, date or logical as no value. For other
          // types only the stored bytes are checked.
          if (type == 'C') {
            EXPECT_EQ(value, "");
          } else if (type == 'N' || type == 'D' || type == 'L' || type == 'F') {
            EXPECT_EQ(value, "(null)") << "field " << f;
          }
        }
      }
    }
    // dbfread's own lists, where they agreed with the flags before and it
    // could parse every value (a refused value stops its listing).
    const auto flagsCount = [](const std::vector<DbfreadRecord>& records, char flag) {
      return static_cast<long long>(
          std::count_if(records.begin(), records.end(), [&](const DbfreadRecord& r) { return r.Flag[0] == flag; }));
    };
    // Looks for the mark TakeLine puts before the reason of a refused value.
    const bool allParsed =
        std::none_of(dbfreadBefore.Records.begin(), dbfreadBefore.Records.end(), [](const DbfreadRecord& r) {
          return std::any_of(r.Values.begin(), r.Values.end(),
                             [](const std::string& v) { return v.rfind("(refused", 0) == 0; });
        });
    // Live and Deleted are -1 when dbfread refused its lists; no count equals that, so such a
    // table skips these checks.
    if (allParsed && dbfreadBefore.Live == flagsCount(dbfreadBefore.Records, ' ') &&
        dbfreadBefore.Deleted == flagsCount(dbfreadBefore.Records, '*')) {
      EXPECT_EQ(dbfreadAfter.Live, std::count(flags.begin(), flags.end(), ' '));
      EXPECT_EQ(dbfreadAfter.Deleted, std::count(flags.begin(), flags.end(), '*'));
    }
  }

  if (!haveGdal) {
    std::cout << "[ GDAL ] ogrinfo is not installed\n";
  } else if (!gdalBefore.Opened) {
    std::cout << "[ GDAL ] refuses " << GetParam().Name << " before the edit too: " << gdalBefore.Error << "\n";
  } else {
    SCOPED_TRACE("GDAL");
    const GdalView gdalAfter = ReadWithGdal(table.Path);
    ASSERT_TRUE(gdalAfter.Opened) << gdalAfter.Error;
    // The edits must leave the date of last update in the header as it was.
    EXPECT_EQ(gdalAfter.LastUpdate, gdalBefore.LastUpdate);
    for (int32_t n = 1; n <= count + 1; ++n) {
      SCOPED_TRACE("record " + std::to_string(n));
      // Feature ids start at 0, so record 1 is feature 0.
      const auto now = gdalAfter.Features.find(n - 1);
      const bool listed = now != gdalAfter.Features.end();
      // A record marked deleted must be missing from the list, and each other one, the added
      // record included, must be there.
      EXPECT_EQ(listed, flags[n - 1] != '*');
      if (!listed) continue;
      const auto before = gdalBefore.Features.find(n - 1);
      const std::vector<GdalField>& fields = now->second.Fields;
      // GDAL lists the fields in table order; one it leaves out would shift
      // the rest, so values are compared only while the names match.
      for (uint16_t f = 1; f <= shape.Fields.size() && f <= fields.size(); ++f) {
        const std::string name = FieldName(shape.Fields[f - 1]);
        if (fields[f - 1].Name != name) break;
        const PlannedEdit* edit = n == run.EditedRecord ? editOf(f) : nullptr;
        if (edit != nullptr) {
          const std::string& shown = fields[f - 1].Value;
          if (edit->Field.FieldType == 'N') {
            EXPECT_TRUE(SameNumber(shown, edit->Typed)) << shown << " for " << edit->Typed;
          } else if (edit->Field.FieldType == 'D') {
            // GDAL prints dates with slashes: "19991231" typed is expected as "1999/12/31".
            EXPECT_EQ(shown,
                      edit->Typed.substr(0, 4) + "/" + edit->Typed.substr(4, 2) + "/" + edit->Typed.substr(6, 2));
          } else {
            EXPECT_EQ(shown, edit->Typed) << name;
          }
        } else if (n <= count && before != gdalBefore.Features.end() && f <= before->second.Fields.size()) {
          EXPECT_EQ(fields[f - 1].Value, before->second.Fields[f - 1].Value) << name;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OtherProgramsTables, RoundTrip, ::testing::ValuesIn(Tables),
                         [](const ::testing::TestParamInfo<TableSource>& source) { return source.param.Name; });

}  // namespace
