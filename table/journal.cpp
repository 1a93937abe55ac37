// The journal file: where it lives, how its lines are written and read
// back, and the bound on its size.
//
// The format: text, one line per record, each line ending in " *" and the
// CRC-32 (IEEE, as zlib's) of the line's text before it, as 8 lowercase hex
// digits, then a line feed. A line whose CRC does not match, or the bytes
// after the last line feed, are a torn entry (the program was stopped while
// it wrote them) and are dropped. Numbers are decimal; bytes are lowercase
// hex, two digits each, "-" for none.
//
//   dorvex-journal 1 DEVICE INODE FIRST PATH *CRC
//       the first line: the table's device and inode numbers, the number of
//       the oldest entry kept (older ones were dropped to keep the bound)
//       and its full path, every byte of it outside printable ASCII, the
//       space and the backslash written as \xNN
//   SEQ KIND TIME RECORD FIELD OLDSIZE REVERTS STEPS {FILE OFFSET OLD NEW}... [files N {PATH DEVICE INODE LOCK}...]
//   *CRC
//       one write plan: its number (1, 2, ...), kind (edit, flag, append,
//       undo), time (seconds since 1970, UTC), the record and field changed
//       (0: the whole record), the table's size before it where it changes
//       the size (else 0), the entry an undo reverts (else 0) and its steps,
//       in the order they are written: the file ("table", or "index1",
//       "index2", ... for the plan's first, second, ... index file), the
//       byte offset, the bytes before and after; then, for a plan that
//       writes index files, "files", their number and each one's full path
//       (escaped as the first line's), device and inode numbers and the
//       offset of the byte its writers lock. An entry without the file list
//       (every entry of a journal written before index files were written)
//       writes the table only.
//   written SEQ *CRC      plan SEQ reached the file whole
//   putback SEQ *CRC      a write of plan SEQ failed: the file was put back as before it
//
// A plan is appended and committed (fdatasync) before any byte of it is
// written to the table; its outcome line follows without a commit of its
// own (a plan without one is looked at again when the table is next opened).
// An entry of a 100-byte record's 10-byte field takes about 70 bytes, one
// that changes a few index pages some KB; a journal holds at most
// MaxJournalBytes (4 MiB): an entry that would pass it first drops the
// oldest entries, down to half of that. A plan past the bounds an entry is
// read back with (journal.h) is refused, never journaled.
#include "table/journal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/private_files.h"

