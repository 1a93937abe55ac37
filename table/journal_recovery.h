// At open: the journal's plans whose outcome it does not know (the program
// was stopped between the journal and the table, or between a plan's
// steps, in the table or in its index files) brought to an end, so that
// the table and its index files match the journal.
#pragma once

#include <string>
#include <vector>

#include "table/dbf_layout.h"

struct RecoveryReport {
  int Finished = 0;  // plans cut off after some of their steps: the rest written
  int NotMade = 0;   // plans none of whose bytes reached the files: marked not written
  int LeftAsIs = 0;  // plans whose bytes another program changed since: nothing written
  // The index files of the plans left as is (each once, as the plan named
  // it): they may lack the plan's change, or hold part of it.
  std::vector<std::string> MaybeStaleIndexes;
};

// Looks at every plan of base's journal without an outcome, oldest first,
// under the locks a command of its kind takes - the table's, then the lock
// byte of each index file the plan writes (opened for writing among
// base.Companions; a plan whose locks another program holds is left for
// later): a plan whose bytes, in every file, are in one of the states it
// passes through is finished (none of its steps done: marked put back,
// nothing written; all done: marked written); any other bytes (or an index
// file gone or replaced) are left alone, marked not written. A plan with
// steps left for an index file that does not open for writing is left too,
// without an outcome: an open once it does finishes it. Only bytes a plan
// names are ever written.
RecoveryReport RecoverUnfinishedPlans(Base& base);
