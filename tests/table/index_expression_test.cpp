// Index expressions: what the parser accepts and refuses (with its reason),
// the values expressions give on a record, and the key bytes of each index
// format.
#include "table/index/index_expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "table/index/index_keys.h"

namespace {

FieldDesc Field(const char* name, char type, uint16_t length, uint8_t decimals, uint16_t offset, uint8_t flags = 0) {
  FieldDesc field;
  std::memcpy(field.Name, name, std::min<size_t>(std::strlen(name), FieldNameBytes - 1));
  field.FieldType = type;
  field.Length = length;
  field.Decimals = decimals;
  field.Offset = offset;
  field.Flags = flags;
  return field;
}

// A FoxPro-like record: NAME C(10), COMPANYNAM C(12), QTY N(6,2), WHEN D,
// OK L, ID I, CITY C(6) that may be null, and the null flags.
struct Record {
  std::vector<FieldDesc> Fields = {Field("NAME", 'C', 10, 0, 1),       Field("COMPANYNAM", 'C', 12, 0, 11),
                                   Field("QTY", 'N', 6, 2, 23),        Field("WHEN", 'D', 8, 0, 29),
                                   Field("OK", 'L', 1, 0, 37),         Field("ID", 'I', 4, 0, 38),
                                   Field("CITY", 'C', 6, 0, 42, 0x02), Field("_NullFlags", '0', 1, 0, 48, 0x05)};
  std::string Bytes;

  Record() {
    Bytes = " ";
    Bytes += "smith     ";  // NAME
    Bytes +=
        "Taquer\xed"
        "a Co ";                                  // COMPANYNAM
    Bytes += "-12.50";                            // QTY
    Bytes += "20240229";                          // WHEN
    Bytes += "T";                                 // OK
    Bytes += std::string("\xfe\xff\xff\xff", 4);  // ID = -2
    Bytes += "Paris ";                            // CITY
    Bytes += std::string(1, '\0');                // null flags: CITY not null
  }
  RecordView View() const { return RecordView{reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), &Fields}; }
};

const TableEncoding& Cp1252() { return *EncodingOfNumber(1252); }

struct ParseCase {
  const char* Text;
  ExpressionDialect Dialect;
  const char* Problem;  // empty: understood
  std::vector<uint16_t> Fields;
  bool UsesDeleted;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, AcceptsOrRefusesWithItsReason) {
  const ParseCase& c = GetParam();
  const Record record;
  const IndexExpression expression = ParseIndexExpression(c.Text, record.Fields, c.Dialect, Cp1252());
  EXPECT_EQ(expression.Problem, c.Problem);
  EXPECT_EQ(expression.Understood, std::string(c.Problem).empty());
  if (expression.Understood) {
    EXPECT_EQ(expression.FieldsUsed, c.Fields);
    EXPECT_EQ(expression.UsesDeleted, c.UsesDeleted);
  }
}

