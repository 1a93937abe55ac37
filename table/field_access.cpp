// Field texts in RecordBuffer and copies of field descriptions.
#include <algorithm>

#include "table/base.h"
#include "table/base_result.h"

namespace {

bool IsFieldNumber(const Base& base, uint16_t n) { return n >= 1 && n <= base.FieldCount && n <= base.Fields.size(); }

// How many of the field's bytes lie inside RecordBuffer. The header's record
// size need not cover every field (nothing checks that the lengths add up to
// it); the part of a field past the buffer's end is neither read nor written.
uint16_t BytesInBuffer(const Base& base, const FieldDesc& field) {
  if (field.Offset >= base.RecordBuffer.size()) return 0;
  return static_cast<uint16_t>(std::min<size_t>(field.Length, base.RecordBuffer.size() - field.Offset));
}

}  // namespace

BaseError GetFieldText(Base& base, uint16_t n, Text& text) {
  if (!IsFieldNumber(base, n)) return FinishBaseOperation(BaseError::NotFound);
  const FieldDesc& field = base.Field(n);
  const uint16_t available = BytesInBuffer(base, field);
  // Read whole: a long character field's text is longer than the 255
  // characters of other texts.
  const uint8_t* bytes = base.RecordBuffer.data() + field.Offset;
  text.assign(reinterpret_cast<const char*>(bytes), std::find(bytes, bytes + available, uint8_t{0}) - bytes);
  return FinishBaseOperation(BaseError::Ok);
}

bool HidesBytesAfterZero(const uint8_t* bytes, size_t length) {
  const uint8_t* end = bytes + length;
  const uint8_t* zero = std::find(bytes, end, uint8_t{0});
  return std::any_of(zero, end, [](uint8_t byte) { return byte != 0 && byte != ' '; });
}

BaseError PutFieldText(Base& base, uint16_t n, const Text& text) {
  if (!IsFieldNumber(base, n)) return FinishBaseOperation(BaseError::NotFound);
  const FieldDesc& field = base.Field(n);
  const size_t copied = std::min<size_t>(field.Length, text.size());
  // Bytes at or past the buffer's end are dropped.
  const size_t end = field.Offset + static_cast<size_t>(BytesInBuffer(base, field));
  for (size_t i = 0; i < copied && field.Offset + i < end; ++i)
    base.RecordBuffer[field.Offset + i] = static_cast<uint8_t>(text[i]);
  if (copied < field.Length && field.Offset + copied < end) base.RecordBuffer[field.Offset + copied] = 0;
  return FinishBaseOperation(BaseError::Ok);
}

BaseError GetFieldDesc(Base& base, FieldDesc& desc, uint16_t n) {
  TableEngine.LastError = BaseError::Ok;
  if (!IsFieldNumber(base, n)) return FinishBaseOperation(BaseError::NotFound);
  desc = base.Field(n);
  return FinishBaseOperation(BaseError::Ok);
}
