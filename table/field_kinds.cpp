// The field-kind table: one row per type letter and length rule.
#include "table/field_kinds.h"

#include <iterator>

namespace {

// Describes dBASE-family field types as constant rows and finds the row for a given field. Small
// builder functions fill in rows that share a pattern, and members they leave out keep the
// defaults of FieldKind. A lookup scans the rows in order, testing letter, length and memo rule,
// and falls back to a separate row when nothing fits. Callers receive references to the rows
// themselves, so row identity matters: value readers keep the addresses, and one function here
// compares them.
constexpr const char* BinaryRefusal = "I cannot edit BINARY field";
constexpr const char* PictureRefusal = "I cannot edit PICTURE field";
constexpr const char* GeneralRefusal = "I cannot edit GENERAL field";

using St = FieldStorage;
using S = FieldSearch;
using V = FieldShown;
using E = FieldEdit;
using K = FieldKeyValue;

// A binary layout of some letter and length that the program does not
// read: shown and searched as its bytes stand, refused by Enter, zero bytes
// in a new record.
constexpr FieldKind RefusedBinary(char letter, uint16_t length = 0) {
  // Name stays null, so FieldTypeName answers with the letter. With the default length 0 the row
  // takes any length, so it has to stand after an exact-length row of the same letter.
  return {.Letter = letter,
          .Length = length,
          .Storage = St::Refused,
          .Edit = E::Refused,
          .Refusal = BinaryRefusal,
          .BlankIsZeros = true,
          .Export = ExportValue::LeftOut};
}

// A FoxPro binary value: shown, searched and edited as its value.
constexpr FieldKind Value(char letter, uint16_t length, BinaryKind kind, FieldKeyValue key = FieldKeyValue::None) {
  // The exact length matters: export hands the binary decoders a bare pointer without a size, so a
  // row of length 0 would let shorter fields reach them.
  return {.Letter = letter,
          .Length = length,
          .Storage = St::BinaryValue,
          .Binary = kind,
          .Search = S::ShownValue,
          .Shown = V::BinaryValue,
          .Edit = E::BinaryValue,
          .BlankIsZeros = true,
          .Export = ExportValue::BinaryValue,
          .KeyValue = key};
}

// Length 0 makes the catch-all row: a memo field of 6 bytes, say, still shows the label and opens
// as a memo, but is not marked as pointing into the memo file. Only the 4-byte form starts as zero
// bytes; a 10-byte pointer starts blank.
constexpr FieldKind Memo(uint16_t length) {
  return {.Letter = 'M',
          .Length = length,
          .Name = "Memo",
          .Storage = St::MemoPointer,
          .Search = S::NotSearched,
          .Shown = V::Label,
          .Label = "-- MEMO --",
          .Edit = E::ShowMemo,
          .PointsIntoMemo = length == 10 || length == 4,
          .BlankIsZeros = length == 4,
          .Export = ExportValue::MemoText};
}

// Search is not set here, unlike in Memo and GeneralInMemo, so it keeps the StoredText default
// although the screen shows only the label.
constexpr FieldKind Picture(uint16_t length) {
  return {.Letter = 'P',
          .Length = length,
          .Name = "Picture",
          .Storage = St::MemoPointer,
          .Shown = V::Label,
          .Label = "- PICTURE -",
          .Edit = E::Refused,
          .Refusal = PictureRefusal,
          .PointsIntoMemo = length == 10 || length == 4,
          .BlankIsZeros = length == 4,
          .Export = ExportValue::LeftOut};
}

// A general field that points into the table's memo file.
constexpr FieldKind GeneralInMemo(uint16_t length) {
  return {.Letter = 'G',
          .Length = length,
          .Memo = MemoRule::WithMemoFile,
          .Name = "General",
          .Storage = St::MemoPointer,
          .Search = S::NotSearched,
          .Shown = V::Label,
          .Label = "- GENERAL -",
          .Edit = E::Refused,
          .Refusal = GeneralRefusal,
          .PointsIntoMemo = true,
          .BlankIsZeros = length == 4,
          .Export = ExportValue::LeftOut};
}

// Works on its own copy of the row, so the row passed in stays as it was.
FieldKind AutoIncrementing(FieldKind kind) {
  kind.AutoIncrement = true;
  return kind;
}

// Visual FoxPro's _NullFlags: one bit per field that may be null.
FieldKind NullFlagsField() {
  // The letter is the digit '0', not the zero value that KindOf turns away.
  FieldKind kind = RefusedBinary('0');
  kind.NullFlags = true;
  return kind;
}

// Order decides: the first fitting row wins, so exact lengths precede the length-0 row of their
// letter. An 'I' field of 4 bytes gets the integer row, one of 2 bytes the refused row. The second
// 10-byte 'B' row has no memo rule and serves tables without a memo file only because the row
// before it takes the others.
const FieldKind Kinds[] = {
    {.Letter = 'C', .Name = "Character", .LongLength = true, .KeyValue = K::Character},
    {.Letter = 'N',
     .Name = "Numeric",
     .Storage = St::Number,
     .Edit = E::Number,
     .Export = ExportValue::Number,
     .KeyValue = K::Numeric},
    // edited as free text
    {.Letter = 'F', .Name = "Float", .Storage = St::Number, .Export = ExportValue::Number, .KeyValue = K::Numeric},
    {.Letter = 'D',
     .Name = "Date",
     .Storage = St::Date,
     .Shown = V::Date,
     .Edit = E::Date,
     .Export = ExportValue::Date,
     .KeyValue = K::Date},
    {.Letter = 'L',
     .Name = "Logical",
     .Storage = St::Logical,
     .Edit = E::Logical,
     .Export = ExportValue::Logical,
     .KeyValue = K::Logical},
    Memo(10),
    Memo(4),
    Memo(0),
    GeneralInMemo(10),
    GeneralInMemo(4),
    // Without a memo file: 4 bytes a binary layout, 10 digits free text.
    {.Letter = 'G',
     .Length = 4,
     .Memo = MemoRule::WithoutMemoFile,
     .Name = "General",
     .Storage = St::Refused,
     .Edit = E::Refused,
     .Refusal = BinaryRefusal,
     .PointsIntoMemo = true,
     .BlankIsZeros = true,
     .Export = ExportValue::LeftOut},
    {.Letter = 'G',
     .Length = 10,
     .Memo = MemoRule::WithoutMemoFile,
     .Name = "General",
     .Storage = St::MemoPointer,
     .PointsIntoMemo = true,
     .Export = ExportValue::LeftOut},
    {.Letter = 'G', .Name = "General"},
    Picture(10),
    Picture(4),
    Picture(0),
    Value('B', 8, BinaryKind::Double),
    // dBASE IV's binary memo pointer: refused where it points into a memo
    // file, its digits edited as free text where there is none.
    {.Letter = 'B',
     .Length = 10,
     .Memo = MemoRule::WithMemoFile,
     .Storage = St::MemoPointer,
     .Edit = E::Refused,
     .Refusal = BinaryRefusal,
     .PointsIntoMemo = true,
     .Export = ExportValue::LeftOut},
    {.Letter = 'B', .Length = 10, .Storage = St::MemoPointer, .PointsIntoMemo = true, .Export = ExportValue::LeftOut},
    {.Letter = 'B'},
    // Visual FoxPro's blob pointer.
    {.Letter = 'W',
     .Length = 4,
     .Storage = St::Refused,
     .Edit = E::Refused,
     .Refusal = BinaryRefusal,
     .PointsIntoMemo = true,
     .BlankIsZeros = true,
     .Export = ExportValue::LeftOut},
    {.Letter = 'W'},
    Value('I', 4, BinaryKind::Integer, K::Integer),
    RefusedBinary('I'),
    AutoIncrementing(Value('+', 4, BinaryKind::Integer)),
    AutoIncrementing(RefusedBinary('+')),
    Value('Y', 8, BinaryKind::Currency),
    RefusedBinary('Y'),
    Value('T', 8, BinaryKind::DateTime),
    RefusedBinary('T'),
    Value('O', 8, BinaryKind::Double),
    RefusedBinary('O'),
    RefusedBinary('@'),  // dBASE 7 time stamps
    NullFlagsField(),
    {.Letter = 'V'},
    {.Letter = 'Q'},
    {.Letter = 'X'},
};

// Kept outside Kinds, so no scan meets it; apart from Known, it has the defaults: characters,
// free-text editing, character export.
const FieldKind UnknownKind = {.Known = false};

bool Fits(const FieldKind& kind, const FieldDesc& field, bool tableHasMemoFile) {
  if (kind.Letter != field.FieldType) return false;
  if (kind.Length != 0 && kind.Length != field.Length) return false;
  switch (kind.Memo) {
    case MemoRule::Any:
      return true;
    case MemoRule::WithMemoFile:
      return tableHasMemoFile;
    case MemoRule::WithoutMemoFile:
      return !tableHasMemoFile;
  }
  // Reached only if Memo holds none of the listed values; such a row fits nothing.
  return false;
}

}  // namespace

