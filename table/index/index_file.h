// Reading index files (Clipper .ntx, dBASE III .ndx, FoxBASE and FoxPro
// .idx, FoxPro compound .cdx, dBASE IV .mdx) for reading only: the header of
// each tag and a walk of a tag's pages in key order. The file is opened
// read-only and no byte of it is ever written. A hostile file (loops, pages
// past the end, key counts past the page, wrong sizes) is reported as
// faults of the walk; a walk visits each page at most once, so it always
// ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/text_utils.h"

enum class IndexFormat : uint8_t {
  Unknown,
  Ntx,         // Clipper: one tag, 1024-byte pages, text keys
  Ndx,         // dBASE III: one tag, 512-byte blocks
  Idx,         // FoxBASE / FoxPro 1: one tag, 512-byte nodes, whole keys
  CompactIdx,  // FoxPro 2 / Visual FoxPro: one tag, compressed leaves
  Cdx,         // FoxPro compound: a tag directory and compact tags
  Mdx,         // dBASE IV multiple index: up to 47 tags
};

// The short name a user reads ("NTX", "compound CDX", ...).
const char* IndexFormatName(IndexFormat format);

// The type of a tag's keys as the file states or implies it.
enum class IndexKeyType : char {
  Character = 'C',
  Numeric = 'N',  // NDX: 8-byte double; MDX: 12-byte BCD; NTX: text
  Date = 'D',     // NDX/MDX: the day number as a double; NTX: YYYYMMDD
  Binary = 'B',   // CDX/IDX: a key of a number, date or integer in the
                  // engine's ordered binary form (the expression tells which)
  Unknown = '?',
};

struct IndexTag {
  Text Name;           // the tag's name; for one-tag files the file's base name
  Text KeyExpression;  // as stored, without trailing zero bytes
  Text ForExpression;  // empty when the tag has none
  bool Unique = false;
  bool Descending = false;
  bool Candidate = false;  // Visual FoxPro candidate key (unique and never empty)
  // The type of the keys. CDX and IDX files do not store it: it is
  // Unknown there until the caller sets it (and TrailByte) from the key
  // expression's type.
  IndexKeyType KeyType = IndexKeyType::Unknown;
  // CDX and compact IDX leaves drop a key's trailing filler; the walk puts
  // this byte back: a blank for character keys, a zero byte for the binary
  // ones.
  uint8_t TrailByte = ' ';
  uint16_t KeyLength = 0;
  uint8_t KeyDecimals = 0;   // NTX: the decimals of a numeric key
  uint16_t KeysPerPage = 0;  // the page capacity the header states (NTX, NDX, MDX)
  uint16_t ItemLength = 0;   // bytes an entry takes in a page (NTX, NDX, MDX)
  Text Collation;            // e.g. "MACHINE", "GENERAL"; empty where not stored
  uint32_t OptionBits = 0;   // the raw option/flag bytes of the tag's header
  Text Options;              // those bits decoded, in words ("unique, FOR clause, ...")
  uint64_t HeaderOffset = 0;
  uint64_t RootOffset = 0;
  // Empty when this reader understands the tag; otherwise why not (an
  // unknown signature, a key length past the page, ...). Such a tag is shown
  // and guards every field, and is never called stale.
  Text NotUnderstood;
};

struct IndexFile {
  Text Path;
  IndexFormat Format = IndexFormat::Unknown;
  uint64_t Size = 0;        // the file's size in bytes when it was opened
  uint16_t PageSize = 0;    // bytes a page (node, block) holds
  Text TableName;           // MDX: the table the header names; empty elsewhere
  bool Production = false;  // MDX: the production flag
  std::vector<IndexTag> Tags;
  // Empty when the file's header is understood; otherwise why not. Tags is
  // then empty.
  Text NotUnderstood;
  uint16_t Handle = 0;  // open read-only while Open
  bool Open = false;
};

// One entry of a tag, handed to a walk's visitor in key order. Key points
// into the walk's buffer, valid only during the call.
struct IndexEntry {
  const uint8_t* Key = nullptr;
  uint16_t KeyLength = 0;
  uint32_t RecordNumber = 0;
};

// A structural fault the walk found: where (the page's offset in the file)
// and what, in one line.
struct IndexFault {
  uint64_t Offset = 0;
  Text What;
};

struct TagWalkResult {
  uint64_t Entries = 0;  // entries handed to the visitor
  uint64_t Pages = 0;    // pages read
  // True when the walk stopped because the visitor asked it to or the
  // entry limit was reached (a sample), not at the tag's end.
  bool Stopped = false;
  std::vector<IndexFault> Faults;  // the first few faults, in order found
  uint64_t FaultCount = 0;         // every fault, including those not kept
};

// Opens path read-only and reads the headers of every tag. False (with why)
// when the file does not open or cannot be read at all; a file that opens
// but whose format is not understood gives true with file.NotUnderstood set.
bool OpenIndexFile(const Text& path, IndexFile& file, Text& why);
void CloseIndexFile(IndexFile& file);

// Returns false from the visitor to stop the walk.
using IndexVisitor = std::function<bool(const IndexEntry& entry)>;

// Walks every page of file.Tags[tag] from its root, handing each entry to
// visit in the tag's key order (for a descending tag, the order stored).
// Stops after entryLimit entries (a bounded sample). A page that cannot be
// read or whose layout is broken is a fault and is not descended into; the
// walk goes on with the rest.
TagWalkResult WalkTag(const IndexFile& file, size_t tag, const IndexVisitor& visit, uint64_t entryLimit = UINT64_MAX);

// Compares two keys of a tag the way its format orders them (bytes; NDX
// doubles; MDX BCD numbers): negative, zero or positive. Ascending order;
// a descending tag's walk yields them in the other direction.
int CompareIndexKeys(const IndexFile& file, const IndexTag& tag, const uint8_t* left, const uint8_t* right);
