// Finding a table's code page: option, .cpg file, byte 29, default.
#include "table/table_code_page.h"

#include <string_view>

#include "platform/dos_file.h"
#include "table/calendar.h"
#include "table/companion_files.h"

namespace {

constexpr uint16_t CpgBytesRead = 64;

// A code page as its users know it: DOS, Windows and Mac pages by number
// ("866", "1251"), the others by their own names ("UTF-8", "KOI8-R",
// "ISO-8859-2"), which are their whole names in the table of pages.
Text ShortName(const TableEncoding& encoding) {
  if (encoding.IsUtf8()) return "UTF-8";
  if (encoding.Name[0] < '0' || encoding.Name[0] > '9') return encoding.Name;
  return std::to_string(encoding.Number);
}

}  // namespace

CodePageFile ReadCodePageFile(const std::string& tablePath) {
  CodePageFile cpg;
  const std::string path = FindCompanion(tablePath, "cpg");
  uint16_t handle = 0;
  if (path.empty() || !DosOpen(path.c_str(), DosAccessRead, handle)) return cpg;
  char bytes[CpgBytesRead] = {};
  const uint16_t got = DosRead(handle, bytes, CpgBytesRead);
  DosClose(handle);
  std::string_view view(bytes, got);
  // A UTF-8 byte order mark, line ends and blanks around the name.
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
  while (!view.empty() && static_cast<uint8_t>(view.front()) <= ' ') view.remove_prefix(1);
  while (!view.empty() && static_cast<uint8_t>(view.back()) <= ' ') view.remove_suffix(1);
  cpg.Path = path;
  cpg.Text = std::string(view);
  return cpg;
}

TableCodePage FindTableCodePage(const TableEncoding* option, const std::string& tablePath, uint8_t languageDriver) {
  TableCodePage found;
  found.LanguageDriver = languageDriver;
  if (option != nullptr) {
    found.Encoding = option;
    found.Source = CodePageSource::Option;
    return found;
  }
  const CodePageFile cpg = ReadCodePageFile(tablePath);
  if (!cpg.Path.empty()) {
    if (const TableEncoding* named = EncodingNamed(cpg.Text)) {
      found.Encoding = named;
      found.Source = CodePageSource::CpgFile;
      return found;
    }
    found.CpgUnknown = true;
  }
  if (languageDriver != 0) {
    if (const TableEncoding* documented = EncodingOfNumber(CodePageOfLanguageDriver(languageDriver))) {
      found.Encoding = documented;
      found.Source = CodePageSource::LanguageDriver;
      return found;
    }
    found.LanguageDriverUnknown = true;
  }
  found.Encoding = EncodingOfNumber(DefaultCodePage());
  found.Source = CodePageSource::Default;
  return found;
}

Text CodePageReport(const TableCodePage& codePage) {
  // Before a table is opened the code page is the default.
  const Text name = ShortName(codePage.Encoding != nullptr ? *codePage.Encoding : *EncodingOfNumber(DefaultCodePage()));
  switch (codePage.Source) {
    case CodePageSource::Option:
      return name + " (option)";
    case CodePageSource::CpgFile:
      return name + " (.cpg)";
    case CodePageSource::LanguageDriver:
      if (codePage.CpgUnknown) return name + " (29 " + HexByte(codePage.LanguageDriver) + ", bad .cpg)";
      return name + " (byte 29 " + HexByte(codePage.LanguageDriver) + ")";
    case CodePageSource::Default:
      break;
  }
  if (codePage.CpgUnknown) return name + (codePage.LanguageDriverUnknown ? " (.cpg, 29 unknown)" : " (.cpg unknown)");
  if (codePage.LanguageDriverUnknown) return name + " (byte 29 " + HexByte(codePage.LanguageDriver) + " unknown)";
  return name + " (default)";
}
