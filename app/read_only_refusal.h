// The one refusal of a command that would write to a table opened with
// --read-only; it stands in front of the command, so nothing of its writing
// code runs.
#pragma once

// True, after the message box "Base is Open Read-Only", when the table is
// open for reading only; false otherwise, with nothing shown.
bool RefusedAsReadOnly();
