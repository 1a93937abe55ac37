// The search's test of records read in blocks: which record first shows the
// search text in one of the fields a search looks at (every field whose kind
// is searched: not memo fields), and in which field. The whole block is searched for the text at once;
// each place it occurs is then confirmed to lie inside one such field, so
// that records without the text cost no more than reading them. Fields
// shown as values (FoxPro's binary fields, null fields) are turned into
// their shown text only when the text could be in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "table/binary_fields.h"
#include "table/dbf_layout.h"
#include "table/record_scan.h"
#include "text/substring_finder.h"
#include "text/text_utils.h"

// The search's rule on the record in RecordBuffer: the first field from
// fromField on, fields whose kind is not searched (memo fields) passed
// over, whose shown text (ShownAsValue,
// else its stored text as GetFieldText gives it) contains searched; 0 when
// none does. An empty text is contained nowhere.
uint16_t FirstFieldShowing(Base& base, const Text& searched, uint16_t fromField);

struct RecordMatch {
  int32_t Record = 0;  // the matching record, or the first record past the block
  uint16_t Field = 0;  // its matching field; 0 when no record of the block matches
};

class BlockSearch {
 public:
  // For the table's field layout as it stands; searched is copied.
  BlockSearch(const Base& base, const Text& searched);

  // The first record from `from` on among those the scan holds that
  // matches by FirstFieldShowing, record `from` from field fromField on and
  // every later one from field 1. REQUIRES: ScanHolds(scan, from).
  RecordMatch FirstMatch(const RecordScan& scan, int32_t from, uint16_t fromField);

 private:
  // How the search sees one field of a record.
  struct FieldView {
    size_t Offset = 0;
    size_t End = 0;            // its end within the record
    bool Searched = false;     // not a memo field
    BinaryKind Kind{};         // shown as this kind's value (None: its stored text)
    bool KindMayShow = false;  // a value of the kind may show the text (BinaryShownMayHold)
    // Integers and currency: values of less magnitude, or (NegativeOnly)
    // not negative, cannot show the text.
    uint64_t MinMagnitude = 0;
    bool NegativeOnly = false;
    std::optional<NullBit> Null;  // its null bit, when it lies within the record
  };

  bool IsNull(const uint8_t* record, const FieldView& field) const {
    return field.Null && (record[field.Null->Offset] & field.Null->Mask) != 0;
  }
  // Whether field j's shown text, when it is not its stored text, holds the
  // text (false when it shows its stored text).
  bool ValueShows(const uint8_t* record, const FieldView& field);
  // The rule itself on a record's bytes.
  uint16_t FieldShowing(const uint8_t* record, uint16_t fromField);
  // True when the place `at` of a record (from its deletion flag) starts an
  // occurrence inside one searched field numbered fromField or more that
  // shows its stored text; sets field.
  bool InsideOneField(const uint8_t* record, size_t at, uint16_t fromField, uint16_t& field) const;
  // The first occurrence from `place` on confirmed by InsideOneField
  // (record `from` from field fromField on), in the block of records
  // [blockStart, blockEnd) whose first record is numbered first.
  RecordMatch NextStoredMatch(const uint8_t* blockStart, const uint8_t* blockEnd, int32_t first, const uint8_t* place,
                              int32_t from, uint16_t fromField) const;

  const Base& base_;
  Text searched_;
  size_t recordSize_ = 0;
  std::optional<SubstringFinder> finder_;  // made for the first block searched
  std::vector<FieldView> fields_;          // per field number (0 unused)
  bool nullMayShow_ = false;               // ".NULL." holds the text
  // Fields whose shown value may hold the text, in field order: each record
  // must have them turned into text.
  std::vector<uint16_t> valueFields_;
  BinaryShownChars shown_{};
  // Fields in record order without overlaps: each byte of a record belongs
  // to at most one field, so the first confirmed occurrence names the first
  // matching field. Other layouts test every field of every record by the
  // rule.
  bool ordered_ = true;
  std::vector<uint16_t> owner_;  // per byte of a record: field showing it as stored text, or 0
};
