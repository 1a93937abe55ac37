// The key bytes an index holds for a record, computed exactly as the engine
// that wrote each format computes them, and the order the format keeps its
// keys in. Used to check an index against its table and, by the index
// update, to know a record's key before and after a change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/dbf_layout.h"
#include "table/index/index_expression.h"
#include "table/index/index_file.h"
#include "text/table_encoding.h"

// IndexFormat is the reader's (index_file.h): Idx and CompactIdx keep their
// keys as Cdx does; Unknown has no keys.
ExpressionDialect DialectOf(IndexFormat format);

// What of a tag decides its key bytes, as the index reader decodes it.
struct KeyLayout {
  IndexFormat Format = IndexFormat::Cdx;
  uint16_t KeyLength = 0;   // bytes of one key in the file
  uint8_t KeyDecimals = 0;  // NTX: the decimals of a numeric key
  char StoredKeyType = 0;   // NDX 'C'/'N', MDX 'C'/'N'/'D'; 0 where the file keeps none
  bool NullPrefix = false;  // FoxPro option 02h: one byte before the key, 00h null, 80h not
  bool Descending = false;  // keys kept from the greatest to the least
  std::string Collation;    // FoxPro's collation name as stored; empty or "MACHINE": byte order
};

// The layout of a tag as the reader gives it.
KeyLayout KeyLayoutOf(const IndexFile& file, const IndexTag& tag);

// Key and FOR expression of one tag with its layout, ready for every record.
// When Reproducible is false, Reason says why in words (the expression's
// Problem, "collation GENERAL is not reproduced byte for byte", "key type
// Logical does not fit an NDX key") and no key can be had: whoever keeps
// the index current must treat every field as used.
struct TagKeys {
  IndexExpression Key;
  IndexExpression For;
  KeyLayout Layout;
  bool Reproducible = false;
  std::string Reason;
};

TagKeys PrepareTagKeys(const std::string& keyText, const std::string& forText, const KeyLayout& layout,
                       const std::vector<FieldDesc>& fields, const TableEncoding& encoding);

enum class KeyOutcome : uint8_t {
  Key,       // key holds the record's key
  NotInTag,  // the FOR expression is false: the tag holds no entry for the record
  Failed,    // problem says why
};

KeyOutcome RecordKey(const TagKeys& tag, const RecordView& record, std::string& key, std::string& problem);

// The key type and trailing filler a CDX or IDX tag does not store, from
// its key expression: Character with blanks, or Binary with zero bytes. Other
// formats' tags are left as read. Set before the tag is walked.
void SetKeyTypeFromExpression(const IndexFile& file, IndexTag& tag, const TagKeys& keys);

// True when a record's field, changed, may change its key or whether it is
// in the tag: the field is used by the key or FOR expression, or one of
// them is not understood (it may use any field). A tag whose keys cannot
// be reproduced for another reason (a collation) uses only its fields.
bool TagUsesField(const TagKeys& tag, uint16_t fieldNo);
