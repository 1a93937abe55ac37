// Whole-text search of a block of records, each occurrence confirmed inside
// one searched field; shown values turned into text in a fixed buffer; the
// field-by-field rule it must agree with.
#include "app/block_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "table/base.h"
#include "table/binary_fields.h"
#include "table/field_kinds.h"

namespace {

bool IsSearched(const Base& base, uint16_t n) { return KindOf(base, n).Search != FieldSearch::NotSearched; }

// The fields a match may be in: those the views show.
uint16_t FieldCountOf(const Base& base) { return ShownFieldCount(base); }

// Field f's bytes within a record of `size` bytes: [Offset, end).
size_t FieldEnd(const FieldDesc& field, size_t size) {
  return std::min<size_t>(size, static_cast<size_t>(field.Offset) + field.Length);
}

bool Holds(std::string_view text, const Text& searched) { return text.find(searched) != std::string_view::npos; }

// Holds for the few characters of a shown value: compared in place, with
// no call for each place.
bool ShownHolds(const BinaryShownChars& shown, size_t length, const Text& searched) {
  const size_t count = searched.size();
  for (size_t at = 0; at + count <= length; ++at) {
    size_t same = 0;
    while (same < count && shown[at + same] == searched[same]) ++same;
    if (same == count) return true;
  }
  return false;
}

// The least magnitude an integer (or a currency amount, in ten-thousandths)
// must have for its shown text to contain searched, and whether it must be
// negative: a text of k >= 2 digits needs a value of k digits (for
// currency, when they cannot be the four decimals: k digits before the
// point). A text with a point, or of one digit, sets no bound. Doubles
// get only the sign.
struct ValueBound {
  uint64_t MinMagnitude = 0;
  bool NegativeOnly = false;
};

ValueBound BoundOf(BinaryKind kind, const Text& searched) {
  ValueBound bound;
  // A double's minus with a point after it is its sign: its exponent has
  // no point.
  const size_t minus = searched.find('-');
  if (kind == BinaryKind::Double) bound.NegativeOnly = minus != Text::npos && searched.find('.', minus) != Text::npos;
  if (kind != BinaryKind::Integer && kind != BinaryKind::Currency) return bound;
  bound.NegativeOnly = !searched.empty() && searched[0] == '-';
  const size_t digits = searched.size() - (bound.NegativeOnly ? 1 : 0);
  // One digit may be a value's only one (a zero), or its first.
  if (searched.find('.') != Text::npos || digits < 2) return bound;
  constexpr size_t DecimalsOfCurrency = 4;
  if (kind == BinaryKind::Currency && digits <= DecimalsOfCurrency && !bound.NegativeOnly) return bound;
  // With a sign first, the digits are the first ones of the value.
  size_t power = digits - 1 + (kind == BinaryKind::Currency ? DecimalsOfCurrency : 0);
  constexpr size_t MostDigits = 19;  // of a 64-bit magnitude
  if (power > MostDigits) {
    bound.MinMagnitude = UINT64_MAX;  // more digits than any value has
    return bound;
  }
  bound.MinMagnitude = 1;
  while (power-- > 0) bound.MinMagnitude *= 10;
  return bound;
}

// The magnitude and sign of an integer or currency field's value; a
// double's sign (its magnitude is left at 0).
uint64_t MagnitudeOf(BinaryKind kind, const uint8_t* bytes, bool& negative) {
  int64_t value = 0;
  if (kind == BinaryKind::Double) {
    double number = 0;
    std::memcpy(&number, bytes, sizeof number);
    negative = std::signbit(number);
    return 0;
  }
  if (kind == BinaryKind::Integer) {
    int32_t integer = 0;
    std::memcpy(&integer, bytes, sizeof integer);
    value = integer;
  } else {
    std::memcpy(&value, bytes, sizeof value);
  }
  negative = value < 0;
  return negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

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
    field.KindMayShow = BinaryShownMayHold(field.Kind, searched_);
    const ValueBound bound = BoundOf(field.Kind, searched_);
    field.MinMagnitude = bound.MinMagnitude;
    field.NegativeOnly = bound.NegativeOnly;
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
  if (field.MinMagnitude != 0 || field.NegativeOnly) {
    bool negative = false;
    const uint64_t magnitude = MagnitudeOf(field.Kind, record + field.Offset, negative);
    if (magnitude < field.MinMagnitude || (field.NegativeOnly && !negative)) return false;
  }
  const size_t length = BinaryValueChars(field.Kind, record + field.Offset, shown_);
  return ShownHolds(shown_, length, searched_);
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
