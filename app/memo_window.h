// Enter on a memo field: the memo's text in a read-only window that scrolls
// with the arrows, PgUp/PgDn and Ctrl-Home/Ctrl-End, closed by Esc.
#pragma once

#include <string>
#include <vector>

#include "screen/table_text.h"
#include "text/text_utils.h"

// The text as the window's lines: a line ends at LF (a CR before it is
// dropped) or at a lone CR; a tab moves on to the next multiple of 8
// columns; lines taking more than width cells (characters of the table's
// character set, never split) go on in the next line. Never empty.
std::vector<std::string> MemoLines(const std::string& text, size_t width, CharacterSet characters = PcCharacters);

// The memo window over the editor, titled with the field's name, the text
// in the table's character set; returns when Esc is pressed.
void ShowMemoWindow(const Text& fieldName, const std::string& text, CharacterSet characters);
// The same window with another title (the index window's report).
void ShowTextWindow(const Text& title, const std::string& text, CharacterSet characters);

// Enter on memo field fieldNo of the current record: its memo in the
// window, or the refusal " Warning " / "I cannot edit MEMO field" with the
// reason the memo could not be read below it.
void ShowCurrentMemo(uint16_t fieldNo);
