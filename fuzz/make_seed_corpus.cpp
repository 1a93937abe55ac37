// make_seed_corpus TABLES_DIR KEYS_DIR: writes the generated seeds of the
// fuzz targets. TABLES_DIR gets small tables, each odd in one way, some
// with a memo file and a .cpg file (fuzz/table_input.h), for the table
// targets (run_fuzzers.sh reads the real tables of ../shared/fixtures in
// place as a second corpus folder). KEYS_DIR gets key sequences for
// fuzz_key_session that reach each dialog (see session_key_bytes.h); the
// first byte chooses the table (fuzz/session_tables.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fuzz/memo_files.h"
#include "fuzz/session_key_bytes.h"
#include "fuzz/session_tables.h"
#include "fuzz/table_input.h"
#include "tools/dbf_builder.h"

namespace {

using namespace SessionByte;
using Seed = std::pair<std::string, std::string>;  // name, bytes

// Every type the program knows by name, and 30 records, the third deleted.
DbfBuilder EveryType(size_t records) {
  DbfBuilder table;
  // A record takes 48 bytes with its deletion mark (1+10+8+8+1+10+10) and the header 225 (32 +
  // 6*32 + 1). Code below changes values by position, 0 for NAME and 4 for BODY, so a new field
  // belongs at the end.
  table.Fields = {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 8, 2}, {"WHEN", 'D', 8, 0},
                  {"OK", 'L', 1, 0},    {"BODY", 'M', 10, 0}, {"PIC", 'P', 10, 0}};
  for (size_t n = 1; n <= records; ++n) {
    char price[16];
    std::snprintf(price, sizeof price, "%8.2f", static_cast<double>(n));
    char date[16];
    // n is the day of December, so 30 gives 19931230. More than 31 records would give days that do
    // not exist, and from 100 on the text outgrows the field.
    std::snprintf(date, sizeof date, "199312%02zu", n);
    // BODY and PIC hold the block numbers 1 and 2 as digits. With fewer than three records none is
    // deleted.
    table.Records.push_back({n == 3 ? '*' : ' ', {"R" + std::to_string(n), price, date, "T", "1", "2"}});
  }
  return table;
}

