// Running the readers of other programs and turning their output into views.
#include "tests/interop/reader_views.h"

#include <sstream>

#include "tests/interop/tool_run.h"
#include "tests/support/test_paths.h"

namespace {

// read_dbf.py's texts: hex digits, "-" for the empty text.
std::string BytesFromHex(const std::string& hex) {
  // An empty word would vanish when the line is split at blanks, so an empty text needs this mark.
  if (hex == "-") return {};
  std::string bytes;
  // Each pair of digits makes one byte: "4142" gives "AB".
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// One line of read_dbf.py's output, a word and its arguments, taken into
// the view. False for a line it does not know, or one out of place.
bool TakeLine(const std::string& line, DbfreadView& view) {
  std::istringstream words(line);
  std::string key;
  words >> key;
  const auto text = [&words] {
    std::string hex;
    words >> hex;
    return BytesFromHex(hex);
  };
  const auto number = [&words] {
    long long value = 0;
    words >> value;
    return value;
  };
  if (key == "error") {
    view.Error = text();
  } else if (key == "count") {
    view.Count = number();
  } else if (key == "header_length") {
    view.HeaderLength = number();
  } else if (key == "record_length") {
    view.RecordLength = number();
  } else if (key == "field") {
    DbfreadField field;
    // Each call takes the next word of the line, so these statements must stay in the order of the
    // line's arguments.
    field.Name = text();
    field.Type = text();
    field.Length = static_cast<int>(number());
    field.Decimals = static_cast<int>(number());
    field.Offset = static_cast<int>(number());
    view.Fields.push_back(field);
  } else if (key == "record") {
    // The raw, value and refused lines that follow belong to this last record, which is why they
    // are accepted only once a record exists.
    view.Records.push_back({text(), {}, {}});
  } else if (key == "raw" && !view.Records.empty()) {
    view.Records.back().Raw.push_back(text());
  } else if (key == "value" && !view.Records.empty()) {
    std::string value;
    words >> value;
    // "null" cannot be mistaken for a text, as it is not made of hex digits; an empty text comes
    // as "-" and stays an empty string.
    view.Records.back().Values.push_back(value == "null" ? "(null)" : BytesFromHex(value));
  } else if (key == "refused" && !view.Records.empty()) {
    view.Records.back().Values.push_back("(refused: " + text() + ")");
  } else if (key == "live") {
    view.Live = number();
  } else if (key == "deleted") {
    view.Deleted = number();
  } else if (key == "own_error") {
    view.OwnError = text();
  } else {
    return false;
  }
  // A missing argument or one that is no number sets the fail state, so a known word with a bad
  // argument is refused as well.
  return !words.fail();
}

}  // namespace

DbfreadView ReadWithDbfread(const std::string& path, const std::string& encoding) {
  DbfreadView view;
  std::string command =
      std::string(DebianPython) + " " + ShellQuoted(SourcePath("tests/interop/read_dbf.py")) + " " + ShellQuoted(path);
  if (!encoding.empty()) command += " " + ShellQuoted(encoding);
  const ToolResult run = RunTool(command);
  std::istringstream lines(run.Output);
  // A run that ends well but prints nothing counts as a failure too. The loop below stops at the
  // first line TakeLine refuses.
  bool understood = run.Succeeded && !run.Output.empty();
  for (std::string line; understood && std::getline(lines, line);) understood = TakeLine(line, view);
  if (!understood) {
    // Drops whatever was taken in before the failure, so the caller gets no half-filled view.
    view = DbfreadView{};
    view.Error = "read_dbf.py failed: " + run.Errors;
    return view;
  }
  // The helper can run well and still report an error line; the table then counts as not opened.
  view.Opened = view.Error.empty();
  return view;
}

GdalView ReadWithGdal(const std::string& path) {
  GdalView view;
  const ToolResult run = RunTool("ogrinfo -al -q " + ShellQuoted(path));
  if (!run.Succeeded || run.Output.find("FAILURE") != std::string::npos) {
    // Keeps the first two lines of the output. With fewer line ends the search gives npos, and the
    // whole output is kept.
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
      // A std::map does not move its elements when others are added, so the pointer stays good
      // while the following lines are read.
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
    // The name must reach from column 2 to " (" without a blank. "  NAME (String) = Ann" has open
    // 6 and equals 14, giving NAME, String and Ann; "  two words (x) = y" is taken as the
    // continuation of a value.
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
