// The front-end's modal pop-up state.
#include "gui/toolkit/widgets/modal_state.h"

BOOLEAN gModalPopupActive = FALSE;
UINT16 gListPopupChosenRow = 0;
UINT8 gListPopupAnswer = 0;
