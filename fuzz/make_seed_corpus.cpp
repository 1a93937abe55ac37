// make_seed_corpus TABLES_DIR KEYS_DIR: writes the generated seeds of both
// fuzz targets. TABLES_DIR gets small dBASE III tables, each odd in one way,
// for fuzz_open_and_draw (run_fuzzers.sh reads the real tables of
// ../shared/fixtures in place as a second corpus folder). KEYS_DIR gets key
// sequences for fuzz_key_session that reach each dialog (see
// session_key_bytes.h); the first byte chooses the table (even: with
// records, odd: empty).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fuzz/session_key_bytes.h"
#include "tools/dbf_builder.h"

namespace {

using namespace SessionByte;
using Seed = std::pair<std::string, std::string>;  // name, bytes

// Every type the program knows by name, and 30 records, the third deleted.
DbfBuilder EveryType(size_t records) {
  DbfBuilder table;
  table.Fields = {{"NAME", 'C', 10, 0}, {"PRICE", 'N', 8, 2}, {"WHEN", 'D', 8, 0},
                  {"OK", 'L', 1, 0},    {"BODY", 'M', 10, 0}, {"PIC", 'P', 10, 0}};
  for (size_t n = 1; n <= records; ++n) {
    char price[16];
    std::snprintf(price, sizeof price, "%8.2f", static_cast<double>(n));
    char date[16];
    std::snprintf(date, sizeof date, "199312%02zu", n);
    table.Records.push_back({n == 3 ? '*' : ' ', {"R" + std::to_string(n), price, date, "T", "1", "2"}});
  }
  return table;
}

std::vector<Seed> TableSeeds() {
  std::vector<Seed> seeds;
  seeds.emplace_back("every_type", EveryType(30).Bytes());
  seeds.emplace_back("empty", EveryType(0).Bytes());

  DbfBuilder noMarker = EveryType(3);
  noMarker.EndMarker = false;
  seeds.emplace_back("no_marker", noMarker.Bytes());

  DbfBuilder countBeyondFile = EveryType(2);
  countBeyondFile.OverrideLong(4, 0x7FFFFFFF);
  seeds.emplace_back("count_beyond_file", countBeyondFile.Bytes());

  // Record 2^24 + 1 of 256 bytes after a 65-byte header lies past 4 GiB.
  DbfBuilder offsetWraps;
  offsetWraps.Fields = {{"A", 'C', 255, 0}};
  offsetWraps.Records = {{' ', {"x"}}};
  offsetWraps.OverrideLong(4, (1u << 24) + 1);
  offsetWraps.OverrideWord(8, 65);
  offsetWraps.OverrideWord(10, 256);
  seeds.emplace_back("offset_wraps", offsetWraps.Bytes());

  for (const auto& [name, offset, value] :
       {std::tuple{"record_size_short", 10, 5}, std::tuple{"record_size_huge", 10, 0xFFFF},
        std::tuple{"header_huge", 8, 0xFFFF}}) {
    DbfBuilder odd = EveryType(3);
    odd.OverrideWord(static_cast<size_t>(offset), static_cast<uint16_t>(value));
    seeds.emplace_back(name, odd.Bytes());
  }

  DbfBuilder manyFields;
  manyFields.Records = {{' ', {}}};
  for (int i = 0; i < 255; ++i) {
    manyFields.Fields.push_back({"F" + std::to_string(i), "CNDLMP"[i % 6], static_cast<uint8_t>(1 + i % 20), 0});
    manyFields.Records[0].Values.push_back("x");
  }
  seeds.emplace_back("many_fields", manyFields.Bytes());

  DbfBuilder wideField;
  wideField.Fields = {{"WIDE", 'C', 255, 0}, {"N", 'N', 255, 3}};
  wideField.Records = {{' ', {std::string(255, 'w'), "1"}}};
  seeds.emplace_back("wide_field", wideField.Bytes());
  return seeds;
}

// A key sequence: command keys as their bytes, typed text as its characters.
class Keys {
 public:
  Keys(std::initializer_list<uint8_t> keys) : bytes_(keys.begin(), keys.end()) {}
  Keys& Then(std::initializer_list<uint8_t> keys) {
    bytes_.append(keys.begin(), keys.end());
    return *this;
  }
  Keys& Typed(const std::string& text) {
    bytes_ += text;
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

constexpr uint8_t WithRecords = 0;
constexpr uint8_t EmptyTable = 1;

std::vector<Seed> KeySeeds() {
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
  };
  std::vector<Seed> named;
  for (const auto& [name, keys] : seeds) named.emplace_back(name, keys.Bytes());
  return named;
}

bool WriteSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds, const std::string& suffix) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(folder / ("seed_" + name + suffix), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
  const bool written = WriteSeeds(argv[1], TableSeeds(), ".dbf") && WriteSeeds(argv[2], KeySeeds(), "");
  return written ? 0 : 1;
}
