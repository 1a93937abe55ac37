// The one writer of dBASE III table files for everything around the program:
// the tests, the sample-table tool, the benchmarks and the fuzz seeds. Fields
// and records in, the file's bytes out, with hooks to make the file odd in
// exactly one way (a changed header byte, extra bytes after the terminator,
// no end marker, a cut), a checked form that refuses data that does not fit
// the layout, and a streamed form for tables too large to hold in memory.
// Standard library only, so it builds even while the program does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DbfFieldSpec {
  std::string Name;  // at most 11 bytes; the rest of the name area is zeros
  char Type = 'C';
  // Past 255 (character fields only), its high byte goes where the decimal
  // count stands, as Clipper and FoxPro write it.
  uint16_t Length = 0;
  uint8_t Decimals = 0;
};

struct DbfRecordSpec {
  char Flag = ' ';                  // deletion flag: ' ' or '*'
  std::vector<std::string> Values;  // one per field, padded with blanks or cut to its length
};

struct DbfBuilder {
  std::vector<DbfFieldSpec> Fields;
  std::vector<DbfRecordSpec> Records;
  uint8_t FileType = 0x03;
  uint8_t Year = 93;  // last-update date bytes (years since 1900)
  uint8_t Month = 5;
  uint8_t Day = 7;
  // Bytes written after the 0x0D terminator and counted in the header size
  // (FoxPro tables carry 263 of them).
  std::string AfterTerminator;
  bool EndMarker = true;  // a 0x1A after the last record
  // Any byte of the finished file set to a value (offset -> byte); applied
  // after everything else, before the cut. Offsets beyond the end are ignored.
  std::map<size_t, uint8_t> ByteOverrides;
  // The file cut to this many bytes.
  std::optional<size_t> CutTo;

  // Header size and record size the builder computes from the fields.
  uint16_t HeaderSize() const;
  uint16_t RecordSize() const;
  // Offset of record n (from 1) in the built file.
  size_t RecordOffset(int32_t n) const;

  // Sets a 16- or 32-bit little-endian number in the header through
  // ByteOverrides.
  void OverrideWord(size_t offset, uint16_t value);
  void OverrideLong(size_t offset, uint32_t value);

  // The header up to and with AfterTerminator, giving recordCount as the
  // record count (ByteOverrides are not applied).
  std::string HeaderBytes(uint32_t recordCount) const;
  // One record as stored: its flag, then each value fitted to its field.
  std::string RecordBytes(const DbfRecordSpec& record) const;

  std::string Bytes() const;
  // Writes Bytes() to path, replacing the file; returns path.
  std::string WriteTo(const std::string& path) const;
  // Writes the header, `count` records made by recordAt(n) for n = 1 to
  // count (Records is ignored) and the end marker, in chunks, so that the
  // memory used does not grow with the table. ByteOverrides and CutTo do not
  // apply. Returns false when the file cannot be written.
  bool WriteStreamed(const std::string& path, uint32_t count,
                     const std::function<DbfRecordSpec(uint32_t)>& recordAt) const;
  // A table too large to write: the header counting `count` records of
  // recordSize bytes (RecordSize() when 0), the Records as given, no end
  // marker, and the file grown sparsely (every other record reads as zero
  // bytes) to hold all the records. Returns the file's size, or 0 when the
  // file system cannot hold so large a file.
  uint64_t WriteSparse(const std::string& path, uint32_t count, uint16_t recordSize = 0) const;
};

struct DbfDate {
  uint16_t Year;  // 1900 to 2155
  uint8_t Month;
  uint8_t Day;
};

// A dBASE III table from values given as text, the way a tool writes a table
// a user will open: character values left-aligned, numbers right-aligned; a
// date is eight digits YYYYMMDD or empty (stored as blanks); a logical is one
// letter. Throws std::invalid_argument when a field or a value does not fit
// the layout (a name too long, a type other than C, N, D, L, a field longer
// than 255, a value wider than its field, a number whose decimals do not
// match its field, a wrong count of values), so that a mistake in the data
// never turns into a damaged file.
DbfBuilder CheckedDbfTable(const std::vector<DbfFieldSpec>& fields, DbfDate lastUpdate,
                           const std::vector<DbfRecordSpec>& records);

// The small table many tests open: `records` records with one C(10) field
// NAME holding "R<n>" and one N(5) field QTY holding n.
DbfBuilder NumberedTable(int records);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// The first count bytes of a file (fewer when it is shorter), for files too
// big to read whole (sparse ones).
std::string ReadFileStart(const std::string& path, size_t count);
// Writes bytes to path, replacing the file.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Writes bytes into the existing file at offset, leaving the rest as it is.
void WriteBytesAt(const std::string& path, uint64_t offset, const std::string& bytes);
