// What the host renders of the front-end's screens share: the screen they draw on, the typeface that
// covers all nine languages, and the neighbours a picture needs but never exercises (item events, the password
// encoding, the language list of the pictured languages), each weak so that a linked module wins.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gfx/typeface.h"
#include "tests/unit/gui_toolkit/support.h"

class CElement;

gfx::Ref<gfx::Typeface> WideTypeface();

// Settles the screen, writes the compositor's picture to path (a PNG), and gives the share of sampled pixels
// that differ from the empty screen.
double WriteRenderedScreen(gui_test::Session &session, const std::string &path);

// The screen a host render draws on: the engine's strings in the fake's database, the wide typeface, and
// the desktop over the whole screen with one page layer. A fixture derives from it, builds what it draws,
// and takes that down in its own destructor, before this one clears the rest.
class RenderScreenTest : public ::testing::Test {
 protected:
  RenderScreenTest();
  ~RenderScreenTest() override;

  // Makes code ("de-DE" ...) the platform language the next text is looked up in.
  void Language(const char *code);
  // Where a picture named file goes: the folder VORN_SCREENSHOT_DIR or VORN_POPUP_PICTURES names, else here.
  static std::string PicturePath(const std::string &file);

  gui_test::Session session_;
  CElement *pageLayer_ = nullptr;
};
