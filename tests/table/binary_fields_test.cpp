// FoxPro's binary values: bytes to shown text, edited text to bytes (and the
// refusals), which fields count as values, and the null flags' bits.
#include "table/binary_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Checks the conversions of table/binary_fields.h in both directions, stored bytes to text and
// typed text to bytes, with tables of cases and with random bytes. Bytes() and Double() spell the
// stored values that go in or are expected back. The later tests work on a whole record instead:
// NullTable() builds one in memory, and the null flags and field bytes are then read by field
// number, counted from 1.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// Copies the number as it lies in memory, so the expected bytes have the byte order of the machine
// that runs the test.
std::string Double(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

// The two texts differ where the shown form has fixed decimals or an exponent: a currency shown as
// 12.3400 is edited as 12.34.
struct ShownCase {
  BinaryKind Kind;
  std::string Stored;
  std::string Shown;
  std::string Edited;  // what the editor starts with
};

TEST(BinaryValue, ShownTexts) {
  // Stored numbers have their lowest byte first. Currency counts ten-thousandths: 08 e2 01 is
  // 0x01E208 = 123400, so 12.3400. A date-time is a Julian day followed by the milliseconds since
  // midnight: 0x0025852B = 2458923 is 03/14/2020, and 0x023815B0 = 37230000 ms is 10:20:30. Eight
  // zeros or eight blanks both stand for an empty date-time.
  const ShownCase cases[] = {
      {BinaryKind::Integer, Bytes({0x2a, 0, 0, 0}), "42", "42"},
      {BinaryKind::Integer, Bytes({0, 0, 0, 0x80}), "-2147483648", "-2147483648"},
      {BinaryKind::Integer, Bytes({0xff, 0xff, 0xff, 0x7f}), "2147483647", "2147483647"},
      {BinaryKind::Currency, Bytes({0x08, 0xe2, 0x01, 0, 0, 0, 0, 0}), "12.3400", "12.34"},
      {BinaryKind::Currency, Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "0.0000", "0"},
      {BinaryKind::Currency, Bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "-0.0001", "-0.0001"},
      {BinaryKind::Currency, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80}), "-922337203685477.5808", "-922337203685477.5808"},
      {BinaryKind::Double, Double(0.1), "0.1", "0.1"},
      {BinaryKind::Double, Double(-2.5), "-2.5", "-2.5"},
      {BinaryKind::Double, Double(1e20), "1e+20", "1" + std::string(20, '0')},
      {BinaryKind::DateTime, Bytes({0x2b, 0x85, 0x25, 0, 0xb0, 0x15, 0x38, 0x02}), "03/14/2020 10:20:30",
       "03/14/2020 10:20:30"},
      {BinaryKind::DateTime, Bytes({0x58, 0x68, 0x25, 0, 0x18, 0x58, 0x26, 0x05}), "12/31/1999 23:59:59",
       "12/31/1999 23:59:59"},
      {BinaryKind::DateTime, Bytes({0x51, 0x86, 0x25, 0, 0x2e, 0x8b, 0xa8, 0x00}), "01/02/2021 03:04:05.678",
       "01/02/2021 03:04:05.678"},
      {BinaryKind::DateTime, std::string(8, '\0'), "", ""},
      {BinaryKind::DateTime, std::string(8, ' '), "", ""},
      // Julian day 1: far before year 1.
      {BinaryKind::DateTime, Bytes({1, 0, 0, 0, 0, 0, 0, 0}), "(bad date-time)", "(bad date-time)"},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.Stored.data());
    EXPECT_EQ(BinaryValueText(c.Kind, bytes), c.Shown);
    EXPECT_EQ(BinaryEditText(c.Kind, bytes), c.Edited);
    // The width has to hold the longest text of the kind. The lowest currency value takes 21
    // characters, so a smaller width for currency fails here.
    EXPECT_LE(c.Shown.size(), BinaryShownWidth(c.Kind));
  }
}

