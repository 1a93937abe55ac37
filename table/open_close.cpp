// Opening the table (header and field descriptors, nothing of the records)
// and closing it.
#include <new>

#include "platform/dos_file.h"
#include "table/base.h"
#include "table/base_result.h"
#include "table/companion_handles.h"
#include "table/dbf_header.h"
#include "table/field_kinds.h"
#include "table/journal.h"
#include "table/memo_file.h"
#include "table/record_count.h"

namespace {

bool HeaderIsValid(const Base& base) {
  if (base.UpdateMonth == 0 || base.UpdateMonth > 12) return false;
  if (base.UpdateDay == 0 || base.UpdateDay > 31) return false;
  // No table has a negative number of records or records of no bytes; taking
  // them would make every record position meaningless.
  if (base.RecordCount < 0 || base.RecordSize == 0) return false;
  return true;
}

// Clipper and FoxPro keep a character field longer than 255 bytes with the
// high byte of its length where other fields keep the decimal count
// (length = byte 16 + 256 x byte 17). The descriptors do not say which
// reading holds; the record size does: the long reading is taken when it
// makes 1 + the lengths add up to the record size and the plain one does
// not.
uint32_t LongLength(const FieldDesc& field) {
  return KindOf(field, false).LongLength ? field.Length + 256u * field.Decimals : field.Length;
}

bool UsesLongCharacterLengths(const Base& base) {
  uint32_t plainTotal = 1;
  uint32_t longTotal = 1;
  for (const FieldDesc& field : base.Fields) {
    plainTotal += field.Length;
    longTotal += LongLength(field);
  }
  return longTotal == base.RecordSize && plainTotal != base.RecordSize;
}

// Every character field gets its long length and no decimals; the offsets
// follow. They stay within the record size, so within 16 bits.
void TakeLongCharacterLengths(Base& base) {
  uint16_t offset = 1;
  for (FieldDesc& field : base.Fields) {
    field.Length = static_cast<uint16_t>(LongLength(field));
    if (KindOf(field, false).LongLength) field.Decimals = 0;
    field.Offset = offset;
    offset = static_cast<uint16_t>(offset + field.Length);
  }
}

// Reads the descriptors that follow the header into base.Fields. FoxPro
// tables end the list with the terminator byte and then keep more bytes
// inside the header, so a descriptor that starts with the terminator ends
// the list early; the count then is the number of fields before it.
BaseError ReadDescriptors(Base& base) {
  uint16_t offset = 1;
  uint16_t loaded = 0;
  for (uint16_t i = 0; i < base.FieldCount; ++i) {
    uint8_t descriptor[DescriptorBytes] = {};
    const uint16_t got = DosRead(base.Handle, descriptor, DescriptorBytes);
    if (got >= 1 && descriptor[0] == DescriptorTerminator) break;
    if (got < DescriptorBytes) return BaseError::ReadError;
    FieldDesc& field = base.Fields[i];
    field = DecodeDescriptor(descriptor);
    field.Offset = offset;
    // At most 255 fields of at most 255 bytes: the running position stays
    // within 16 bits.
    offset = static_cast<uint16_t>(offset + field.Length);
    ++loaded;
  }
  base.Fields.resize(loaded);
  base.FieldCount = loaded;
  if (loaded == 0) return BaseError::NoMemory;
  if (UsesLongCharacterLengths(base)) TakeLongCharacterLengths(base);
  // Only a field whose kind depends on it makes the open look for the memo
  // file.
  base.HasMemoFile = false;
  for (const FieldDesc& field : base.Fields) {
    if (KindDependsOnMemoFile(field)) {
      base.HasMemoFile = !FindMemoFile(base.FileName).empty();
      break;
    }
  }
  return BaseError::Ok;
}

// The header and the descriptors read through the Base's open handle.
BaseError ReadTableSteps(Base& base) {
  if (!DosIdentityOfHandle(base.Handle, base.Identity)) return BaseError::OpenError;

  uint8_t bytes[HeaderBytes] = {};
  if (DosRead(base.Handle, bytes, HeaderBytes) < HeaderBytes) return BaseError::ReadError;
  const DbfHeader header = DecodeHeader(bytes);
  base.UpdateYear = header.UpdateYear;
  base.UpdateMonth = header.UpdateMonth;
  base.UpdateDay = header.UpdateDay;
  base.LanguageDriver = header.LanguageDriver;
  base.Version = header.Version;
  base.TableFlags = header.TableFlags;
  base.RecordCount = static_cast<int32_t>(header.RecordCount);
  base.HeaderSize = header.HeaderSize;
  base.RecordSize = header.RecordSize;
  if (!HeaderIsValid(base)) return BaseError::NotDbf;

  // Header sizes up to 32 leave no room for a descriptor, and from 8,225 on
  // there is room for more than the 255 fields a table can have: neither is
  // a table's header.
  const int slots = DescriptorSlots(base.HeaderSize);
  if (slots < 0 || slots > MaxFieldCount) return BaseError::NotDbf;
  base.FieldCount = static_cast<uint16_t>(slots);
  if (base.FieldCount == 0) return BaseError::NoMemory;
  try {
    base.Fields.assign(base.FieldCount, FieldDesc{});
    const BaseError descriptors = ReadDescriptors(base);
    if (descriptors != BaseError::Ok) return descriptors;
    base.RecordBuffer.assign(base.RecordSize, 0);
  } catch (const std::bad_alloc&) {
    return BaseError::NoMemory;
  }
  // Only records the file holds whole are shown: a count above them (what
  // a program that crashed in an append leaves) is not read past.
  uint64_t size = 0;
  if (!DosFileSize(base.Handle, size)) return BaseError::ReadError;
  TakeCounts(base, header.RecordCount, WholeRecordsIn(size, base.HeaderSize, base.RecordSize));
  base.CurrentRecord = 0;
  return BaseError::Ok;
}

void ReleaseFieldsAndBuffer(Base& base) {
  base.Fields = {};
  base.FieldCount = 0;
  base.HasMemoFile = false;
  base.RecordBuffer = {};
}

BaseError OpenSteps(Base& base, const Text& name, BaseAccess access) {
  base.FileName = name;
  base.ReadOnly = access == BaseAccess::ReadOnly;
  // The name goes to the system as it stands; one with a zero byte inside
  // would name a different, shorter file.
  if (name.find('\0') != Text::npos) return BaseError::OpenError;
  const uint8_t mode = base.ReadOnly ? DosAccessRead : DosAccessReadWrite;
  if (!DosOpen(name.c_str(), mode, base.Handle)) return BaseError::OpenError;
  base.IsOpen = true;
  return ReadTableSteps(base);
}

// The end every open shares: a failed Base closes what it opened.
BaseError ReleaseOnFailure(Base& base, BaseError code) {
  if (code != BaseError::Ok) {
    // The failed Base is not used again; the file it opened is closed here,
    // before a report can end the program, and no field entry is left that
    // was not read from the file.
    if (base.IsOpen) DosClose(base.Handle);
    base.IsOpen = false;
    ReleaseFieldsAndBuffer(base);
  }
  return code;
}

}  // namespace

BaseError OpenBase(Base& base, const Text& name, BaseAccess access) {
  return FinishBaseOperation(ReleaseOnFailure(base, OpenSteps(base, name, access)));
}

BaseError TryOpenBase(Base& base, const Text& name, BaseAccess access) {
  TableEngine.LastError = ReleaseOnFailure(base, OpenSteps(base, name, access));
  return TableEngine.LastError;
}

BaseError OpenBaseOnHandle(Base& base, const Text& name, uint16_t handle, BaseAccess access) {
  base.FileName = name;
  base.ReadOnly = access == BaseAccess::ReadOnly;
  base.Handle = handle;
  base.IsOpen = true;
  TableEngine.LastError = ReleaseOnFailure(base, ReadTableSteps(base));
  return TableEngine.LastError;
}

BaseError CloseBase(Base& base) {
  // Only a handle this Base opened is closed: handle 0 of a Base never
  // opened is the program's standard input.
  if (base.IsOpen) DosClose(base.Handle);
  base.IsOpen = false;
  CloseCompanions(base);
  CloseJournal(base);
  ReleaseFieldsAndBuffer(base);
  TableEngine.LastError = BaseError::Ok;
  return BaseError::Ok;
}
