// What other programs read in a table: python3-dbfread (through the
// read_dbf.py helper beside these tests) and GDAL's ogrinfo.
#pragma once

#include <map>
#include <string>
#include <vector>

struct DbfreadField {
  std::string Name;
  std::string Type;
  int Length = 0;
  int Decimals = 0;
  int Offset = 0;  // first byte in the record, the deletion flag being 0
};

struct DbfreadRecord {
  std::string Flag;                 // the deletion flag byte (Latin-1 decoded)
  std::vector<std::string> Raw;     // each field's bytes as stored
  std::vector<std::string> Values;  // as dbfread parses them (see read_dbf.py);
                                    // "(null)" for None, "(refused: ...)" for a refusal
};

struct DbfreadView {
  bool Opened = false;
  std::string Error;  // why dbfread could not open the table
  long long Count = 0, HeaderLength = 0, RecordLength = 0;
  std::vector<DbfreadField> Fields;
  std::vector<DbfreadRecord> Records;  // by number, 1 to Count
  long long Live = -1, Deleted = -1;   // dbfread's own lists; -1 when it refused them
  std::string OwnError;
};

// Reads the table with dbfread; encoding empty lets dbfread choose from the
// header's language byte.
DbfreadView ReadWithDbfread(const std::string& path, const std::string& encoding = "");

struct GdalField {
  std::string Name;
  std::string Type;   // OGR's type name
  std::string Value;  // as printed; "(null)" for no value
};

// The fields in table order (names may repeat in a table).
struct GdalFeature {
  std::vector<GdalField> Fields;
};

struct GdalView {
  bool Opened = false;
  std::string Error;
  std::string LastUpdate;                     // DBF_DATE_LAST_UPDATE metadata
  std::map<long long, GdalFeature> Features;  // by feature id = record number - 1
};

// `ogrinfo -al -q path`, parsed. GDAL lists only the records not marked
// deleted, each under its record number less one.
GdalView ReadWithGdal(const std::string& path);
