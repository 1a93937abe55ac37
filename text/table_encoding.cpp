// Table encodings: the generated single-byte pages, UTF-8, the names and
// language driver bytes that select them.
#include "text/table_encoding.h"

#include <cctype>
#include <vector>

#include "platform/assertion.h"
#include "platform/code_page.h"
#include "text/code_page_tables.h"

namespace {

// Builds the list of known encodings once, on first use, and answers lookups against it by code
// page number. Names and language driver bytes are both reduced to a number first, and
// EncodingOfNumber then searches the list. The pointers handed out point into this static list,
// which is not changed after it is built, so they stay valid and callers do not own them. The
// generated pages come first and UTF-8 last, with a null UpperHalf that makes IsUtf8 true. Reading
// and storing characters branch on that flag, after handling bytes below 80h the same way for both
// kinds.
const std::vector<TableEncoding>& AllEncodings() {
  static const std::vector<TableEncoding> all = [] {
    std::vector<TableEncoding> encodings;
    for (size_t i = 0; i < SingleBytePageCount; ++i) {
      const SingleBytePage& page = SingleBytePages[i];
      encodings.push_back({page.Number, page.Name, page.UpperHalf});
    }
    encodings.push_back({Utf8CodePage, "UTF-8", nullptr});
    return encodings;
  }();
  return all;
}

// Header byte 29 and its code page, as dBASE, FoxPro and the readers
// (GDAL, dbfread, shapelib) document them.
struct LanguageDriver {
  uint8_t Byte;
  uint16_t CodePage;
};
// Being listed here does not make a page usable: the number still has to be found by
// EncodingOfNumber, which gives null for a page the program has no table for.
constexpr LanguageDriver LanguageDrivers[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},   {0x0A, 850},  {0x0B, 437},
    {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},   {0x11, 437},   {0x12, 850},   {0x13, 932},  {0x14, 850},
    {0x15, 437},  {0x16, 850},  {0x17, 865},  {0x18, 437},   {0x19, 437},   {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},  {0x1F, 852},  {0x22, 852},  {0x23, 852},   {0x24, 860},   {0x25, 850},   {0x26, 866},  {0x37, 850},
    {0x40, 852},  {0x4D, 936},  {0x4E, 949},  {0x4F, 950},   {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},
    {0x64, 852},  {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},   {0x6A, 737},  {0x6B, 857},
    {0x6C, 863},  {0x78, 950},  {0x79, 949},  {0x7A, 936},   {0x7B, 932},   {0x7C, 874},   {0x7D, 1255}, {0x7E, 1256},
    {0x86, 737},  {0x87, 852},  {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},
    {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
};

// Upper case, without blanks, '-', '_' and '.'.
std::string NormalisedName(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    if (ch == ' ' || ch == '\t' || ch == '-' || ch == '_' || ch == '.') continue;
    // The cast keeps bytes from 80h up non-negative, since toupper is undefined for negative
    // values other than EOF. The '/' is kept, because EncodingNamed looks for "LDID/".
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return out;
}

// Decimal digits only, at most 5 of them; 0 otherwise.
uint32_t NumberOf(std::string_view digits) {
  // Five digits give at most 99999, so the sum below cannot overflow. Since 0 also means failure,
  // callers cannot tell "0" from a text that is not a number.
  if (digits.empty() || digits.size() > 5) return 0;
  uint32_t value = 0;
  for (const char ch : digits) {
    if (ch < '0' || ch > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(ch - '0');
  }
  return value;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  // The view moves only on a match, so a failed attempt leaves the text ready for the next prefix.
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

constexpr uint16_t Iso8859Base = 28590;

}  // namespace

uint16_t DefaultCodePage() { return ActiveCodePageNumber(); }

const TableEncoding* EncodingOfNumber(uint32_t number) {
  for (const TableEncoding& encoding : AllEncodings()) {
    if (encoding.Number == number) return &encoding;
  }
  return nullptr;
}

uint16_t CodePageOfLanguageDriver(uint8_t languageDriver) {
  for (const LanguageDriver& driver : LanguageDrivers) {
    if (driver.Byte == languageDriver) return driver.CodePage;
  }
  // No entry above has code page 0, so 0 clearly means that the byte is not listed.
  return 0;
}

const TableEncoding* EncodingNamed(std::string_view name) {
  const std::string normal = NormalisedName(name);
  // A view into normal, which therefore has to live as long as rest is used.
  std::string_view rest = normal;
  if (TakePrefix(rest, "LDID/")) {
    const uint32_t byte = NumberOf(rest);
    // The range is checked before the cast: 457 would otherwise wrap to 201 and select the page of
    // driver byte C9h.
    return byte <= 0xFF ? EncodingOfNumber(CodePageOfLanguageDriver(static_cast<uint8_t>(byte))) : nullptr;
  }
  if (rest == "UTF8") return EncodingOfNumber(Utf8CodePage);
  struct Alias {
    const char* Name;
    uint16_t Number;
  };
  // These are compared with the normalised name, so an entry must be in upper case without blanks,
  // '-', '_' or '.', or it would not match.
  static constexpr Alias Aliases[] = {
      {"LATIN1", 28591}, {"LATIN2", 28592},   {"LATIN9", 28605},    {"KOI8R", 20866},       {"KOI8U", 21866},
      {"MAC", 10000},    {"MACROMAN", 10000}, {"MACINTOSH", 10000}, {"MACCYRILLIC", 10007}, {"MACGREEK", 10006},
  };
  for (const Alias& alias : Aliases) {
    if (rest == alias.Name) return EncodingOfNumber(alias.Number);
  }
  // "8859_5" arrives as "88595", loses "8859" and leaves part 5, giving 28590 + 5 = 28595. This
  // comes before the plain numbers, which would take 88595 for a code page.
  if (TakePrefix(rest, "ISO8859") || TakePrefix(rest, "8859")) {
    const uint32_t part = NumberOf(rest);
    return part >= 1 && part <= 16 ? EncodingOfNumber(Iso8859Base + part) : nullptr;
  }
  // At most one prefix is taken. WINDOWS has to stand before WIN: otherwise "WINDOWS1252" would
  // leave "DOWS1252", which is not a number.
  for (const char* prefix : {"CP", "ANSI", "OEM", "WINDOWS", "WIN", "IBM", "DOS", "MS"}) {
    if (TakePrefix(rest, prefix)) break;
  }
  const uint32_t number = NumberOf(rest);
  return number == 0 ? nullptr : EncodingOfNumber(number);
}

StoredCharacter ReadStoredCharacter(const TableEncoding& encoding, std::string_view bytes) {
  DORVEX_ASSERT(!bytes.empty());
  constexpr char32_t Replacement = 0xFFFD;
  const auto first = static_cast<uint8_t>(bytes[0]);
  // This also guarantees that first - 0x80 below lies within the 128 entries of UpperHalf.
  if (first < 0x80) return {first, 1, CharacterFault::None};
  if (!encoding.IsUtf8()) {
    const char32_t codePoint = encoding.UpperHalf[first - 0x80];
    if (codePoint == 0) return {Replacement, 1, CharacterFault::NotInPage};
    return {codePoint, 1, CharacterFault::None};
  }
  // The first byte is 80h or more here, so a well-formed character takes at least two bytes and
  // length 1 can only mean a malformed one.
  const Utf8Step step = ReadUtf8(bytes);
  // All remaining bytes are counted as one character, so a caller advancing by Length reaches the
  // end.
  if (step.Length == 0) return {Replacement, bytes.size(), CharacterFault::Cut};
  // ReadUtf8 gives U+FFFD and length 1 for a malformed sequence; a stored
  // U+FFFD is three bytes long.
  if (step.Length == 1) return {Replacement, 1, CharacterFault::Malformed};
  return {step.CodePoint, step.Length, CharacterFault::None};
}

bool AppendStoredCharacter(const TableEncoding& encoding, char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
    return true;
  }
  if (encoding.IsUtf8()) {
    // Surrogates and values past 10FFFFh have no UTF-8 form, so they are refused before anything
    // is appended.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    AppendUtf8(out, codePoint);
    return true;
  }
  // The empty entries hold 0 and codePoint is at least 80h, so they cannot match. If a page held a
  // character twice, the lower byte would be used.
  for (int i = 0; i < 128; ++i) {
    if (encoding.UpperHalf[i] == codePoint) {
      out += static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool StoredTextFromUtf8(const TableEncoding& encoding, std::string_view utf8, std::string& out) {
  out.clear();
  while (!utf8.empty()) {
    const Utf8Step step = ReadUtf8(utf8);
    // Length 1 is normal for an ASCII byte and marks a malformed sequence for a higher one. A
    // U+FFFD really present in the text is three bytes long and passes on to the encoding's own
    // check.
    if (step.Length == 0 || (step.Length == 1 && static_cast<uint8_t>(utf8[0]) >= 0x80)) return false;
    if (!AppendStoredCharacter(encoding, step.CodePoint, out)) return false;
    utf8.remove_prefix(step.Length);
  }
  return true;
}
