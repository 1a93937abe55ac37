// The single way the program stops on an error.
#include "app/editor_screen.h"
#include "app/program.h"
#include "platform/pc.h"
#include "screen/console.h"

void FatalError(const Text& message) {
  // While the editor's screen is up, the console cursor may stand anywhere
  // in the grid or in a dialog: the message goes below the final screen,
  // on a row of its own, instead of being mixed into it.
  if (EditorScreenShown()) {
    SetClosingLine(message);
    EndProgram(4);
  }
  ConsoleWrite(message);
  ConsoleNewLine();
  EndProgram(4);
}
