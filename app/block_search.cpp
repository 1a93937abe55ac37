// Whole-text search of a block of records, each occurrence confirmed inside
// one searched field; shown values turned into text in a fixed buffer; the
// field-by-field rule it must agree with.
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

// A text made only of characters of `characters`.
bool MadeOf(const Text& text, std::string_view characters) {
  return !characters.empty() && text.find_first_not_of(characters.data(), 0, characters.size()) == Text::npos;
}

bool Holds(std::string_view text, const Text& searched) { return text.find(searched) != std::string_view::npos; }

}  // namespace

uint16_t FirstFieldShowing(Base& base, const Text& searched, uint16_t fromField) {
  if (searched.empty()) return 0;
  Text text;
  for (uint16_t j = std::max<uint16_t>(fromField, 1); j <= FieldCountOf(base); ++j) {
    if (!IsSearched(base, j)) continue;
    if (!ShownAsValue(base, j, text)) GetFieldText(base, j, text);
    if (Holds(text, searched)) return j;
  }
  return 0;
}

BlockSearch::BlockSearch(const Base& base, const Text& searched)
    : base_(base), searched_(searched), recordSize_(base.RecordSize) {
  const uint16_t count = FieldCountOf(base);
  owner_.assign(recordSize_, 0);
  fields_.assign(count + 1u, FieldView{});
  nullMayShow_ = Holds(NullShownText, searched_);
  size_t previousEnd = 1;  // the deletion flag belongs to no field
  for (uint16_t j = 1; j <= count; ++j) {
    const FieldDesc& desc = base.Field(j);
    FieldView& field = fields_[j];
    // Offsets are kept in 16 bits: a layout longer than that wraps onto
    // earlier fields.
    if (desc.Offset < previousEnd) ordered_ = false;
    previousEnd = std::max<size_t>(previousEnd, static_cast<size_t>(desc.Offset) + desc.Length);
    field.Offset = desc.Offset;
    field.End = FieldEnd(desc, recordSize_);
    field.Searched = IsSearched(base, j);
    if (!field.Searched) continue;
    // A binary field cut by the record's end shows its stored bytes.
    if (static_cast<size_t>(desc.Offset) + desc.Length <= recordSize_) field.Kind = BinaryKindOf(desc);
    field.KindMayShow = field.Kind != BinaryKind::None && MadeOf(searched_, BinaryShownCharacters(field.Kind));
    field.Null = NullBitOf(base, j);
    if (field.Null && field.Null->Offset >= recordSize_) field.Null.reset();
    if (field.KindMayShow || (field.Null && nullMayShow_)) valueFields_.push_back(j);
    if (field.Kind != BinaryKind::None) continue;
    for (size_t at = field.Offset; at < field.End; ++at) owner_[at] = j;
  }
  if (!ordered_) owner_.clear();
  if (searched_.empty()) valueFields_.clear();
}

bool BlockSearch::ValueShows(const uint8_t* record, const FieldView& field) {
  if (IsNull(record, field)) return nullMayShow_;
  if (!field.KindMayShow) return false;
  const size_t length = BinaryValueChars(field.Kind, record + field.Offset, shown_);
  return Holds(std::string_view(shown_.data(), length), searched_);
}

uint16_t BlockSearch::FieldShowing(const uint8_t* record, uint16_t fromField) {
  for (uint16_t j = std::max<uint16_t>(fromField, 1); j < fields_.size(); ++j) {
    const FieldView& field = fields_[j];
    if (!field.Searched || field.Offset >= recordSize_) continue;
    if (IsNull(record, field) || field.Kind != BinaryKind::None) {
      if (ValueShows(record, field)) return j;
      continue;
    }
    const uint8_t* bytes = record + field.Offset;
    const uint8_t* end = record + field.End;
    const std::string_view text(reinterpret_cast<const char*>(bytes), std::find(bytes, end, uint8_t{0}) - bytes);
    if (Holds(text, searched_)) return j;
  }
  return 0;
}

bool BlockSearch::InsideOneField(const uint8_t* record, size_t at, uint16_t fromField, uint16_t& field) const {
  const uint16_t j = owner_[at];
  if (j == 0 || j < fromField || at + searched_.size() > fields_[j].End) return false;
  // The field's text ends before its first zero byte; a null field shows
  // no stored text.
  const size_t offset = fields_[j].Offset;
  if (std::memchr(record + offset, 0, at + searched_.size() - offset) != nullptr) return false;
  if (IsNull(record, fields_[j])) return false;
  field = j;
  return true;
}

RecordMatch BlockSearch::NextStoredMatch(const uint8_t* blockStart, const uint8_t* blockEnd, int32_t first,
                                         const uint8_t* place, int32_t from, uint16_t fromField) const {
  while ((place = finder_->Find(place, blockEnd)) != nullptr) {
    const size_t index = static_cast<size_t>(place - blockStart) / recordSize_;
    const uint8_t* record = blockStart + index * recordSize_;
    const int32_t number = first + static_cast<int32_t>(index);
    RecordMatch match{number, 0};
    if (InsideOneField(record, static_cast<size_t>(place - record), number == from ? fromField : 1, match.Field))
      return match;
    ++place;
  }
  return {first + static_cast<int32_t>(static_cast<size_t>(blockEnd - blockStart) / recordSize_), 0};
}

RecordMatch BlockSearch::FirstMatch(const RecordScan& scan, int32_t from, uint16_t fromField) {
  const uint8_t* blockStart = scan.Block.data();
  const uint8_t* blockEnd = blockStart + static_cast<size_t>(scan.RecordsHeld) * recordSize_;
  const RecordMatch none{scan.FirstRecord + scan.RecordsHeld, 0};
  if (searched_.empty() || recordSize_ == 0) return none;
  const uint8_t* start = RecordBytesInScan(base_, scan, from);
  if (!finder_) finder_.emplace(searched_, start, static_cast<size_t>(blockEnd - start));

  if (!ordered_) {
    // Every record that holds the text somewhere is tested field by field;
    // with values shown in place of bytes, every record is.
    for (const uint8_t* record = start; record < blockEnd; record += recordSize_) {
      if (valueFields_.empty()) {
        const uint8_t* place = finder_->Find(record, blockEnd);
        if (place == nullptr) break;
        record = blockStart + static_cast<size_t>(place - blockStart) / recordSize_ * recordSize_;
      }
      const int32_t number = scan.FirstRecord + static_cast<int32_t>((record - blockStart) / recordSize_);
      const uint16_t field = FieldShowing(record, number == from ? fromField : 1);
      if (field != 0) return {number, field};
    }
    return none;
  }

  RecordMatch stored = NextStoredMatch(blockStart, blockEnd, scan.FirstRecord, start, from, fromField);
  if (valueFields_.empty()) return stored;
  // Each record before the stored match may show the text in a value; the
  // stored match's record, in a value of a field before it.
  const uint8_t* record = start;
  for (int32_t number = from; number <= stored.Record && record < blockEnd; ++number, record += recordSize_) {
    const uint16_t firstField = number == from ? fromField : 1;
    for (const uint16_t j : valueFields_) {
      if (j < firstField) continue;
      if (number == stored.Record && j > stored.Field) break;
      if (ValueShows(record, fields_[j])) return {number, j};
    }
  }
  return stored;
}