const auto Fox = ExpressionDialect::FoxPro;
const auto Clip = ExpressionDialect::Clipper;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    ::testing::Values(ParseCase{"name", Fox, "", {1}, false}, ParseCase{"UPPER(companyname)", Fox, "", {2}, false},
                      // a long Visual FoxPro name means the field of its first 10 letters
                      ParseCase{"upper(COMPANYNAME)", Fox, "", {2}, false},
                      ParseCase{"customers->Name + FIELD->city", Fox, "", {1, 7}, false},
                      ParseCase{"STR(qty, 8, 2) + DTOS(when) + name", Fox, "", {3, 4, 1}, false},
                      ParseCase{"IIF(ok, name, SPACE(10))", Fox, "not understood: the function SPACE()", {}, false},
                      ParseCase{"SUBS(name, 1, 3) + ALLT(city)", Fox, "", {1, 7}, false},
                      ParseCase{"!DELETED() .AND. qty > 0", Fox, "", {3}, true},
                      ParseCase{".NOT. ok .or. name = 'A'", Fox, "", {5, 1}, false},
                      ParseCase{"BINTOC(id)", Fox, "", {6}, false},
                      ParseCase{"BINTOC(id)", Clip, "not understood: the function BINTOC()", {}, false},
                      ParseCase{"SOUNDEX(name)", Fox, "not understood: the function SOUNDEX()", {}, false},
                      ParseCase{"nosuch + name", Fox, "not understood: no field NOSUCH in the table", {}, false},
                      ParseCase{"name + qty", Fox, "not understood: + of a text and a number", {}, false},
                      ParseCase{"UPPER(qty)", Fox, "not understood: UPPER() of arguments of the wrong kind", {}, false},
                      ParseCase{"LEFT(name)", Fox, "not understood: LEFT() with 1 arguments", {}, false},
                      ParseCase{"name +", Fox, "not understood: the expression ends too early", {}, false},
                      ParseCase{"(name", Fox, "not understood: \")\" expected at \"\"", {}, false},
                      ParseCase{"'abc", Fox, "not understood: a text without its closing '", {}, false},
                      ParseCase{"name ; city", Fox, "not understood: \"; city\"", {}, false},
                      ParseCase{"_NullFlags", Fox, "not understood: no field _NULLFLAGS in the table", {}, false}));

TEST(ParseBounds, HostileTextsAreRefusedNotFollowed) {
  const Record record;
  const std::string deep = std::string(10000, '(') + "name" + std::string(10000, ')');
  EXPECT_EQ(ParseIndexExpression(deep, record.Fields, Fox, Cp1252()).Problem,
            "not understood: an expression longer than 1024 bytes");
  const std::string nested = std::string(200, '(') + "name" + std::string(200, ')');
  EXPECT_EQ(ParseIndexExpression(nested, record.Fields, Fox, Cp1252()).Problem,
            "not understood: nested more than 64 deep");
  const std::string minus = std::string(500, '-') + "qty";
  EXPECT_EQ(ParseIndexExpression(minus, record.Fields, Fox, Cp1252()).Problem,
            "not understood: nested more than 64 deep");
  const std::string literal = "'" + std::string(300, 'x') + "'";
  EXPECT_EQ(ParseIndexExpression(literal, record.Fields, Fox, Cp1252()).Problem,
            "not understood: a text literal longer than 255");
  EXPECT_EQ(ParseIndexExpression(std::string("na\x01me"), record.Fields, Fox, Cp1252()).Problem,
            "not understood: \"\\x01me\"");
  // Texts that grow at every step stop at a bound.
  std::string growing = "name";
  for (int i = 0; i < 9; ++i) growing = "PADR(" + growing + ", 4000)+PADR(name, 4000)";
  const IndexExpression expression = ParseIndexExpression(growing, record.Fields, Fox, Cp1252());
  ASSERT_TRUE(expression.Understood) << expression.Problem;
  ExpressionValue value;
  std::string problem;
  EXPECT_FALSE(EvaluateIndexExpression(expression, record.View(), value, problem));
  EXPECT_EQ(problem, "a text longer than 4096 bytes");
}

TEST(ParseBounds, AnEmptyForClauseTakesEveryRecord) {
  const Record record;
  const IndexExpression expression = ParseIndexExpression("", record.Fields, Fox, Cp1252());
  ASSERT_TRUE(expression.Understood);
  ExpressionValue value;
  std::string problem;
  ASSERT_TRUE(EvaluateIndexExpression(expression, record.View(), value, problem));
  EXPECT_TRUE(value.Logical);
}

struct ValueCase {
  const char* Text;
  ExpressionDialect Dialect;
  const char* Expected;  // a text's bytes; numbers, dates and logical values as shown below
};

std::string Shown(const ExpressionValue& value) {
  switch (value.Kind) {
    case ValueKind::Character:
      return value.Chars;
    case ValueKind::Numeric:
    case ValueKind::Integer: {
      const std::string text = NumberText(value.Number, 40, value.Decimals);
      return text.substr(text.find_first_not_of(' ')) + "/" + std::to_string(value.Width);
    }
    case ValueKind::Date:
      return "D" + DateDigits(value.Day);
    case ValueKind::Logical:
      return value.IsNull ? ".NULL." : (value.Logical ? ".T." : ".F.");
  }
  return "?";
}

class ValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTest, GivesTheEnginesValue) {
  const ValueCase& c = GetParam();
  const Record record;
  const IndexExpression expression = ParseIndexExpression(c.Text, record.Fields, c.Dialect, Cp1252());
  ASSERT_TRUE(expression.Understood) << expression.Problem;
  ExpressionValue value;
  std::string problem;
  ASSERT_TRUE(EvaluateIndexExpression(expression, record.View(), value, problem)) << problem;
  EXPECT_EQ(Shown(value), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueTest,
    ::testing::Values(ValueCase{"UPPER(name)", Fox, "SMITH     "},
                      // FoxPro changes the code page's letters, Clipper a-z only
                      ValueCase{"UPPER(companyname)", Fox,
                                "TAQUER\xcd"
                                "A CO "},
                      ValueCase{"UPPER(companyname)", Clip,
                                "TAQUER\xed"
                                "A CO "},
                      ValueCase{"LOWER('ABC\xc9')", Fox, "abc\xe9"}, ValueCase{"TRIM(name) + '|'", Fox, "smith|"},
                      ValueCase{"name - '|'", Fox, "smith|     "}, ValueCase{"ALLTRIM('  a b  ')", Fox, "a b"},
                      ValueCase{"LTRIM('  a ')", Fox, "a "}, ValueCase{"LEFT(name, 3) + RIGHT(name, 2)", Fox, "smi  "},
                      ValueCase{"SUBSTR(name, 2, 3)", Fox, "mit"}, ValueCase{"SUBSTR(name, 9)", Fox, "  "},
                      ValueCase{"SUBSTR(name, -9, 2)", Clip, "mi"},
                      ValueCase{"PADL(TRIM(name), 7, '*')", Fox, "**smith"}, ValueCase{"PADR('abc', 2)", Fox, "ab"},
                      ValueCase{"STR(qty)", Fox, "       -13"},
                      // Clipper's STR() of a field takes the field's width and decimals
                      ValueCase{"STR(qty)", Clip, "-12.50"}, ValueCase{"STR(qty, 8, 1)", Fox, "   -12.5"},
                      ValueCase{"STR(2.675, 5, 2)", Fox, " 2.68"}, ValueCase{"STR(123456, 3)", Fox, "***"},
                      ValueCase{"STR(id)", Fox, "        -2"}, ValueCase{"STR(-qty * 2, 6, 1)", Fox, "  25.0"},
                      ValueCase{"DTOS(when)", Fox, "20240229"}, ValueCase{"DTOS(when + 1)", Fox, "20240301"},
                      ValueCase{"DTOC(when)", Fox, "02/29/24"}, ValueCase{"when - 29", Fox, "D20240131"},
                      ValueCase{"STR(when - (when - 3), 3)", Fox, "  3"}, ValueCase{"VAL('  12.5x')", Fox, "12.5/12"},
                      ValueCase{"IIF(ok, 'yes', 'no!')", Fox, "yes"}, ValueCase{"IIF(qty > 0, 1, 2)", Fox, "2/10"},
                      ValueCase{"BINTOC(id)", Fox, "\x7f\xff\xff\xfe"}, ValueCase{"BINTOC(1, 2)", Fox, "\x80\x01"},
                      ValueCase{"name = 'smi'", Fox, ".T."}, ValueCase{"name == 'smi'", Fox, ".F."},
                      ValueCase{"'mit' $ name .AND. name <> 'x'", Fox, ".T."},
                      ValueCase{"qty < -12 .OR. DELETED()", Fox, ".T."}, ValueCase{"!ok", Fox, ".F."},
                      ValueCase{"when >= when - 1", Fox, ".T."}));

}  // namespace

