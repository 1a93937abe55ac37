// Small memo files for the fuzz seeds and the key-session tables: dBASE III
// and dBASE IV .dbt files and FoxPro .fpt files holding given texts, one
// text a block run, the first at the block each function returns through
// Blocks. Standard library only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MemoFiles {

struct MemoFile {
  std::string Bytes;
  std::vector<uint32_t> Blocks;  // the block of each text
};

inline std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string LittleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline void PadTo(std::string& file, size_t blockSize) {
  file.resize((file.size() + blockSize - 1) / blockSize * blockSize, '\0');
}

// 512-byte blocks from block 1, each text ended by two 1Ah.
inline MemoFile DbaseIII(const std::vector<std::string>& texts) {
  std::string blocks;
  std::vector<uint32_t> numbers;
  for (const std::string& text : texts) {
    numbers.push_back(static_cast<uint32_t>(1 + blocks.size() / 512));
    blocks += text + "\x1A\x1A";
    PadTo(blocks, 512);
  }
  return {LittleEndian(static_cast<uint32_t>(1 + blocks.size() / 512), 4) + std::string(508, '\0') + blocks, numbers};
}

// dBASE IV: the block size (here 64) at bytes 20-21, blocks from block 1
// starting FF FF 08 00 and the length with those 8 bytes.
inline MemoFile DbaseIV(const std::vector<std::string>& texts) {
  constexpr uint32_t BlockSize = 64;
  std::string header = std::string(20, '\0') + LittleEndian(BlockSize, 2);
  PadTo(header, BlockSize);
  std::string blocks;
  std::vector<uint32_t> numbers;
  for (const std::string& text : texts) {
    numbers.push_back(static_cast<uint32_t>(1 + blocks.size() / BlockSize));
    blocks += "\xFF\xFF\x08" + std::string(1, '\0') + LittleEndian(static_cast<uint32_t>(text.size() + 8), 4) + text;
    PadTo(blocks, BlockSize);
  }
  return {LittleEndian(static_cast<uint32_t>(1 + blocks.size() / BlockSize), 4) + header.substr(4) + blocks, numbers};
}

// FoxPro: 64-byte blocks after the 512-byte header, so the first text is in
// block 8; each block has its type (1, text) and length, big-endian.
inline MemoFile FoxPro(const std::vector<std::string>& texts) {
  constexpr uint32_t BlockSize = 64;
  std::string blocks;
  std::vector<uint32_t> numbers;
  for (const std::string& text : texts) {
    numbers.push_back(static_cast<uint32_t>(512 / BlockSize + blocks.size() / BlockSize));
    blocks += BigEndian(1, 4) + BigEndian(static_cast<uint32_t>(text.size()), 4) + text;
    PadTo(blocks, BlockSize);
  }
  std::string header = BigEndian(static_cast<uint32_t>(512 / BlockSize + blocks.size() / BlockSize), 4) +
                       std::string(2, '\0') + BigEndian(BlockSize, 2);
  header.resize(512, '\0');
  return {header + blocks, numbers};
}

}  // namespace MemoFiles
