// Searching recorded screens.
#include "tests/interop/screen_search.h"

#include "platform/scripted/scripted_backend.h"

std::string SnapshotScreen(const Snapshot& screen) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += SnapshotText(screen, 0, row, 80) + "\n";
  return text;
}

std::string TextFromAttribute(const Snapshot& screen, uint8_t attr, int count) {
  // Goes row by row from the top left. Only the first cell's attribute is tested; the text taken
  // may run on into cells of another one.
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      if (SnapshotAttribute(screen, column, row) == attr) return SnapshotText(screen, column, row, count);
  return {};
}
