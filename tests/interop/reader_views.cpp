// Running the readers of other programs and turning their output into views.
#include "tests/interop/reader_views.h"

#include <sstream>

#include "tests/interop/json_value.h"
#include "tests/interop/tool_run.h"
#include "tests/support/test_paths.h"

namespace {

std::string BytesFromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string ValueText(const JsonValue& value) {
  if (value.IsNull()) return "(null)";
  if (value.IsString()) return value.Text;
  if (value.Has("refused")) return "(refused: " + value["refused"].Text + ")";
  return value.Text;
}

}  // namespace

DbfreadView ReadWithDbfread(const std::string& path, const std::string& encoding) {
  DbfreadView view;
  std::string command =
      std::string(DebianPython) + " " + ShellQuoted(SourcePath("tests/interop/read_dbf.py")) + " " + ShellQuoted(path);
  if (!encoding.empty()) command += " " + ShellQuoted(encoding);
  const ToolResult run = RunTool(command);
  const std::optional<JsonValue> json = ParseJson(run.Output);
  if (!run.Succeeded || !json) {
    view.Error = "read_dbf.py failed: " + run.Errors;
    return view;
  }
  if (json->Has("error")) {
    view.Error = (*json)["error"].Text;
    return view;
  }
  view.Opened = true;
  view.Count = (*json)["count"].AsInteger();
  view.HeaderLength = (*json)["header_length"].AsInteger();
  view.RecordLength = (*json)["record_length"].AsInteger();
  for (const JsonValue& field : (*json)["fields"].Items)
    view.Fields.push_back({field["name"].Text, field["type"].Text, static_cast<int>(field["length"].AsInteger()),
                           static_cast<int>(field["decimals"].AsInteger()),
                           static_cast<int>(field["offset"].AsInteger())});
  for (const JsonValue& record : (*json)["records"].Items) {
    DbfreadRecord row;
    row.Flag = record["flag"].Text;
    for (const JsonValue& raw : record["raw"].Items) row.Raw.push_back(BytesFromHex(raw.Text));
    for (const JsonValue& value : record["values"].Items) row.Values.push_back(ValueText(value));
    view.Records.push_back(std::move(row));
  }
  if (json->Has("own_error")) {
    view.OwnError = (*json)["own_error"].Text;
  } else {
    view.Live = (*json)["live"].AsInteger();
    view.Deleted = (*json)["deleted"].AsInteger();
  }
  return view;
}

GdalView ReadWithGdal(const std::string& path) {
  GdalView view;
  const ToolResult run = RunTool("ogrinfo -al -q " + ShellQuoted(path));
  if (!run.Succeeded || run.Output.find("FAILURE") != std::string::npos) {
    view.Error = run.Output.substr(0, run.Output.find('\n', run.Output.find('\n') + 1)) + run.Errors;
    return view;
  }
  view.Opened = true;
  std::istringstream lines(run.Output);
  std::string line;
  GdalFeature* feature = nullptr;
  const std::string dateKey = "  DBF_DATE_LAST_UPDATE=";
  while (std::getline(lines, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      const long long id = std::stoll(line.substr(line.find("):") + 2));
      feature = &view.Features[id];
      continue;
    }
    if (line.rfind(dateKey, 0) == 0) {
      view.LastUpdate = line.substr(dateKey.size());
      continue;
    }
    if (feature == nullptr) continue;
    // "  NAME (String) = value"; a value holding line ends goes on over the
    // following lines.
    const size_t open = line.find(" (");
    const size_t equals = line.find(") = ");
    if (line.rfind("  ", 0) == 0 && open != std::string::npos && equals != std::string::npos && open < equals &&
        line.find(' ', 2) == open) {
      feature->Fields.push_back(
          {line.substr(2, open - 2), line.substr(open + 2, equals - open - 2), line.substr(equals + 4)});
    } else if (!feature->Fields.empty() && !line.empty()) {
      feature->Fields.back().Value += "\n" + line;
    }
  }
  return view;
}
