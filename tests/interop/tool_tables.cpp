// Making the tables: each tool is called the way its own users call it.
#include "tests/interop/tool_tables.h"

#include <filesystem>

#include "tests/interop/tool_run.h"
#include "tests/support/test_paths.h"
#include "tools/dbf_builder.h"

namespace {

// A table counts as made only when the command ended with status 0 and the expected file exists.
// Otherwise Path stays empty and SkipReason carries what the tool wrote on standard error.
MadeTable Finish(const ToolResult& run, const std::string& path, const std::string& what) {
  if (!run.Succeeded || !std::filesystem::exists(path)) return {"", what + " failed: " + run.Errors};
  return {path, ""};
}

// The kind serves twice, as the script's argument and as the base name of the file looked for
// afterwards: db3_memo must appear as db3_memo.dbf in folder.
MadeTable MadeWithPythonDbf(const std::string& kind, const std::string& folder) {
  if (!PythonModuleInstalled("dbf")) return {"", "python3-dbf is not installed"};
  const ToolResult run =
      RunTool(std::string(DebianPython) + " " + ShellQuoted(SourcePath("tests/interop/make_table.py")) + " " +
              ShellQuoted(kind) + " " + ShellQuoted(folder));
  return Finish(run, folder + "/" + kind + ".dbf", "python3-dbf");
}

MadeTable MadeWithShapelib(const std::string& folder) {
  // Both programs are checked because the command below chains them; a missing one is reported as
  // not installed, not as a failed run.
  if (!ToolInstalled("dbfcreate") || !ToolInstalled("dbfadd"))
    return {"", "shapelib (dbfcreate, dbfadd) is not installed"};
  const std::string path = folder + "/shapelib_basic.dbf";
  const std::string table = ShellQuoted(path);
  // The && chain stops at the first command that fails, so one exit status covers the creation and
  // all three rows. The values after each table name follow the field order: North, 12, 1.5, N1 go
  // to NAME, COUNT, RATE, CODE.
  const ToolResult run = RunTool("dbfcreate " + ShellQuoted(folder + "/shapelib_basic") +
                                 " -s NAME 16 -n COUNT 6 0 -n RATE 9 3 -s CODE 4"
                                 " && dbfadd " +
                                 table +
                                 " North 12 1.5 N1"
                                 " && dbfadd " +
                                 table +
                                 " South 7 0.25 S2"
                                 " && dbfadd " +
                                 table + " East 0 10.125 E3");
  return Finish(run, path, "shapelib");
}

MadeTable MadeWithGdal(const std::string& folder) {
  if (!ToolInstalled("ogr2ogr")) return {"", "GDAL (ogr2ogr) is not installed"};
  WriteFileBytes(folder + "/points.csv",
                 "id,name,price,day,flag\n"
                 "1,Apple,1.25,2020/01/31,1\n"
                 "2,Pear,10.50,2021/07/04,0\n"
                 "3,Plum,0.99,1999/12/31,1\n");
  // GDAL reads the column types from a .csvt with the same base name beside the CSV. Without it
  // the columns would arrive as text fields.
  WriteFileBytes(folder + "/points.csvt", "\"Integer\",\"String(20)\",\"Real(10.2)\",\"Date\",\"Integer(1)\"\n");
  const ToolResult run = RunTool("ogr2ogr -f 'ESRI Shapefile' " + ShellQuoted(folder + "/shape") + " " +
                                 ShellQuoted(folder + "/points.csv"));
  const std::string made = folder + "/shape/points.dbf";
  if (!run.Succeeded || !std::filesystem::exists(made)) return {"", "ogr2ogr failed: " + run.Errors};
  // The shapefile's other parts are of no use here: only its table is kept.
  const std::string path = folder + "/ogr_points.dbf";
  // The copy must come before the folder is removed. Both calls are the throwing forms, so a file
  // error here leaves as an exception and not as a SkipReason.
  std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(folder + "/shape");
  return {path, ""};
}

}  // namespace

MadeTable MakeToolTable(const std::string& kind, const std::string& folder) {
  // Only the two kinds made by other tools are named here; every other text, a mistyped kind
  // included, goes on to the Python script.
  if (kind == "shapelib_basic") return MadeWithShapelib(folder);
  if (kind == "ogr_points") return MadeWithGdal(folder);
  return MadeWithPythonDbf(kind, folder);
}
