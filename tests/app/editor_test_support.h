// Shared pieces of the editor tests: small tables, a run of the whole
// program on a key script, and reading the editor's screen back.
#pragma once

#include <string>
#include <vector>

#include "platform/scripted/scripted_backend.h"
#include "tests/support/scripted_program.h"
#include "tests/support/test_paths.h"
#include "text/text_utils.h"
#include "tools/dbf_builder.h"

using Snapshot = std::vector<uint16_t>;

// A row of the main window's inside (the view pane): pane row 0 is screen
// row 2, columns 1 to 78.
inline std::string PaneRow(const Snapshot& screen, int paneRow) { return SnapshotText(screen, 1, 2 + paneRow, 78); }
inline uint8_t PaneAttribute(const Snapshot& screen, int paneColumn, int paneRow) {
  return SnapshotAttribute(screen, 1 + paneColumn, 2 + paneRow);
}
// The record counter of the title line, columns 56 to 78.
inline std::string Counter(const Snapshot& screen) { return SnapshotText(screen, 56, 0, 23); }

// The text a row of the screen holds with trailing blanks removed.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