namespace {

constexpr const char* Magic = "dorvex-journal";
constexpr const char* FormatVersion = "1";
constexpr uint16_t ChunkBytes = 32768;

constexpr std::array<uint32_t, 256> CrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

uint32_t Crc32(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : text) crc = CrcTable[(crc ^ static_cast<uint8_t>(ch)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string Hex32(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Sealed(const std::string& text) { return text + " *" + Hex32(Crc32(text)) + "\n"; }

const char* HexDigits = "0123456789abcdef";

std::string HexOf(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "-";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    text += HexDigits[byte >> 4];
    text += HexDigits[byte & 15];
  }
  return text;
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

bool BytesOfHex(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (text == "-") return true;
  if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > MaxJournaledStepBytes) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

std::string EscapedPath(const std::string& path) {
  std::string text;
  for (const char ch : path) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte <= 0x20 || byte >= 0x7F || ch == '\\') {
      text += "\\x";
      text += HexDigits[byte >> 4];
      text += HexDigits[byte & 15];
    } else {
      text += ch;
    }
  }
  return text;
}

bool PathOfEscaped(const std::string& text, std::string& path) {
  path.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      path += text[i];
      continue;
    }
    if (i + 3 >= text.size()) return false;
    if (text[i + 1] != 'x') return false;
    const int high = HexValue(text[i + 2]);
    const int low = HexValue(text[i + 3]);
    if (high < 0 || low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return true;
}

bool NumberOf(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t space = text.find(' ', start);
    const size_t end = space == std::string::npos ? text.size() : space;
    words.push_back(text.substr(start, end - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return words;
}

const char* KindName(PlanKind kind) {
  switch (kind) {
    case PlanKind::Edit:
      return "edit";
    case PlanKind::Flag:
      return "flag";
    case PlanKind::Append:
      return "append";
    case PlanKind::Undo:
      return "undo";
  }
  return "edit";
}

bool KindOfName(const std::string& name, PlanKind& kind) {
  for (const PlanKind candidate : {PlanKind::Edit, PlanKind::Flag, PlanKind::Append, PlanKind::Undo})
    if (name == KindName(candidate)) {
      kind = candidate;
      return true;
    }
  return false;
}

std::string HeaderLine(const DosFileIdentity& identity, uint64_t firstKept, const std::string& fullPath) {
  return Sealed(std::string(Magic) + " " + FormatVersion + " " + std::to_string(identity.Device) + " " +
                std::to_string(identity.Inode) + " " + std::to_string(firstKept) + " " + EscapedPath(fullPath));
}

std::string FileWord(PlanFile file) { return file == TableFile ? "table" : "index" + std::to_string(file); }

bool FileOfWord(const std::string& word, size_t files, PlanFile& file) {
  if (word == "table") {
    file = TableFile;
    return true;
  }
  uint64_t number = 0;
  if (word.compare(0, 5, "index") != 0 || !NumberOf(word.substr(5), number) || number == 0 || number > files ||
      word[5] == '0')
    return false;
  file = static_cast<PlanFile>(number);
  return true;
}

// paths: the plan's index files as the entry names them (Files' own paths
// when empty).
std::string PlanLine(const WritePlan& plan, const std::vector<std::string>& paths = {}) {
  std::string text = std::to_string(plan.Sequence) + " " + KindName(plan.Kind) + " " + std::to_string(plan.Time) + " " +
                     std::to_string(plan.Record) + " " + std::to_string(plan.Field) + " " +
                     std::to_string(plan.OldSize) + " " + std::to_string(plan.Reverts) + " " +
                     std::to_string(plan.Steps.size());
  for (const PlanStep& step : plan.Steps)
    text +=
        " " + FileWord(step.File) + " " + std::to_string(step.Offset) + " " + HexOf(step.Old) + " " + HexOf(step.New);
  if (!plan.Files.empty()) {
    text += " files " + std::to_string(plan.Files.size());
    for (size_t i = 0; i < plan.Files.size(); ++i) {
      const PlanIndexFile& file = plan.Files[i];
      text += " " + EscapedPath(i < paths.size() ? paths[i] : file.Path) + " " + std::to_string(file.Identity.Device) +
              " " + std::to_string(file.Identity.Inode) + " " + std::to_string(file.LockOffset);
    }
  }
  return Sealed(text);
}

// The index files' full paths: recovery may run from another folder than
// the command that named them relative to its own.
std::vector<std::string> FullPathsOf(const WritePlan& plan) {
  std::vector<std::string> paths;
  for (const PlanIndexFile& file : plan.Files) {
    std::string full;
    paths.push_back(file.Path.find('\0') == std::string::npos && DosFullPath(file.Path.c_str(), full) ? full
                                                                                                      : file.Path);
  }
  return paths;
}

// Whether the journal can hold the plan as an entry it reads back.
bool Journalable(const WritePlan& plan) {
  if (plan.Steps.size() > MaxJournaledSteps || plan.Files.size() > MaxJournaledFiles) return false;
  for (const PlanStep& step : plan.Steps)
    if (step.Old.size() > MaxJournaledStepBytes || step.New.size() > MaxJournaledStepBytes ||
        step.Offset > INT64_MAX - MaxJournaledStepBytes || step.File > plan.Files.size())
      return false;
  return std::none_of(plan.Files.begin(), plan.Files.end(),
                      [](const PlanIndexFile& file) { return file.Path.empty(); });
}

std::string OutcomeLine(uint64_t sequence, bool written) {
  return Sealed(std::string(written ? "written " : "putback ") + std::to_string(sequence));
}

bool ParsePlan(const std::vector<std::string>& words, WritePlan& plan) {
  uint64_t record = 0, field = 0, steps = 0, time = 0;
  if (words.size() < 8 || !NumberOf(words[0], plan.Sequence) || plan.Sequence == 0 ||
      !KindOfName(words[1], plan.Kind) || !NumberOf(words[2], time) || !NumberOf(words[3], record) ||
      !NumberOf(words[4], field) || !NumberOf(words[5], plan.OldSize) || !NumberOf(words[6], plan.Reverts) ||
      !NumberOf(words[7], steps))
    return false;
  if (record > INT32_MAX || field > UINT16_MAX || steps > MaxJournaledSteps || time > INT64_MAX) return false;
  const size_t listAt = 8 + 4 * steps;
  if (words.size() < listAt) return false;
  // The index files, when the entry lists them.
  uint64_t files = 0;
  if (words.size() != listAt) {
    if (words.size() < listAt + 2 || words[listAt] != "files" || !NumberOf(words[listAt + 1], files) || files == 0 ||
        files > MaxJournaledFiles || words.size() != listAt + 2 + 4 * files)
      return false;
    plan.Files.assign(files, PlanIndexFile{});
    for (size_t i = 0; i < files; ++i) {
      PlanIndexFile& file = plan.Files[i];
      const size_t at = listAt + 2 + 4 * i;
      if (!PathOfEscaped(words[at], file.Path) || file.Path.empty() || !NumberOf(words[at + 1], file.Identity.Device) ||
          !NumberOf(words[at + 2], file.Identity.Inode) || !NumberOf(words[at + 3], file.LockOffset))
        return false;
    }
  }
  plan.Time = static_cast<int64_t>(time);
  plan.Record = static_cast<int32_t>(record);
  plan.Field = static_cast<uint16_t>(field);
  plan.Steps.assign(steps, PlanStep{});
  for (size_t i = 0; i < steps; ++i) {
    PlanStep& step = plan.Steps[i];
    const size_t at = 8 + 4 * i;
    if (!FileOfWord(words[at], files, step.File) || !NumberOf(words[at + 1], step.Offset) ||
        step.Offset > INT64_MAX - MaxJournaledStepBytes || !BytesOfHex(words[at + 2], step.Old) ||
        !BytesOfHex(words[at + 3], step.New))
      return false;
  }
  return true;
}

// The line's text when its CRC matches, else false.
bool Unsealed(const std::string& line, std::string& text) {
  const size_t mark = line.rfind(" *");
  if (mark == std::string::npos || line.size() - mark != 10) return false;
  text = line.substr(0, mark);
  return Hex32(Crc32(text)) == line.substr(mark + 2);
}

bool ReadAll(uint16_t handle, std::string& bytes) {
  uint64_t size = 0;
  if (!DosFileSize(handle, size) || size > 4 * MaxJournalBytes) return false;
  bytes.assign(static_cast<size_t>(size), '\0');
  for (uint64_t done = 0; done < size;) {
    const auto count = static_cast<uint16_t>(std::min<uint64_t>(ChunkBytes, size - done));
    if (DosReadAt(handle, done, bytes.data() + done, count) != count) return false;
    done += count;
  }
  return true;
}

bool WriteAllAt(uint16_t handle, uint64_t position, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const auto count = static_cast<uint16_t>(std::min<size_t>(ChunkBytes, bytes.size() - done));
    if (DosWriteAt(handle, position + done, bytes.data() + done, count) != count) return false;
    done += count;
  }
  return true;
}

void ParseContents(const std::string& bytes, JournalContents& contents) {
  contents = JournalContents{};
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    std::string text;
    if (end == std::string::npos || !Unsealed(bytes.substr(start, end - start), text)) {
      contents.TornTail = true;
      return;
    }
    const std::vector<std::string> words = Words(text);
    bool taken = false;
    if (!contents.HasHeader) {
      if (words.size() == 6 && words[0] == Magic && words[1] == FormatVersion &&
          NumberOf(words[2], contents.Identity.Device) && NumberOf(words[3], contents.Identity.Inode) &&
          NumberOf(words[4], contents.FirstKept) && PathOfEscaped(words[5], contents.TablePath)) {
        contents.HasHeader = true;
        taken = true;
      }
    } else if (words.size() == 2 && (words[0] == "written" || words[0] == "putback")) {
      uint64_t sequence = 0;
      taken = NumberOf(words[1], sequence);
      for (JournalEntry& entry : contents.Entries)
        if (entry.Plan.Sequence == sequence)
          entry.Outcome = words[0] == "written" ? PlanOutcome::Written : PlanOutcome::PutBack;
    } else {
      JournalEntry entry;
      taken = ParsePlan(words, entry.Plan);
      if (taken) contents.Entries.push_back(std::move(entry));
    }
    if (!taken) {
      contents.TornTail = true;
      return;
    }
    start = end + 1;
    contents.WholeBytes = start;
  }
}

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (const char ch : text) {
    hash ^= static_cast<uint8_t>(ch);
    hash *= 1099511628211ull;
  }
  return hash;
}

uint64_t NewestSequence(const JournalContents& contents) {
  uint64_t newest = contents.FirstKept > 0 ? contents.FirstKept - 1 : 0;
  for (const JournalEntry& entry : contents.Entries) newest = std::max(newest, entry.Plan.Sequence);
  return newest;
}

bool Commit(uint16_t handle) { return DosCommit(handle); }

// A fresh journal in the open (empty) file: its first line, committed.
bool BeginJournal(JournalState& journal, const DosFileIdentity& identity, const std::string& fullPath) {
  const std::string header = HeaderLine(identity, journal.LastSequence + 1, fullPath);
  if (!DosTruncate(journal.Handle, 0) || !WriteAllAt(journal.Handle, 0, header) || !Commit(journal.Handle))
    return false;
  journal.KnownSize = header.size();
  return true;
}

constexpr uint64_t JournalLockPosition = 0;
constexpr uint64_t JournalLockBytes = 1;

struct TableFacts {
  DosFileIdentity Identity;
  std::string FullPath;
};

bool FactsOf(const Base& base, TableFacts& facts) {
  return DosIdentityOfHandle(base.Handle, facts.Identity) && DosFullPath(base.FileName.c_str(), facts.FullPath);
}

// The newest entries (with their outcomes) that fit in half the bound,
// written to a new file that then replaces the journal.
bool DropOldestEntries(Base& base, const JournalContents& contents, size_t room) {
  JournalState& journal = base.Journal;
  TableFacts facts;
  if (!FactsOf(base, facts)) return false;
  std::vector<std::string> kept;
  size_t bytes = 0;
  uint64_t firstKept = journal.LastSequence + 1;
  for (auto entry = contents.Entries.rbegin(); entry != contents.Entries.rend(); ++entry) {
    std::string lines = PlanLine(entry->Plan);
    if (entry->Outcome != PlanOutcome::Unknown)
      lines += OutcomeLine(entry->Plan.Sequence, entry->Outcome == PlanOutcome::Written);
    if (bytes + lines.size() + room > MaxJournalBytes / 2) break;
    bytes += lines.size();
    kept.push_back(std::move(lines));
    firstKept = entry->Plan.Sequence;
  }
  std::string text = HeaderLine(facts.Identity, firstKept, facts.FullPath);
  for (auto line = kept.rbegin(); line != kept.rend(); ++line) text += *line;
  const std::string fresh = journal.Path + ".new";
  uint16_t handle = 0;
  if (!DosOpenPrivateFile(fresh, handle)) return false;
  const bool written = DosTruncate(handle, 0) && WriteAllAt(handle, 0, text) && Commit(handle);
  if (!written || !DosReplaceFile(fresh, journal.Path)) {
    DosClose(handle);
    DosRemoveFile(fresh);
    return false;
  }
  DosUnlock(journal.Handle, JournalLockPosition, JournalLockBytes);
  DosClose(journal.Handle);
  journal.Handle = handle;
  DosLock(handle, JournalLockPosition, JournalLockBytes, base.LockWaitMilliseconds);
  journal.KnownSize = text.size();
  return true;
}

// Another run of the program may have written the journal since (or put a
// smaller one in its place): the handle and the numbers follow the file.
bool FollowJournal(Base& base) {
  JournalState& journal = base.Journal;
  DosFileIdentity open, named;
  if (!DosIdentityOfHandle(journal.Handle, open)) return false;
  if (!DosIdentityOfPath(journal.Path.c_str(), named) || !(open == named)) {
    uint16_t handle = 0;
    if (!DosOpenPrivateFile(journal.Path, handle)) return false;
    DosClose(journal.Handle);
    journal.Handle = handle;
    journal.KnownSize = UINT64_MAX;
  }
  uint64_t size = 0;
  if (!DosFileSize(journal.Handle, size)) return false;
  if (size == journal.KnownSize) return true;
  JournalContents contents;
  if (!ReadOpenJournal(base, contents) || !contents.HasHeader) return false;
  journal.LastSequence = std::max(journal.LastSequence, NewestSequence(contents));
  journal.KnownSize = contents.WholeBytes;
  // Under the journal's lock no one else is writing: bytes after the last
  // whole line are what a stopped run left, and the next line goes there.
  return !contents.TornTail || DosTruncate(journal.Handle, contents.WholeBytes);
}

// Opens the journal file at journal.Path, making it and its folder when
// missing (a new journal begins with its first line). A journal of another
// file at this path is set aside first; a torn last entry is cut off.
// False, with no file open, when any of it fails.
bool OpenJournalFile(Base& base, const TableFacts& facts, JournalOpening& opening) {
  JournalState& journal = base.Journal;
  const size_t slash = journal.Path.rfind('/');
  if (slash == std::string::npos || !DosMakePrivateFolder(journal.Path.substr(0, slash)) ||
      !DosOpenPrivateFile(journal.Path, journal.Handle))
    return false;
  journal.IsOpen = true;
  const DosLockResult lock = DosLock(journal.Handle, JournalLockPosition, JournalLockBytes, base.LockWaitMilliseconds);
  JournalContents contents;
  bool ready = ReadOpenJournal(base, contents);
  if (ready && contents.HasHeader && !(contents.Identity == facts.Identity && contents.TablePath == facts.FullPath)) {
    // Another file stood at this path when the journal was written (the
    // table was replaced or restored): its entries say nothing of this one.
    opening.TableReplaced = true;
    uint16_t fresh = 0;
    ready = DosReplaceFile(journal.Path, journal.Path + ".replaced") && DosOpenPrivateFile(journal.Path, fresh);
    if (lock == DosLockResult::Locked) DosUnlock(journal.Handle, JournalLockPosition, JournalLockBytes);
    DosClose(journal.Handle);
    journal.IsOpen = ready;
    journal.Handle = fresh;
    if (ready) DosLock(journal.Handle, JournalLockPosition, JournalLockBytes, base.LockWaitMilliseconds);
    contents = JournalContents{};
  }
  if (ready && !contents.HasHeader) {
    opening.TornEntryDropped = contents.TornTail;
    ready = BeginJournal(journal, facts.Identity, facts.FullPath);
  } else if (ready) {
    journal.LastSequence = NewestSequence(contents);
    journal.KnownSize = contents.WholeBytes;
    if (contents.TornTail) {
      opening.TornEntryDropped = true;
      ready = DosTruncate(journal.Handle, contents.WholeBytes) && Commit(journal.Handle);
    }
  }
  if (journal.IsOpen) DosUnlock(journal.Handle, JournalLockPosition, JournalLockBytes);
  if (!ready && journal.IsOpen) {
    DosClose(journal.Handle);
    journal.IsOpen = false;
  }
  return ready;
}

}  // namespace

