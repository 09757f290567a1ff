// The pop-up fixture for pages drawn on a screen: the driver's own strings are published, so that
// messages read as the user reads them, and a screen element of the given size is attached to the
// compositor for the page's widgets.
#pragma once

#include "gui/toolkit/element.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

namespace popups_test {

class ScreenPopupsTest : public PopupsTest {
 protected:
  // Call from SetUp after PopupsTest::SetUp, under ASSERT_NO_FATAL_FAILURE.
  void OpenScreen(INT32 width, INT32 height);
  // Call from TearDown before PopupsTest::TearDown.
  void CloseScreen();

  CElement *screen_ = nullptr;
};

}  // namespace popups_test
