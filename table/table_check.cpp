// The table check: the header, the field descriptors, the records and what
// lies after them, the memo file and its pointers, the code page.
#include "table/table_check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/block_file.h"
#include "platform/dos_file.h"
#include "table/base.h"
#include "table/byte_order.h"
#include "table/calendar.h"
#include "table/companion_files.h"
#include "table/dbf_header.h"
#include "table/engine_state.h"
#include "table/field_kinds.h"
#include "table/index/index_check.h"
#include "table/memo_file.h"
#include "table/record_position.h"
#include "table/table_code_page.h"
#include "text/table_encoding.h"

namespace {

// The scan reads as many whole records as fit in this many bytes at a time: at 1000 bytes a
// record, 1048 records or 1,048,000 bytes.
constexpr size_t ScanBlockBytes = size_t{1} << 20;
// CheckDescriptors takes a header larger than its fields need by exactly this much as normal and
// reports any other surplus.
constexpr size_t VisualFoxProLinkBytes = 263;
// Caps the memo pointers reported one by one; ReportScan gives the rest as a number, so a badly
// damaged table does not flood the report.
constexpr size_t ShownExamples = 3;

// Only a count of 1 takes the singular, so 0 reads as "0 records".
std::string Plural(uint64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct VersionFacts {
  uint8_t Byte;
  const char* Meaning;
  bool FoxPro;  // memo file .fpt, FoxPro's block size
};

// CheckVersion searches this list for the version byte. A byte that is not in it leaves foxPro_
// false and earns a warning, but the checks go on.
constexpr VersionFacts Versions[] = {
    {0x03, "dBASE III table without memo", false},
    {0x83, "dBASE III table with memo", false},
    {0x8B, "dBASE IV table with memo", false},
    {0x43, "dBASE IV SQL table", false},
    {0x63, "dBASE IV SQL system table", false},
    {0xCB, "dBASE IV SQL table with memo", false},
    {0xE5, "Clipper SIX table with memo", false},
    {0xF5, "FoxPro 2 table with memo", true},
    {0xFB, "FoxBASE table", true},
    {0x30, "Visual FoxPro table", true},
    {0x31, "Visual FoxPro table with an autoincrement field", true},
    {0x32, "Visual FoxPro table with varchar or varbinary fields", true},
};

// CheckVersion asks this before it searches Versions, because these two bytes also switch off the
// checks that expect 32-byte descriptors.
bool IsDbase7(uint8_t version) { return version == 0x04 || version == 0x8C; }

// A field's name as stored: the bytes before the first zero byte.
std::string NameOf(const uint8_t* descriptor) {
  // Without a zero byte std::find returns the end, so the name comes out with all 11 bytes.
  // CheckDescriptors recognises an unterminated name by that length.
  const uint8_t* end = std::find(descriptor, descriptor + FieldNameBytes, uint8_t{0});
  return std::string(reinterpret_cast<const char*>(descriptor), static_cast<size_t>(end - descriptor));
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// One object serves one check. Run calls the steps in a fixed order, and they hand results on
// through the members: the header fields first, then base_, then the memo file's size and block
// size, then the counters of the record scan. Findings are appended as they arise, so the order of
// the calls is also the order of the report.
class TableChecker {
 public:
  // The path is copied, but the encoding is kept as a pointer and the index list as a reference,
  // so both must outlive the object.
  TableChecker(const std::string& path, const TableEncoding* option, const std::vector<std::string>& indexFiles)
      : path_(path), option_(option), indexFiles_(indexFiles) {}
  std::vector<CheckFinding> Run();

 private:
  void Note(const std::string& text) { findings_.push_back({CheckLevel::Note, text}); }
  void Warn(const std::string& text) { findings_.push_back({CheckLevel::Warning, text}); }
  void Fail(const std::string& text) { findings_.push_back({CheckLevel::Error, text}); }

  bool ReadHeader();
  void CheckVersion();
  void CheckDate();
  void CheckDescriptors();
  void CheckFieldsAgainstRecordSize();
  void CheckRecordsPresent();
  void ScanRecords();
  void CheckMemoPointer(uint64_t record, const FieldDesc& field, const uint8_t* bytes);
  void ReportScan();
  void CheckMemoFile();
  void CheckKindsByMemoFile();
  void CheckCodePage();
  void WarnOfSeveral(const std::string& extension, const std::string& what, const std::string& read);
  void CheckIndexes();

  const std::string path_;
  const TableEncoding* const option_;
  const std::vector<std::string>& indexFiles_;
  std::vector<CheckFinding> findings_;
  std::unique_ptr<BlockFile> file_;
  // CheckDescriptors must compare offsets with this vector's size, not with headerSize_, since a
  // truncated file leaves it shorter than the header claims.
  std::vector<uint8_t> header_;  // up to HeaderSize bytes, as many as the file has
  DbfHeader head_;               // its first 32 bytes
  uint8_t version_ = 0;
  bool foxPro_ = false;
  // Cleared for version 02h alone. While it is false, the record count and record size are not
  // judged and no record is read.
  bool headerKnown_ = true;  // record count and sizes at bytes 4 to 11
  // Cleared for version 02h and for dBASE 7. It guards every step that relies on field positions:
  // the descriptors, the memo file and the record scan.
  bool layoutKnown_ = true;  // descriptors of 32 bytes from offset 32
  uint32_t count_ = 0;
  uint16_t headerSize_ = 0;
  uint16_t recordSize_ = 0;
  // Filled by OpenBaseOnHandle in Run. Its field list is used only after opens_ has been found
  // true.
  Base base_;           // the table as the editor opens it
  bool opens_ = false;  // the editor opens it
  BaseError openError_ = BaseError::Ok;
  // Taken straight from the descriptor bytes, so the names can be checked even when the editor
  // refuses the table.
  std::vector<std::string> rawNames_;

  // Empty means there is no memo file to measure pointers against, and ScanRecords then skips
  // them. CheckMemoFile clears it again when the file cannot be opened or gives a block size of 0.
  std::string memoPath_;
  uint64_t memoSize_ = 0;
  uint32_t memoBlock_ = 0;

  uint64_t badFlags_ = 0;
  uint64_t firstBadFlagRecord_ = 0;
  uint8_t firstBadFlag_ = 0;
  // Counts every pointer past the end, while pointerExamples_ keeps the text of the first few;
  // ReportScan subtracts one from the other.
  uint64_t pastEnd_ = 0;
  uint64_t notNumbers_ = 0;
  uint64_t hiddenAfterZero_ = 0;
  // The bytes 80h-FFh of the character fields, for a table that names no
  // code page: whether they read as UTF-8 (with some multi-byte character),
  // and as letters in the default page and in 1252.
  bool textOutsideAscii_ = false;
  // Starts true and is cleared by the first faulty sequence. A table of plain ASCII leaves it true
  // as well, which is why textHasUtf8Sequence_ is needed beside it.
  bool textIsUtf8_ = true;
  bool textHasUtf8Sequence_ = false;
  // This flag and the next start true and can only fall: one byte that is no letter in the code
  // page settles the matter for the whole table.
  bool highBytesLettersIn866_ = true;
  bool highBytesLettersIn1252_ = true;
  void LookAtText(const uint8_t* bytes, size_t length);
  uint64_t firstHiddenRecord_ = 0;
  std::string firstHiddenField_;
  std::vector<std::string> pointerExamples_;
};

// ReadOnly and Other have no wording of their own and leave the switch for the general text at the
// end.
std::string OpenFailureText(OpenFailure why) {
  switch (why) {
    case OpenFailure::Missing:
      return "no such file";
    case OpenFailure::Directory:
      return "a directory, not a table file";
    case OpenFailure::NotRegular:
      return "not a regular file";
    case OpenFailure::Unreadable:
      return "cannot be read (permission denied)";
    case OpenFailure::ReadOnly:
    case OpenFailure::Other:
      break;
  }
  return "cannot be opened";
}

// Reads in two steps, because the header's full size is known only after its first 32 bytes are
// decoded. A false result ends the whole check, with the reason already among the findings.
bool TableChecker::ReadHeader() {
  // Asking for no more than the file holds separates a failed read, tested first, from a file that
  // is simply too short.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(file_->Size(), HeaderBytes));
  header_.resize(want);
  if (file_->ReadAt(0, header_.data(), want) < want) {
    Fail("cannot be read");
    return false;
  }
  if (want < HeaderBytes) {
    Fail("the file has " + Plural(want, "byte", "bytes") + ", fewer than the 32 of a table header");
    return false;
  }
  head_ = DecodeHeader(header_.data());
  version_ = head_.Version;
  count_ = head_.RecordCount;
  headerSize_ = head_.HeaderSize;
  recordSize_ = head_.RecordSize;
  // Clipped to the file's size: a header size of 129 in a file of 100 bytes leaves 100 bytes in
  // header_. A header size of 32 or less leaves just the 32 bytes already read.
  const size_t whole = static_cast<size_t>(std::min<uint64_t>(file_->Size(), headerSize_));
  if (whole > HeaderBytes) {
    header_.resize(whole);
    if (file_->ReadAt(HeaderBytes, header_.data() + HeaderBytes, whole - HeaderBytes) < whole - HeaderBytes) {
      Fail("cannot be read");
      return false;
    }
  }
  return true;
}

// Must run before the other checks, since it sets the two flags by which Run decides which of them
// make sense.
void TableChecker::CheckVersion() {
  const std::string byte = "version byte " + HexByte(version_);
  if (version_ == 0x02) {
    headerKnown_ = false;
    layoutKnown_ = false;
    Fail(byte + ": a FoxBASE / dBASE II table, whose header and field list the editor does not read");
    return;
  }
  // headerKnown_ stays true here, so the record count is still compared with the file's size
  // although the fields are not examined.
  if (IsDbase7(version_)) {
    layoutKnown_ = false;
    Fail(byte +
         ": a dBASE 7 table (68-byte header, 48-byte field descriptors); the editor would take its "
         "fields from the wrong bytes");
    return;
  }
  for (const VersionFacts& facts : Versions) {
    if (facts.Byte == version_) {
      foxPro_ = facts.FoxPro;
      Note(byte + ": " + facts.Meaning);
      return;
    }
  }
  // Only a warning: both flags stay true, and the table is examined as if it had the usual layout.
  Warn(byte + " names no dBASE-family table format known here");
}

// The year byte counts from 1900 (dBASE III and later), but some programs
// keep only the year's last two digits: below 100 it names either century.
void TableChecker::CheckDate() {
  const int yearByte = head_.UpdateYear;
  const int month = head_.UpdateMonth;
  const int day = head_.UpdateDay;
  const std::string bytes = "header date bytes " + std::to_string(yearByte) + "/" + std::to_string(month) + "/" +
                            std::to_string(day) + " (year/month/day)";
  // Rejecting months outside 1 to 12 first also means DaysInMonth is asked only about real months.
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    Fail(bytes + " are no date: the month must be 1 to 12 and the day 1 to 31");
    return;
  }
  const std::string monthDay = "-" + TwoDigits(month) + "-" + TwoDigits(day);
  const int year = 1900 + yearByte;
  // A two-digit year passes if the day exists in either century. Bytes 0/2/29 pass because 2000
  // was a leap year though 1900 was not; bytes 1/2/29 fail, as neither 1901 nor 2001 has that day.
  const bool real = day <= DaysInMonth(year, month) || (yearByte < 100 && day <= DaysInMonth(year + 100, month));
  if (!real) {
    Warn(bytes + " name no calendar date: month " + std::to_string(month) + " has " +
         std::to_string(DaysInMonth(year, month)) + " days");
  } else if (yearByte >= 100) {
    Note("last update (header date): " + std::to_string(year) + monthDay);
  } else {
    Note("last update (header date): " + std::to_string(year) + monthDay + " or " + std::to_string(year + 100) +
         monthDay + " (a two-digit year)");
  }
}

// Works on the raw header bytes in three passes: it counts the descriptors up to the terminator,
// compares the header size with what they need, and then judges each descriptor. Run calls it
// whether or not the editor could open the table.
void TableChecker::CheckDescriptors() {
  // The slot count is raised to 0 before the cast, as a negative number would turn into a huge
  // unsigned one.
  const size_t slots = static_cast<size_t>(std::max(DescriptorSlots(headerSize_), 0));
  if (slots > MaxFieldCount) {
    Fail("header size " + std::to_string(headerSize_) + " leaves room for more than 255 fields");
    return;
  }
  size_t fields = 0;
  bool terminated = false;
  for (; fields < slots; ++fields) {
    const size_t at = HeaderBytes + fields * DescriptorBytes;
    // The terminator is looked for before the test for a whole descriptor, because it takes one
    // byte where a descriptor takes 32; a file may end right after it.
    if (at < header_.size() && header_[at] == DescriptorTerminator) {
      terminated = true;
      break;
    }
    // The slots come from the header size, but header_ ends where the file does. With room for
    // three fields and a file of 100 bytes, the third descriptor would span bytes 96 to 127 and is
    // reported as cut off.
    if (at + DescriptorBytes > header_.size()) {
      Fail("the file ends inside the field descriptors");
      return;
    }
    rawNames_.push_back(NameOf(&header_[at]));
  }
  const size_t terminatorAt = HeaderBytes + fields * DescriptorBytes;
  // The loop may also stop because the slots ran out, without having looked at the byte behind the
  // last one. That byte is examined here, and the two warnings tell a wrong byte from a header
  // that ends too early.
  if (!terminated) {
    if (terminatorAt < header_.size() && header_[terminatorAt] == DescriptorTerminator) {
      terminated = true;
    } else if (terminatorAt < header_.size()) {
      Warn("no terminator 0Dh after the " + Plural(fields, "field descriptor", "field descriptors") + ": byte " +
           std::to_string(terminatorAt) + " holds " + HexByte(header_[terminatorAt]));
    } else {
      Warn("no terminator 0Dh after the " + Plural(fields, "field descriptor", "field descriptors") +
           ": the header ends at byte " + std::to_string(headerSize_));
    }
  }
  if (fields == 0) {
    Fail("the header describes no field");
    return;
  }
  // The 32 header bytes, the descriptors and the terminator: three fields need 32 + 96 + 1 = 129
  // bytes.
  const size_t needed = terminatorAt + 1;
  // Without a terminator the end of the field list is uncertain and has already been warned about,
  // so the size is compared only when one was found. For three fields, a header of 392 bytes is
  // 129 + 263 and counts as normal.
  if (terminated && headerSize_ != needed) {
    if (headerSize_ == needed + VisualFoxProLinkBytes) {
      Note("the 263 bytes after the field list hold a Visual FoxPro database container link");
    } else if (headerSize_ > needed) {
      Warn("header size " + std::to_string(headerSize_) + " is " + std::to_string(headerSize_ - needed) +
           " bytes more than its " + Plural(fields, "field", "fields") + " need (" + std::to_string(needed) + ")");
    }
  }

  std::map<std::string, size_t> seen;  // upper-case name, field number
  for (size_t i = 0; i < fields; ++i) {
    const uint8_t* descriptor = &header_[HeaderBytes + i * DescriptorBytes];
    const std::string& name = rawNames_[i];
    const std::string field = "field " + std::to_string(i + 1) + " " + Quoted(name);
    if (name.size() == FieldNameBytes) Warn(field + ": its name has no zero byte in its 11 bytes");
    if (name.empty()) Warn("field " + std::to_string(i + 1) + " has no name");
    // The cast matters where char is signed: bytes from 80h up would be negative and pass for
    // control characters.
    if (std::any_of(name.begin(), name.end(), [](char ch) { return static_cast<uint8_t>(ch) < 0x20 || ch & 0x80; }))
      Warn(field + ": its name has bytes outside ASCII");
    // Names are compared without regard to case, folding a to z alone; other bytes must match
    // exactly.
    std::string upper = name;
    for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    // emplace keeps the first entry, so each later duplicate refers to the earliest field of that
    // name. With NAME, CITY and Name, field 3 is reported as the same as field 1. Nameless fields
    // enter the map too but are not reported as duplicates.
    const auto [earlier, isNew] = seen.emplace(upper, i + 1);
    if (!name.empty() && !isNew) Warn(field + ": the same name as field " + std::to_string(earlier->second));
    const FieldDesc desc = DecodeDescriptor(descriptor);
    const uint8_t type = static_cast<uint8_t>(desc.FieldType);
    const FieldKind& kind = KindOf(desc, base_.HasMemoFile);
    if (!kind.Known) {
      // The character itself is shown only for 21h to 7Eh; a control byte or a high byte appears
      // as hex alone, which keeps it out of the report's text.
      const std::string letter =
          type >= 0x21 && type < 0x7F ? "'" + std::string(1, static_cast<char>(type)) + "' " : "";
      Warn(field + ": type " + letter + "(" + HexByte(type) + ") is unknown here; the editor edits it as free text");
    }
    // For kinds with a long length the decimals byte is the length's high byte, so a length byte
    // of 0 with a decimals byte of 1 means 256 and is no mistake.
    if (desc.Length == 0 && !(kind.LongLength && desc.Decimals != 0)) Warn(field + ": its length is 0");
  }
}

void TableChecker::CheckFieldsAgainstRecordSize() {
  // Starts at 1 for the deletion flag ahead of the fields. Fields of 10, 8 and 20 bytes give 39: a
  // record size of 40 leaves one byte without a field, and 37 cuts the last field.
  uint32_t total = 1;
  for (uint16_t i = 1; i <= base_.FieldCount; ++i) {
    const FieldDesc& field = base_.Field(i);
    total += field.Length;
    // Above 255 the length no longer fits one byte: 300 is stored as 2Ch with a high byte of 01h,
    // and a program that ignores the high byte sees a field of 44 bytes.
    if (KindOf(field, base_.HasMemoFile).LongLength && field.Length > 255) {
      Warn("field " + std::to_string(i) + " " + Quoted(NameOf(field.Name)) + ": a character field of " +
           std::to_string(field.Length) +
           " bytes, its length's high byte in descriptor byte 17 (Clipper, FoxPro); programs that take that byte "
           "for decimals misread every field after it");
    }
  }
  if (total == recordSize_) return;
  std::string text = "record size " + std::to_string(recordSize_) +
                     ", but the deletion flag and the fields' lengths add up to " + std::to_string(total);
  text += total > recordSize_
              ? ": the last fields are cut at the record's end"
              : ": " + Plural(recordSize_ - total, "byte", "bytes") + " at each record's end belong to no field";
  Warn(text);
}

// Needs a record size other than 0, which Run makes sure of, since the code divides by it.
void TableChecker::CheckRecordsPresent() {
  const uint64_t size = file_->Size();
  // Besides reporting the error, this keeps the unsigned subtraction below from wrapping around.
  if (headerSize_ > size) {
    Fail("header size " + std::to_string(headerSize_) + " reaches past the file's end (" + std::to_string(size) +
         " bytes)");
    return;
  }
  const uint64_t data = size - headerSize_;
  // A file of 1130 bytes with a 129-byte header and 100-byte records holds 1001 bytes of data: 10
  // whole records and 1 byte left over.
  const uint64_t present = data / recordSize_;
  const uint64_t rest = data % recordSize_;
  // What follows the last whole record: nothing, end-of-file markers 1Ah,
  // or a fragment.
  std::vector<uint8_t> tail(static_cast<size_t>(rest));
  // Records are numbered from 1, so the number after the last whole record gives the position of
  // the leftover bytes.
  file_->ReadAt(RecordPosition(headerSize_, recordSize_, present + 1), tail.data(), tail.size());
  // all_of is also true for an empty tail, hence the separate test of rest when deciding whether
  // there is a fragment.
  const bool markers = std::all_of(tail.begin(), tail.end(), [](uint8_t byte) { return byte == EndOfFileMarker; });
  const bool fragment = rest > 0 && !markers;
  const std::string fragmentText = "a fragment of " + Plural(rest, "byte", "bytes");

  // The editor shows the counted records the file holds whole, and says so
  // when the count disagrees.
  if (count_ > present) {
    // With 12 records counted and 10 present, the editor shows 10, and record 11 is the first that
    // another program would look for in vain. A fragment is named in this same warning, so it is
    // not reported again below.
    Warn("the header counts " + std::to_string(count_) + " records, but the file holds " +
         Plural(present, "whole record", "whole records") + (fragment ? " and " + fragmentText : "") +
         ": the editor shows " + Plural(present, "record", "records") +
         ", other programs may stop with an error at record " + std::to_string(present + 1));
  } else if (count_ < present) {
    Warn("the header counts " + std::to_string(count_) + " records, but the file holds " +
         Plural(present, "whole record", "whole records") + " after the header: the " +
         Plural(present - count_, "record", "records") + " after record " + std::to_string(count_) +
         " are shown by no program that reads the count, and the editor refuses F9, which would overwrite them");
  } else {
    Note(Plural(count_, "record", "records") + " of " + Plural(recordSize_, "byte", "bytes") + ", as counted");
  }
  if (rest == 0) {
    if (count_ == present) Note("no end-of-file marker 1Ah after the last record");
  } else if (markers && rest > 1) {
    // A single marker is the usual ending and gets no finding; two or more are worth a note.
    Note(Plural(rest, "end-of-file byte", "end-of-file bytes") + " 1Ah after the last record");
  } else if (fragment && count_ <= present) {
    Warn(fragmentText + " after the last record, neither a whole record nor the end-of-file marker 1Ah");
  }
}

// Finds the memo file and leaves its path, size and block size for CheckMemoPointer, so it must
// run before ScanRecords.
void TableChecker::CheckMemoFile() {
  const bool memoFields = std::any_of(base_.Fields.begin(), base_.Fields.end(), [&](const FieldDesc& field) {
    return KindOf(field, base_.HasMemoFile).PointsIntoMemo;
  });
  // Versions 30h to 3Fh announce a memo file by a flag in the header's table flags, the others
  // listed here by the version byte itself.
  const bool versionSaysMemo = version_ == 0x83 || version_ == 0x8B || version_ == 0xCB || version_ == 0xF5 ||
                               version_ == 0xE5 || ((version_ & 0xF0) == 0x30 && (head_.TableFlags & HasMemoFlag));
  if (!memoFields && !versionSaysMemo) return;
  // The memo file the editor would read.
  memoPath_ = ::FindMemoFile(path_);
  WarnOfSeveral("fpt", "memo files", memoPath_);
  WarnOfSeveral("dbt", "memo files", memoPath_);
  if (memoPath_.empty()) {
    Warn(std::string(memoFields ? "memo fields" : "the version byte says memo") + ", but there is no memo file (." +
         (foxPro_ ? "fpt" : "dbt") + ") beside the table");
    return;
  }
  const std::unique_ptr<BlockFile> memo = BlockFile::Open(memoPath_);
  if (!memo) {
    Warn("memo file " + memoPath_ + " cannot be read");
    // An empty path tells ScanRecords to leave the memo pointers alone.
    memoPath_.clear();
    return;
  }
  memoSize_ = memo->Size();
  uint8_t head[32] = {};
  const size_t got = memo->ReadAt(0, head, sizeof head);
  const bool fpt = IsFoxProMemoFile(memoPath_);
  // This default stays when the file is too short to hold a block size, or when the version is one
  // whose .dbt block size is not read.
  memoBlock_ = 512;
  // A FoxPro memo file keeps its block size in bytes 6 and 7, high byte first: 00h 40h means 64.
  if (fpt && got >= 8) memoBlock_ = BigEndianWord(head + 6);
  // A 0 stored here keeps the default of 512, unlike a 0 in a FoxPro memo file, which reaches the
  // test below.
  if (!fpt && (version_ == 0x8B || version_ == 0xCB) && got >= 22 && Word(head + 20) != 0) memoBlock_ = Word(head + 20);
  // With a block size of 0 each block would start at byte 0 and no pointer could be found past the
  // end, so pointer checking is given up.
  if (memoBlock_ == 0) {
    Warn("memo file " + memoPath_ + " gives a block size of 0");
    memoPath_.clear();
    return;
  }
  Note("memo file " + memoPath_ + ": " + std::to_string(memoSize_) + " bytes in blocks of " +
       std::to_string(memoBlock_));
}

// What the editor makes of a field by its kind, as a clause after "the
// editor".
std::string EditorTreatment(const FieldKind& kind) {
  // For a field shown as a label, this puts the label in front of whatever clause the switch
  // picks; for the others it is empty.
  const std::string shows = kind.Shown == FieldShown::Label ? "shows \"" + std::string(kind.Label) + "\" and " : "";
  switch (kind.Edit) {
    case FieldEdit::Refused:
      return shows + "does not edit it (\"" + kind.Refusal + "\")";
    case FieldEdit::ShowMemo:
      return shows + "shows its memo read-only";
    case FieldEdit::FreeText:
      return shows + "edits it as free text";
    case FieldEdit::Number:
    case FieldEdit::Date:
    case FieldEdit::Logical:
    case FieldEdit::BinaryValue:
      break;
  }
  return shows + "edits it";
}

// Fields read one way in a table with a memo file and another without:
// what the editor does with them here.
void TableChecker::CheckKindsByMemoFile() {
  for (uint16_t i = 1; i <= base_.FieldCount; ++i) {
    const FieldDesc& field = base_.Field(i);
    // Most of the report judges damage; this step explains behaviour, so it skips fields whose
    // kind is the same with and without a memo file.
    if (!KindDependsOnMemoFile(field)) continue;
    const FieldKind& kind = KindOf(field, base_.HasMemoFile);
    std::string name = FieldTypeName(field.FieldType);
    for (char& ch : name) ch = LowerCase(ch);
    Note("field " + std::to_string(i) + " " + Quoted(NameOf(field.Name)) + ": a " + name + " field of " +
         Plural(field.Length, "byte", "bytes") + (base_.HasMemoFile ? ", and a memo file" : ", and no memo file") +
         " beside the table: the editor " + EditorTreatment(kind));
  }
}

// Sorts a pointer into one of three outcomes: no number, acceptable, or past the end. It only
// counts and keeps examples; ReportScan writes the findings.
void TableChecker::CheckMemoPointer(uint64_t record, const FieldDesc& field, const uint8_t* bytes) {
  uint32_t block = 0;
  if (!ParseMemoPointer(bytes, field.Length, block)) {
    ++notNumbers_;
    return;
  }
  // Block 0 is accepted without a look at the file. The product is computed in 64 bits because
  // block 8,388,608 of 512 bytes starts at 2^32, which would wrap to 0 in 32 bits. Only the start
  // is tested: block 20 starts at byte 10,240, so a memo file of exactly 10,240 bytes is too short
  // for it.
  if (block == 0 || uint64_t{block} * memoBlock_ < memoSize_) return;
  ++pastEnd_;
  if (pointerExamples_.size() < ShownExamples) {
    pointerExamples_.push_back("record " + std::to_string(record) + ", field " + Quoted(NameOf(field.Name)) +
                               ": memo block " + std::to_string(block) + " starts past the end of the memo file (" +
                               std::to_string(memoSize_) + " bytes)");
  }
}

// Walks the records once and gathers everything that needs their contents: deletion flags, memo
// pointers, bytes hidden behind a zero byte and evidence about the code page. Like
// CheckRecordsPresent, it needs a record size other than 0.
void TableChecker::ScanRecords() {
  const uint64_t size = file_->Size();
  if (headerSize_ > size) return;
  // Limited both by the header's count and by what the file holds whole, so a wrong count does not
  // send the scan past the end.
  const uint64_t records = std::min<uint64_t>(count_, (size - headerSize_) / recordSize_);
  // These pointers refer to elements of base_.Fields, which must not change while the scan runs.
  std::vector<const FieldDesc*> memoFields;
  if (!memoPath_.empty()) {
    for (const FieldDesc& field : base_.Fields) {
      // A field reaching past the record's end is left out; reading it would run into the next
      // record or, for the last record in the block, beyond the buffer.
      if (KindOf(field, base_.HasMemoFile).PointsIntoMemo && field.Offset + field.Length <= recordSize_)
        memoFields.push_back(&field);
    }
  }
  // The text fields, whose bytes after a zero byte the editor does not show.
  std::vector<const FieldDesc*> textFields;
  for (const FieldDesc& field : base_.Fields) {
    if (EditsStoredText(KindOf(field, base_.HasMemoFile)) && field.Offset + field.Length <= recordSize_)
      textFields.push_back(&field);
  }
  // Rounding down to whole records means that no record is split between two reads.
  const uint64_t perBlock = std::max<uint64_t>(1, ScanBlockBytes / recordSize_);
  std::vector<uint8_t> block(static_cast<size_t>(perBlock * recordSize_));
  for (uint64_t first = 0; first < records; first += perBlock) {
    const uint64_t inBlock = std::min(perBlock, records - first);
    const size_t bytes = static_cast<size_t>(inBlock * recordSize_);
    if (file_->ReadAt(RecordPosition(headerSize_, recordSize_, first + 1), block.data(), bytes) < bytes) {
      // The scan stops here, but what was counted up to this point is still reported by
      // ReportScan.
      Fail("cannot be read after record " + std::to_string(first));
      return;
    }
    for (uint64_t i = 0; i < inBlock; ++i) {
      const uint8_t* record = block.data() + i * recordSize_;
      if (record[0] != PresentFlag && record[0] != DeletedFlag) {
        // The counter is tested before it is incremented, so the record number and the flag are
        // kept for the first case alone.
        if (badFlags_++ == 0) {
          firstBadFlagRecord_ = first + i + 1;
          firstBadFlag_ = record[0];
        }
      }
      for (const FieldDesc* field : memoFields) CheckMemoPointer(first + i + 1, *field, record + field->Offset);
      for (const FieldDesc* field : textFields) {
        // Only fields stored as characters say something about the code page; the other text
        // fields are still searched for hidden bytes.
        if (KindOf(*field, base_.HasMemoFile).Storage == FieldStorage::Characters)
          LookAtText(record + field->Offset, field->Length);
        if (!HidesBytesAfterZero(record + field->Offset, field->Length)) continue;
        if (hiddenAfterZero_++ == 0) {
          firstHiddenRecord_ = first + i + 1;
          firstHiddenField_ = NameOf(field->Name);
        }
      }
    }
  }
}

// A letter of the scripts tables hold: Latin beyond ASCII, Greek, Cyrillic.
bool IsLetter(char32_t codePoint) {
  // The ordinal signs and the micro sign lie below C0h, outside the range tested next.
  if (codePoint == 0xAA || codePoint == 0xB5 || codePoint == 0xBA) return true;
  // D7h and F7h are the multiplication and division signs, which sit among the accented letters.
  if (codePoint >= 0xC0 && codePoint <= 0x24F) return codePoint != 0xD7 && codePoint != 0xF7;
  // The Greek and Cyrillic blocks. Box-drawing characters lie far above them, so the bytes that
  // code page 866 uses for frames do not count as letters.
  return codePoint >= 0x370 && codePoint <= 0x4FF;
}

// Decodes a single byte in the code page. Byte FCh is a letter in 1252 (u with two dots) but the
// numero sign in 866, so it speaks against 866; E4h is a letter in both and decides nothing. An
// encoding the editor lacks has no letters here.
bool IsLetterIn(uint16_t codePage, uint8_t byte) {
  const TableEncoding* encoding = EncodingOfNumber(codePage);
  if (encoding == nullptr) return false;
  const char stored = static_cast<char>(byte);
  const StoredCharacter character = ReadStoredCharacter(*encoding, std::string_view(&stored, 1));
  return character.Fault == CharacterFault::None && IsLetter(character.CodePoint);
}

// Adds one field value to the evidence for the whole table; CheckCodePage draws the conclusion
// after the scan.
void TableChecker::LookAtText(const uint8_t* bytes, size_t length) {
  const uint8_t* const end = bytes + length;
  // Plain ASCII reads the same in UTF-8, 866 and 1252, so such a value is passed over without
  // being decoded.
  if (std::none_of(bytes, end, [](uint8_t byte) { return byte >= 0x80; })) return;
  textOutsideAscii_ = true;
  static const TableEncoding* const utf8 = EncodingOfNumber(Utf8CodePage);
  const std::string_view text(reinterpret_cast<const char*>(bytes), length);
  // textIsUtf8_ lasts beyond this call, so after the first fault anywhere in the table no later
  // value is decoded as UTF-8.
  for (size_t at = 0; at < text.size() && textIsUtf8_;) {
    const StoredCharacter character = ReadStoredCharacter(*utf8, text.substr(at));
    if (character.Fault != CharacterFault::None) textIsUtf8_ = false;
    if (character.Length > 1) textHasUtf8Sequence_ = true;
    // At least one byte is stepped over, so that a character length of 0 cannot make the loop
    // stand still.
    at += std::max<size_t>(1, character.Length);
  }
  for (const uint8_t* at = bytes; at < end; ++at) {
    if (*at < 0x80) continue;
    // The flag is tested first, which spares the lookup once the code page is ruled out.
    if (highBytesLettersIn866_ && !IsLetterIn(866, *at)) highBytesLettersIn866_ = false;
    if (highBytesLettersIn1252_ && !IsLetterIn(1252, *at)) highBytesLettersIn1252_ = false;
  }
}

void TableChecker::ReportScan() {
  if (badFlags_ > 0) {
    Warn(Plural(badFlags_, "record whose", "records whose") +
         " deletion flag is neither blank nor '*' (the first: record " + std::to_string(firstBadFlagRecord_) + ", " +
         HexByte(firstBadFlag_) + "); the editor shows them as not deleted, other programs may skip them");
  }
  for (const std::string& example : pointerExamples_) Warn(example);
  // With five pointers past the end, three appear as examples and this adds "2 more memo
  // pointers".
  if (pastEnd_ > pointerExamples_.size()) {
    Warn(Plural(pastEnd_ - pointerExamples_.size(), "more memo pointer", "more memo pointers") +
         " past the end of the memo file");
  }
  if (hiddenAfterZero_ > 0) {
    Warn(Plural(hiddenAfterZero_, "field value holds", "field values hold") +
         " bytes after a zero byte (the first: record " + std::to_string(firstHiddenRecord_) + ", field " +
         Quoted(firstHiddenField_) + "); the editor shows the text up to the zero byte and refuses to edit it");
  }
  if (notNumbers_ > 0) Warn(Plural(notNumbers_, "memo pointer is", "memo pointers are") + " no block number");
}

// Companion files whose names differ only in the case of the extension:
// another program, or this one on a file system that ignores case, may
// take another one than the editor does.
// read: the one the editor reads (empty: none).
void TableChecker::WarnOfSeveral(const std::string& extension, const std::string& what, const std::string& read) {
  const std::vector<std::string> found = FindCompanions(path_, extension);
  // One file or none leaves no doubt about which is read.
  if (found.size() < 2) return;
  std::string names;
  for (const std::string& name : found) names += (names.empty() ? "" : ", ") + name;
  Warn(std::to_string(found.size()) + " " + what + " beside the table differ only in case (" + names +
       "): the editor reads " + (read.empty() ? "none of them" : read));
}

// Byte 29 and a .cpg file as they stand, then the code page the editor
// takes from them and the option (the code-page lookup the editor itself
// uses).
void TableChecker::CheckCodePage() {
  const uint8_t byte29 = head_.LanguageDriver;
  const std::string byte = "code page byte 29: " + HexByte(byte29);
  // A result of 0 means that the byte names no known code page; a number without an encoding means
  // one the editor lacks. The branches below keep the two apart.
  const uint16_t documented = CodePageOfLanguageDriver(byte29);
  const TableEncoding* fromByte = documented == 0 ? nullptr : EncodingOfNumber(documented);
  if (byte29 == 0) {
    Note(byte + ", not set");
  } else if (documented == 0) {
    Warn(byte + " names no known code page");
  } else if (fromByte == nullptr) {
    Warn(byte + " names code page " + std::to_string(documented) + ", which the editor does not have");
  } else {
    Note(byte + ", code page " + fromByte->Name);
  }

  // The .cpg file as the editor reads it.
  const CodePageFile cpgFile = ReadCodePageFile(path_);
  WarnOfSeveral("cpg", "code page files", cpgFile.Path);
  if (!cpgFile.Path.empty()) {
    const std::string& cpg = cpgFile.Path;
    const std::string& text = cpgFile.Text;
    const TableEncoding* fromCpg = EncodingNamed(text);
    if (text.empty()) {
      Warn("code page file " + cpg + " is empty");
    } else if (fromCpg == nullptr) {
      Warn("code page file " + cpg + ": " + Quoted(text) + " names no code page the editor has");
    } else {
      Note("code page file " + cpg + ": " + Quoted(text) + ", code page " + fromCpg->Name);
      // Compares addresses, so it relies on both lookups returning the same object for the same
      // code page.
      if (fromByte != nullptr && fromByte != fromCpg)
        Warn("the code page file and byte 29 name different code pages; the editor takes the file's");
    }
  }
  const TableCodePage shown = FindTableCodePage(option_, path_, byte29);
  Note("the editor shows the text in code page " + CodePageReport(shown));
  // A table that names no code page, whose text reads better in another.
  if (shown.Source != CodePageSource::Default || !textOutsideAscii_) return;
  const std::string named = "no code page is named (byte 29 not set, no .cpg), and the text ";
  // UTF-8 is tested first because its bytes can also pass for 1252 letters: C3h AAh is one
  // accented letter in UTF-8, two letters in 1252, and begins with a frame character in 866, so
  // the next branch would claim it.
  if (textIsUtf8_ && textHasUtf8Sequence_) {
    Warn(named + "is UTF-8: the editor shows it in the default code page; try --codepage utf-8");
  } else if (!highBytesLettersIn866_ && highBytesLettersIn1252_) {
    Warn(named +
         "reads as letters only in code page 1252 (West European): the editor shows it in the default "
         "code page; try --codepage 1252");
  }
}

// The indexes beside the table (or those --index names), each tag walked and
// compared with the records. A table with none, whose byte 28 announces
// none, gets no finding here.
void TableChecker::CheckIndexes() {
  IndexedTable table;
  table.Path = path_;
  table.Fields = base_.Fields;
  // The count comes from the opened table rather than from count_, so the index check works with
  // the number of records the editor uses.
  table.RecordCount = static_cast<uint32_t>(base_.RecordCount);
  table.HeaderSize = headerSize_;
  table.RecordSize = base_.RecordSize;
  table.Version = version_;
  table.Flags = head_.TableFlags;
  const TableCodePage codePage = FindTableCodePage(option_, path_, head_.LanguageDriver);
  // Falls back to the default code page when the lookup gives no encoding; if that is missing too,
  // the indexes are left unchecked.
  table.Encoding = codePage.Encoding != nullptr ? codePage.Encoding : EncodingOfNumber(DefaultCodePage());
  if (table.Encoding == nullptr) return;
  TableIndexes indexes = FindTableIndexes(table, indexFiles_);
  for (const CheckFinding& finding : CheckTableIndexes(table, indexes)) findings_.push_back(finding);
  // The findings have been copied by now, and the indexes must be closed by hand on this path.
  CloseTableIndexes(indexes);
}

// Opens the table and runs the steps. The order matters: ReadHeader and CheckVersion prepare what
// the others test, and the record scan must precede CheckCodePage, which uses its evidence about
// the text.
std::vector<CheckFinding> TableChecker::Run() {
  // One open of the name: the raw reads and the editor's own reading below
  // go through it (a second handle on the same open file), so both see the
  // same file even when the name is swapped for another meanwhile.
  uint16_t handle = 0;
  uint16_t forEditor = 0;
  const bool opened = DosOpen(path_.c_str(), DosAccessRead, handle);
  const bool duplicated = opened && DosDuplicate(handle, forEditor);
  if (opened) file_ = BlockFile::Adopt(handle);
  if (!file_) {
    // Until it is handed to OpenBaseOnHandle, the second handle belongs to this function, so every
    // early return after a successful duplication closes it.
    if (duplicated) DosClose(forEditor);
    Fail(OpenFailureText(WhyOpenFails(path_.c_str())));
    return findings_;
  }
  if (!duplicated) {
    Fail("cannot be opened");
    return findings_;
  }
  if (!ReadHeader()) {
    DosClose(forEditor);
    return findings_;
  }
  CheckVersion();
  CheckDate();
  // As a signed number the count is negative exactly when it is 2,147,483,648 or more.
  if (headerKnown_ && static_cast<int32_t>(count_) < 0)
    Fail("record count " + std::to_string(count_) + " is past the 2^31 - 1 a table can count");
  if (headerKnown_ && recordSize_ == 0) Fail("record size 0");

  // The editor's own reading of the header and the fields, never for
  // writing; a failure is a finding, never the end of the program.
  if (path_.find('\0') == std::string::npos) {
    // Opened before CheckDescriptors, which needs base_.HasMemoFile to tell a field's kind. From
    // this call on, Run no longer closes forEditor itself.
    openError_ = OpenBaseOnHandle(base_, path_, forEditor, BaseAccess::ReadOnly);
  } else {
    DosClose(forEditor);
    openError_ = BaseError::OpenError;
  }
  opens_ = openError_ == BaseError::Ok;

  if (layoutKnown_) {
    CheckDescriptors();
    if (opens_) CheckFieldsAgainstRecordSize();
  }
  if (headerKnown_ && recordSize_ != 0) {
    CheckRecordsPresent();
    if (opens_ && layoutKnown_) {
      // CheckMemoFile supplies the size and block size that ScanRecords measures pointers with,
      // and ReportScan turns the scan's counters into findings.
      CheckMemoFile();
      CheckKindsByMemoFile();
      ScanRecords();
      ReportScan();
    }
  }
  // Runs even when no record was scanned; textOutsideAscii_ is then still false, and no other code
  // page is suggested.
  CheckCodePage();
  if (opens_) {
    CheckIndexes();
    // Closed only after CheckIndexes, which takes the fields and the record count from it.
    CloseBase(base_);
  } else {
    Fail(std::string("the editor refuses it: Base Error : ") + BaseErrorText(openError_));
  }
  return findings_;
}

}  // namespace

// The checker is a temporary that lives until the end of the return expression, so the reference
// it keeps to indexFiles stays valid for the whole run.
std::vector<CheckFinding> CheckTable(const std::string& path, const TableEncoding* option,
                                     const std::vector<std::string>& indexFiles) {
  return TableChecker(path, option, indexFiles).Run();
}
