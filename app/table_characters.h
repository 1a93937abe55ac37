// The open table's code page as the rest of the program uses it: the
// character set its text is written to the screen in, the conversions of
// typed and searched text, and the reasons a field cannot be edited.
#pragma once

#include "screen/table_text.h"
#include "table/table_code_page.h"
#include "text/text_utils.h"

// Finds App.CodePage for the open table (App.Table, App.ProgramArgument) and
// the command line's encoding (null: none given).
void FindCodePageOfTable(const TableEncoding* option);

// The character set that writes the table's text: PcCharacters when the
// table's code page is the screen's own (866, or 437 under
// DORVEX_CODEPAGE=437), so such a table draws exactly as PC text; the
// table's encoding otherwise.
CharacterSet TableCharacters();

// A typed text (UTF-8) in the table's code page; false when the code page
// lacks one of its characters.
bool StoredTextInTable(const Text& typed, Text& stored);

// The message Enter shows for a field whose text cannot be shown as it is
// stored (cut to the message box's 38 columns).
Text ShowFaultMessage(ShowFault fault);
