// The language driver bytes of dBASE IV, FoxPro and Visual FoxPro, and the
// ESRI "ANSI" byte.
#include "table/language_drivers.h"

namespace {

struct DriverEntry {
  uint8_t Byte;
  const char* CodePage;
  const char* Meaning;
};

constexpr DriverEntry Drivers[] = {
    {0x01, "437", "US MS-DOS"},
    {0x02, "850", "international MS-DOS"},
    {0x03, "1252", "Windows ANSI"},
    {0x04, "10000", "standard Macintosh"},
    {0x08, "865", "Danish OEM"},
    {0x09, "437", "Dutch OEM"},
    {0x0A, "850", "Dutch OEM"},
    {0x0B, "437", "Finnish OEM"},
    {0x0D, "437", "French OEM"},
    {0x0E, "850", "French OEM"},
    {0x0F, "437", "German OEM"},
    {0x10, "850", "German OEM"},
    {0x11, "437", "Italian OEM"},
    {0x12, "850", "Italian OEM"},
    {0x13, "932", "Japanese Shift-JIS"},
    {0x14, "850", "Spanish OEM"},
    {0x15, "437", "Swedish OEM"},
    {0x16, "850", "Swedish OEM"},
    {0x17, "865", "Norwegian OEM"},
    {0x18, "437", "Spanish OEM"},
    {0x19, "437", "English OEM (Britain)"},
    {0x1A, "850", "English OEM (Britain)"},
    {0x1B, "437", "English OEM (US)"},
    {0x1C, "863", "French OEM (Canada)"},
    {0x1D, "850", "French OEM"},
    {0x1F, "852", "Czech OEM"},
    {0x22, "852", "Hungarian OEM"},
    {0x23, "852", "Polish OEM"},
    {0x24, "860", "Portuguese OEM"},
    {0x25, "850", "Portuguese OEM"},
    {0x26, "866", "Russian OEM"},
    {0x37, "850", "English OEM (US)"},
    {0x40, "852", "Romanian OEM"},
    {0x4D, "936", "Chinese GBK"},
    {0x4E, "949", "Korean"},
    {0x4F, "950", "Chinese Big5"},
    {0x50, "874", "Thai"},
    {0x57, "", "ANSI, the system's Windows code page (ESRI)"},
    {0x58, "1252", "Western European ANSI"},
    {0x59, "1252", "Spanish ANSI"},
    {0x64, "852", "Eastern European MS-DOS"},
    {0x65, "866", "Russian MS-DOS"},
    {0x66, "865", "Nordic MS-DOS"},
    {0x67, "861", "Icelandic MS-DOS"},
    {0x68, "895", "Kamenicky (Czech) MS-DOS"},
    {0x69, "620", "Mazovia (Polish) MS-DOS"},
    {0x6A, "737", "Greek MS-DOS"},
    {0x6B, "857", "Turkish MS-DOS"},
    {0x6C, "863", "French-Canadian MS-DOS"},
    {0x78, "950", "Taiwan Big5"},
    {0x79, "949", "Hangul"},
    {0x7A, "936", "PRC GBK"},
    {0x7B, "932", "Japanese Shift-JIS"},
    {0x7C, "874", "Thai Windows"},
    {0x7D, "1255", "Hebrew Windows"},
    {0x7E, "1256", "Arabic Windows"},
    {0x86, "737", "Greek OEM"},
    {0x87, "852", "Slovenian OEM"},
    {0x88, "857", "Turkish OEM"},
    {0x96, "10007", "Russian Macintosh"},
    {0x97, "10029", "Eastern European Macintosh"},
    {0x98, "10006", "Greek Macintosh"},
    {0xC8, "1250", "Eastern European Windows"},
    {0xC9, "1251", "Russian Windows"},
    {0xCA, "1254", "Turkish Windows"},
    {0xCB, "1253", "Greek Windows"},
    {0xCC, "1257", "Baltic Windows"},
};

}  // namespace

LanguageDriver LanguageDriverOf(uint8_t byte29) {
  if (byte29 == 0) return {true, "", "not given"};
  for (const DriverEntry& entry : Drivers) {
    if (entry.Byte == byte29) return {true, entry.CodePage, entry.Meaning};
  }
  return {};
}
