// The editor screen: title line (row 0), key bar (row 24), the main window
// (rows 1 to 23) and the view pane inside it; the browse grid and the record
// list drawn from the table.
#pragma once

void OpenEditorScreen();
void CloseEditorScreen();
// True from the first redraw's showing of the main window to
// CloseEditorScreen: the editor's full screen is up.
bool EditorScreenShown();
// Status, main window and the current view, after one look at the header's
// record count (RefreshRecordCount: records other programs appended show,
// App.RecordNo stays within a count that shrank); leaves RecordBuffer holding
// record App.RecordNo when the table has records.
void DrawView();
