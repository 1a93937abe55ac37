// F1 help, F3 the table's facts, F2 the scrolling list of fields.
#pragma once

#include <cstdint>

void ShowHelp();
void ShowBaseInfo();
void ShowFieldsInfo();
