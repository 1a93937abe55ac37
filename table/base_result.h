// The ending every table operation shares: the code kept in
// TableEngine.LastError and, when TableEngine.StopOnError is set, a failure
// reported (which ends the program).
#pragma once

#include "table/engine_state.h"

// Stores code in TableEngine.LastError, reports it when
// TableEngine.StopOnError is set and returns it.
BaseError FinishBaseOperation(BaseError code);
