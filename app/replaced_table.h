// Following the table's name when another program replaced the file under
// it (wrote a new file and renamed it over the name): the view moves to the
// new file, so that the next change is made to the file the name names.
#pragma once

// Opens the file the table's name names now in place of the open one,
// keeping the current record and field where the new table has them (else
// its last ones). When it does not open as a table, the old file stays open
// for the view, and every write goes on being refused.
void FollowReplacedTable();
