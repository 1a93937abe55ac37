// Finding texts on the screens the scripted back end recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Snapshot = std::vector<uint16_t>;

// The whole 80 x 25 screen as one text, rows joined by line ends.
std::string SnapshotScreen(const Snapshot& screen);
// The characters from the first cell in attribute attr on, count of them;
// empty when no cell has that attribute.
std::string TextFromAttribute(const Snapshot& screen, uint8_t attr, int count);
