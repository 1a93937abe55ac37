// Tables made by other programs at test time, with Debian's DBF tools:
// python3-dbf (db3, FoxPro and Visual FoxPro tables, a memo, code page 866),
// shapelib (dbfcreate, dbfadd) and GDAL (ogr2ogr from a CSV with a .csvt).
#pragma once

#include <string>

struct MadeTable {
  std::string Path;        // the .dbf; empty when it could not be made
  std::string SkipReason;  // why not: a tool that is not installed, or its failure
};

// Kinds: db3_basic, db3_empty, db3_memo, db3_cp866, db3_long_memo, fp_memo,
// vfp_plain, vfp_memo
// (python3-dbf), shapelib_basic (shapelib), ogr_points (GDAL). The table
// (and its memo file) is written into folder.
MadeTable MakeToolTable(const std::string& kind, const std::string& folder);