namespace {

std::string Hex(const std::string& bytes) {
  static const char* const Digits = "0123456789abcdef";
  std::string hex;
  for (const char ch : bytes) {
    hex += Digits[static_cast<uint8_t>(ch) >> 4];
    hex += Digits[static_cast<uint8_t>(ch) & 15];
  }
  return hex;
}

struct KeyCase {
  const char* Key;
  const char* For;
  IndexFormat Format;
  uint16_t KeyLength;
  uint8_t Decimals;
  char StoredType;
  bool NullPrefix;
  const char* Expected;  // the key in hex; "-" not in the tag; otherwise the reason it cannot be had
};

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, HoldsTheBytesTheFormatsEngineWrites) {
  const KeyCase& c = GetParam();
  Record record;
  KeyLayout layout;
  layout.Format = c.Format;
  layout.KeyLength = c.KeyLength;
  layout.KeyDecimals = c.Decimals;
  layout.StoredKeyType = c.StoredType;
  layout.NullPrefix = c.NullPrefix;
  const TagKeys tag = PrepareTagKeys(c.Key, c.For, layout, record.Fields, Cp1252());
  if (!tag.Reproducible) {
    EXPECT_EQ(tag.Reason, c.Expected);
    return;
  }
  std::string key, problem;
  const KeyOutcome outcome = RecordKey(tag, record.View(), key, problem);
  ASSERT_NE(outcome, KeyOutcome::Failed) << problem;
  EXPECT_EQ(outcome == KeyOutcome::NotInTag ? "-" : Hex(key), c.Expected);
}

const auto Ntx = IndexFormat::Ntx;
const auto Ndx = IndexFormat::Ndx;
const auto Mdx = IndexFormat::Mdx;
const auto Cdx = IndexFormat::Cdx;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyTest,
    ::testing::Values(
        // Clipper: texts padded or cut, numbers as zero-filled STR() with a
        // negative one's digits turned over, dates as DTOS()
        KeyCase{"name", "", Ntx, 4, 0, 0, false, "736d6974"},
        KeyCase{"TRIM(name)", "", Ntx, 7, 0, 0, false, "736d6974682020"},
        KeyCase{"qty", "", Ntx, 6, 2, 0, false, "2c2b2a2e272c"},  // -12.50: "012.50" turned over
        KeyCase{"-qty", "", Ntx, 13, 2, 0, false, "303030303030303031322e3530"},
        KeyCase{"when", "", Ntx, 8, 0, 0, false, "3230323430323239"}, KeyCase{"ok", "", Ntx, 1, 0, 0, false, "54"},
        // dBASE III: numbers and dates as little-endian doubles
        KeyCase{"qty", "", Ndx, 8, 0, 'N', false, "00000000000029c0"},
        KeyCase{"when", "", Ndx, 8, 0, 'N', false, "0000000069c54241"},
        KeyCase{"name", "", Ndx, 8, 0, 'N', false, "a text expression in a tag of key type N"},
        KeyCase{"ok", "", Ndx, 8, 0, 'N', false, "a logical key in this format"},
        // dBASE IV: decimal numbers, dates as doubles
        KeyCase{"qty", "", Mdx, 12, 0, 'N', false, "368d12500000000000000000"},
        KeyCase{"20.5", "", Mdx, 12, 0, 'N', false, "360d20500000000000000000"},
        KeyCase{"0", "", Mdx, 12, 0, 'N', false, "340100000000000000000000"},
        KeyCase{"0.05", "", Mdx, 12, 0, 'N', false, "330550000000000000000000"},
        KeyCase{"100", "", Mdx, 12, 0, 'N', false, "370d10000000000000000000"},
        KeyCase{"when", "", Mdx, 8, 0, 'D', false, "0000000069c54241"},
        KeyCase{"qty", "", Mdx, 8, 0, 'N', false, "a key of 8 bytes where this kind of key has 12"},
        // FoxPro: big-endian doubles and integers with the sign bit turned over
        KeyCase{"qty", "", Cdx, 8, 0, 0, false, "3fd6ffffffffffff"},
        KeyCase{"5", "", Cdx, 8, 0, 0, false, "c014000000000000"},
        KeyCase{"when", "", Cdx, 8, 0, 0, false, "c142c56900000000"},
        KeyCase{"id", "", Cdx, 4, 0, 0, false, "7ffffffe"}, KeyCase{"id", "", Cdx, 5, 0, 0, true, "807ffffffe"},
        KeyCase{"id + 1", "", Cdx, 8, 0, 0, false, "400fffffffffffff"},
        KeyCase{"UPPER(city)", "", Cdx, 7, 0, 0, true, "80504152495320"}, KeyCase{"ok", "", Cdx, 1, 0, 0, false, "54"},
        KeyCase{"name", "qty > 0", Cdx, 10, 0, 0, false, "-"},
        KeyCase{"name", "qty < 0 .AND. !DELETED()", Cdx, 4, 0, 0, false, "736d6974"},
        KeyCase{"qty", "", Cdx, 4, 0, 0, false, "a key of 4 bytes where this kind of key has 8"},
        KeyCase{"", "", Cdx, 4, 0, 0, false, "no key expression"},
        KeyCase{"name", "name", Cdx, 4, 0, 0, false, "not understood: a FOR expression that is not logical"},
        KeyCase{"name", "SOUNDEX(name) = 'S'", Cdx, 4, 0, 0, false, "FOR not understood: the function SOUNDEX()"}));

