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
#include "input/masked_editor.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "table/base.h"
#include "table/binary_fields.h"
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

// The first field of the record in RecordBuffer whose text contains the
// search text; memo fields are passed over. FoxPro's binary fields and null
// fields are searched as shown. 0 when none does.
uint16_t MatchingField(const Text& searched) {
  Text fieldText;
  for (uint16_t j = 1; j <= App.Table.FieldCount; ++j) {
    if (App.Table.Field(j).FieldType == 'M') continue;
    if (!ShownAsValue(App.Table, j, fieldText)) GetFieldText(App.Table, j, fieldText);
    if (fieldText.find(searched) != Text::npos) return j;
  }
  return 0;
}

// Finds where the search text occurs in the scan's block, so that only the
// records holding an occurrence have their fields tested: a field's text is
// a run of its record's bytes, so a record with no occurrence starting
// inside it cannot match. The block is searched with memchr for the one
// byte of the text that is rarest in the table's first block, each hit
// checked in full.
struct OccurrenceFinder {
  Text Searched;
  size_t RareIndex = 0;  // position in Searched of the byte memchr looks for
  bool RareChosen = false;
  int32_t BlockFirst = 0;  // block the cached occurrence belongs to
  const uint8_t* BlockData = nullptr;
  const uint8_t* Next = nullptr;  // first occurrence at or after a record start
};

void ChooseRareByte(OccurrenceFinder& finder, const uint8_t* from, const uint8_t* to) {
  size_t counts[256] = {};
  for (const uint8_t* p = from; p < to; ++p) ++counts[*p];
  for (size_t i = 1; i < finder.Searched.size(); ++i) {
    const uint8_t candidate = static_cast<uint8_t>(finder.Searched[i]);
    if (counts[candidate] < counts[static_cast<uint8_t>(finder.Searched[finder.RareIndex])]) finder.RareIndex = i;
  }
  finder.RareChosen = true;
}

// The first occurrence starting in [from, to) and ending by `to`; `to`
// when there is none.
const uint8_t* FindOccurrence(const OccurrenceFinder& finder, const uint8_t* from, const uint8_t* to) {
  const size_t length = finder.Searched.size();
  if (static_cast<size_t>(to - from) < length) return to;
  const uint8_t* lastStart = to - length;
  const uint8_t rare = static_cast<uint8_t>(finder.Searched[finder.RareIndex]);
  const uint8_t* p = from + finder.RareIndex;
  const uint8_t* pEnd = lastStart + finder.RareIndex + 1;
  while (p < pEnd) {
    p = static_cast<const uint8_t*>(std::memchr(p, rare, static_cast<size_t>(pEnd - p)));
    if (p == nullptr) return to;
    const uint8_t* start = p - finder.RareIndex;
    if (std::memcmp(start, finder.Searched.data(), length) == 0) return start;
    ++p;
  }
  return to;
}

// True when record n may match. Records the scan does not hold (read by
// ReadRecord after a short block) are always tested.
bool MayContain(OccurrenceFinder& finder, const RecordScan& scan, int32_t n) {
  if (finder.Searched.empty()) return false;  // an empty text occurs nowhere
  if (!ScanHolds(scan, n)) return true;
  const uint8_t* start = RecordBytesInScan(App.Table, scan, n);
  const uint8_t* blockEnd = scan.Block.data() + static_cast<size_t>(scan.RecordsHeld) * App.Table.RecordSize;
  const bool sameBlock = finder.BlockFirst == scan.FirstRecord && finder.BlockData == scan.Block.data();
  if (!sameBlock || finder.Next < start) {
    if (!finder.RareChosen) ChooseRareByte(finder, start, blockEnd);
    finder.Next = FindOccurrence(finder, start, blockEnd);
    finder.BlockFirst = scan.FirstRecord;
    finder.BlockData = scan.Block.data();
  }
  return finder.Next < start + App.Table.RecordSize;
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

}  // namespace

bool SearchPrompt(Text& text, uint8_t width) {
  PopupWindow window;
  OpenPopup(window, 46, 3, "", 1, 23, 31, 26);
  ShowPopup(window, 17, 8);
  ConsoleWrite(" What Search : ");
  const KeyCode key = EditText(text, {.Column = 16, .Row = 1, .Width = width, .ValueAttr = SearchValueAttribute});
  ClosePopup(window);
  return key != KeyEsc;
}

void SearchBase() {
  const int32_t count = App.Table.RecordCount;
  if (count == 0) {
    WarnEmptyBase();
    return;
  }
  // 64-bit, so that stepping past the last of 2^31 - 1 records cannot wrap.
  int64_t record = App.RecordNo;
  uint16_t field = 0;
  if (!SearchPrompt(App.SearchText, SearchTextWidth)) return;

  PopupWindow progress;
  OpenPopup(progress, 40, 5, " Wait ", 2, 112, 112, 112);
  ShowPopup(progress, 20, 6);
  MoveConsoleCursor(10, 2);
  ConsoleWrite("Scaning ... ");

  RecordScan scan;
  OccurrenceFinder finder{App.SearchText};
  // A value shown in place of the stored bytes may match where the
  // record's bytes hold no occurrence: such tables test every record.
  const bool shownAsValues = HasShownValues(App.Table);
  ProgressFigure figure{count};
  for (;;) {
    const int32_t n = static_cast<int32_t>(record);
    ScanRecord(App.Table, scan, n);
    if (shownAsValues || MayContain(finder, scan, n)) field = MatchingField(App.SearchText);
    ShowProgress(figure, record);
    if (field != 0) break;
    ++record;
    if (record > count) break;
    if (KeyWaiting() && ReadKey() == KeyEsc) break;  // other keys are dropped
  }
  ClosePopup(progress);

  if (field != 0) {
    App.RecordNo = static_cast<int32_t>(record);
    App.FieldNo = field;
  } else if (record > count) {
    MessageBox("", "\"" + App.SearchText + "\" Not Found !");
  } else {
    MessageBox("", "Interrupt by User");
  }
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
