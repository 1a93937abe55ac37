// Printing the table check's findings, every text made printable first.
#include "app/check_command.h"

#include <ostream>

#include "app/printable_text.h"
#include "table/table_check.h"

namespace {

const char* LevelName(CheckLevel level) {
  switch (level) {
    case CheckLevel::Note:
      return "note";
    case CheckLevel::Warning:
      return "warning";
    case CheckLevel::Error:
      break;
  }
  return "error";
}

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& files, const TableEncoding* option,
                    const std::vector<std::string>& indexFiles, std::ostream& out) {
  int worst = 0;
  size_t clean = 0;
  size_t warned = 0;
  size_t refused = 0;
  for (const std::string& file : files) {
    const std::string name = PrintableText(file);
    size_t warnings = 0;
    size_t errors = 0;
    for (const CheckFinding& finding : CheckTable(file, option, indexFiles)) {
      out << name << ": " << LevelName(finding.Level) << ": " << PrintableText(finding.Text) << '\n';
      if (finding.Level == CheckLevel::Warning) ++warnings;
      if (finding.Level == CheckLevel::Error) ++errors;
    }
    out << name << ": ";
    if (errors > 0) {
      out << Counted(errors, "error", "errors") << ", " << Counted(warnings, "warning", "warnings")
          << ": the editor would refuse or misread it\n";
      worst = 2;
      ++refused;
    } else if (warnings > 0) {
      out << Counted(warnings, "warning", "warnings") << ", no error\n";
      if (worst < 1) worst = 1;
      ++warned;
    } else {
      out << "clean\n";
      ++clean;
    }
  }
  if (files.size() > 1) {
    out << Counted(files.size(), "table", "tables") << " checked: " << clean << " clean, " << warned
        << " with warnings, " << refused << " with errors\n";
  }
  out.flush();
  return worst;
}
