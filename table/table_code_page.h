// Which code page a table's text is in, and where that came from. The
// first that names a code page the program has wins: the command line's
// choice, a .cpg file beside the table (GDAL and shapelib write one), the
// language driver byte of the header (byte 29); otherwise code page 866.
#pragma once

#include <cstdint>
#include <string>

#include "text/table_encoding.h"
#include "text/text_utils.h"

enum class CodePageSource : uint8_t { Option, CpgFile, LanguageDriver, Default };

struct TableCodePage {
  const TableEncoding* Encoding = nullptr;  // null until found: the default
  CodePageSource Source = CodePageSource::Default;
  bool CpgUnknown = false;             // a .cpg file was there, its text names no code page the program has
  uint8_t LanguageDriver = 0;          // header byte 29 as read
  bool LanguageDriverUnknown = false;  // byte 29 set, but to no code page the program has
};

// The .cpg file beside a table as the program reads it: the companion file
// (companion_files.h) with the extension .cpg in any case; its first 64
// bytes without a UTF-8 byte order mark and without the blanks and line ends
// around the name.
struct CodePageFile {
  std::string Path;  // empty: there is none, or it does not open
  std::string Text;  // the name it gives
};
CodePageFile ReadCodePageFile(const std::string& tablePath);

// option: the command line's encoding, null when none was given.
// tablePath: the table's file name, for its .cpg file (ReadCodePageFile).
TableCodePage FindTableCodePage(const TableEncoding* option, const std::string& tablePath, uint8_t languageDriver);

// What F3 shows, at most 25 characters: "1251 (byte 29 C9h)", "UTF-8
// (.cpg)", "866 (option)", "866 (default)", "866 (byte 29 7Fh unknown)"...
Text CodePageReport(const TableCodePage& codePage);
