// Empty index files of every format the editor keeps current (Clipper .ntx,
// dBASE III .ndx, dBASE IV .mdx, FoxPro compact .idx and compound .cdx),
// laid out as their engines write a new index of an empty table: the
// headers with the key and FOR expressions, and one empty root page a tag.
// For the tests, the benchmarks and the fuzz seeds, which then fill them
// through the program's own writers. Standard library only, as the table
// writer beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexTagShape {
  std::string Name;  // the tag's name (CDX, MDX); one-tag files take their file's
  std::string Key;   // the key expression
  std::string For;   // the FOR expression; empty for none (NDX and MDX keep none)
  uint16_t KeyLength = 0;
  // The stored key type of NDX and MDX: 'C' text; 'N' numbers ('D' dates):
  // NDX doubles of 8 bytes (both), MDX decimals of 12 (N) or doubles (D).
  char KeyType = 'C';
  uint8_t Decimals = 0;  // NTX: the decimals of a numeric key
  bool Unique = false;
  bool Descending = false;  // NTX, MDX, IDX, CDX
  bool Candidate = false;   // CDX, compact IDX: a Visual FoxPro candidate key
};

// The bytes of each file. CDX and MDX take several tags; the others one.
std::string EmptyNtx(const IndexTagShape& tag);
std::string EmptyNdx(const IndexTagShape& tag);
std::string EmptyCompactIdx(const IndexTagShape& tag);
std::string EmptyCdx(const std::vector<IndexTagShape>& tags);
// tableName: the table the header names, without its extension.
std::string EmptyMdx(const std::string& tableName, const std::vector<IndexTagShape>& tags);
