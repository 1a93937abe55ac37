// A fresh emulated PC with the scripted back end and a ready console for the
// screen tests, and helpers that read video memory below the visible rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/scripted/scripted_backend.h"
#include "screen/console.h"

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend);
    ResetPc();
    InitConsole();
  }
  void TearDown() override { InstallBackend(nullptr); }

  ScriptedBackend backend;
};

// Any cell of the active page, rows below the visible screen included.
inline uint16_t VideoCell(int column, int row) {
  return VideoRead(CellIndex(static_cast<uint32_t>(column), static_cast<uint32_t>(row)));
}
inline char VideoChar(int column, int row) { return static_cast<char>(VideoCell(column, row) & 0xFF); }
inline uint8_t VideoAttribute(int column, int row) { return static_cast<uint8_t>(VideoCell(column, row) >> 8); }
inline std::string VideoText(int column, int row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += VideoChar(column + i, row);
  return text;
}

// Every cell of video memory, to show that an operation left them all alone.
inline std::vector<uint16_t> AllVideoCells() {
  std::vector<uint16_t> cells(VideoCellCount);
  for (uint32_t i = 0; i < VideoCellCount; ++i) cells[i] = VideoRead(i);
  return cells;
}

// Fills the whole of video memory with cells that differ from their
// neighbours in character and attribute, so that a misplaced cell shows.
inline void FillVideoWithPattern() {
  for (uint32_t i = 0; i < VideoCellCount; ++i) {
    const uint8_t ch = static_cast<uint8_t>('A' + i % 26);
    const uint8_t attribute = static_cast<uint8_t>(0x10 * (i % 7) + 1 + i % 13);
    VideoWrite(i, static_cast<uint16_t>((attribute << 8) | ch));
  }
}