TEST(KeyTest, ANullValueIsZeroBytesInFoxPro) {
  Record record;
  record.Bytes.back() = 0x01;  // CITY is null
  KeyLayout layout;
  layout.Format = IndexFormat::Cdx;
  layout.KeyLength = 7;
  layout.NullPrefix = true;
  const TagKeys tag = PrepareTagKeys("UPPER(city)", "", layout, record.Fields, Cp1252());
  std::string key, problem;
  ASSERT_EQ(RecordKey(tag, record.View(), key, problem), KeyOutcome::Key);
  EXPECT_EQ(Hex(key), "00000000000000");
}

TEST(KeyTest, AFoxProCollationOtherThanMachineIsNotReproducedForTexts) {
  const Record record;
  KeyLayout layout;
  layout.Format = IndexFormat::Cdx;
  layout.KeyLength = 10;
  layout.Collation = "GENERAL";
  EXPECT_EQ(PrepareTagKeys("name", "", layout, record.Fields, Cp1252()).Reason,
            "collation GENERAL is not reproduced byte for byte");
  layout.KeyLength = 8;
  EXPECT_TRUE(PrepareTagKeys("qty", "", layout, record.Fields, Cp1252()).Reproducible);
  layout.Collation = "machine";
  layout.KeyLength = 10;
  EXPECT_TRUE(PrepareTagKeys("name", "", layout, record.Fields, Cp1252()).Reproducible);
}

TEST(KeyTest, AFieldIsUsedWhenAnExpressionNamesItOrTheKeysCannotBeHad) {
  const Record record;
  KeyLayout layout;
  layout.Format = IndexFormat::Cdx;
  layout.KeyLength = 10;
  const TagKeys tag = PrepareTagKeys("UPPER(name)", "ok", layout, record.Fields, Cp1252());
  EXPECT_TRUE(TagUsesField(tag, 1));
  EXPECT_TRUE(TagUsesField(tag, 5));
  EXPECT_FALSE(TagUsesField(tag, 3));
  const TagKeys unknown = PrepareTagKeys("SOUNDEX(name)", "", layout, record.Fields, Cp1252());
  EXPECT_TRUE(TagUsesField(unknown, 3));
  layout.Collation = "GENERAL";
  const TagKeys collated = PrepareTagKeys("UPPER(name)", "", layout, record.Fields, Cp1252());
  ASSERT_FALSE(collated.Reproducible);
  EXPECT_TRUE(TagUsesField(collated, 1));
  EXPECT_FALSE(TagUsesField(collated, 3)) << "its keys cannot be had, but only its fields make them";
}

}  // namespace