const FieldKind& KindOf(const FieldDesc& field, bool tableHasMemoFile) {
  // No row in Kinds has letter 0, so this merely skips the scan.
  if (field.FieldType == 0) return UnknownKind;
  for (const FieldKind& kind : Kinds)
    if (Fits(kind, field, tableHasMemoFile)) return kind;
  return UnknownKind;
}

const FieldKind& KindOf(const Base& base, uint16_t n) { return KindOf(base.Field(n), base.HasMemoFile); }

// Compares addresses, not contents. A 10-byte 'G' or 'B' field lands on two different rows and
// gives true; a 6-byte 'G' field lands on the same row twice and gives false.
bool KindDependsOnMemoFile(const FieldDesc& field) { return &KindOf(field, true) != &KindOf(field, false); }

// Length and memo rule are ignored, so named rows sharing a letter should agree on the name. 'B'
// has no named row and comes back as "B".
Text FieldTypeName(char letter) {
  for (const FieldKind& kind : Kinds)
    if (kind.Letter == letter && kind.Name != nullptr) return kind.Name;
  return Text(1, letter);
}

// Passing false is enough because rows that differ only by memo file agree on BlankIsZeros: 4-byte
// 'G' is true either way, 10-byte 'G' and 'B' false. New row pairs must keep this agreement.
bool IsBinaryField(const FieldDesc& field) { return KindOf(field, false).BlankIsZeros; }
