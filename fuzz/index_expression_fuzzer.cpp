// Fuzz target: arbitrary text as an index's key and FOR expressions, parsed
// against a table of every field kind a key may use and evaluated on a
// record whose bytes come from the input too; the first byte chooses the
// index format and the record's null flag.
// Faults: any sanitizer report; a crash or hang in the parser or evaluator;
// an expression understood without a tree or refused without a reason; a
// key of another length than the tag's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "table/index/index_keys.h"

namespace {

FieldDesc Field(const char* name, char type, uint16_t length, uint8_t decimals, uint16_t offset, uint8_t flags = 0) {
  FieldDesc field;
  std::memcpy(field.Name, name, std::strlen(name));
  field.FieldType = type;
  field.Length = length;
  field.Decimals = decimals;
  field.Offset = offset;
  field.Flags = flags;
  return field;
}

const std::vector<FieldDesc> Fields = {Field("NAME", 'C', 10, 0, 1),
                                       Field("QTY", 'N', 8, 2, 11),
                                       Field("WHEN", 'D', 8, 0, 19),
                                       Field("OK", 'L', 1, 0, 27),
                                       Field("ID", 'I', 4, 0, 28),
                                       Field("CITY", 'C', 6, 0, 32, 0x02),
                                       Field("_NullFlags", '0', 1, 0, 38, 0x05)};
constexpr size_t RecordSize = 39;
constexpr IndexFormat Formats[] = {IndexFormat::Ntx, IndexFormat::Ndx, IndexFormat::Mdx, IndexFormat::Cdx};
constexpr uint16_t KeyLengths[] = {1, 4, 8, 12};

void Fault() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  std::vector<uint8_t> record(RecordSize, ' ');
  const size_t recordBytes = std::min(size - 1, RecordSize);
  std::memcpy(record.data(), data + 1, recordBytes);
  const std::string text(reinterpret_cast<const char*>(data + 1 + recordBytes), size - 1 - recordBytes);
  const size_t split = text.find('\n');
  const std::string key = text.substr(0, split);
  const std::string forText = split == std::string::npos ? "" : text.substr(split + 1);

  KeyLayout layout;
  layout.Format = Formats[choice & 3];
  layout.KeyLength = KeyLengths[(choice >> 2) & 3];
  layout.KeyDecimals = (choice >> 4) & 3;
  layout.StoredKeyType = (choice & 0x40) != 0 ? 'N' : 0;
  layout.NullPrefix = (choice & 0x80) != 0;
  const TagKeys tag = PrepareTagKeys(key, forText, layout, Fields, *EncodingOfNumber(1252));
  if (tag.Key.Understood != tag.Key.Problem.empty()) Fault();
  if (tag.Key.Understood && !tag.Key.Root) Fault();
  if (!tag.Reproducible) {
    if (tag.Reason.empty()) Fault();
    return 0;
  }
  const RecordView view{record.data(), record.size(), &Fields};
  std::string bytes, problem;
  const KeyOutcome outcome = RecordKey(tag, view, bytes, problem);
  if (outcome == KeyOutcome::Key && bytes.size() != layout.KeyLength) Fault();
  if (outcome == KeyOutcome::Failed && problem.empty()) Fault();
  return 0;
}
