// Opening a table: which headers are tables, how many fields they have, what
// the descriptors give, and what a failed open leaves behind.
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"
#include "tests/support/scripted_program.h"
#include "tests/table/table_fixture.h"

namespace {

// Builds small table files with DbfBuilder, opens them with OpenBase, and compares the returned
// error and the state of the Base with what each test expects. Write puts the built file on disk
// and gives back the path for OpenBase; overrides and cuts bend the header or the length while the
// rest stays as built. Each parameterized suite pairs a case struct with TableTest, so a new case
// is one more row. The tests share the global TableEngine: LastError repeats the last result, and
// StopOnError turns a failure into a program exit, so a test that sets it has to clear it again.
struct HeaderCase {
  const char* Label;
  // Varied only to show that it has no say: 0x00 and 0xFF open just as 3 does.
  uint8_t FileType;
  uint8_t Year;
  uint8_t Month;
  uint8_t Day;
  BaseError Expected;
};

class HeaderValidity : public TableTest, public ::testing::WithParamInterface<HeaderCase> {};

// Month must lie in 1..12 and day in 1..31, each judged alone: February 31 opens because the day
// is not held against the month.
TEST_P(HeaderValidity, OnlyMonthAndDayAreTested) {
  DbfBuilder builder = ThreeFieldTable(1);
  builder.FileType = GetParam().FileType;
  builder.Year = GetParam().Year;
  builder.Month = GetParam().Month;
  builder.Day = GetParam().Day;
  EXPECT_EQ(OpenBase(base, Write(builder)), GetParam().Expected);
  EXPECT_EQ(TableEngine.LastError, GetParam().Expected);
  // The date comes back as the raw header bytes, so year 255 is expected as 255, with no century
  // added.
  if (GetParam().Expected == BaseError::Ok) {
    EXPECT_EQ(base.UpdateYear, GetParam().Year);
    EXPECT_EQ(base.UpdateMonth, GetParam().Month);
    EXPECT_EQ(base.UpdateDay, GetParam().Day);
  }
}

// The label becomes part of the test's name, so it must be unique in its suite and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dates, HeaderValidity,
    ::testing::Values(
        HeaderCase{"Month0", 3, 93, 0, 1, BaseError::NotDbf}, HeaderCase{"Month13", 3, 93, 13, 1, BaseError::NotDbf},
        HeaderCase{"Day0", 3, 93, 1, 0, BaseError::NotDbf}, HeaderCase{"Day32", 3, 93, 1, 32, BaseError::NotDbf},
        HeaderCase{"Month255", 3, 93, 255, 1, BaseError::NotDbf}, HeaderCase{"Dec31", 3, 93, 12, 31, BaseError::Ok},
        HeaderCase{"Jan1", 3, 93, 1, 1, BaseError::Ok}, HeaderCase{"Feb31", 3, 93, 2, 31, BaseError::Ok},
        HeaderCase{"Year0", 3, 0, 5, 7, BaseError::Ok}, HeaderCase{"Year255", 3, 255, 5, 7, BaseError::Ok},
        HeaderCase{"Type0", 0x00, 93, 5, 7, BaseError::Ok}, HeaderCase{"TypeFF", 0xFF, 93, 5, 7, BaseError::Ok}),
    [](const auto& tested) { return std::string(tested.param.Label); });

struct CountCase {
  const char* Label;
  // Written as raw bits, but judged as a signed number: 0xFFFFFFFF is -1 and 0x80000000 the most
  // negative count.
  uint32_t RecordCount;
  uint16_t RecordSize;
  BaseError Expected;
};

class HeaderNumbers : public TableTest, public ::testing::WithParamInterface<CountCase> {};

