// The free-text editor on a table's text in its own code page: typed
// characters stored in the code page, the bell for one it lacks, a UTF-8
// value held to its bytes, each character one cell and one position.
#include <gtest/gtest.h>

#include <string>

#include "input/edit_characters.h"
#include "input/masked_editor.h"
#include "platform/pc.h"
#include "tests/input/editor_harness.h"
#include "text/table_encoding.h"

namespace {

class TableTextEdit : public EditorTest {
 protected:
  // Keys waiting in the PC's buffer before the script's.
  static void TypeOther(char32_t character) { BiosTakeKeystroke(KeyOtherCharacter, character); }

  KeyCode Edit(Text& value, uint16_t number, uint8_t width, uint16_t storedLimit) {
    return EditText(value, {.Column = EditColumn,
                            .Row = EditRow,
                            .Width = width,
                            .ValueAttr = ValueAttr,
                            .Characters = EncodingOfNumber(number),
                            .StoredLimit = storedLimit});
  }
};

TEST_F(TableTextEdit, Utf8CharactersTakeOnePositionAndTheFieldsBytes) {
  Text value = "\xD0\x96\xD1\x83\xD0\xBA";  // "Жук", 6 bytes
  TypeOther(U'é');                          // at the start: 8 bytes
  TypeOther(U'ë');                          // a ninth and tenth byte would not fit
  Script(KeyScript{KeyRight, KeyDel, KeyEnter});
  EXPECT_EQ(Edit(value, 65001, 10, 8), KeyEnter);
  // é, then Right over Ж and Del of у: é Ж к.
  EXPECT_EQ(value, "\xC3\xA9\xD0\x96\xD0\xBA");
  EXPECT_EQ(backend_.BellCount, 0);
  // Each character one cell: "éЖк" and blanks.
  const auto cell = [](int offset) {
    return VideoRead(
        static_cast<uint32_t>(ScreenRowOfEdit() * Bios.ScreenColumns + ScreenColumnOf(EditColumn) + offset));
  };
  EXPECT_EQ(TableGlyphOf(cell(0)), U'é');
  EXPECT_EQ(cell(1) & 0xFF, 0x86u);  // Ж, the PC's own byte in 866
  EXPECT_EQ(cell(2) & 0xFF, 0xAAu);  // к
  EXPECT_EQ(cell(3) & 0xFF, static_cast<uint32_t>(' '));
}

TEST_F(TableTextEdit, ACharacterTheCodePageLacksRingsTheBell) {
  Text value = "Zo";
  TypeOther(U'ë');   // in 1252
  TypeOther(U'Ж');   // not in 1252
  TypeOther(U'中');  // no one-column form at all
  Script(KeyScript{KeyEnter});
  EXPECT_EQ(Edit(value, 1252, 10, 10), KeyEnter);
  EXPECT_EQ(value,
            "\xEB"
            "Zo");
  EXPECT_EQ(backend_.BellCount, 2);
}

TEST_F(TableTextEdit, TheUtf8AlphabetIsRenewedWhenEveryByteWasUsed) {
  Text value = "a";
  // 200 different letters typed and rubbed out, then one more kept.
  for (char32_t letter = 0x400; letter < 0x400 + 200; ++letter) {
    TypeOther(letter);
    BiosTakeKeystroke(KeyBackspace);
  }
  TypeOther(U'Ω');
  Script(KeyScript{KeyEnter});
  EXPECT_EQ(Edit(value, 65001, 10, 10), KeyEnter);
  EXPECT_EQ(value,
            "\xCE\xA9"
            "a");
}

TEST_F(TableTextEdit, EndInAUtf8ValueGoesToTheLastPositionACharacterFitsAt) {
  Text value = "\xD0\x96\xD1\x83\xD0\xBA";  // "Жук": 6 of 10 bytes, 4 left
  Script(KeyScript{KeyEnd, KeyRight}.Then("z").Then({KeyEnter}));
  EXPECT_EQ(Edit(value, 65001, 10, 10), KeyEnter);
  // End at position 7 (Right goes no farther): three blanks, then z.
  EXPECT_EQ(value,
            "\xD0\x96\xD1\x83\xD0\xBA"
            "   z");
}

TEST(EditableInCharacters, AUtf8ValueHoldsAtMostTheAlphabetsLetters) {
  std::string letters;  // 128 different two-byte letters: U+0410.. U+048F
  for (char32_t c = 0x410; c < 0x410 + EditCharacters::AlphabetLetters; ++c) {
    AppendStoredCharacter(*EncodingOfNumber(65001), c, letters);
  }
  const std::string more = letters + "\xD2\x90";  // U+0490, a 129th
  EXPECT_TRUE(EditableInCharacters(letters, EncodingOfNumber(65001)));
  EXPECT_TRUE(EditableInCharacters(letters + letters + "ascii", EncodingOfNumber(65001)));
  EXPECT_FALSE(EditableInCharacters(more, EncodingOfNumber(65001)));
  // One byte a character: every value is editable.
  EXPECT_TRUE(EditableInCharacters(more, EncodingOfNumber(1251)));
  EXPECT_TRUE(EditableInCharacters(more, PcCharacters));
}

}  // namespace
