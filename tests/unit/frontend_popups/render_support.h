// What the host renders of the front-end's screens share: the typeface that covers all nine languages,
// and the neighbours a picture needs but never exercises (item events, the password encoding, the
// language list of the three pictured languages), each weak so that a linked module wins.
#pragma once

#include <string>

#include "gfx/typeface.h"

namespace gui_test {
class Session;
}

gfx::Ref<gfx::Typeface> WideTypeface();

// Settles the screen, writes the compositor's picture to path (a PNG), and gives the share of sampled pixels
// that differ from the empty screen.
double WriteRenderedScreen(gui_test::Session &session, const std::string &path);