// A negative record count or records of no bytes describe no table; the
// largest positive count opens, as nothing of the records is read at open,
// and shows the records the file holds whole (the two of 24 bytes; none of
// 65,535).
TEST_P(HeaderNumbers, ImpossibleCountsAreNotTables) {
  DbfBuilder builder = ThreeFieldTable(2);
  // Bytes 4 to 7 hold the record count, bytes 10 and 11 the record size. The records on disk stay
  // two of 24 bytes whatever the header now says.
  builder.OverrideLong(4, GetParam().RecordCount);
  builder.OverrideWord(10, GetParam().RecordSize);
  EXPECT_EQ(OpenBase(base, Write(builder)), GetParam().Expected);
  if (GetParam().Expected == BaseError::Ok) {
    // CountInHeader keeps the header's number, while RecordCount is capped by the file.
    // CountMaximum gives 2,147,483,647 and 2; RecordSize65535 gives 2 and 0, as the 48 bytes of
    // records do not fill one of that size.
    EXPECT_EQ(base.CountInHeader, GetParam().RecordCount);
    EXPECT_EQ(base.RecordCount,
              std::min<int32_t>(static_cast<int32_t>(GetParam().RecordCount), GetParam().RecordSize == 24 ? 2 : 0));
    // The buffer follows the header's record size, not the records found: 65,535 bytes even when
    // RecordCount is 0.
    EXPECT_EQ(base.RecordBuffer.size(), GetParam().RecordSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, HeaderNumbers,
                         ::testing::Values(CountCase{"CountMinus1", 0xFFFFFFFFu, 24, BaseError::NotDbf},
                                           CountCase{"CountMostNegative", 0x80000000u, 24, BaseError::NotDbf},
                                           CountCase{"RecordSize0", 2, 0, BaseError::NotDbf},
                                           CountCase{"CountMaximum", 0x7FFFFFFFu, 24, BaseError::Ok},
                                           CountCase{"CountZero", 0, 24, BaseError::Ok},
                                           CountCase{"RecordSize65535", 2, 65535, BaseError::Ok}),
                         [](const auto& tested) { return std::string(tested.param.Label); });

struct HeaderSizeCase {
  uint16_t HeaderSize;
  BaseError Expected;
  // Compared only when the table opens; the 0 in the failing rows is a filler.
  uint16_t Fields;
};

class FieldCountFromHeaderSize : public TableTest, public ::testing::WithParamInterface<HeaderSizeCase> {};

// A table of three descriptors whose header size is changed: the count comes
// from the size, never more than the descriptors in the file.
TEST_P(FieldCountFromHeaderSize, CountsOneTerminatorByte) {
  DbfBuilder builder = ThreeFieldTable(1);
  // Bytes 8 and 9 hold the header size. The field count is (size - 33) / 32 rounded down, 33 being
  // the 32 fixed bytes and the terminator: 129 gives 96 / 32 = 3, while 128 gives 95 / 32 = 2.
  builder.OverrideWord(8, GetParam().HeaderSize);
  EXPECT_EQ(OpenBase(base, Write(builder)), GetParam().Expected) << "header size " << GetParam().HeaderSize;
  if (GetParam().Expected == BaseError::Ok) {
    EXPECT_EQ(base.FieldCount, GetParam().Fields);
    EXPECT_EQ(base.Fields.size(), GetParam().Fields);
    EXPECT_EQ(base.HeaderSize, GetParam().HeaderSize);
  }
}

// The rows sit on both sides of each step in the count. Below 33 there is no room for the fixed
// part and a terminator, which is NotDbf.
std::vector<HeaderSizeCase> HeaderSizeCases() {
  std::vector<HeaderSizeCase> cases = {
      {129, BaseError::Ok, 3},      {130, BaseError::Ok, 3},    {97, BaseError::Ok, 2},
      {98, BaseError::Ok, 2},       {128, BaseError::Ok, 2},    {65, BaseError::Ok, 1},
      {96, BaseError::Ok, 1},       {0, BaseError::NotDbf, 0},  {1, BaseError::NotDbf, 0},
      {31, BaseError::NotDbf, 0},   {32, BaseError::NotDbf, 0}, {8225, BaseError::NotDbf, 0},
      {65535, BaseError::NotDbf, 0}};
  // These sizes pass as a header but hold no whole descriptor: (64 - 33) / 32 is 0. No fields is
  // reported as NoMemory, not as NotDbf.
  for (uint16_t size = 33; size <= 64; ++size) cases.push_back({size, BaseError::NoMemory, 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FieldCountFromHeaderSize, ::testing::ValuesIn(HeaderSizeCases()),
                         [](const auto& tested) { return "Header" + std::to_string(tested.param.HeaderSize); });

using OpenBaseTest = TableTest;

// 255 fields is the most a table has: header size 8,224 still opens with all
// of them, 8,225 would mean 256.
TEST_F(OpenBaseTest, TwoHundredFiftyFiveFieldsAreTheLimit) {
  DbfBuilder builder;
  // One-byte fields make field number and offset the same: field 1 at offset 1, field 255 at
  // offset 255.
  for (int i = 0; i < 255; ++i) builder.Fields.push_back({"F" + std::to_string(i), 'C', 1, 0});
  builder.Records = {{' ', {}}};
  ASSERT_EQ(builder.HeaderSize(), 8193);
  // 31 bytes more than the real size add no field: (8224 - 33) / 32 is still 255. One more byte
  // makes it 8192 / 32 = 256.
  builder.OverrideWord(8, 8224);
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  EXPECT_EQ(base.FieldCount, 255);
  EXPECT_EQ(base.Field(255).Offset, 255);
  // The same Base serves the second open, so the first table is closed before it.
  CloseBase(base);

  builder.OverrideWord(8, 8225);
  EXPECT_EQ(OpenBase(base, Write(builder)), BaseError::NotDbf);
}

// Byte 0 of a record is the deletion flag, so the fields of 10, 5 and 8 bytes start at 1, 11 and
// 16 and end at 24, the record size. Field numbers count from 1.
TEST_F(OpenBaseTest, OffsetsRunOnFromTheDeletionFlag) {
  ASSERT_EQ(OpenBase(base, Write(ThreeFieldTable(3))), BaseError::Ok);
  EXPECT_EQ(base.HeaderSize, 129);
  EXPECT_EQ(base.RecordSize, 24);
  EXPECT_EQ(base.RecordCount, 3);
  // 0 means no record has been read yet, as records count from 1.
  EXPECT_EQ(base.CurrentRecord, 0);
  EXPECT_TRUE(base.IsOpen);
  ASSERT_EQ(base.FieldCount, 3);
  EXPECT_EQ(base.Field(1).Offset, 1);
  EXPECT_EQ(base.Field(2).Offset, 11);
  EXPECT_EQ(base.Field(3).Offset, 16);
  EXPECT_EQ(base.Field(1).FieldType, 'C');
  EXPECT_EQ(base.Field(2).FieldType, 'N');
  EXPECT_EQ(base.Field(3).Length, 8);
  EXPECT_EQ(base.RecordBuffer.size(), 24u);
}

TEST_F(OpenBaseTest, DescriptorsGiveNameTypeLengthAndDecimals) {
  DbfBuilder builder;
  // The second name fills all 11 bytes and leaves no zero byte, so its end must come from
  // FieldNameBytes and not from a terminator.
  builder.Fields = {{"ABCD", 'N', 12, 3}, {"ABCDEFGHIJK", 'C', 4, 0}};
  builder.Records = {{' ', {"1.000", "x"}}};
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  const uint8_t fourLetters[FieldNameBytes] = {'A', 'B', 'C', 'D', 0, 0, 0, 0, 0, 0, 0};
  // Comparing all 11 bytes checks the zero padding too, which the text comparison below would not
  // show.
  EXPECT_EQ(0, std::memcmp(base.Field(1).Name, fourLetters, FieldNameBytes));
  EXPECT_EQ(TextFromBytes(base.Field(1).Name, FieldNameBytes), "ABCD");
  EXPECT_EQ(TextFromBytes(base.Field(2).Name, FieldNameBytes), "ABCDEFGHIJK");
  EXPECT_EQ(base.Field(1).Length, 12);
  EXPECT_EQ(base.Field(1).Decimals, 3);
  EXPECT_EQ(base.Field(2).Offset, 13);
}

// Clipper and FoxPro keep a character field's length past 255 with its
// high byte in descriptor byte 17, where other fields keep decimals. The
// record size tells which reading holds.
struct LongLengthCase {
  const char* Label;
  std::vector<DbfFieldSpec> Fields;    // as written (Length past 255: high byte in byte 17)
  std::optional<uint16_t> RecordSize;  // the header's record size, when not the builder's
  std::vector<uint16_t> Lengths;       // as opened
  std::vector<uint8_t> Decimals;
  std::vector<uint16_t> Offsets;
};

class LongCharacterLengths : public TableTest, public ::testing::WithParamInterface<LongLengthCase> {};

// A length of 300 is stored as 44 with 1 in byte 17. With a ten-byte field behind it, the plain
// reading adds up to 1 + 44 + 10 = 55 and the long one to 1 + 300 + 10 = 311; the header's record
// size decides between them.
TEST_P(LongCharacterLengths, TakeByte17AsHighByteOnlyWhenTheRecordSizeSaysSo) {
  const LongLengthCase& tested = GetParam();
  DbfBuilder builder;
  builder.Fields = tested.Fields;
  builder.Records = {{' ', {std::string(300, 'x') + "END", "TAG1", "T3"}}};
  if (tested.RecordSize) builder.OverrideWord(10, *tested.RecordSize);
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  ASSERT_EQ(base.FieldCount, tested.Lengths.size());
  // Fields count from 1, the expected vectors from 0.
  for (uint16_t f = 1; f <= base.FieldCount; ++f) {
    EXPECT_EQ(base.Field(f).Length, tested.Lengths[f - 1u]) << "field " << f;
    EXPECT_EQ(base.Field(f).Decimals, tested.Decimals[f - 1u]) << "field " << f;
    EXPECT_EQ(base.Field(f).Offset, tested.Offsets[f - 1u]) << "field " << f;
  }
}

// The C44 row with one decimal stores the same two bytes as a C300 field, but its record size of
// 55 keeps them apart. When neither sum fits (45 or 301 against 400), the bytes are taken as
// stored. In the mixed row 1 + 256 + 10 + 511 = 778 settles both long fields, and the number keeps
// its decimals.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, LongCharacterLengths,
    ::testing::Values(
        LongLengthCase{
            "ClipperC300ThenC10", {{"TEXT", 'C', 300, 0}, {"TAG", 'C', 10, 0}}, {}, {300, 10}, {0, 0}, {1, 301}},
        LongLengthCase{"TwoLongFieldsAndANumber",
                       {{"A", 'C', 256, 0}, {"N", 'N', 10, 2}, {"B", 'C', 511, 0}},
                       {},
                       {256, 10, 511},
                       {0, 2, 0},
                       {1, 257, 267}},
        LongLengthCase{"CharacterWithDecimalsThatAddUpAsStored",
                       {{"A", 'C', 44, 1}, {"B", 'C', 10, 0}},
                       {},
                       {44, 10},
                       {1, 0},
                       {1, 45}},
        LongLengthCase{"NeitherReadingAddsUp", {{"TEXT", 'C', 300, 0}}, uint16_t{400}, {44}, {1}, {1}},
        LongLengthCase{"NumericByte17StaysDecimals", {{"N", 'N', 10, 2}}, {}, {10}, {2}, {1}}),
    [](const auto& tested) { return std::string(tested.param.Label); });

TEST_F(OpenBaseTest, LongCharacterFieldReadsWhole) {
  DbfBuilder builder;
  builder.Fields = {{"TEXT", 'C', 300, 0}, {"TAG", 'C', 10, 0}};
  // The last ten of the 300 characters differ from the rest, so a read stopping at 44 or at 255
  // bytes cannot match.
  const std::string text = std::string(290, 'x') + "LAST WORDS";
  builder.Records = {{' ', {text, "TAG1"}}};
  ASSERT_EQ(OpenBase(base, Write(builder)), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  Text got;
  GetFieldText(base, 1, got);
  EXPECT_EQ(got, text);
  GetFieldText(base, 2, got);
  // Starting at offset 301, this field comes out right only if the one before it was counted at
  // its full 300 bytes. The value comes back padded to the field's length.
  EXPECT_EQ(got, "TAG1      ");
}

// FoxPro keeps 263 more bytes in the header after the terminator; the list
// of fields ends at the terminator, not at the count the size gives.
TEST_F(OpenBaseTest, TerminatorEndsTheFieldListEarly) {
  DbfBuilder builder;
  builder.Fields = {{"NAME", 'C', 12, 0}, {"QTY", 'N', 6, 2}};
  builder.AfterTerminator = std::string(263, '\0');
  builder.Records = {{' ', {"first", "1.00"}}, {'*', {"second", "2.00"}}};
  // 32 + 2 * 32 + 1 + 263 = 360. The size alone would give (360 - 33) / 32 = 10 fields, eight of
  // them made of padding.
  ASSERT_EQ(builder.HeaderSize(), 360);
  const std::string path = Write(builder);
  ASSERT_EQ(OpenBase(base, path), BaseError::Ok);
  EXPECT_EQ(base.FieldCount, 2);
  EXPECT_EQ(base.Fields.size(), 2u);
  EXPECT_EQ(base.HeaderSize, 360);
  // Records start where the header size says, not behind the terminator: with 19 bytes each,
  // record 2 lies at 360 + 19 = 379.
  ASSERT_EQ(ReadRecord(base, 2), BaseError::Ok);
  Text name;
  EXPECT_EQ(GetFieldText(base, 1, name), BaseError::Ok);
  EXPECT_EQ(name, "second      ");
}

TEST_F(OpenBaseTest, TerminatorFirstMeansNoFields) {
  DbfBuilder builder = ThreeFieldTable(1);
  // Byte 32 is the first byte of the first descriptor. The header size still promises three
  // fields, but the list ends before one is found, with the same result as a size of 33 to 64.
  builder.ByteOverrides[32] = DescriptorTerminator;
  EXPECT_EQ(OpenBase(base, Write(builder)), BaseError::NoMemory);
}

struct ShortFileCase {
  const char* Label;
  size_t Length;
  BaseError Expected;
};

class ShortFiles : public TableTest, public ::testing::WithParamInterface<ShortFileCase> {};

// The table announces 2 fields (header size 97) and records behind them.
TEST_P(ShortFiles, EndingInsideTheHeaderIsAReadError) {
  DbfBuilder builder = ThreeFieldTable(2);
  builder.Fields.pop_back();
  builder.CutTo = GetParam().Length;
  EXPECT_EQ(OpenBase(base, Write(builder)), GetParam().Expected);
  EXPECT_EQ(base.IsOpen, GetParam().Expected == BaseError::Ok);
}

// The last two rows mark the edge: two descriptors end at 32 + 2 * 32 = 96, so 95 bytes fail and
// 96 open, even without the terminator byte.
INSTANTIATE_TEST_SUITE_P(Cuts, ShortFiles,
                         ::testing::Values(ShortFileCase{"Empty", 0, BaseError::ReadError},
                                           ShortFileCase{"OneByte", 1, BaseError::ReadError},
                                           ShortFileCase{"Header31", 31, BaseError::ReadError},
                                           ShortFileCase{"HeaderOnly", 32, BaseError::ReadError},
                                           ShortFileCase{"InsideFirstDescriptor", 40, BaseError::ReadError},
                                           ShortFileCase{"InsideSecondDescriptor", 74, BaseError::ReadError},
                                           ShortFileCase{"SecondDescriptorLessOneByte", 95, BaseError::ReadError},
                                           ShortFileCase{"BothDescriptors", 96, BaseError::Ok}),
                         [](const auto& tested) { return std::string(tested.param.Label); });

// The handle a failed open took is given back: the next file opened gets
// the same handle again.
TEST_F(OpenBaseTest, FailedOpenClosesTheFile) {
  // The probe has its own name, so the broken tables written below leave it alone. Opening and
  // closing it once tells which handle is free next.
  const std::string probe = Write(ThreeFieldTable(1), "probe.dbf");
  uint16_t freeHandle = 0;
  ASSERT_TRUE(DosOpen(probe.c_str(), DosAccessReadWrite, freeHandle));
  ASSERT_TRUE(DosClose(freeHandle));

  DbfBuilder notDbf = ThreeFieldTable(1);
  notDbf.Month = 13;
  DbfBuilder noFields = ThreeFieldTable(1);
  noFields.OverrideWord(8, 40);
  DbfBuilder cut = ThreeFieldTable(1);
  cut.CutTo = 70;
  // The three fail at different points: the date test, a field count of (40 - 33) / 32 = 0, and a
  // file ending six bytes into the second descriptor. Each has to give back its handle.
  for (const DbfBuilder* broken : {&notDbf, &noFields, &cut}) {
    Base failed;
    EXPECT_NE(OpenBase(failed, Write(*broken)), BaseError::Ok);
    EXPECT_FALSE(failed.IsOpen);
    EXPECT_TRUE(failed.Fields.empty());
    EXPECT_EQ(failed.FieldCount, 0);
    uint16_t handle = 0;
    ASSERT_TRUE(DosOpen(probe.c_str(), DosAccessReadWrite, handle));
    EXPECT_EQ(handle, freeHandle);
    // Frees the number again, or the next round would compare against a handle still in use.
    DosClose(handle);
  }
}

// A table is opened for reading and writing at once, so a read-only file fails here and not at the
// first write. It gives the same error as a missing file or a directory.
TEST_F(OpenBaseTest, FilesThatCannotBeOpenedForWriting) {
  const std::string readOnly = Write(ThreeFieldTable(1), "readonly.dbf");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  EXPECT_EQ(OpenBase(base, readOnly), BaseError::OpenError);
  EXPECT_FALSE(base.IsOpen);
  EXPECT_EQ(OpenBase(base, PathOf("missing.dbf")), BaseError::OpenError);
  EXPECT_EQ(OpenBase(base, dir), BaseError::OpenError);
  EXPECT_EQ(OpenBase(base, ""), BaseError::OpenError);
  EXPECT_EQ(TableEngine.LastError, BaseError::OpenError);
}

// The name is opened exactly as given: one with a zero byte inside, or one
// longer than a text, must not open the file a shortened name points to.
TEST_F(OpenBaseTest, OpensOnlyTheNameItWasGiven) {
  const std::string real = Write(ThreeFieldTable(1), "t.dbf");
  // A C string ends at the zero byte, so this name handed on unchecked would open t.dbf, which
  // exists.
  const Text withZero = real + std::string(1, '\0') + "x";
  EXPECT_EQ(OpenBase(base, withZero), BaseError::OpenError);
  // The Base keeps the whole name it was given, even when the open fails.
  EXPECT_EQ(base.FileName, withZero);

  const std::string folder = dir + "/" + std::string(200, 'd');
  std::filesystem::create_directory(folder);
  // Each part stays below the usual 255-character limit for a single file name; only the whole
  // path is longer than a text.
  const std::string longName = folder + "/" + std::string(120, 'n') + ".dbf";
  ASSERT_GT(longName.size(), 255u);
  // Puts a good table where the name cut to 255 characters points, so a shortened open would
  // succeed and be noticed. The cut falls among the n's only while dir has at most 52 characters.
  Write(ThreeFieldTable(1), longName.substr(dir.size() + 1, 255 - dir.size() - 1));
  ASSERT_TRUE(std::filesystem::exists(longName.substr(0, 255)));
  EXPECT_EQ(OpenBase(base, longName), BaseError::OpenError);

  // Two records here against one in the shortened name's table, so RecordCount tells which file
  // was opened.
  Write(ThreeFieldTable(2), longName.substr(dir.size() + 1));
  ASSERT_EQ(OpenBase(base, longName), BaseError::Ok);
  EXPECT_EQ(base.RecordCount, 2);
  EXPECT_EQ(base.FileName, longName);
}

struct FatalCase {
  const char* Label;
  const char* Message;
};

class FatalOpen : public TableTest, public ::testing::WithParamInterface<FatalCase> {};

// With TableEngine.StopOnError set a failing open ends the program with exit code 4
// and the reason on the console.
TEST_P(FatalOpen, EndsTheProgramWithTheReason) {
  ScriptedProgram program;
  DbfBuilder builder = ThreeFieldTable(1);
  std::string path = PathOf("table.dbf");
  // Made a string so that == compares the text and not two pointers.
  const std::string label = GetParam().Label;
  if (label == "Month13") builder.Month = 13;
  // The smallest size that passes as a header: (33 - 33) / 32 = 0 fields.
  if (label == "NoFields") builder.OverrideWord(8, 33);
  if (label == "Short") builder.CutTo = 20;
  if (label == "Missing")
    path = PathOf("missing.dbf");
  else
    builder.WriteTo(path);

  TableEngine.StopOnError = true;
  // Stays -1 if OpenBase returns instead of ending the program, which the check for 4 then
  // catches.
  int code = -1;
  try {
    OpenBase(base, path);
  } catch (const ProgramExit& exit) {
    code = exit.Code;
  }
  // Reached after the caught exit as well as after a plain return. The flag is global, and left
  // set it would end the program in later tests that expect an error back.
  TableEngine.StopOnError = false;
  EXPECT_EQ(code, 4);
  EXPECT_FALSE(base.IsOpen);
  const std::string expected = std::string("Base Error : ") + GetParam().Message;
  bool shown = false;
  // The message may stand in any of the 25 rows; only its wording is fixed, not its place.
  for (int row = 0; row < 25; ++row) shown = shown || ScreenRow(row).find(expected) != std::string::npos;
  EXPECT_TRUE(shown) << ScreenDump();
}

INSTANTIATE_TEST_SUITE_P(Reasons, FatalOpen,
                         ::testing::Values(FatalCase{"Month13", "File is not DBF"}, FatalCase{"NoFields", "not Memory"},
                                           FatalCase{"Short", "Read Error"}, FatalCase{"Missing", "Open Error"}),
                         [](const auto& tested) { return std::string(tested.param.Label); });

}  // namespace
