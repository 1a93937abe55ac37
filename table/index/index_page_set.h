// The pages of one index file as one command changes them: each span read
// from the file once (the caller holding the index file's lock), changed in
// memory, new pages taken at the file's end, and handed out at the end as
// write-plan steps. Nothing is written here: the steps go into the command's
// write plan with the table's own, journaled and written as one.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "table/write_plan.h"

class IndexPageSet {
 public:
  // handle: the index file, open for reading; fileSize: its size now.
  IndexPageSet(uint16_t handle, uint64_t fileSize);

  // The count bytes at offset as they stand now: the file's, or as changed
  // by this command. nullptr when the file does not hold them whole, or
  // when the span overlaps one read before at another offset or length
  // (every caller reads a page at its own offset and size).
  const std::vector<uint8_t>* Read(uint64_t offset, uint32_t count);
  // The same span, to be changed in place; nullptr as for Read.
  std::vector<uint8_t>* Change(uint64_t offset, uint32_t count);
  // A new span of count zero bytes behind the file's end (and the pages
  // grown before), its start rounded up to a multiple of alignment (the
  // bytes skipped are zero too); its offset. Change(offset, count) then
  // gives it to fill.
  uint64_t Grow(uint32_t count, uint32_t alignment);

  uint64_t Size() const { return Size_; }  // the file's size with the grown pages
  uint64_t OldSize() const { return OldSize_; }
  bool Changed() const;

  // The command's changes as steps of file fileNumber: first one step that
  // lengthens the file by every grown page (when any were grown), then each
  // changed span from its first to its last changed byte, in the order the
  // spans were first changed (the writers change a leaf before its parent
  // and the header last).
  std::vector<PlanStep> Steps(uint16_t fileNumber) const;

 private:
  struct Span {
    std::vector<uint8_t> Old;  // as the file held it (zeros for a grown span)
    std::vector<uint8_t> Now;
    uint64_t ChangeOrder = 0;  // 0: not changed; else the order of its first change
  };
  Span* Find(uint64_t offset, uint32_t count);

  uint16_t Handle_;
  uint64_t OldSize_;
  uint64_t Size_;
  uint64_t Changes_ = 0;
  std::map<uint64_t, Span> Spans_;
};
