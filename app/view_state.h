// Which record and field are current and which view is shown.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

extern int32_t RecordNo;  // current record, from 1 (0 in an empty table after PgDn or Ctrl-End)
extern uint16_t FieldNo;  // current field, from 1
extern bool BrowseMode;   // true: records as rows; false: one record's fields as rows
extern Text SearchText;   // the last search, offered again by the next one
