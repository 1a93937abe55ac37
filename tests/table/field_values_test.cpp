// Field values as the export writes them: each stored form against the
// value other programs get, and what is counted when a value is none.
#include "table/field_values.h"

#include <gtest/gtest.h>

#include "tests/table/table_fixture.h"

namespace {

// The fault counts start at zero, so a case that names none also demands that nothing is counted.
struct ValueCase {
  const char* Name;
  char Type;
  uint8_t Length;
  const char* Stored;
  ValueType Expected;
  const char* Text;  // the value's text (ignored for Null)
  uint64_t NotNumbers = 0;
  uint64_t BadDates = 0;
};

// Numbers are rewritten, not copied: leading blanks, a plus sign and leading zeros go, a point
// with no digit before it gets a 0, and a point with none after it is dropped. Digits after the
// point stay, so 12.50 keeps its last zero. A blank number counts as a fault, but a blank date, a
// date of zeros and an unknown logical are plain Null. Text loses only its trailing blanks, and
// empty text is a String, not Null.
const ValueCase Cases[] = {
    {"number_plain", 'N', 8, "   12.50", ValueType::Number, "12.50"},
    {"number_negative", 'N', 6, "   -7.", ValueType::Number, "-7"},
    {"number_leading_point", 'N', 5, "   .5", ValueType::Number, "0.5"},
    {"number_minus_point", 'N', 5, "  -.5", ValueType::Number, "-0.5"},
    {"number_plus", 'N', 4, "  +3", ValueType::Number, "3"},
    {"number_leading_zeros", 'N', 5, "00700", ValueType::Number, "700"},
    {"number_zero", 'N', 3, "  0", ValueType::Number, "0"},
    {"number_exponent", 'F', 8, "  1.5E+3", ValueType::Number, "1.5e+3"},
    {"number_blank", 'N', 5, "     ", ValueType::Null, "", 1},
    {"number_stars", 'N', 5, "*****", ValueType::Null, "", 1},
    {"number_two_points", 'N', 5, "1.2.3", ValueType::Null, "", 1},
    {"number_lone_minus", 'N', 3, "  -", ValueType::Null, "", 1},
    {"number_exponent_without_digits", 'N', 3, " 1e", ValueType::Null, "", 1},
    {"date", 'D', 8, "20240229", ValueType::String, "2024-02-29"},
    {"date_blank", 'D', 8, "        ", ValueType::Null, ""},
    {"date_zeros", 'D', 8, "00000000", ValueType::Null, ""},
    {"date_29_february_1900", 'D', 8, "19000229", ValueType::Null, "", 0, 1},
    {"date_month_13", 'D', 8, "20231301", ValueType::Null, "", 0, 1},
    {"date_letters", 'D', 8, "2023AB01", ValueType::Null, "", 0, 1},
    {"logical_true", 'L', 1, "y", ValueType::Boolean, "true"},
    {"logical_false", 'L', 1, "F", ValueType::Boolean, "false"},
    {"logical_unknown", 'L', 1, "?", ValueType::Null, ""},
    {"text_trailing_blanks", 'C', 8, "ab  c   ", ValueType::String, "ab  c"},
    {"text_empty", 'C', 4, "    ", ValueType::String, ""},
};

class FieldValueTest : public TableTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(FieldValueTest, IsTheValueOtherProgramsRead) {
  const ValueCase& tested = GetParam();
  DbfBuilder builder;
  builder.Fields = {{"F", tested.Type, tested.Length, 0}};
  builder.Records.push_back({' ', {tested.Stored}});
  ASSERT_EQ(OpenBase(base, Write(builder), BaseAccess::ReadOnly), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  ValueReader reader;
  // The reader is started on an open table, and the value comes from the record read just before.
  StartValueReader(reader, base, *EncodingOfNumber(866));
  const ValueView value = ReadFieldValueQuickly(reader, 1, 1);
  EXPECT_EQ(value.Type, tested.Expected);
  // A Null has no text to rely on, so only its type is checked.
  if (tested.Expected != ValueType::Null) {
    EXPECT_EQ(value.Text, tested.Text);
  }
  // Both counts are compared in each case, so a bad date must not also count as a bad number.
  EXPECT_EQ(reader.Faults.NotNumbers, tested.NotNumbers);
  EXPECT_EQ(reader.Faults.BadDates, tested.BadDates);
}

// The test framework accepts only letters, digits and underscores in these names, and each must be
// unique.
INSTANTIATE_TEST_SUITE_P(Forms, FieldValueTest, ::testing::ValuesIn(Cases),
                         [](const auto& named) { return std::string(named.param.Name); });

using FieldValueText = TableTest;

// cp866 letters come out as UTF-8; the bytes the code page has no letter
// for in UTF-8 tables are counted as replaced.
TEST_F(FieldValueText, LettersOfTheCodePageInUtf8) {
  DbfBuilder builder;
  builder.Fields = {{"NAME", 'C', 6, 0}};
  builder.Records.push_back({' ', {"\x86\xE3\xAA xy"}});  // "Жук xy" in cp866
  ASSERT_EQ(OpenBase(base, Write(builder), BaseAccess::ReadOnly), BaseError::Ok);
  ASSERT_EQ(ReadRecord(base, 1), BaseError::Ok);
  ValueReader reader;
  StartValueReader(reader, base, *EncodingOfNumber(866));
  // Each of the three letters takes two bytes in UTF-8, so six stored bytes become nine.
  EXPECT_EQ(ReadFieldValueQuickly(reader, 1, 1).Text, "\xD0\x96\xD1\x83\xD0\xBA xy");
  // The same record is read again under another encoding, without a new ReadRecord. Read as UTF-8,
  // 86 cannot begin a letter, and E3 AA lacks its third byte before the blank. Each of the three
  // bytes becomes its own replacement character, EF BF BD, rather than one for the broken pair.
  StartValueReader(reader, base, *EncodingOfNumber(Utf8CodePage));
  EXPECT_EQ(ReadFieldValueQuickly(reader, 1, 1).Text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD xy");
  EXPECT_EQ(reader.Faults.ReplacedBytes, 3u);
}

}  // namespace
