// The page set an index writer works through: spans read once and seen as
// changed, overlapping spans refused, pages grown at the end, and the steps
// that come out (grown pages first, then the changed bytes of each page, in
// the order first changed), which written to the file give the bytes the
// writer meant.
#include "table/index/index_page_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/dos_file.h"
#include "tests/table/index_steps.h"
#include "tests/table/table_fixture.h"

namespace {

class IndexPageSetTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    path = PathOf("pages.idx");
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 64; ++i) out.put(static_cast<char>(i));
    ASSERT_TRUE(DosOpen(path.c_str(), DosAccessRead, handle));
  }
  void TearDown() override {
    DosClose(handle);
    TableTest::TearDown();
  }
  std::vector<uint8_t> FileNow() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string path;
  uint16_t handle = 0;
};

TEST_F(IndexPageSetTest, ReadsOnceAndSeesItsOwnChanges) {
  IndexPageSet pages(handle, 64);
  const std::vector<uint8_t>* page = pages.Read(16, 16);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ((*page)[0], 16);
  (*pages.Change(16, 16))[0] = 0xAA;
  EXPECT_EQ((*pages.Read(16, 16))[0], 0xAA);
  EXPECT_TRUE(pages.Changed());
  EXPECT_EQ(FileNow()[16], 16) << "nothing is written by the page set";
}

TEST_F(IndexPageSetTest, RefusesSpansItCannotGiveWhole) {
  IndexPageSet pages(handle, 64);
  ASSERT_NE(pages.Read(16, 16), nullptr);
  const struct {
    uint64_t Offset;
    uint32_t Count;
  } refused[] = {{16, 8}, {8, 16}, {24, 16}, {60, 8}, {64, 1}, {0, 0}, {UINT64_MAX - 4, 8}};
  for (const auto& span : refused) {
    EXPECT_EQ(pages.Read(span.Offset, span.Count), nullptr) << span.Offset << "+" << span.Count;
    EXPECT_EQ(pages.Change(span.Offset, span.Count), nullptr) << span.Offset << "+" << span.Count;
  }
  EXPECT_FALSE(pages.Changed());
  EXPECT_TRUE(pages.Steps(1).empty());
}

TEST_F(IndexPageSetTest, StepsWrittenGiveTheChangedFile) {
  IndexPageSet pages(handle, 64);
  std::vector<uint8_t>& leaf = *pages.Change(32, 16);
  leaf[3] = 0xB3;
  leaf[5] = 0xB5;
  const uint64_t grown = pages.Grow(16, 32);
  EXPECT_EQ(grown, 64u);
  const uint64_t second = pages.Grow(8, 32);
  EXPECT_EQ(second, 96u) << "aligned: the bytes 80-95 are zeros";
  (*pages.Change(grown, 16))[0] = 0xC0;
  (*pages.Change(0, 16))[15] = 0xD0;  // the header, changed last
  EXPECT_EQ(pages.Size(), 104u);

  const std::vector<PlanStep> steps = pages.Steps(2);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].Offset, 64u);
  EXPECT_TRUE(steps[0].ChangesSize());
  EXPECT_EQ(steps[0].New.size(), 40u);
  EXPECT_EQ(steps[1].Offset, 35u) << "the leaf's changed bytes only, 35 to 37";
  EXPECT_EQ(steps[1].Old, (std::vector<uint8_t>{35, 36, 37}));
  EXPECT_EQ(steps[1].New, (std::vector<uint8_t>{0xB3, 36, 0xB5}));
  EXPECT_EQ(steps[2].Offset, 15u);
  for (const PlanStep& step : steps) EXPECT_EQ(step.File, 2);

  std::vector<uint8_t> expected = FileNow();
  expected[35] = 0xB3;
  expected[37] = 0xB5;
  expected[15] = 0xD0;
  expected.resize(104, 0);
  expected[64] = 0xC0;
  ASSERT_TRUE(WriteStepsToFile(path, steps));
  EXPECT_EQ(FileNow(), expected);
}

TEST_F(IndexPageSetTest, AChangeUndoneInMemoryMakesNoStep) {
  IndexPageSet pages(handle, 64);
  std::vector<uint8_t>& page = *pages.Change(0, 16);
  page[1] = 0xEE;
  page[1] = 1;
  EXPECT_FALSE(pages.Changed());
  EXPECT_TRUE(pages.Steps(1).empty());
}

}  // namespace
