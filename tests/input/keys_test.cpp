// ReadKey and KeyWaiting over the BIOS keyboard of the emulated PC.
#include "text/keys.h"

#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"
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

// Calls made at once end where one call at a time would find the key, and
// count as many polls.
TEST_F(Keys, CallsAtOnceFindTheKeyWhereSingleCallsWould) {
  struct CallsCase {
    uint64_t HeldFor;
    uint64_t Calls;
    uint64_t Quiet;  // calls that found nothing
  };
  for (const CallsCase& c : {CallsCase{0, 5, 0}, CallsCase{3, 5, 3}, CallsCase{4, 5, 4}, CallsCase{5, 5, 5},
                             CallsCase{9, 5, 5}, CallsCase{3, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "held for " << c.HeldFor << " polls, " << c.Calls << " calls");
    ScriptedBackend backend;
    InstallBackend(&backend);
    ResetPc();
    backend.AfterPolls(c.HeldFor).Key(KeyEsc);
    EXPECT_EQ(KeyWaitingCalls(c.Calls), c.Quiet);
    EXPECT_EQ(backend.PollCount, c.Quiet < c.Calls ? c.Quiet + 1 : c.Calls);
    // In all, as many calls found nothing as the key was held for.
    uint64_t quiet = c.Quiet;
    while (!KeyWaiting()) ++quiet;
    EXPECT_EQ(quiet, c.HeldFor);
    EXPECT_EQ(backend.PollCount, c.HeldFor + 1);
    EXPECT_EQ(KeyWaitingCalls(3), 0u) << "a waiting key is found by the first call";
    EXPECT_EQ(ReadKey(), KeyEsc);
  }
  InstallBackend(&backend_);
}

TEST_F(Keys, WordsHandedBackUnchangedInOrder) {
  const std::vector<KeyCode> words = {KeyUp, KeyCtrlH, KeyBackspace, 0x0041, 0x0000, KeyAlt0, 0x1E61};
  for (KeyCode word : words) backend_.Key(word);
  for (KeyCode word : words) EXPECT_EQ(ReadKey(), word);
}

TEST_F(Keys, InsFlipsTheInsertBitAsItArrives) {
  backend_.Keys({KeyIns, KeyIns});
  EXPECT_EQ(ReadKey(), KeyIns);
  EXPECT_EQ(Bios.KeyboardFlags & InsertBit, InsertBit);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(Bios.KeyboardFlags & InsertBit, 0) << "the second Ins flipped it back on arrival";
  EXPECT_EQ(ReadKey(), KeyIns);
  EXPECT_EQ(Bios.KeyboardFlags & InsertBit, 0);
}

}  // namespace