// The characters the search takes a value of each kind to be made of: every
// text shown for the values above, for values at the edges (infinities,
// nans, the smallest and largest numbers, milliseconds, bad date-times)
// and for 250,000 random byte patterns per kind stays within them, and
// within the buffer BinaryValueChars writes; and every part of a shown
// text passes BinaryShownMayHold.
TEST(BinaryValue, ShownTextsStayWithinTheirCharacters) {
  // The last of the doubles takes 24 characters when written with all its digits, which tries the
  // buffer's length. The last date-time pairs a real day with an impossible time of day.
  std::vector<std::pair<BinaryKind, std::string>> values = {
      {BinaryKind::Double, Double(std::numeric_limits<double>::infinity())},
      {BinaryKind::Double, Double(-std::numeric_limits<double>::infinity())},
      {BinaryKind::Double, Double(std::numeric_limits<double>::quiet_NaN())},
      {BinaryKind::Double, Double(-std::numeric_limits<double>::quiet_NaN())},
      {BinaryKind::Double, Double(-std::numeric_limits<double>::denorm_min())},
      {BinaryKind::Double, Double(-std::numeric_limits<double>::max())},
      {BinaryKind::Double, Double(-2.2250738585072014e-308)},
      {BinaryKind::DateTime, Bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
      {BinaryKind::DateTime, Bytes({0x51, 0x86, 0x25, 0, 0xff, 0xff, 0xff, 0xff})},
  };
  // The fixed seed gives the same patterns on each run, so a failure can be repeated.
  std::mt19937_64 random(26);
  for (const BinaryKind kind : {BinaryKind::Integer, BinaryKind::Currency, BinaryKind::Double, BinaryKind::DateTime})
    for (int i = 0; i < 250000; ++i) {
      // Eight random bytes serve for each kind; an integer is read from the first four.
      const uint64_t bits = random();
      std::string bytes(8, '\0');
      std::memcpy(bytes.data(), &bits, 8);
      // Date-times mostly of real days, so that every part of the text shows.
      if (kind == BinaryKind::DateTime && i % 2 == 0) bytes[3] = 0, bytes[2] = static_cast<char>(bytes[2] & 0x3f);
      values.emplace_back(kind, bytes);
    }
  // Indexed by the numeric value of the kind, so the enumerators must stay below 5; a new kind may
  // need a longer array.
  std::array<int, 5> checked{};
  for (const auto& [kind, bytes] : values) {
    const auto* stored = reinterpret_cast<const uint8_t*>(bytes.data());
    BinaryShownChars chars;
    const size_t length = BinaryValueChars(kind, stored, chars);
    // Has to come before the text is built from chars: a length that is too large ends the test
    // here instead of reading past the buffer.
    ASSERT_LT(length, chars.size());
    const std::string shown(chars.data(), length);
    // The same value is turned into text by two functions, one filling a buffer and one returning
    // a string, and they must agree.
    ASSERT_EQ(shown, BinaryValueText(kind, stored));
    // An empty text, as from a blank date-time, passes too, since it has no character outside the
    // set.
    ASSERT_EQ(shown.find_first_not_of(BinaryShownCharacters(kind)), std::string::npos) << shown;
    // Every part of a few thousand of them passes the search's test of the
    // kind's layout.
    if (++checked[static_cast<size_t>(kind)] > 5000) continue;
    // A text of n characters has n * (n + 1) / 2 parts, 190 for a date-time of 19, hence the limit
    // above. The edge values stand first in the list, so they fall within the 5000 that get this
    // check.
    for (size_t at = 0; at < shown.size(); ++at)
      for (size_t part = 1; at + part <= shown.size(); ++part)
        ASSERT_TRUE(BinaryShownMayHold(kind, shown.substr(at, part))) << shown << " at " << at << ", " << part;
  }
  // A field that is no binary value shows nothing, so its set of characters is empty.
  EXPECT_TRUE(BinaryShownCharacters(BinaryKind::None).empty());
}

// Texts no shown value of a kind can contain, by their characters or by
// the layout of the values; and texts that fit.
TEST(BinaryValue, TextsNoValueOfAKindShows) {
  struct LayoutCase {
    BinaryKind Kind;
    const char* Text;
    bool MayHold;
  };
  // The refused texts break the layout in different ways: a minus sign after a digit ("1-2",
  // "0-"), a fifth decimal in a currency, a second point, two blanks in a date-time that has one,
  // or five digits in a row where the year's four are the longest run. The accepted ones may be
  // parts from the middle, such as "59.123" for seconds and milliseconds, or pieces of the text
  // for a bad date-time.
  const LayoutCase cases[] = {
      {BinaryKind::Integer, "-12", true},         {BinaryKind::Integer, "1-2", false},
      {BinaryKind::Integer, "1.5", false},        {BinaryKind::Integer, "", false},
      {BinaryKind::Currency, "-0.5", true},       {BinaryKind::Currency, "5.00001", false},
      {BinaryKind::Currency, "1.2.3", false},     {BinaryKind::Currency, "0-", false},
      {BinaryKind::Double, "-1.5e+300", true},    {BinaryKind::Double, "inf", true},
      {BinaryKind::Double, "1/2", false},         {BinaryKind::DateTime, "12/31/2099 23:", true},
      {BinaryKind::DateTime, "1 1 1", false},     {BinaryKind::DateTime, "12345", false},
      {BinaryKind::DateTime, "59.123", true},     {BinaryKind::DateTime, "(bad date", true},
      {BinaryKind::DateTime, "date-time)", true}, {BinaryKind::None, "1", false},
  };
  for (const LayoutCase& c : cases) EXPECT_EQ(BinaryShownMayHold(c.Kind, c.Text), c.MayHold) << c.Text;
}

// Stored counts only when Result is Ok; the refused cases leave it empty.
struct ParseCase {
  BinaryKind Kind;
  std::string Typed;
  BinaryParse Result;
  std::string Stored;
};

TEST(BinaryValue, EditedTextsToBytes) {
  // NotAValue is for text of the wrong form, such as a fifth currency decimal or a half-filled
  // date-time; OutOfRange is for well-formed text that cannot be stored, such as 02/29/2023. The
  // limits are tried on both sides: 922337203685477.5807 is 2^63 - 1 ten-thousandths and fits,
  // while one more fits only with a minus sign. The editor's blank date-time mask and an empty
  // text both store eight zeros.
  const ParseCase cases[] = {
      {BinaryKind::Integer, "42", BinaryParse::Ok, Bytes({0x2a, 0, 0, 0})},
      {BinaryKind::Integer, "-2147483648", BinaryParse::Ok, Bytes({0, 0, 0, 0x80})},
      {BinaryKind::Integer, "2147483647", BinaryParse::Ok, Bytes({0xff, 0xff, 0xff, 0x7f})},
      {BinaryKind::Integer, "2147483648", BinaryParse::OutOfRange, ""},
      {BinaryKind::Integer, "-2147483649", BinaryParse::OutOfRange, ""},
      {BinaryKind::Integer, "99999999999999999999", BinaryParse::OutOfRange, ""},
      {BinaryKind::Integer, "1.5", BinaryParse::NotAValue, ""},
      {BinaryKind::Integer, "0", BinaryParse::Ok, Bytes({0, 0, 0, 0})},
      {BinaryKind::Currency, "12.34", BinaryParse::Ok, Bytes({0x08, 0xe2, 0x01, 0, 0, 0, 0, 0})},
      {BinaryKind::Currency, "-.0001", BinaryParse::Ok, std::string(8, '\xff')},
      {BinaryKind::Currency, "922337203685477.5807", BinaryParse::Ok,
       Bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f})},
      {BinaryKind::Currency, "-922337203685477.5808", BinaryParse::Ok, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80})},
      {BinaryKind::Currency, "922337203685477.5808", BinaryParse::OutOfRange, ""},
      {BinaryKind::Currency, "1.23456", BinaryParse::NotAValue, ""},
      {BinaryKind::Double, "-2.5", BinaryParse::Ok, Double(-2.5)},
      {BinaryKind::Double, "0.1", BinaryParse::Ok, Double(0.1)},
      {BinaryKind::Double, ".5", BinaryParse::Ok, Double(0.5)},
      {BinaryKind::Double, "1" + std::string(309, '0'), BinaryParse::OutOfRange, ""},
      {BinaryKind::DateTime, "07/04/2021 13:45:10", BinaryParse::Ok,
       Bytes({0x08, 0x87, 0x25, 0, 0x70, 0x76, 0xf3, 0x02})},
      {BinaryKind::DateTime, "02/29/2024 00:00:00", BinaryParse::Ok, Bytes({0xd2, 0x8a, 0x25, 0, 0, 0, 0, 0})},
      {BinaryKind::DateTime, "  /  /       :  :  ", BinaryParse::Ok, std::string(8, '\0')},
      {BinaryKind::DateTime, "", BinaryParse::Ok, std::string(8, '\0')},
      {BinaryKind::DateTime, "02/29/2023 00:00:00", BinaryParse::OutOfRange, ""},
      {BinaryKind::DateTime, "13/01/2023 00:00:00", BinaryParse::OutOfRange, ""},
      {BinaryKind::DateTime, "01/01/0000 00:00:00", BinaryParse::OutOfRange, ""},
      {BinaryKind::DateTime, "01/01/2023 24:00:00", BinaryParse::OutOfRange, ""},
      {BinaryKind::DateTime, "01/01/2023 23:60:00", BinaryParse::OutOfRange, ""},
      {BinaryKind::DateTime, "01/01/2023   :  :  ", BinaryParse::NotAValue, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    // A marker that no case stores: after a refusal it must still be there, which shows that the
    // output was left alone.
    std::string stored = "unchanged";
    EXPECT_EQ(BinaryBytesOf(c.Kind, c.Typed, stored), c.Result);
    EXPECT_TRUE(stored == (c.Result == BinaryParse::Ok ? c.Stored : "unchanged"));
  }
}

