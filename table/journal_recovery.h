// At open: the journal's plans whose outcome it does not know (the program
// was stopped between the journal and the table, or between an append's
// steps) brought to an end, so that the table matches the journal.
#pragma once

#include "table/dbf_layout.h"

struct RecoveryReport {
  int Finished = 0;  // plans cut off after some of their steps: the rest written
  int NotMade = 0;   // plans none of whose bytes reached the table: marked not written
  int LeftAsIs = 0;  // plans whose bytes another program changed since: nothing written
};

// Looks at every plan of base's journal without an outcome, oldest first,
// under the locks a command of its kind takes: a plan whose bytes are in
// one of the states it passes through is finished (none of its steps done:
// marked put back, nothing written; all done: marked written); any other
// bytes are left alone. Only bytes a plan names are ever written.
RecoveryReport RecoverUnfinishedPlans(Base& base);
