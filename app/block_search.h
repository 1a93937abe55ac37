// The search's test of records read in blocks: which record first holds the
// search text in one of the fields a search looks at (every field whose kind
// is searched: not memo fields), and in which field. The whole block is searched for the text at once;
// each place it occurs is then confirmed to lie inside one such field, so
// that records without the text cost no more than reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "table/dbf_layout.h"
#include "table/record_scan.h"
#include "text/substring_finder.h"
#include "text/text_utils.h"

// The field-by-field rule on one record's bytes (size of them, the
// deletion flag first): the first field from fromField on, fields whose
// kind is not searched (memo fields) passed over, whose text (its bytes within the record up to the first zero
// byte, as GetFieldText gives it) contains searched; 0 when none does. An
// empty text is contained nowhere.
uint16_t FirstFieldHolding(const Base& base, const uint8_t* record, size_t size, const Text& searched,
                           uint16_t fromField);

struct RecordMatch {
  int32_t Record = 0;  // the matching record, or the first record past the block
  uint16_t Field = 0;  // its matching field; 0 when no record of the block matches
};

class BlockSearch {
 public:
  // For the table's field layout as it stands; searched is copied.
  BlockSearch(const Base& base, const Text& searched);

  // The first record from `from` on among those the scan holds that
  // matches by FirstFieldHolding, record `from` from field fromField on and
  // every later one from field 1. REQUIRES: ScanHolds(scan, from).
  RecordMatch FirstMatch(const RecordScan& scan, int32_t from, uint16_t fromField);

 private:
  // True when the place `at` of a record (from its deletion flag) starts an
  // occurrence inside one searched field numbered fromField or more; sets
  // field.
  bool InsideOneField(const uint8_t* record, size_t at, uint16_t fromField, uint16_t& field) const;

  const Base& base_;
  Text searched_;
  std::optional<SubstringFinder> finder_;  // made for the first block searched
  // Fields in record order without overlaps: each byte of a record belongs
  // to at most one field, so the first confirmed occurrence names the first
  // matching field. Other layouts test every field of a record that holds
  // an occurrence.
  bool ordered_ = true;
  std::vector<uint16_t> owner_;     // per byte of a record: searched field holding it, or 0
  std::vector<uint32_t> fieldEnd_;  // per field number: its end within the record
};
