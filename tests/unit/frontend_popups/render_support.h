// What the host renders of the front-end's screens share: the typeface that covers all nine languages,
// and the neighbours a picture needs but never exercises (item events, the password encoding, the
// language list of the three pictured languages), each weak so that a linked module wins.
#pragma once

#include "gfx/typeface.h"

gfx::Ref<gfx::Typeface> WideTypeface();
