// The special-action table while the build has no front-end: no action has a handler.
#include "frontend.h"

const SPECIAL_ACTION_ENTRY gSpecialActionTable[] = {{kSpecialActionTableEnd, nullptr}};