// A name becomes part of a file name, so it must be unique here: a second seed of the same name
// would replace the first.
std::vector<Seed> TableSeeds() {
  std::vector<Seed> seeds;
  seeds.emplace_back("every_type", EveryType(30).Bytes());
  seeds.emplace_back("empty", EveryType(0).Bytes());

  DbfBuilder noMarker = EveryType(3);
  noMarker.EndMarker = false;
  seeds.emplace_back("no_marker", noMarker.Bytes());

  DbfBuilder countBeyondFile = EveryType(2);
  // Header bytes 4-7 hold the record count. This is the largest signed 32-bit value, so adding one
  // to it overflows, while the file has two records.
  countBeyondFile.OverrideLong(4, 0x7FFFFFFF);
  seeds.emplace_back("count_beyond_file", countBeyondFile.Bytes());

  // Record 2^24 + 1 of 256 bytes after a 65-byte header lies past 4 GiB.
  DbfBuilder offsetWraps;
  offsetWraps.Fields = {{"A", 'C', 255, 0}};
  offsetWraps.Records = {{' ', {"x"}}};
  // 2^24 * 256 is 2^32, so an offset kept in 32 bits would come back to 65 and take the first
  // record for the last one. The sizes set below are those of the single field: 32 + 32 + 1 and 1
  // + 255.
  offsetWraps.OverrideLong(4, (1u << 24) + 1);
  offsetWraps.OverrideWord(8, 65);
  offsetWraps.OverrideWord(10, 256);
  seeds.emplace_back("offset_wraps", offsetWraps.Bytes());

  for (const auto& [name, offset, value] :
       {std::tuple{"record_size_short", 10, 5}, std::tuple{"record_size_huge", 10, 0xFFFF},
        std::tuple{"header_huge", 8, 0xFFFF}}) {
    DbfBuilder odd = EveryType(3);
    // Word 8 is the header size and word 10 the record size. A record size of 5 ends inside NAME,
    // and 65535 exceeds the whole file.
    odd.OverrideWord(static_cast<size_t>(offset), static_cast<uint16_t>(value));
    seeds.emplace_back(name, odd.Bytes());
  }

  // Visual FoxPro's binary fields and a null field: the search turns their
  // values into text, and the fuzz target holds its block search against
  // the field-by-field rule on them.
  DbfBuilder foxPro;
  foxPro.FileType = 0x30;
  // Visual FoxPro keeps 263 bytes between the end of the field descriptors and the first record.
  foxPro.AfterTerminator = std::string(263, '\0');
  foxPro.Fields = {{"N", 'I', 4, 0}, {"P", 'Y', 8, 4}, {"D", 'B', 8, 2},
                   {"T", 'T', 8, 0}, {"S", 'C', 6, 0}, {"_NullFlags", '0', 1, 0}};
  for (int n = 1; n <= 8; ++n) {
    // The low byte of a little-endian integer. The cast keeps eight bits, so n = 6 gives 222 but n
    // = 7 gives 3, from 259.
    const std::string number = std::string(1, static_cast<char>(n * 37)) + std::string(3, '\0');
    // The length 4 keeps the zero byte at the end of the literal. Without it the stamp would be
    // seven bytes and the time would start one byte early.
    const std::string stamp = std::string("\x2b\x85\x25\0", 4) + std::string(1, static_cast<char>(n)) + "\x15\x38\x02";
    // The last value fills _NullFlags. Bit 0 is set for odd n, so in record 1 S is null although
    // v1 is stored there, and record 2 shows v2.
    foxPro.Records.push_back({' ',
                              {number, std::string(8, static_cast<char>(n)), std::string("\0\0\0\0\0\0\xf8\x3f", 8),
                               stamp, "v" + std::to_string(n), std::string(1, static_cast<char>(n % 2))}});
  }
  // S is the fifth field, hence descriptor index 4, and byte 18 of a descriptor holds its flags. A
  // field put before S would need a new index here.
  foxPro.ByteOverrides[32 + 32 * 4 + 18] = 2;  // S may be null: bit 0
  seeds.emplace_back("foxpro_values", foxPro.Bytes());

  DbfBuilder manyFields;
  manyFields.Records = {{' ', {}}};
  for (int i = 0; i < 255; ++i) {
    // Widths run from 1 to 20 whatever the type, so no date field gets its usual 8 bytes and no
    // logical field its single one: a D has an even i and thus an odd width, an L the reverse.
    manyFields.Fields.push_back({"F" + std::to_string(i), "CNDLMP"[i % 6], static_cast<uint8_t>(1 + i % 20), 0});
    manyFields.Records[0].Values.push_back("x");
  }
  seeds.emplace_back("many_fields", manyFields.Bytes());

  DbfBuilder wideField;
  // 255 is the largest length a single descriptor byte can hold.
  wideField.Fields = {{"WIDE", 'C', 255, 0}, {"N", 'N', 255, 3}};
  wideField.Records = {{' ', {std::string(255, 'w'), "1"}}};
  seeds.emplace_back("wide_field", wideField.Bytes());

  // With their memo files and code pages.
  for (const auto& [name, files] : {std::pair{"dbase_memo", DbaseSession(true)},
                                    std::pair{"foxpro_binary", FoxProSession()}, std::pair{"utf8_cpg", Utf8Session()}})
    seeds.emplace_back(name, TableInput::Join(files.Table.Bytes(), files.MemoSuffix, files.Memo, files.CodePageFile));
  for (const auto& [name, codePageFile] :
       {std::pair{"cpg_1251", "cp1251"}, std::pair{"cpg_ansi", "ANSI 1252\r\n"}, std::pair{"cpg_ldid", "LDID/201"},
        std::pair{"cpg_koi8", "KOI8-R"}, std::pair{"cpg_unknown", "no such page"}}) {
    DbfBuilder cyrillic = EveryType(4);
    // Bytes from 80h up look different under each code page, so the .cpg text decides how this
    // name is drawn. The empty suffix and memo below leave the memo file out.
    cyrillic.Records[1].Values[0] = "\xC8\xEC\xFF\x80\xFF";
    seeds.emplace_back(name, TableInput::Join(cyrillic.Bytes(), "", "", codePageFile));
  }
  for (const auto& [name, languageDriver] :
       {std::pair{"byte29_1251", 0xC9}, std::pair{"byte29_866", 0x65}, std::pair{"byte29_unknown", 0x7F}}) {
    DbfBuilder cyrillic = EveryType(4);
    // These seeds carry no .cpg file, which leaves header byte 29 to choose the code page.
    cyrillic.ByteOverrides[29] = static_cast<uint8_t>(languageDriver);
    cyrillic.Records[0].Values[0] = "\xC8\xEC\xFF\x80\xFF";
    seeds.emplace_back(name, cyrillic.Bytes());
  }
  // Memo pointers past the file, a dBASE IV file, and one cut inside a block.
  DbfBuilder memoPointers = EveryType(4);
  // Record 2 points far past the end and record 3 has no number at all, while records 1 and 4 keep
  // block 1.
  memoPointers.Records[1].Values[4] = "99999";
  memoPointers.Records[2].Values[4] = "abc";
  // The first text takes 8 + 8 bytes, one block of 64, so the second starts at block 2, the number
  // PIC holds.
  const MemoFiles::MemoFile dbaseIV = MemoFiles::DbaseIV({"one\r\ntwo", std::string(200, 'x')});
  seeds.emplace_back("memo_dbase_iv", TableInput::Join(memoPointers.Bytes(), "dbt", dbaseIV.Bytes, ""));
  // The cut at 530 leaves the 512-byte header, the 8 bytes that start the first block and ten
  // bytes of text, far fewer than the length stored there.
  seeds.emplace_back("memo_cut",
                     TableInput::Join(memoPointers.Bytes(), "fpt", FoxProSession().Memo.substr(0, 530), ""));
  // A character field of 1000 bytes (length in descriptor bytes 16-17).
  DbfBuilder longField;
  longField.Fields = {{"LONG", 'C', 1000, 0}, {"N", 'N', 5, 0}};
  // The ! is byte 1000 of the field, so a value cut short loses it. The second record leaves most
  // of the field to padding.
  longField.Records = {{' ', {std::string(999, 'l') + "!", "1"}}, {' ', {"short", "2"}}};
  seeds.emplace_back("long_field", longField.Bytes());
  return seeds;
}

