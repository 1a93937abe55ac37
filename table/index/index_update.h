// Keeping the table's own index files current: for one record's change (an
// edit, F8, an append, an undo or redo of one), the entries that leave each
// tag and those that come in, decided from the record's bytes before and
// after, and the index pages that change as steps of the command's one
// write plan - planned under each index file's lock, which the command
// holds until the plan is carried out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos_file.h"
#include "table/dbf_layout.h"
#include "table/index/tag_writer.h"
#include "table/write_plan.h"

// The index locks a planning took, to give back once the plan was carried
// out (or refused).
struct IndexLocksHeld {
  struct Held {
    uint16_t Handle = 0;
    uint64_t LockOffset = 0;
    DosLockResult Taken = DosLockResult::Unsupported;
  };
  std::vector<Held> Locks;  // in the order taken
};

// Adds to plan the steps of every index of base.Indexes the change touches:
// before and after are the record's bytes (RecordSize each); before empty:
// the record is new (an append); after empty: the record leaves the table
// (an undone append). Only the table's own files are written (structural,
// named, found beside it); another table's index is never looked at. Each
// file that changes gets its lock first (waiting base.LockWaitMilliseconds),
// then its pages are changed through its writer, and the file is named in
// plan.Files, its steps (plan.Steps, after those there already) naming it.
//
// The entries: a tag's entry for the old key leaves when the key or the FOR
// condition's verdict changes (a Remove that finds nothing - a stale tag -
// is no fault), the new key comes in where the FOR condition admits the
// record. In a unique tag (and a candidate tag) an entry leaves only when it
// is the tag's entry for that key, and the first other record of the table
// (in record order) whose key and FOR give that key takes its place; a key
// the tag holds already is not inserted again.
//
// True with nothing planned when no index needs a change. False - base.Refused
// set, base.RefusalDetail in words, nothing added to plan, no lock left
// held - when an index's lock is not had in time (IndexBusy), its name names
// another file than the one read into base.Indexes (IndexReplaced: another
// program rebuilt it; the indexes are to be found again), or (IndexRefused)
// when an index or tag the change may touch is not understood, its keys
// cannot be reproduced (a collation, an expression), its format has no
// writer, its keys disagree with the table, it cannot be opened for writing,
// base keeps no journal, a record's key cannot be had, or a writer finds the
// pages not as the format lays them out.
bool PlanIndexChanges(Base& base, int32_t record, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      WritePlan& plan, IndexLocksHeld& held);
// Gives back every lock held took, last first.
void GiveBackIndexLocks(Base& base, IndexLocksHeld& held);

// As PlanIndexChanges, with each format's writer from writerFor rather than
// TagWriterFor: the tests' fake writer.
using TagWriterLookup = const TagWriter* (*)(IndexFormat format);
bool PlanIndexChangesWith(TagWriterLookup writerFor, Base& base, int32_t record, const std::vector<uint8_t>& before,
                          const std::vector<uint8_t>& after, WritePlan& plan, IndexLocksHeld& held);
