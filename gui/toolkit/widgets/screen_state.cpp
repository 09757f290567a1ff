// The screen's rest flag, set by default.
#include "gui/toolkit/widgets/screen_state.h"

BOOLEAN gScreenSettled = TRUE;
