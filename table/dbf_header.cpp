// Decoding the header and the field descriptors.
#include "table/dbf_header.h"

#include <cstring>

#include "table/byte_order.h"

DbfHeader DecodeHeader(const uint8_t* bytes) {
  DbfHeader header;
  header.Version = bytes[VersionOffset];
  header.UpdateYear = bytes[UpdateYearOffset];
  header.UpdateMonth = bytes[UpdateMonthOffset];
  header.UpdateDay = bytes[UpdateDayOffset];
  header.RecordCount = Long(bytes + RecordCountOffset);
  header.HeaderSize = Word(bytes + HeaderSizeOffset);
  header.RecordSize = Word(bytes + RecordSizeOffset);
  header.TableFlags = bytes[TableFlagsOffset];
  header.LanguageDriver = bytes[LanguageDriverOffset];
  return header;
}

int DescriptorSlots(uint16_t headerSize) {
  // Counted in int: a header of 32 bytes or less gives -1, where 16 bits
  // would wrap around to a count in the thousands.
  return (static_cast<int>(headerSize) - 1) / static_cast<int>(DescriptorBytes) - 1;
}

FieldDesc DecodeDescriptor(const uint8_t* bytes) {
  FieldDesc field;
  std::memcpy(field.Name, bytes, FieldNameBytes);
  field.FieldType = static_cast<char>(bytes[FieldTypeOffset]);
  field.Length = bytes[FieldLengthOffset];
  field.Decimals = bytes[FieldDecimalsOffset];
  field.Flags = bytes[FieldFlagsOffset];
  return field;
}
