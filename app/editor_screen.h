// The editor screen: title line (row 0), key bar (row 24), the main window
// (rows 1 to 23) and the view pane inside it; the browse grid and the record
// list drawn from the table.
#pragma once

void OpenEditorScreen();
void CloseEditorScreen();
// Status, main window and the current view; leaves RecordBuffer holding
// record App.RecordNo when the table has records.
void DrawView();
