// The field-kind table's lookup: the rows that depend on the memo file, the
// rule that a memo pointer is never edited as text where a memo file lies
// beside the table, and opening, which looks for the memo file only when a
// field's kind depends on it.
#include "table/field_kinds.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "table/base.h"
#include "tests/table/table_fixture.h"

namespace {

FieldDesc Field(char letter, uint16_t length) {
  FieldDesc field;
  field.FieldType = letter;
  field.Length = length;
  return field;
}

TEST(FieldKinds, OnlyGeneralAndDbaseBinaryMemoFieldsDependOnTheMemoFile) {
  for (int letter = 0; letter < 256; ++letter) {
    for (uint16_t length = 0; length <= 300; ++length) {
      const FieldDesc field = Field(static_cast<char>(letter), length);
      const bool expected = (letter == 'G' && (length == 10 || length == 4)) || (letter == 'B' && length == 10);
      EXPECT_EQ(KindDependsOnMemoFile(field), expected) << letter << " " << length;
    }
  }
}

TEST(FieldKinds, GeneralFieldIsAMemoPointerOnlyBesideAMemoFile) {
  for (const uint16_t length : {10, 4}) {
    const FieldKind& inMemo = KindOf(Field('G', length), true);
    EXPECT_EQ(inMemo.Storage, FieldStorage::MemoPointer);
    EXPECT_EQ(inMemo.Shown, FieldShown::Label);
    EXPECT_STREQ(inMemo.Label, "- GENERAL -");
    EXPECT_EQ(inMemo.Edit, FieldEdit::Refused);
    EXPECT_STREQ(inMemo.Refusal, "I cannot edit GENERAL field");
    EXPECT_EQ(inMemo.Search, FieldSearch::NotSearched);
    EXPECT_STREQ(inMemo.Name, "General");
  }
  EXPECT_EQ(KindOf(Field('G', 10), false).Edit, FieldEdit::FreeText);
  EXPECT_STREQ(KindOf(Field('G', 4), false).Refusal, "I cannot edit BINARY field");
  EXPECT_EQ(KindOf(Field('G', 8), true).Edit, FieldEdit::FreeText);
}

// Beside a memo file, a field other programs read a block number from is
// shown or refused, never offered as text or as a value to type.
TEST(FieldKinds, NoMemoPointerIsEditedBesideAMemoFile) {
  for (int letter = 0; letter < 256; ++letter) {
    for (uint16_t length = 0; length <= 300; ++length) {
      const FieldKind& kind = KindOf(Field(static_cast<char>(letter), length), true);
      if (!kind.PointsIntoMemo) continue;
      EXPECT_TRUE(kind.Edit == FieldEdit::ShowMemo || kind.Edit == FieldEdit::Refused) << letter << " " << length;
    }
  }
}

TEST(FieldKinds, UnknownLettersAreEditedAsFreeText) {
  for (const char letter : {'\0', 'c', 'Z', '#', '\x7F'}) {
    const FieldKind& kind = KindOf(Field(letter, 10), true);
    EXPECT_FALSE(kind.Known);
    EXPECT_EQ(kind.Edit, FieldEdit::FreeText);
    EXPECT_EQ(kind.Storage, FieldStorage::Characters);
  }
}

TEST_F(TableTest, OpeningFindsTheMemoFileOfAGeneralField) {
  for (const bool memoFile : {false, true}) {
    DbfBuilder table;
    table.Fields = {{"PIC", 'G', 10, 0}};
    table.Records = {{' ', {"         1"}}};
    const std::string path = Write(table, memoFile ? "M.DBF" : "T.DBF");
    if (memoFile) std::fclose(std::fopen(PathOf("M.dbt").c_str(), "wb"));
    ASSERT_EQ(OpenBase(base, path, BaseAccess::ReadOnly), BaseError::Ok);
    EXPECT_EQ(base.HasMemoFile, memoFile);
    EXPECT_EQ(KindOf(base, 1).Edit, memoFile ? FieldEdit::Refused : FieldEdit::FreeText);
    CloseBase(base);
    EXPECT_FALSE(base.HasMemoFile);
  }
}

}  // namespace
