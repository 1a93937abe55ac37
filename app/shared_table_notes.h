// What the user is told when the table is shared with other programs: why
// a change was not written, and a record count that disagrees with the
// file.
#pragma once

#include "table/dbf_layout.h"

// A message box for a WriteRecord or AppendRecord that wrote nothing
// (base.Refused); nothing when it wrote. When another program replaced the
// file, the view then moves to the new file (FollowReplacedTable), so base
// (App.Table) is another table afterwards; when it replaced an index file,
// the indexes are found again (RefreshTableIndexFiles).
void TellWhyNotWritten(const Base& base);
// Once per run, after the first command that wrote without locks because
// the file system refused them (base.LocksRefused): a message box saying
// so. told keeps whether it was said.
void TellOnceLocksRefused(const Base& base, bool& told);
// A message box when the header counts more records than the file holds
// whole, or fewer; nothing when they agree.
void TellCountMismatch(const Base& base);
