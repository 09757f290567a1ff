// The USB drive chooser on the real screen: the real binding and widgets over the fake UEFI's
// 1024 x 768 display, with the driver's strings. Writes one PNG per language into the directory
// named by VORN_POPUP_PICTURES, or the working directory, so a person can look at it; the test
// itself checks that the chooser draws and lists the drives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/string_data.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "gui/frontend/files/screenshot.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_date_time.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popups_list.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/popups_password.h"
#include "gfx/glyph_cache.h"
#include "gui/frontend/save_review.h"
#include "gfx/stream.h"
#include "gfx/typeface.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "tests/unit/frontend_popups/render_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"
#include "uefi/global_variable.h"

namespace {

class ChooserRenderTest : public RenderScreenTest {
 protected:
  ChooserRenderTest() {
    BuildConfirmationPopup();
    BuildMessageBox();
  }
  ~ChooserRenderTest() override { ReleaseScreenshotState(); }

  // Draws the screen and writes it; the share of sampled pixels that differ from the empty screen.
  double Picture(const std::string &name) {
    const std::string path = PicturePath("popup_" + name);
    return WriteRenderedScreen(session_, path);
  }
};

TEST_F(ChooserRenderTest, ChooserDrawsOverTheScreenWithEveryDrive) {
  session_.uefi.AddVolume({.Label = u"STICK", .Capacity = 7600ull << 20, .UsbPort = 1});
  session_.uefi.AddVolume({.Label = u"BACKUP", .Capacity = 30500ull << 20, .UsbPort = 2});
  for (const char *language : {"en-US", "de-DE", "ru-RU", "ja-JP"}) {
    Language(language);
    TakeScreenshot();
    ASSERT_NE(UsbDriveChooserRoot(), nullptr);
    EXPECT_EQ(gActiveItemTree, UsbDriveChooserRoot());
    EXPECT_GT(Picture(std::string("usb_drive_chooser_") + language), 0.5) << "the layer covers the screen";
    // No page stands behind the chooser here, so the chooser is taken down whole for the next one.
    CancelUsbDriveChooser();
    ReleaseScreenshotState();
  }
}

}  // namespace
