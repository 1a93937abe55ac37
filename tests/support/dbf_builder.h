// Writes small dBASE III table files for tests: fields and records in, the
// file's bytes out, with hooks to make the file odd in exactly one way
// (a changed header byte, extra bytes after the terminator, no end marker,
// a cut).
#pragma once

#include <cstddef>
#include <cstdint>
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
  uint8_t Year = 93;  // last-update date bytes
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

  std::string Bytes() const;
  // Writes Bytes() to path, replacing the file; returns path.
  std::string WriteTo(const std::string& path) const;
};

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes bytes to path, replacing the file.
void WriteFileBytes(const std::string& path, const std::string& bytes);
