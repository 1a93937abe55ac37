// The open table's index files, found once when the editor starts (the
// structural index of header byte 28, the --index files, or the fitting
// index files of its folder), kept open for reading while it runs, and the
// table's own ones for writing too, which every change keeps current; the
// box that tells of an announced structural index that is missing.
#pragma once

// Finds App.Table's indexes into App.Indexes and hands them to the table
// (App.Table.Indexes); the table's own ones are opened for writing as well
// (not with --read-only).
void OpenTableIndexFiles();
void CloseTableIndexFiles();
// The indexes found again, as they stand now (their headers, roots and
// sizes as the changes of this run left them), for a check of them.
void RefreshTableIndexFiles();
// True when the table has an index or header byte 28 announces one: F6
// and F3's index row are there only then.
bool TableHasIndexes();
// Once, over the first screen: when header byte 28 announces a structural
// index and none is beside the table, a box names the file looked for.
void TellStructuralIndexMissing();