// A key sequence: command keys as their bytes, typed text as its characters.
class Keys {
 public:
  // Enter and WithRecords are both 0, and position tells them apart: the first byte of a sequence
  // chooses the table. The iterators copy such zero bytes, where a C string would end.
  Keys(std::initializer_list<uint8_t> keys) : bytes_(keys.begin(), keys.end()) {}
  Keys& Then(std::initializer_list<uint8_t> keys) {
    bytes_.append(keys.begin(), keys.end());
    return *this;
  }
  // The text must not hold characters below 20h, since the fuzz target would take them for command
  // keys.
  Keys& Typed(const std::string& text) {
    bytes_ += text;
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// These values index the sessions array in the fuzz target, so both must keep the same order.
constexpr uint8_t WithRecords = 0;
constexpr uint8_t EmptyTable = 1;
constexpr uint8_t FoxPro = 2;
constexpr uint8_t Utf8 = 3;

std::vector<Seed> KeySeeds() {
  // The first seed, for example, becomes the bytes 00 00 61 62 63 00 0B: table 0, Enter, abc,
  // Enter, F10. Each sequence ends with F10, the key that leaves the editor.
  const std::pair<const char*, Keys> seeds[] = {
      {"edit_text", Keys{WithRecords, Enter}.Typed("abc").Then({Enter, F10})},
      {"edit_number", Keys{WithRecords, Right, Enter, Backspace}.Typed("-12.5").Then({Enter, F10})},
      {"edit_date", Keys{WithRecords, Right, Right, Enter}.Typed("12x31x99").Then({Enter, F10})},
      {"edit_logical", Keys{WithRecords, End, Home, Right, Right, Right, Enter}.Typed("t").Then({Enter, F10})},
      {"memo_picture", Keys{WithRecords, Right, Right, Right, Right, Enter, Enter, Right, Enter, Enter, F10}},
      {"long_note", Keys{WithRecords, End, Left, Left, Enter, Enter, F10}},
      {"help_info_fields", Keys{WithRecords, F1, Esc, F3, Esc, F2, Down, End, Up, Home, Esc, F10}},
      {"go_to", Keys{WithRecords, F5}
                    .Typed("20")
                    .Then({Enter, F5})
                    .Typed("$A")
                    .Then({Enter, F5})
                    .Typed("-1")
                    .Then({Enter, F10})},
      {"search", Keys{WithRecords, F7}.Typed("R2").Then({Enter, F7, Enter, F7}).Typed("zz").Then({Enter, Enter, F10})},
      {"delete_append", Keys{WithRecords, F8, Down, F8, F8, F9, F9, Enter}.Typed("new").Then({Enter, F10})},
      {"browse_record", Keys{WithRecords, F4, PgDn, Down, End, F4, CtrlEnd, PgUp, CtrlHome, F10}},
      {"empty_table",
       Keys{EmptyTable, Enter, Esc, F8, Esc, F5, Esc, F7, Esc, CtrlEnd, F9, Enter}.Typed("x").Then({Enter, F10})},
      {"memo_window", Keys{WithRecords, Right, Right, Right, Right, Enter, PgDn, PgDn, Down, End, Up, Home, Esc, F10}},
      {"find_next", Keys{WithRecords, F7}.Typed("1").Then({Enter, ShiftF7, ShiftF7, Down, ShiftF7, Enter, F10})},
      {"find_next_first", Keys{WithRecords, ShiftF7}.Typed("R2").Then({Enter, ShiftF7, F10})},
      {"foxpro_integer", Keys{FoxPro, Right, Enter, Backspace}.Typed("-77").Then({Enter, F10})},
      {"foxpro_currency", Keys{FoxPro, Right, Right, Enter, End}.Typed(".5").Then({Enter, F10})},
      {"foxpro_double", Keys{FoxPro, Right, Right, Right, Enter, Home}.Typed("1e3").Then({Enter, F10})},
      {"foxpro_date_time", Keys{FoxPro, Right, Right, Right, Right, Enter}.Typed("12311999235959").Then({Enter, F10})},
      {"foxpro_date_time_blank", Keys{FoxPro, Down, Right, Right, Right, Right, Enter, CtrlU, Enter, F10}},
      {"foxpro_autoincrement_memo", Keys{FoxPro, End, Left, Left, Left, Enter, Esc, Left, Enter, PgDn, End, Esc, F10}},
      {"foxpro_long_field",
       Keys{FoxPro, End, Left, Left, Enter, End}.Typed("tail").Then({Home, CtrlRight, Del, Enter, F10})},
      {"foxpro_null", Keys{FoxPro, Down, Down, End, Left, Enter, Esc, F4, F10}},
      {"utf8_long_field", Keys{Utf8, Right, Enter, End, Left, Left}.Typed("\xE2\xA5").Then({Backspace, Enter, F10})},
      {"utf8_name", Keys{Utf8, Enter, End}.Typed("\xA0\xA1 ab").Then({Enter, F10})},
      {"utf8_cut_text", Keys{Utf8, Down, Down, Down, Down, Down, Enter, Esc, F10}},
      {"utf8_memo_search", Keys{Utf8, End, Enter, PgDn, Esc, F7}.Typed("\xE2\xA5").Then({Enter, ShiftF7, F10})},
      {"utf8_date", Keys{Utf8, Right, Right, Right, Enter, CtrlU}.Typed("010199").Then({Enter, F10})},
  };
  std::vector<Seed> named;
  for (const auto& [name, keys] : seeds) named.emplace_back(name, keys.Bytes());
  return named;
}

bool WriteSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds, const std::string& suffix) {
  std::error_code error;
  // The error is not looked at here, because a folder that could not be made shows up below when
  // the first file fails to open.
  std::filesystem::create_directories(folder, error);
  for (const auto& [name, bytes] : seeds) {
    // Binary mode keeps the line-end bytes inside seeds as they are, and trunc drops the rest of a
    // longer file from an earlier run.
    std::ofstream out(folder / ("seed_" + name + suffix), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so the test after it covers a failed open, write
    // or flush alike.
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_seed_corpus: cannot write into %s\n", folder.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seed_corpus TABLES_DIR KEYS_DIR\n");
    return 2;
  }
  // If the tables cannot be written, the key seeds are not tried.
  const bool written = WriteSeeds(argv[1], TableSeeds(), ".dbf") && WriteSeeds(argv[2], KeySeeds(), "");
  return written ? 0 : 1;
}
