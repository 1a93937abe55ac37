// The editor screen: title line (row 0), key bar (row 24), the main window
// (rows 1 to 23) and the view pane inside it; the browse grid and the record
// list drawn from the table.
#pragma once

#include "screen/cell_buffer.h"
#include "screen/popup.h"

extern CellBuffer ViewPane;      // 78 x 21, the main window's inside
extern PopupWindow MainWindow;   // 80 x 23 at column 0, row 1
extern Cell SavedBottomRow[80];  // row 24 as it was before the key bar

void OpenEditorScreen();
void CloseEditorScreen();
// Status, main window and the current view, after one look at the header's
// record count (RefreshRecordCount: records other programs appended show,
// RecordNo stays within a count that shrank); leaves RecordBuffer holding
// record RecordNo when the table has records.
void DrawView();