// Goes through the text the editor starts with, so a value accepted without a change keeps its
// bytes. For the double this needs a text that loses no digits.
TEST(BinaryValue, EveryShownValueReadsBackToItsBytes) {
  const std::string stored[] = {Bytes({0x2a, 0, 0, 0}), Bytes({0x08, 0xe2, 0x01, 0, 0, 0, 0, 0}), Double(-1.25e-7),
                                Bytes({0x58, 0x68, 0x25, 0, 0x18, 0x58, 0x26, 0x05})};
  // Paired with stored by index; the loop's count of 4 has to follow both arrays.
  const BinaryKind kinds[] = {BinaryKind::Integer, BinaryKind::Currency, BinaryKind::Double, BinaryKind::DateTime};
  for (size_t i = 0; i < 4; ++i) {
    std::string bytes;
    ASSERT_EQ(
        BinaryBytesOf(kinds[i], BinaryEditText(kinds[i], reinterpret_cast<const uint8_t*>(stored[i].data())), bytes),
        BinaryParse::Ok);
    EXPECT_TRUE(bytes == stored[i]) << i;
  }
}

// Offset keeps its default, which is enough for tests of the type, length and flags; NullTable()
// fills it in.
FieldDesc Field(char type, uint16_t length, uint8_t flags = 0) {
  FieldDesc field;
  field.FieldType = type;
  field.Length = length;
  field.Flags = flags;
  return field;
}

