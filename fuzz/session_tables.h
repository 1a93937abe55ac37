// The small valid tables fuzz_key_session runs the program on, each with
// the memo file beside it and, for one, a .cpg file; the seeds of the table
// target start from them too.
#pragma once

#include <string>

#include "tools/dbf_builder.h"

struct SessionFiles {
  DbfBuilder Table;
  std::string MemoSuffix;    // "dbt" or "fpt"
  std::string Memo;          // the memo file's bytes
  std::string CodePageFile;  // the .cpg file's text; none when empty
};

// Every dBASE type the editor treats apart, including a text too long for
// its dialog and a number wider than the number dialog; one record deleted,
// one with zero bytes in its fields; memos in a dBASE III .dbt file. With
// no records when withRecords is false.
SessionFiles DbaseSession(bool withRecords);

// FoxPro's binary fields (I, Y, B, T, + and a null field with its
// _NullFlags), a memo with a 4-byte pointer into an .fpt file and a
// character field of 300 bytes; header byte 29 says code page 1252.
SessionFiles FoxProSession();

// A UTF-8 table (its .cpg file says so) with Cyrillic text, a character
// field of 400 bytes, a dBASE IV memo file and one text cut inside a
// character.
SessionFiles Utf8Session();
