// The index window's report: the files and tags as the finder read them,
// each tag's state taken from the check's finding on it.
#include "app/index_window.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/memo_window.h"
#include "app/table_characters.h"
#include "app/table_index_files.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "table/companion_files.h"
#include "table/index/index_check.h"

namespace {

// The check names a tag "index FILE tag NAME (KEY [FOR ...])", then says
// " is current: ...", " is stale: ...", " is broken: ..." or, for a note,
// ": ...". The state is what follows.
std::string StateOf(const std::string& text, size_t at) {
  if (at < text.size() && text[at] == '(') {
    int depth = 0;
    for (; at < text.size(); ++at) {
      if (text[at] == '(') ++depth;
      if (text[at] == ')' && --depth == 0) {
        ++at;
        break;
      }
    }
  }
  const std::string rest = text.substr(std::min(at, text.size()));
  if (rest.rfind(" is ", 0) == 0) return rest.substr(4);
  if (rest.rfind(": ", 0) == 0) return rest.substr(2);
  return rest;
}

std::string TagState(const std::string& file, const IndexTag& tag, const std::vector<CheckFinding>& findings) {
  const std::string prefix = "index " + file + " tag " + tag.Name + " ";
  std::string state;
  for (const CheckFinding& finding : findings) {
    if (finding.Text.compare(0, prefix.size(), prefix) != 0) continue;
    state += (state.empty() ? "" : "; ") + StateOf(finding.Text, prefix.size());
  }
  return state.empty() ? "not checked" : state;
}

// Lines longer than the window's width broken at blanks, the rest indented
// as far as the line's own text starts (past "    state: " and the like).
std::string Wrapped(const std::string& report, size_t width) {
  std::string wrapped;
  size_t start = 0;
  while (start <= report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(start, end - start);
    const size_t colon = line.find(": ");
    const size_t indent = colon != std::string::npos && colon < 12 ? colon + 2 : 2;
    while (line.size() > width) {
      size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut <= indent) cut = width;
      wrapped += line.substr(0, cut) + "\n";
      line = std::string(indent, ' ') + line.substr(line[cut] == ' ' ? cut + 1 : cut);
    }
    wrapped += line;
    if (end == report.size()) break;
    wrapped += "\n";
    start = end + 1;
  }
  return wrapped;
}

constexpr size_t WindowTextWidth = 76;  // the memo window's inside

// What a tag whose keys cannot be had refuses: changes of the fields its
// expressions name, or every change when they are not understood.
std::string GuardedFields(const TagKeys& keys) {
  return keys.Key.Understood && keys.For.Understood ? "; changes of the fields it uses are refused"
                                                    : "; every field is guarded";
}

}  // namespace

std::string IndexReport(const TableIndexes& indexes, const std::vector<CheckFinding>& findings) {
  std::string report;
  if (indexes.StructuralMissing)
    report += "Header byte 28 announces a structural index (.cdx or .mdx), but none is beside the table.\n";
  for (const std::string& warning : indexes.Warnings) report += warning + "\n";
  for (const TableIndex& index : indexes.Indexes) {
    const std::string file = NameInFolder(index.File.Path);
    report += "\n" + file + " - " + IndexFormatName(index.File.Format) + ", " + IndexStandingName(index.Standing);
    if (!index.Why.empty()) report += ": " + index.Why;
    report += "\n";
    if (index.Standing == IndexStanding::OtherTable) {
      report += "  another table's index: never written\n";
      continue;
    }
    if (!index.File.NotUnderstood.empty()) {
      report += "  not understood: " + index.File.NotUnderstood + "; every field is guarded\n";
      continue;
    }
    for (size_t t = 0; t < index.File.Tags.size(); ++t) {
      const IndexTag& tag = index.File.Tags[t];
      report += "  Tag " + tag.Name + "\n";
      report += "    key:   " + tag.KeyExpression + "\n";
      if (!tag.ForExpression.empty()) report += "    for:   " + tag.ForExpression + "\n";
      std::string flags = tag.Options;
      if (tag.Descending && flags.find("descending") == std::string::npos)
        flags += (flags.empty() ? "" : ", ") + std::string("descending");
      report += "    flags: " + (flags.empty() ? std::string("none") : flags) + "; key of " +
                std::to_string(tag.KeyLength) + " bytes\n";
      std::string state;
      if (!tag.NotUnderstood.empty())
        state = "not understood: " + tag.NotUnderstood + "; every field is guarded";
      else if (t < index.Keys.size() && !index.Keys[t].Reproducible)
        state = (index.Keys[t].Reason.rfind("not understood", 0) == 0 ? "" : "not understood: ") +
                index.Keys[t].Reason + GuardedFields(index.Keys[t]);
      else
        state = TagState(file, tag, findings);
      report += "    state: " + state + "\n";
    }
  }
  if (!report.empty() && report.front() == '\n') report.erase(0, 1);
  report += "\nEvery change keeps the table's own indexes current. A change one of them cannot follow is";
  report += " not written and says why: reindex with the application that owns it, or name the right files";
  report += " with --index.";
  return report;
}

void ShowIndexWindow() {
  if (!TableHasIndexes()) return;
  PopupWindow notice;
  OpenPopup(notice, 40, 3, Text(), 1, 0x17, 0x17, 0x1A);
  ShowPopup(notice, 20, 8);
  ConsoleWrite("   Checking the indexes...");
  // Found afresh: the changes of this run may have moved a root or grown a
  // file since the indexes were opened.
  RefreshTableIndexFiles();
  const std::vector<CheckFinding> findings = CheckTableIndexes(App.IndexTable, App.Indexes);
  ClosePopup(notice);
  ShowTextWindow(" Indexes ", Wrapped(IndexReport(App.Indexes, findings), WindowTextWidth), TableCharacters());
}