// Type and length decide together: 'B' is a double at 8 bytes and no value at 10, and an 'I' of 2
// bytes is too short to be an integer.
TEST(BinaryValue, WhichFieldsAreValues) {
  EXPECT_EQ(BinaryKindOf(Field('I', 4)), BinaryKind::Integer);
  EXPECT_EQ(BinaryKindOf(Field('+', 4)), BinaryKind::Integer);
  EXPECT_EQ(BinaryKindOf(Field('Y', 8)), BinaryKind::Currency);
  EXPECT_EQ(BinaryKindOf(Field('B', 8)), BinaryKind::Double);
  EXPECT_EQ(BinaryKindOf(Field('O', 8)), BinaryKind::Double);
  EXPECT_EQ(BinaryKindOf(Field('T', 8)), BinaryKind::DateTime);
  EXPECT_EQ(BinaryKindOf(Field('B', 10)), BinaryKind::None);  // a dBASE binary memo pointer
  EXPECT_EQ(BinaryKindOf(Field('I', 2)), BinaryKind::None);
  EXPECT_EQ(BinaryKindOf(Field('C', 8)), BinaryKind::None);
  EXPECT_EQ(BinaryKindOf(Field('@', 8)), BinaryKind::None);
  EXPECT_TRUE(IsAutoIncrement(Field('+', 4)));
  // A '+' field counts by its type alone, an 'I' field by its flags; being nullable does not make
  // it one.
  EXPECT_TRUE(IsAutoIncrement(Field('I', 4, 0x0C)));
  EXPECT_FALSE(IsAutoIncrement(Field('I', 4, NullableFlag)));
}

