// The tables of the key-session target and of the seeds, with their memo
// and .cpg files.
#include "fuzz/session_tables.h"

#include <cstring>
#include <vector>

#include "fuzz/memo_files.h"

namespace {

// A memo pointer as dBASE stores it: the block number right-aligned.
std::string Pointer(uint32_t block) {
  const std::string digits = std::to_string(block);
  // A 32-bit number has at most ten digits, so the count of spaces cannot go below zero. Block 3
  // gives nine spaces and a 3.
  return std::string(10 - digits.size(), ' ') + digits;
}

// Memo texts that the memo window scrolls, wraps and shows with tabs.
std::vector<std::string> MemoTexts() {
  std::string lines;
  // The lines add up to 831 bytes, which is more than one 512-byte block of a dBASE III memo file.
  for (int n = 1; n <= 40; ++n) lines += "line " + std::to_string(n) + "\tafter a tab\r\n";
  // The run of w has no place to break at, and a lone carriage return ends it.
  return {lines, std::string(300, 'w') + "\rlast"};
}

}  // namespace

SessionFiles DbaseSession(bool withRecords) {
  const MemoFiles::MemoFile memo = MemoFiles::DbaseIII(MemoTexts());
  SessionFiles files{{}, "dbt", memo.Bytes, ""};
  DbfBuilder& table = files.Table;
  table.Fields = {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 8, 2}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                  {"BODY", 'M', 10, 0}, {"PIC", 'P', 10, 0},  {"RATE", 'F', 6, 2}, {"NOTE", 'C', 100, 0},
                  {"BIG", 'N', 45, 0},  {"ODD", '?', 3, 0}};
  // The empty table keeps its fields and memo file. It must return before the overrides below,
  // which address record 5.
  if (!withRecords) return files;
  for (int n = 1; n <= 25; ++n) {
    const std::string number = std::to_string(n);
    const std::string date = n == 4 ? "" : "199312" + std::string(n < 10 ? "0" : "") + number;
    // The texts start at blocks 1 and 3, so odd records point to the second text. PIC's block 2
    // lies in the middle of the first.
    table.Records.push_back(
        {n == 3 ? '*' : ' ',
         {"R" + number, "   " + number + ".50", date, n % 2 ? "T" : "F", Pointer(memo.Blocks[n % 2]), "0000000002",
          "1.5", std::string(60 + n, 'n'), number, "abc"}});
  }
  table.ByteOverrides[table.RecordOffset(5) + 1] = 0;   // NAME of record 5 starts with a zero byte
  table.ByteOverrides[table.RecordOffset(5) + 28] = 0;  // so does its OK
  return files;
}

SessionFiles FoxProSession() {
  const MemoFiles::MemoFile memo = MemoFiles::FoxPro(MemoTexts());
  SessionFiles files{{}, "fpt", memo.Bytes, ""};
  DbfBuilder& table = files.Table;
  table.FileType = 0x30;
  table.AfterTerminator = std::string(263, '\0');
  table.Fields = {{"NAME", 'C', 10, 0}, {"COUNT", 'I', 4, 0},     {"PRICE", 'Y', 8, 4}, {"RATE", 'B', 8, 2},
                  {"WHEN", 'T', 8, 0},  {"ID", '+', 4, 0},        {"BODY", 'M', 4, 0},  {"LONG", 'C', 300, 0},
                  {"MAYBE", 'C', 5, 0}, {"_NullFlags", '0', 1, 0}};
  table.ByteOverrides[29] = 0x03;
  // MAYBE has descriptor index 8 and its flags are at byte 18. As the first field that may be null
  // it owns bit 0 of _NullFlags.
  table.ByteOverrides[32 + 8 * 32 + 18] = 0x02;  // MAYBE may be null
  table.ByteOverrides[32 + 9 * 32 + 18] = 0x05;  // _NullFlags is a system field
  for (uint32_t n = 1; n <= 25; ++n) {
    // A day number, then milliseconds: n = 1 gives 3600000, one hour.
    const std::string day = MemoFiles::LittleEndian(2451545 + n, 4) + MemoFiles::LittleEndian(n * 3600000, 4);
    std::string rate(8, '\0');
    const double value = n * 1.25;
    // Copies the double as the host stores it, so the field is right on a little-endian machine.
    std::memcpy(rate.data(), &value, sizeof value);
    // PRICE counts ten-thousandths, so 12345 means 1.2345. BODY is a binary block number here, not
    // digits. Each third record has a null MAYBE, with its text still stored.
    table.Records.push_back(
        {n == 3 ? '*' : ' ',
         {"F" + std::to_string(n), MemoFiles::LittleEndian(n * 1000, 4),
          MemoFiles::LittleEndian(n * 12345, 4) + std::string(4, '\0'), rate, n == 4 ? std::string(8, '\0') : day,
          MemoFiles::LittleEndian(n, 4), MemoFiles::LittleEndian(memo.Blocks[n % 2], 4), std::string(200 + n, '\xE9'),
          "maybe", std::string(1, n % 3 == 0 ? '\x01' : '\0')}});
  }
  return files;
}

SessionFiles Utf8Session() {
  const MemoFiles::MemoFile memo =
      MemoFiles::DbaseIV({"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n", MemoTexts()[0]});
  SessionFiles files{{}, "dbt", memo.Bytes, "UTF-8"};
  DbfBuilder& table = files.Table;
  table.Fields = {
      {"NAME", 'C', 20, 0}, {"LONG", 'C', 400, 0}, {"QTY", 'N', 6, 0}, {"WHEN", 'D', 8, 0}, {"BODY", 'M', 10, 0}};
  for (int n = 1; n <= 25; ++n) {
    std::string name = "\xD0\x98\xD0\xBC\xD1\x8F " + std::to_string(n);  // "Имя n"
    // The text ends with the first byte of a two-byte character.
    if (n == 6) name = "cut \xD0";
    // Each round adds 11 bytes, so the text stops at 308, within the field's 400 and after a whole
    // character.
    std::string text;
    while (text.size() < 300) text += "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 ";  // "текст "
    table.Records.push_back({' ', {name, text, std::to_string(n), "20240229", Pointer(memo.Blocks[n % 2])}});
  }
  return files;
}
