// The ending every table operation shares: the code kept in LastBaseError
// and, when StopOnBaseError is set, a failure reported (which ends the
// program).
#pragma once

#include "table/dbf_layout.h"

// Stores code in LastBaseError, reports it when StopOnBaseError is set and
// returns it.
BaseError FinishBaseOperation(BaseError code);
