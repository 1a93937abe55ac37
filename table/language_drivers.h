// The code page a table's language driver byte (header byte 29) names, as
// dBASE, FoxPro and the ESRI shapefile tools use it.
#pragma once

#include <cstdint>
#include <string>

struct LanguageDriver {
  bool Known = false;    // false: the byte names no language driver known here
  std::string CodePage;  // "866", "1252" ...; empty for byte 0 and ESRI's ANSI
  std::string Meaning;   // "Russian MS-DOS", "not given" ...
};

LanguageDriver LanguageDriverOf(uint8_t byte29);
