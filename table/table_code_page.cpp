// Finding a table's code page: option, .cpg file, byte 29, default.
#include "table/table_code_page.h"

#include <string_view>

#include "platform/dos_file.h"

namespace {

constexpr uint16_t CpgBytesRead = 64;

// The table's name up to the extension of its last component.
std::string BaseNameOf(const std::string& tablePath) {
  const size_t slash = tablePath.rfind('/');
  const size_t dot = tablePath.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return hasExtension ? tablePath.substr(0, dot) : tablePath;
}

// The .cpg file's first bytes, trimmed; false when there is none.
bool ReadCpgText(const std::string& tablePath, std::string& text) {
  const std::string base = BaseNameOf(tablePath);
  for (int casing = 0; casing < 8; ++casing) {
    std::string name = base + ".";
    const char* letters[2] = {"cpg", "CPG"};
    for (int i = 0; i < 3; ++i) name += letters[(casing >> i) & 1][i];
    uint16_t handle = 0;
    if (name.find('\0') != std::string::npos || !DosOpen(name.c_str(), DosAccessRead, handle)) continue;
    char bytes[CpgBytesRead] = {};
    const uint16_t got = DosRead(handle, bytes, CpgBytesRead);
    DosClose(handle);
    std::string_view view(bytes, got);
    // A UTF-8 byte order mark, line ends and blanks around the name.
    if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    while (!view.empty() && static_cast<uint8_t>(view.front()) <= ' ') view.remove_prefix(1);
    while (!view.empty() && static_cast<uint8_t>(view.back()) <= ' ') view.remove_suffix(1);
    text = std::string(view);
    return true;
  }
  return false;
}

const char HexDigits[] = "0123456789ABCDEF";

Text HexByte(uint8_t byte) { return Text{HexDigits[byte >> 4], HexDigits[byte & 15], 'h'}; }

Text ShortName(const TableEncoding& encoding) {
  if (encoding.IsUtf8()) return "UTF-8";
  if (encoding.Number > 28590 && encoding.Number <= 28606) return "8859-" + std::to_string(encoding.Number - 28590);
  return std::to_string(encoding.Number);
}

}  // namespace

TableCodePage FindTableCodePage(const TableEncoding* option, const std::string& tablePath, uint8_t languageDriver) {
  TableCodePage found;
  found.LanguageDriver = languageDriver;
  if (option != nullptr) {
    found.Encoding = option;
    found.Source = CodePageSource::Option;
    return found;
  }
  std::string cpgText;
  if (ReadCpgText(tablePath, cpgText)) {
    if (const TableEncoding* named = EncodingNamed(cpgText)) {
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
