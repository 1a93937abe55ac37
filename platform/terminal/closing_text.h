// What stays on the console after the program: the emulated screen's rows
// from the top down to the cursor's row (or the whole screen and the closing
// line below it), as UTF-8 lines.
#pragma once

#include <string>

#include "platform/code_page.h"

// Rows 0 to the cursor's row of the visible page, trailing blanks removed,
// each row ended by a line feed except a blank cursor row (the shell's
// prompt then lands where the DOS prompt would be). With the cursor off the
// visible screen (hidden), every row down to the last non-blank one. With a
// closing line set (SetClosingLine), every row of the screen and then that
// line, each ended by a line feed (a line feed inside it ends a line too).
std::string ClosingText(CodePage codePage);