std::string JournalFolder() {
  const std::string state = DosEnvironmentValue("XDG_STATE_HOME");
  if (!state.empty() && state[0] == '/') return state + "/dorvex";
  const std::string home = DosEnvironmentValue("HOME");
  if (!home.empty() && home[0] == '/') return home + "/.local/state/dorvex";
  return std::string();
}

std::string JournalPathIn(const std::string& folder, const std::string& fullPath) {
  const size_t slash = fullPath.rfind('/');
  std::string name = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
  for (char& ch : name)
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '-'))
      ch = '_';
  if (name.size() > 40) name.resize(40);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(fullPath)));
  return folder + "/" + name + "-" + hash + ".journal";
}

std::string JournalPathOf(const Text& tableName, std::string& fullPath) {
  const std::string folder = JournalFolder();
  if (folder.empty() || tableName.find('\0') != Text::npos || !DosFullPath(tableName.c_str(), fullPath)) return {};
  return JournalPathIn(folder, fullPath);
}

JournalOpening OpenJournal(Base& base) {
  JournalOpening opening;
  JournalState& journal = base.Journal;
  journal = JournalState{};
  journal.Kept = true;
  TableFacts facts;
  const std::string folder = JournalFolder();
  if (folder.empty() || !FactsOf(base, facts)) {
    opening.Unwritable = true;
    return opening;
  }
  journal.Path = JournalPathIn(folder, facts.FullPath);
  // A table never changed has no journal: the first change makes it.
  DosFileIdentity existing;
  if (!DosIdentityOfPath(journal.Path.c_str(), existing)) return opening;
  if (!OpenJournalFile(base, facts, opening)) opening.Unwritable = true;
  return opening;
}

