// The journal from the command line: --history lists a table's journaled
// changes, --undo N reverts the last N that still hold; and the journal
// opened (and what a stopped run left finished) for an editor run.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "text/table_encoding.h"

// codePage: --codepage's encoding, null when not given.
// dorvex --history FILE: the changes newest first, each with whether it
// still holds in the file. 0; 1 when the journal belongs to a file that
// stood at this path before; 4 when the table cannot be opened.
int RunHistoryCommand(const std::string& file, const TableEncoding* codePage, std::ostream& out);
// dorvex --undo N FILE: exit codes as --check's: 0 when the last N changes
// were reverted, 1 when that took passing over changes that no longer hold
// (each named), 2 when fewer than N could be reverted; 4 when the table
// cannot be opened or its journal written. The table's indexes (found as
// the editor finds them; indexFiles: the --index files) are kept current
// by each undo, which is refused, as in the editor, when one cannot be.
int RunUndoCommand(const std::string& file, uint64_t count, const TableEncoding* codePage,
                   const std::vector<std::string>& indexFiles, std::ostream& out);

// For the editor: the table's journal opened and its unfinished plans
// brought to an end, with what the user is to be told in App.JournalNotes.
void StartTableJournal();
