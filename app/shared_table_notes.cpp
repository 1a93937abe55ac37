// The messages of the shared table.
#include "app/shared_table_notes.h"

#include "app/replaced_table.h"
#include "app/table_index_files.h"
#include "screen/popup.h"

namespace {

const Text WarningTitle = " WARNING ";

constexpr size_t MessageWidth = 38;  // a message box's line

Text Figure(int64_t value) { return Text(std::to_string(value)); }

// An index refusal's box: the index, tag and field, then the reason, each
// on its own line (base.RefusalDetail holds them with a line break between).
void TellIndexRefusal(const std::string& detail) {
  const size_t lineBreak = detail.find('\n');
  const Text where = detail.substr(0, lineBreak);
  Text reason = lineBreak == std::string::npos ? Text() : detail.substr(lineBreak + 1);
  if (reason.size() > MessageWidth) reason = reason.substr(0, MessageWidth - 3) + "...";
  MessageBox(" INDEX ", EndOfText(where, MessageWidth), reason);
}

// The long wording when it fits the box, else the short one.
Text Fitted(const Text& wording, const Text& shortWording) {
  return wording.size() <= MessageWidth ? wording : shortWording;
}

}  // namespace

void TellWhyNotWritten(const Base& base) {
  switch (base.Refused) {
    case WriteRefusal::None:
      return;
    case WriteRefusal::Busy:
      MessageBox(WarningTitle, "Table is locked by another program");
      return;
    case WriteRefusal::ChangedMeanwhile:
      MessageBox(WarningTitle, "Record changed by another program");
      return;
    case WriteRefusal::RecordsPastCount:
      MessageBox(WarningTitle, "Records past the count: not appended");
      return;
    case WriteRefusal::JournalUnwritable:
      MessageBox(WarningTitle, "Journal not writable: nothing written");
      return;
    case WriteRefusal::HeaderPastEnd:
      MessageBox(WarningTitle, "Header past the file's end:", "not appended");
      return;
    case WriteRefusal::FileReplaced:
      MessageBox(WarningTitle, "The file was replaced by another", "program: nothing written");
      FollowReplacedTable();
      return;
    case WriteRefusal::FileDeleted:
      MessageBox(WarningTitle, "The file was deleted by another", "program: nothing written");
      return;
    case WriteRefusal::IndexReplaced:
      MessageBox(WarningTitle, "An index file was replaced by another", "program: nothing written");
      // The next change goes to the file that stands there now.
      RefreshTableIndexFiles();
      return;
    case WriteRefusal::IndexBusy:
    case WriteRefusal::IndexRefused:
      TellIndexRefusal(base.RefusalDetail);
      return;
  }
}

void TellOnceLocksRefused(const Base& base, bool& told) {
  if (told || !base.LocksRefused) return;
  told = true;
  MessageBox(WarningTitle, "This file system takes no locks:", "other programs may overwrite changes");
}

void TellCountMismatch(const Base& base) {
  const int64_t counted = base.CountInHeader;
  if (counted > base.RecordsInFile) {
    const Text header = Figure(counted);
    const Text file = Figure(base.RecordsInFile);
    MessageBox(WarningTitle,
               Fitted("Header counts " + header + ", file holds " + file, "Header " + header + ", file " + file));
  } else if (counted < base.RecordsInFile) {
    const Text more = Figure(base.RecordsInFile - counted);
    const Text header = Figure(counted);
    MessageBox(WarningTitle, Fitted("File holds " + more + " more than the " + header + " counted",
                                    "File " + more + " more than " + header));
  }
}