void CloseJournal(Base& base) {
  if (base.Journal.IsOpen) DosClose(base.Journal.Handle);
  base.Journal = JournalState{};
}

bool JournalPlan(Base& base, WritePlan& plan) {
  JournalState& journal = base.Journal;
  // An entry the journal could not read back would read as torn and cut
  // off the entries behind it.
  if (!Journalable(plan)) return false;
  if (!journal.IsOpen) {
    TableFacts facts;
    JournalOpening opening;
    if (journal.Path.empty() || !FactsOf(base, facts) || !OpenJournalFile(base, facts, opening)) return false;
  }
  const DosLockResult lock = DosLock(journal.Handle, JournalLockPosition, JournalLockBytes, base.LockWaitMilliseconds);
  if (lock == DosLockResult::Busy) return false;
  bool journaled = FollowJournal(base);
  if (journaled) {
    plan.Sequence = journal.LastSequence + 1;
    std::string line = PlanLine(plan, FullPathsOf(plan));
    // Nor is an entry taken that would fill more than half the journal.
    journaled = line.size() <= MaxJournalBytes / 2;
    if (journaled && journal.KnownSize + line.size() > MaxJournalBytes) {
      JournalContents contents;
      journaled = ReadOpenJournal(base, contents) && DropOldestEntries(base, contents, line.size());
    }
    const uint64_t end = journal.KnownSize;
    journaled = journaled && WriteAllAt(journal.Handle, end, line) && Commit(journal.Handle);
    if (journaled) {
      journal.KnownSize = end + line.size();
      journal.LastSequence = plan.Sequence;
    } else {
      // Nothing of a torn entry is left for the next one to follow.
      DosTruncate(journal.Handle, end);
      plan.Sequence = 0;
    }
  }
  DosUnlock(journal.Handle, JournalLockPosition, JournalLockBytes);
  return journaled;
}

void JournalOutcome(Base& base, uint64_t sequence, bool written) {
  JournalState& journal = base.Journal;
  if (!journal.IsOpen || sequence == 0) return;
  const DosLockResult lock = DosLock(journal.Handle, JournalLockPosition, JournalLockBytes, base.LockWaitMilliseconds);
  if (lock == DosLockResult::Busy || !FollowJournal(base)) return;
  const std::string line = OutcomeLine(sequence, written);
  if (WriteAllAt(journal.Handle, journal.KnownSize, line)) journal.KnownSize += line.size();
  DosUnlock(journal.Handle, JournalLockPosition, JournalLockBytes);
}

bool ReadJournal(const std::string& path, JournalContents& contents) {
  uint16_t handle = 0;
  if (path.empty() || !DosOpen(path.c_str(), DosAccessRead, handle)) return false;
  std::string bytes;
  const bool read = ReadAll(handle, bytes);
  DosClose(handle);
  if (read) ParseContents(bytes, contents);
  return read;
}

bool ReadOpenJournal(const Base& base, JournalContents& contents) {
  std::string bytes;
  if (!base.Journal.IsOpen || !ReadAll(base.Journal.Handle, bytes)) return false;
  ParseContents(bytes, contents);
  return true;
}
