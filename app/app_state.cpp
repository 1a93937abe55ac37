// The program's one run state record.
#include "app/app_state.h"

AppState App;
