// The index window's report: the files and tags as the finder read them,
// each tag's state taken from the check's finding on it.
#include "app/index_window.h"

#include "app/app_state.h"
#include "app/memo_window.h"
#include "app/table_characters.h"
#include "app/table_index_files.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "table/index/index_check.h"

namespace {

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The check names a tag "index FILE tag NAME (KEY ...)" and then its state:
// " is current: ...", " is stale: ...", " is broken: ...", " is not
// understood: ...", or a note after ": ".
const char* const StateWords[] = {" is current", " is stale", " is broken", " is not understood", " is not"};

std::string TagState(const std::string& file, const IndexTag& tag, const std::vector<CheckFinding>& findings) {
  const std::string prefix = "index " + file + " tag " + tag.Name + " ";
  std::string state;
  for (const CheckFinding& finding : findings) {
    if (finding.Text.compare(0, prefix.size(), prefix) != 0) continue;
    std::string said;
    for (const char* words : StateWords) {
      const size_t at = finding.Text.find(words, prefix.size() - 1);
      if (at != std::string::npos) {
        said = finding.Text.substr(at + 4);  // after " is "
        break;
      }
    }
    if (said.empty()) {  // a note on the tag: what follows the tag's name and expressions
      const size_t colon = finding.Text.find("): ", prefix.size());
      said = colon == std::string::npos ? finding.Text.substr(prefix.size()) : finding.Text.substr(colon + 3);
    }
    state += (state.empty() ? "" : "; ") + said;
  }
  return state.empty() ? "not checked" : state;
}

}  // namespace

std::string IndexReport(const TableIndexes& indexes, const std::vector<CheckFinding>& findings) {
  std::string report;
  if (indexes.StructuralMissing)
    report += "Header byte 28 announces a structural index (.cdx or .mdx), but none is beside the table.\n";
  for (const std::string& warning : indexes.Warnings) report += warning + "\n";
  for (const TableIndex& index : indexes.Indexes) {
    const std::string file = FileNameOf(index.File.Path);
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
                index.Keys[t].Reason + "; every field is guarded";
      else
        state = TagState(file, tag, findings);
      report += "    state: " + state + "\n";
    }
  }
  if (!report.empty() && report.front() == '\n') report.erase(0, 1);
  report += "\nWhile an index is here, changes to the fields its keys use are not written:";
  report += " reindex with the application that owns it, or name the right files with --index.";
  return report;
}

void ShowIndexWindow() {
  if (!TableHasIndexes()) return;
  PopupWindow notice;
  OpenPopup(notice, 40, 3, Text(), 1, 0x17, 0x17, 0x1A);
  ShowPopup(notice, 20, 8);
  ConsoleWrite("   Checking the indexes...");
  const std::vector<CheckFinding> findings = CheckTableIndexes(App.IndexTable, App.Indexes);
  ClosePopup(notice);
  ShowTextWindow(" Indexes ", IndexReport(App.Indexes, findings), TableCharacters());
}