// Fields: A C(2) nullable, B I not nullable, C I nullable, D T nullable,
// then _NullFlags of 1 byte; the nullable fields take bits 0, 1, 2.
Base NullTable(uint8_t flags) {
  Base base;
  base.Fields = {Field('C', 2, NullableFlag), Field('I', 4), Field('I', 4, NullableFlag | 0x04),
                 Field('T', 8, NullableFlag), Field('0', 1, 0x05)};
  // Byte 0 of the record is the deletion flag. The fields then start at 1, 3, 7, 11 and 19, and
  // the record size comes to 20.
  uint16_t offset = 1;
  for (FieldDesc& field : base.Fields) {
    field.Offset = offset;
    offset = static_cast<uint16_t>(offset + field.Length);
  }
  base.FieldCount = static_cast<uint16_t>(base.Fields.size());
  base.RecordSize = offset;
  // With zeros everywhere, the integers read as 0 and the date-time as empty until a test stores
  // something.
  base.RecordBuffer.assign(offset, 0);
  // The flags field is the last and one byte long, so the record's last byte is its value.
  base.RecordBuffer[offset - 1] = flags;
  return base;
}

// Field 2 is not nullable and takes no bit, so bit 1 belongs to field 3. Counting bits by field
// number would give wrong answers from there on.
TEST(NullFlags, BitsGoToTheNullableFieldsInOrder) {
  const Base base = NullTable(0x06);  // bits 1 and 2: fields 3 and 4
  EXPECT_TRUE(HasNullFlags(base));
  EXPECT_FALSE(FieldIsNull(base, 1));
  EXPECT_FALSE(FieldIsNull(base, 2));
  EXPECT_TRUE(FieldIsNull(base, 3));
  EXPECT_TRUE(FieldIsNull(base, 4));
  // The flags field itself is not null, and field 6, past the last, gets a plain false as well.
  EXPECT_FALSE(FieldIsNull(base, 5));
  EXPECT_FALSE(FieldIsNull(base, 6));
  Text shown;
  // True means that the function supplied the text: ".NULL." for a null, the number for field 2.
  // Field 1 is character data and not null here, so it answers false.
  EXPECT_TRUE(ShownAsValue(base, 3, shown));
  EXPECT_EQ(shown, ".NULL.");
  EXPECT_TRUE(ShownAsValue(base, 2, shown));
  EXPECT_EQ(shown, "0");
  EXPECT_FALSE(ShownAsValue(base, 1, shown));
  const Base none = NullTable(0x01);
  EXPECT_TRUE(FieldIsNull(none, 1));
  EXPECT_FALSE(FieldIsNull(none, 3));
}

// The flag byte, with all its bits set, is still in the record buffer; without the descriptor of
// its field no bit may be taken from it.
TEST(NullFlags, NoFlagsFieldNoNulls) {
  Base base = NullTable(0xFF);
  base.Fields.pop_back();
  // The count is kept apart from the vector, so it has to be lowered along with it.
  base.FieldCount = 4;
  EXPECT_FALSE(HasNullFlags(base));
  EXPECT_FALSE(FieldIsNull(base, 1));
}

TEST(FieldBytesTest, StoredWithinTheFieldAndTheBuffer) {
  Base base = NullTable(0);
  // Six bytes for a field of four: the last two must be dropped, and field 3, which follows
  // directly, must keep its zeros.
  StoreFieldBytes(base, 2, std::string("\x01\x02\x03\x04\x05\x06", 6));
  EXPECT_EQ(FieldBytes(base, 2), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(FieldBytes(base, 3), std::string(4, '\0'));
  base.RecordBuffer.resize(9);  // field 3 cut at its second byte
  // Field 3 starts at offset 7 and the buffer now ends at 9, so two of the four bytes are stored
  // and the same two are read back.
  StoreFieldBytes(base, 3, "abcd");
  EXPECT_EQ(FieldBytes(base, 3), "ab");
  Text shown;
  // Field 4 starts at offset 11, past the end of the shortened buffer, so there is no value to
  // show.
  EXPECT_FALSE(ShownAsValue(base, 4, shown));
}

}  // namespace
