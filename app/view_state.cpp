// The view state's globals.
#include "app/view_state.h"

int32_t RecordNo = 1;
uint16_t FieldNo = 1;
bool BrowseMode = true;
Text SearchText;
