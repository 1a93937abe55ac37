// Memo files read block by block: the three layouts, the pointer forms, the
// faults, and the memo file never written.
#include "table/memo_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

std::string Zeros(size_t count) { return std::string(count, '\0'); }

// A dBASE III file: header block (next free block 3), memo "First\r\nline"
// in block 1, a 600-byte memo over blocks 2 and 3 without its 1Ah.
std::string DbaseIIIFile() {
  std::string file = std::string("\x04\0\0\0", 4) + Zeros(508);
  file += std::string("First\r\nline\x1A\x1A") + Zeros(512 - 13);
  file += std::string(600, 'x');
  return file;
}

// A dBASE IV file with 256-byte blocks: "Four\r\n" in block 1, a block of
// length 4 (less than its own header) in block 2.
std::string DbaseIVFile() {
  std::string header = std::string("\x03\0\0\0", 4) + Zeros(16) + std::string("\x00\x01", 2);
  header += Zeros(256 - header.size());
  std::string block1 = std::string("\xFF\xFF\x08\x00\x0E\0\0\0", 8) + "Four\r\n\x1F\x1F";
  block1 += Zeros(256 - block1.size());
  const std::string block2 = std::string("\xFF\xFF\x08\x00\x04\0\0\0", 8) + Zeros(248);
  return header + block1 + block2;
}

// A FoxPro file with 64-byte blocks: "Fox text" in block 8, a block in 9
// that claims 5000 bytes.
std::string FoxProFile() {
  std::string file = std::string("\0\0\0\x0A\0\0\0\x40", 8) + Zeros(512 - 8);
  file += std::string("\0\0\0\x01\0\0\0\x08", 8) + "Fox text" + Zeros(48);
  file += std::string("\0\0\0\x01\0\0\x13\x88", 8) + Zeros(56);
  return file;
}

struct BlockCase {
  const char* Name;
  const char* FileName;
  std::string (*File)();
  uint32_t Block;
  MemoFault Fault;
  std::string Text;
};

class MemoBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(MemoBlock, ReadsTheTextOrNamesTheFaultAndNeverWrites) {
  const BlockCase& c = GetParam();
  const std::string path = ScratchDir(std::string("memo_") + c.Name) + "/" + c.FileName;
  const std::string bytes = c.File();
  WriteFileBytes(path, bytes);
  const MemoRead memo = ReadMemoBlock(path, c.Block);
  EXPECT_EQ(memo.Fault, c.Fault);
  EXPECT_EQ(memo.Bytes, c.Text);
  EXPECT_TRUE(ReadFileBytes(path) == bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MemoBlock,
    testing::Values(BlockCase{"db3_text", "T.DBT", DbaseIIIFile, 1, MemoFault::None, "First\r\nline"},
                    BlockCase{"db3_to_file_end", "T.DBT", DbaseIIIFile, 2, MemoFault::None, std::string(600, 'x')},
                    BlockCase{"db3_block_0_is_empty", "T.DBT", DbaseIIIFile, 0, MemoFault::None, ""},
                    BlockCase{"db3_past_end", "T.DBT", DbaseIIIFile, 4, MemoFault::PastEnd, ""},
                    BlockCase{"db4_text", "T.dbt", DbaseIVFile, 1, MemoFault::None, "Four\r\n"},
                    BlockCase{"db4_short_length", "T.dbt", DbaseIVFile, 2, MemoFault::BadBlock, ""},
                    BlockCase{"db4_past_end", "T.dbt", DbaseIVFile, 3, MemoFault::PastEnd, ""},
                    BlockCase{"fpt_text", "T.fpt", FoxProFile, 8, MemoFault::None, "Fox text"},
                    BlockCase{"fpt_upper_case", "T.FPT", FoxProFile, 8, MemoFault::None, "Fox text"},
                    BlockCase{"fpt_length_past_end", "T.fpt", FoxProFile, 9, MemoFault::BadBlock, ""},
                    BlockCase{"fpt_past_end", "T.fpt", FoxProFile, 1000, MemoFault::PastEnd, ""},
                    BlockCase{"fpt_block_beyond_4_gib", "T.fpt", FoxProFile, 0xFFFFFFFFu, MemoFault::PastEnd, ""}),
    [](const testing::TestParamInfo<BlockCase>& c) { return c.param.Name; });

TEST(MemoBlock, MissingFileIsNamed) {
  const std::string folder = ScratchDir("memo_missing");
  EXPECT_EQ(ReadMemoBlock(folder + "/NONE.DBT", 1).Fault, MemoFault::NoMemoFile);
  EXPECT_EQ(FindMemoFile(folder + "/NONE.DBF"), "");
  EXPECT_FALSE(MemoFaultText(MemoFault::NoMemoFile).empty());
  EXPECT_LE(MemoFaultText(MemoFault::PastEnd).size(), 38u);
}

TEST(MemoBlock, FindsTheMemoFileBesideTheTableInEitherCase) {
  const std::string folder = ScratchDir("memo_find");
  WriteFileBytes(folder + "/a.FPT", FoxProFile());
  WriteFileBytes(folder + "/b.dbt", DbaseIIIFile());
  EXPECT_EQ(FindMemoFile(folder + "/a.dbf"), folder + "/a.FPT");
  EXPECT_EQ(FindMemoFile(folder + "/b.DBF"), folder + "/b.dbt");
  EXPECT_EQ(FindMemoFile(folder + "/b"), folder + "/b.dbt");
}

// Memo files of random bytes, with the signatures of each layout planted
// now and then, read at random blocks: every read ends with a text or a
// fault, within the file's bytes, and leaves the file as it was.
TEST(MemoBlock, HostileFilesGiveATextOrAFault) {
  std::mt19937 random(16);
  const std::string folder = ScratchDir("memo_hostile");
  for (int run = 0; run < 150; ++run) {
    std::string bytes(random() % 3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    for (size_t at = 0; at + 8 <= bytes.size(); at += 64)
      if (random() % 4 == 0) bytes.replace(at, 4, std::string("\xFF\xFF\x08\x00", 4));
    const std::string path = folder + (run % 2 == 0 ? "/H.FPT" : "/H.DBT");
    WriteFileBytes(path, bytes);
    for (int read = 0; read < 5; ++read) {
      const uint32_t block = read == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(random() % 64);
      const MemoRead memo = ReadMemoBlock(path, block);
      EXPECT_LE(memo.Bytes.size(), bytes.size()) << "run " << run;
      if (memo.Fault != MemoFault::None) {
        EXPECT_TRUE(memo.Bytes.empty()) << "run " << run;
      }
    }
    EXPECT_TRUE(ReadFileBytes(path) == bytes) << "run " << run;
  }
}

struct PointerCase {
  std::string Bytes;
  bool Parsed;
  uint32_t Block;
};

TEST(MemoPointer, DigitsOrFourLittleEndianBytes) {
  const PointerCase cases[] = {
      {"         1", true, 1},
      {"0000000042", true, 42},
      {"        12", true, 12},
      {"          ", true, 0},
      {std::string(10, '\0'), true, 0},
      {"4294967295", true, 4294967295u},
      {"4294967296", false, 0},
      {"      12ab", false, 0},
      {"   1 2    ", false, 0},
      {std::string("\x05\x01\0\0", 4), true, 261},
      {std::string("\xFF\xFF\xFF\xFF", 4), true, 0xFFFFFFFFu},
  };
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.Bytes);
    uint32_t block = 0;
    EXPECT_EQ(ParseMemoPointer(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), block), c.Parsed);
    if (c.Parsed) {
      EXPECT_EQ(block, c.Block);
    }
  }
}

}  // namespace
