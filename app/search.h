// F7 searches the records for a text; F5 goes to a record by number.
#pragma once

#include <cstdint>

#include "text/text_utils.h"

void SearchBase();
void GoToRecord();
