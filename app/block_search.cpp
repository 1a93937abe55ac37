// Whole-text search of a block of records, each occurrence confirmed inside
// one searched field; the field-by-field rule it must agree with.
#include "app/block_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "table/base.h"
#include "table/field_kinds.h"

namespace {

bool IsSearched(const Base& base, uint16_t n) { return KindOf(base, n).Search != FieldSearch::NotSearched; }

uint16_t FieldCountOf(const Base& base) {
  return static_cast<uint16_t>(std::min<size_t>(base.FieldCount, base.Fields.size()));
}

// Field f's bytes within a record of `size` bytes: [Offset, end).
size_t FieldEnd(const FieldDesc& field, size_t size) {
  return std::min<size_t>(size, static_cast<size_t>(field.Offset) + field.Length);
}

}  // namespace

uint16_t FirstFieldHolding(const Base& base, const uint8_t* record, size_t size, const Text& searched,
                           uint16_t fromField) {
  if (searched.empty()) return 0;
  const uint16_t count = FieldCountOf(base);
  for (uint16_t j = std::max<uint16_t>(fromField, 1); j <= count; ++j) {
    const FieldDesc& field = base.Field(j);
    if (!IsSearched(base, j) || field.Offset >= size) continue;
    const uint8_t* bytes = record + field.Offset;
    const uint8_t* end = record + FieldEnd(field, size);
    const std::string_view text(reinterpret_cast<const char*>(bytes), std::find(bytes, end, uint8_t{0}) - bytes);
    if (text.find(searched) != std::string_view::npos) return j;
  }
  return 0;
}

BlockSearch::BlockSearch(const Base& base, const Text& searched) : base_(base), searched_(searched) {
  const size_t size = base.RecordSize;
  const uint16_t count = FieldCountOf(base);
  owner_.assign(size, 0);
  fieldEnd_.assign(count + 1u, 0);
  size_t previousEnd = 1;  // the deletion flag belongs to no field
  for (uint16_t j = 1; j <= count; ++j) {
    const FieldDesc& field = base.Field(j);
    // Offsets are kept in 16 bits: a layout longer than that wraps onto
    // earlier fields.
    if (field.Offset < previousEnd) ordered_ = false;
    previousEnd = std::max<size_t>(previousEnd, static_cast<size_t>(field.Offset) + field.Length);
    fieldEnd_[j] = static_cast<uint32_t>(FieldEnd(field, size));
    if (!IsSearched(base, j)) continue;
    for (size_t at = field.Offset; at < fieldEnd_[j]; ++at) owner_[at] = j;
  }
  if (!ordered_) owner_.clear();
}

bool BlockSearch::InsideOneField(const uint8_t* record, size_t at, uint16_t fromField, uint16_t& field) const {
  const uint16_t j = owner_[at];
  if (j == 0 || j < fromField || at + searched_.size() > fieldEnd_[j]) return false;
  // The field's text ends before its first zero byte.
  const size_t offset = base_.Field(j).Offset;
  if (std::memchr(record + offset, 0, at + searched_.size() - offset) != nullptr) return false;
  field = j;
  return true;
}

RecordMatch BlockSearch::FirstMatch(const RecordScan& scan, int32_t from, uint16_t fromField) {
  const size_t size = base_.RecordSize;
  const uint8_t* blockStart = scan.Block.data();
  const uint8_t* blockEnd = blockStart + static_cast<size_t>(scan.RecordsHeld) * size;
  const RecordMatch none{scan.FirstRecord + scan.RecordsHeld, 0};
  if (searched_.empty() || size == 0) return none;
  const uint8_t* start = RecordBytesInScan(base_, scan, from);
  if (!finder_) finder_.emplace(searched_, start, static_cast<size_t>(blockEnd - start));

  for (const uint8_t* place = start; (place = finder_->Find(place, blockEnd)) != nullptr;) {
    const size_t index = static_cast<size_t>(place - blockStart) / size;
    const uint8_t* record = blockStart + index * size;
    const int32_t number = scan.FirstRecord + static_cast<int32_t>(index);
    const uint16_t firstField = number == from ? fromField : 1;
    RecordMatch match{number, 0};
    if (ordered_) {
      if (InsideOneField(record, static_cast<size_t>(place - record), firstField, match.Field)) return match;
      ++place;
    } else {
      match.Field = FirstFieldHolding(base_, record, size, searched_, firstField);
      if (match.Field != 0) return match;
      place = record + size;
    }
  }
  return none;
}
