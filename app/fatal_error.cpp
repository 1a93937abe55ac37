// The single way the program stops on an error.
#include "app/program.h"
#include "platform/pc.h"
#include "screen/console.h"

void FatalError(const Text& message) {
  ConsoleWrite(message);
  ConsoleNewLine();
  EndProgram(4);
}
