// The table engine's run state in one record: the result of the last table
// operation and what a failing one does. The application gathers it with the
// other layers' records (app/app_state.h) and resets it by assignment.
#pragma once

#include "table/dbf_layout.h"
#include "text/text_utils.h"

// How a reported table failure ends the program: the application installs
// its fatal-error routine here, so the table engine never calls upward. The
// handler must not return; with none installed the program ends with exit
// code 4 and no message.
using BaseStopHandler = void (*)(const Text& message);

struct TableEngineState {
  BaseError LastError = BaseError::Ok;    // the result of the last table operation
  bool StopOnError = false;               // a failing operation ends the program (ReportBaseError)
  BaseStopHandler StopHandler = nullptr;  // writes the report before the program ends
  // After a write that failed: why, and what the file holds now (a second
  // line under "Write Error"); empty otherwise.
  Text WriteFailureNote;
};

extern TableEngineState TableEngine;
