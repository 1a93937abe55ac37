// ReadKey and KeyWaiting over the BIOS keyboard of the emulated PC.
#include "text/keys.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "tests/input/editor_harness.h"

namespace {

using Keys = EditorTest;

TEST_F(Keys, WaitingOnEveryCallUntilReadKeyTakesIt) {
  backend_.Key(KeyF1);
  for (int call = 0; call < 5; ++call) EXPECT_TRUE(KeyWaiting()) << "call " << call;
  EXPECT_EQ(ReadKey(), KeyF1);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(Keys, KeyPressedWhileBusyWaitsForItsPolls) {
  backend_.AfterPolls(2).Key(KeyEsc);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), KeyEsc);
}

TEST_F(Keys, WordsHandedBackUnchangedInOrder) {
  const std::vector<KeyCode> words = {KeyUp, KeyCtrlH, KeyBackspace, 0x0041, 0x0000, KeyAlt0, 0x1E61};
  for (KeyCode word : words) backend_.Key(word);
  for (KeyCode word : words) EXPECT_EQ(ReadKey(), word);
}

TEST_F(Keys, InsFlipsTheInsertBitAsItArrives) {
  backend_.Keys({KeyIns, KeyIns});
  EXPECT_EQ(ReadKey(), KeyIns);
  EXPECT_EQ(KeyboardFlags & InsertBit, InsertBit);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyboardFlags & InsertBit, 0) << "the second Ins flipped it back on arrival";
  EXPECT_EQ(ReadKey(), KeyIns);
  EXPECT_EQ(KeyboardFlags & InsertBit, 0);
}

}  // namespace
