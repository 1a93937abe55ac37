// The program's run state, in one record per layer, so that nothing a run
// changes is scattered over globals and a test resets all of it by
// assignment (ResetProgramState, app/program.h).
//
// A lower layer cannot see app/, so each layer keeps its own record and
// app/ gathers them:
//   platform/  the emulated PC (platform/pc.h): Bios, its data area, and the
//              machine behind it (video memory, cursor, key buffer);
//              ResetPc assigns them afresh, the machine a run starts on
//              rather than the program's state.
//   screen/    Console (screen/console.h): the console window and its
//              attribute; InitConsole assigns it from the screen, as at
//              every start.
//   table/     TableEngine (table/engine_state.h): the last result and what
//              a failure does.
//   app/       App, below: the options, the table, the file name and the view.
// What only one file needs lives in that file, and is set up by that file
// before each use (the editor screen's windows in OpenEditorScreen, the
// last key in MainLoop), so it needs no reset.
#pragma once

#include <cstdint>
#include <vector>

#include "app/command_line.h"
#include "table/dbf_layout.h"
#include "table/index/table_indexes.h"
#include "table/table_code_page.h"
#include "table/write_plan.h"
#include "text/text_utils.h"

struct AppState {
  ProgramOptions Options;  // the options of the editor run, from the command line

  // ---- The table ----
  Base Table;            // the one open table of the run
  Text ProgramArgument;  // the first command-line argument, the table's file name as typed
  // The file name as the screen shows it: the argument's UTF-8 characters in
  // the screen's code page, whole (it may be longer than 255 characters). The
  // file itself is opened by ProgramArgument.
  Text ShownFileName;
  // The code page of the table's text and where it came from (the default
  // until the table is open).
  TableCodePage CodePage;
  // The table's index files, as the finder read them; App.Table.Indexes
  // points here, and every change keeps them current.
  TableIndexes Indexes;
  IndexedTable IndexTable;  // what the index finder and check know of the table
  // What opening the table's journal found and did, told once over the
  // first screen (empty: nothing to tell).
  std::vector<Text> JournalNotes;

  // ---- This session's changes (app/change_history.h) ----
  std::vector<WritePlan> Undoable;  // the changes Ctrl-U undoes, the last one last
  std::vector<WritePlan> Redoable;  // the undos Ctrl-R takes back, the last one last

  // ---- The view ----
  int32_t RecordNo = 1;      // current record, from 1 (0 in an empty table after PgDn or Ctrl-End)
  uint16_t FieldNo = 1;      // current field, from 1
  bool BrowseMode = true;    // true: records as rows; false: one record's fields as rows
  Text SearchText;           // the last search as typed (UTF-8), offered again by the next one
  bool NoLocksTold = false;  // the user was told that the file system refuses locks
};

// The one run state of the program.
extern AppState App;
