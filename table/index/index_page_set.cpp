// Index pages read once, changed in memory, and turned into plan steps.
#include "table/index/index_page_set.h"

#include <algorithm>

#include "platform/dos_file.h"

IndexPageSet::IndexPageSet(uint16_t handle, uint64_t fileSize) : Handle_(handle), OldSize_(fileSize), Size_(fileSize) {}

IndexPageSet::Span* IndexPageSet::Find(uint64_t offset, uint32_t count) {
  if (count == 0 || offset > Size_ || count > Size_ - offset) return nullptr;
  auto after = Spans_.upper_bound(offset);
  if (after != Spans_.begin()) {
    auto at = std::prev(after);
    if (at->first == offset) return at->second.Now.size() == count ? &at->second : nullptr;
    if (at->first + at->second.Now.size() > offset) return nullptr;
  }
  if (after != Spans_.end() && after->first < offset + count) return nullptr;
  // Never read before: the file's bytes (a span past the old end is only
  // ever one Grow made, which Spans_ holds already).
  if (offset + count > OldSize_ || count > UINT16_MAX) return nullptr;
  Span span;
  span.Old.resize(count);
  if (DosReadAt(Handle_, offset, span.Old.data(), static_cast<uint16_t>(count)) != count) return nullptr;
  span.Now = span.Old;
  return &Spans_.emplace(offset, std::move(span)).first->second;
}

const std::vector<uint8_t>* IndexPageSet::Read(uint64_t offset, uint32_t count) {
  const Span* span = Find(offset, count);
  return span == nullptr ? nullptr : &span->Now;
}

std::vector<uint8_t>* IndexPageSet::Change(uint64_t offset, uint32_t count) {
  Span* span = Find(offset, count);
  if (span == nullptr) return nullptr;
  if (span->ChangeOrder == 0) span->ChangeOrder = ++Changes_;
  return &span->Now;
}

uint64_t IndexPageSet::Grow(uint32_t count, uint32_t alignment) {
  const uint64_t align = std::max<uint32_t>(alignment, 1);
  const uint64_t offset = (Size_ + align - 1) / align * align;
  Span span;
  span.Old.assign(count, 0);
  span.Now = span.Old;
  Spans_.emplace(offset, std::move(span));
  Size_ = offset + count;
  return offset;
}

bool IndexPageSet::Changed() const {
  return Size_ != OldSize_ || std::any_of(Spans_.begin(), Spans_.end(), [](const auto& entry) {
           return entry.second.ChangeOrder != 0 && entry.second.Now != entry.second.Old;
         });
}

std::vector<PlanStep> IndexPageSet::Steps(uint16_t fileNumber) const {
  std::vector<PlanStep> steps;
  if (Size_ > OldSize_) {
    PlanStep grown;
    grown.File = fileNumber;
    grown.Offset = OldSize_;
    grown.New.assign(Size_ - OldSize_, 0);
    for (auto span = Spans_.lower_bound(OldSize_); span != Spans_.end(); ++span)
      std::copy(span->second.Now.begin(), span->second.Now.end(), grown.New.begin() + (span->first - OldSize_));
    steps.push_back(std::move(grown));
  }
  std::vector<std::pair<uint64_t, const std::pair<const uint64_t, Span>*>> changed;
  for (const auto& entry : Spans_)
    if (entry.first < OldSize_ && entry.second.ChangeOrder != 0) changed.emplace_back(entry.second.ChangeOrder, &entry);
  std::sort(changed.begin(), changed.end());
  for (const auto& [order, entry] : changed) {
    const Span& span = entry->second;
    size_t first = 0;
    while (first < span.Now.size() && span.Now[first] == span.Old[first]) ++first;
    if (first == span.Now.size()) continue;
    size_t last = span.Now.size() - 1;
    while (span.Now[last] == span.Old[last]) --last;
    PlanStep step;
    step.File = fileNumber;
    step.Offset = entry->first + first;
    step.Old.assign(span.Old.begin() + static_cast<std::ptrdiff_t>(first),
                    span.Old.begin() + static_cast<std::ptrdiff_t>(last + 1));
    step.New.assign(span.Now.begin() + static_cast<std::ptrdiff_t>(first),
                    span.Now.begin() + static_cast<std::ptrdiff_t>(last + 1));
    steps.push_back(std::move(step));
  }
  return steps;
}
