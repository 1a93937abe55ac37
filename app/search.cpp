// F7: the search for a text through the records from the current one to the
// end, with its progress window and Esc to stop; F5: go to a record by
// number.
#include "app/search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/app_state.h"
#include "app/block_search.h"
#include "app/table_characters.h"
#include "input/masked_editor.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/record_scan.h"
#include "text/keys.h"

namespace {

constexpr uint8_t SearchTextWidth = 28;
constexpr uint8_t SearchValueAttribute = 63;  // white on cyan
constexpr char BellCharacter = 7;

void WarnEmptyBase() { MessageBox(" WARNING ", "Base is Empty"); }

// The progress figure r * 100 / RecordCount, written as the console writes
// a real of width 4 with 1 decimal, then " %". Formatting it for each of
// millions of records would cost more than reading them, so the figure is
// only formatted again once r may have reached the next tenth: the screen
// holds the same cells after every record as if it were rewritten each time.
struct ProgressFigure {
  int32_t RecordCount = 1;
  int64_t NextCheck = 0;  // below this record the shown text cannot change
};

void ShowProgress(ProgressFigure& figure, int64_t record) {
  if (record < figure.NextCheck) return;
  // In double: r * 100 overflows 32 bits from 21,474,837 records on.
  const double percent = static_cast<double>(record) * 100.0 / figure.RecordCount;
  MoveConsoleCursor(23, 2);
  ConsoleWriteReal(percent, 4, 1);
  ConsoleWrite(" %");
  // The text shows `tenths`; it changes at the earliest where the exact
  // quotient reaches the next rounding point. The margin keeps double
  // rounding on the safe side, so at worst a record more is formatted.
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f", percent);
  const double tenths = std::round(std::strtod(shown, nullptr) * 10.0);
  const double nextPercent = (tenths + 0.5) / 10.0;
  const double limit = std::ceil(nextPercent * (1.0 - 1e-12) * figure.RecordCount / 100.0);
  figure.NextCheck = std::max<int64_t>(record + 1, static_cast<int64_t>(limit));
}

// Where a scan ended: on a match (Field not 0), past the last record, or
// stopped by Esc.
struct ScanEnd {
  int64_t Record = 0;
  uint16_t Field = 0;
};

// One poll of the keyboard between two records: a key that is waiting is
// taken; true when it is Esc (any other key is dropped).
bool EscTaken() { return KeyWaiting() && ReadKey() == KeyEsc; }

// Passes the records from `record` up to `until` (exclusive), none of which
// matches, exactly as the scan passes a record without a match: the
// progress figure, then, unless it was the last record, one poll. Returns
// true when the scan ends there (past the last record, or Esc), with
// `record` one past the last record passed. The figure stays the same over
// runs of records, and so does the screen each poll could show: a run's
// polls are made at once.
bool PassRecords(ProgressFigure& figure, int64_t& record, int64_t until, int32_t count) {
  while (record < until) {
    ShowProgress(figure, record);
    const int64_t runEnd = std::min(until, figure.NextCheck);
    // Every record of the run but the table's last is followed by a poll.
    const bool reachesEnd = runEnd > count;
    const int64_t polled = (reachesEnd ? count : runEnd) - record;
    for (uint64_t left = static_cast<uint64_t>(polled); left > 0;) {
      const uint64_t quiet = KeyWaitingCalls(left);
      record += static_cast<int64_t>(std::min(quiet + 1, left));
      if (quiet == left) break;
      left -= quiet + 1;
      if (ReadKey() == KeyEsc) return true;  // any other key is dropped
    }
    if (reachesEnd) {
      record = int64_t{count} + 1;
      return true;
    }
  }
  return false;
}

// The scan from record `start`, field startField, to the end of the table
// for a field that holds the search text. Whole blocks of records are
// searched at once; a record the block reader cannot give (the file ends or
// fails inside it) is read by itself and tested field by field, so that
// ReadRecord reports it. RecordBuffer ends holding the last record scanned.
ScanEnd ScanForText(const Text& searched, int64_t start, uint16_t startField) {
  const int32_t count = App.Table.RecordCount;
  RecordScan scan;
  const SequentialPass pass(App.Table);
  BlockSearch search(App.Table, searched);
  ProgressFigure figure{count};
  int64_t record = start;
  uint16_t fromField = startField;
  for (;; fromField = 1) {
    const int32_t n = static_cast<int32_t>(record);
    if (ScanReach(App.Table, scan, n)) {
      const RecordMatch match = search.FirstMatch(scan, n, fromField);
      if (PassRecords(figure, record, match.Record, count)) {
        ScanRecord(App.Table, scan, static_cast<int32_t>(record - 1));
        return {record, 0};
      }
      if (match.Field == 0) continue;  // on to the next block
      ScanRecord(App.Table, scan, match.Record);
      ShowProgress(figure, record);
      return {record, match.Field};
    }
    ScanRecord(App.Table, scan, n);
    const uint16_t field = FirstFieldShowing(App.Table, searched, fromField);
    ShowProgress(figure, record);
    if (field != 0) return {record, field};
    ++record;
    if (record > count || EscTaken()) return {record, 0};
  }
}

// Decimal digits, or "$" and hexadecimal digits, after leading blanks and
// an optional sign; the digits run to the end. Decimal values must fit a
// 32-bit signed number, hexadecimal ones 32 bits taken as they stand.
std::optional<int32_t> ParseRecordNumber(const Text& answer) {
  size_t at = answer.find_first_not_of(' ');
  if (at == Text::npos) return std::nullopt;
  bool negative = false;
  if (answer[at] == '+' || answer[at] == '-') {
    negative = answer[at] == '-';
    ++at;
  }
  uint32_t radix = 10;
  if (at < answer.size() && answer[at] == '$') {
    radix = 16;
    ++at;
  }
  if (at == answer.size()) return std::nullopt;
  const uint64_t limit = radix == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint64_t value = 0;
  for (; at < answer.size(); ++at) {
    const char ch = answer[at];
    uint32_t digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<uint32_t>(ch - '0');
    } else if (radix == 16 && ch >= 'A' && ch <= 'F') {
      digit = static_cast<uint32_t>(ch - 'A' + 10);
    } else if (radix == 16 && ch >= 'a' && ch <= 'f') {
      digit = static_cast<uint32_t>(ch - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > limit) return std::nullopt;
  }
  const uint32_t bits = static_cast<uint32_t>(negative ? 0 - value : value);
  return static_cast<int32_t>(bits);
}

// F7's prompt: the text to search for, edited in place; true unless Esc
// ended it.
bool SearchPrompt(Text& text, uint8_t width) {
  PopupWindow window;
  OpenPopup(window, 46, 3, "", 1, 23, 31, 26);
  ShowPopup(window, 17, 8);
  ConsoleWrite(" What Search : ");
  const KeyCode key = EditText(text, {.Column = 16,
                                      .Row = 1,
                                      .Width = width,
                                      .ValueAttr = SearchValueAttribute,
                                      .Characters = EncodingOfNumber(Utf8CodePage),
                                      .StoredLimit = MaxTextLength});
  ClosePopup(window);
  return key != KeyEsc;
}

// The search text is UTF-8 as typed: the box shows each of its characters,
// those the PC's set lacks through the second character set as the grid does.
void ReportNotFound() { MessageBox("", "\"" + App.SearchText + "\" Not Found !", EncodingOfNumber(Utf8CodePage)); }

// The scan for the search text from record `record`, field `field` on, with
// its progress window; the match becomes the current record and field, or
// the box says why there is none.
void RunSearch(int64_t record, uint16_t field) {
  const int32_t count = App.Table.RecordCount;
  // Converted once; a text the table's code page cannot hold is in no record.
  Text searched;
  if (!StoredTextInTable(App.SearchText, searched)) {
    ReportNotFound();
    return;
  }

  PopupWindow progress;
  OpenPopup(progress, 40, 5, " Wait ", 2, 112, 112, 112);
  ShowPopup(progress, 20, 6);
  MoveConsoleCursor(10, 2);
  ConsoleWrite("Scaning ... ");

  const ScanEnd end = ScanForText(searched, record, field);
  ClosePopup(progress);

  if (end.Field != 0) {
    App.RecordNo = static_cast<int32_t>(end.Record);
    App.FieldNo = end.Field;
  } else if (end.Record > count) {
    ReportNotFound();
  } else {
    MessageBox("", "Interrupt by User");
  }
}

}  // namespace

void SearchBase() {
  if (App.Table.RecordCount == 0) {
    WarnEmptyBase();
    return;
  }
  // 64-bit, so that stepping past the last of 2^31 - 1 records cannot wrap.
  const int64_t record = App.RecordNo;
  if (!SearchPrompt(App.SearchText, SearchTextWidth)) return;
  RunSearch(record, 1);
}

void FindNext() {
  if (App.SearchText.empty()) {
    SearchBase();
    return;
  }
  if (App.Table.RecordCount == 0) {
    WarnEmptyBase();
    return;
  }
  RunSearch(App.RecordNo, static_cast<uint16_t>(App.FieldNo + 1));
}

void GoToRecord() {
  if (App.Table.RecordCount == 0) {
    WarnEmptyBase();
    return;
  }
  const Text answer = InputLine(" Go to Rec [1.." + IntToText(App.Table.RecordCount, 10) + "] : ");
  const std::optional<int32_t> number = ParseRecordNumber(answer);
  if (number && *number >= 1 && *number <= App.Table.RecordCount) {
    App.RecordNo = *number;
  } else {
    ConsoleWriteChar(BellCharacter);
  }
}
