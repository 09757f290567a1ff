// The special-action table while the build has no front-end: no action has a handler.
#include "engine/core/frontend_seam/seam_fallback.h"
#include "frontend.h"

VORN_SEAM_FALLBACK extern const SPECIAL_ACTION_ENTRY gSpecialActionTable[] = {{kSpecialActionTableEnd, nullptr}};
