// The boot screens on the real screen: the real binding and widgets over the fake UEFI's 1024 x 768
// display, with the driver's strings. Writes one PNG per screen and language (English and the two
// whose texts run longest) into the directory named by VORN_POPUP_PICTURES, or the working
// directory, so a person can look at them; the test checks that each screen draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gfx/glyph_cache.h"
#include "gui/frontend/boot/boot_menu_popup.h"
#include "gui/frontend/boot/boot_pages.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "tests/unit/frontend_popups/render_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"
#include "uefi/global_variable.h"

namespace {

std::vector<UINT8> DiskPath() {
  std::vector<UINT8> path = {0x04, 0x01, 42, 0};
  path.resize(42, 0);
  path.insert(path.end(), {0x7F, 0xFF, 4, 0});
  return path;
}

class BootRenderTest : public RenderScreenTest {
 protected:
  BootRenderTest() {
    gScreenWidth = 1024;
    gScreenHeight = 768;
    for (size_t i = 0; i < 3; ++i) {
      records_[i] = {};
      records_[i].OptionNumber = static_cast<UINT16>(i + 1);
      records_[i].Attributes = kLoadOptionActive;
      records_[i].Description = names_[i].data();
      records_[i].FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(path_.data());
      records_[i].FilePathSize = path_.size();
    }
    gBootOptions = records_;
    gBootOptionCount = 3;
    session_.uefi.SetVariable(u"BootOrder", gEfiGlobalVariableGuid, {2, 0, 1, 0, 3, 0});
  }
  ~BootRenderTest() override {
    ReleaseBootPages();
    gBootOptions = nullptr;
    gBootOptionCount = 0;
  }

  // Draws the screen and writes it; the share of sampled pixels that differ from the empty screen.
  double Picture(const std::string &name) {
    const std::string path = PicturePath("boot_" + name);
    return WriteRenderedScreen(session_, path);
  }

  std::vector<UINT8> path_ = DiskPath();
  std::u16string names_[3] = {u"UEFI: Vorn Test Disk, Partition 1", u"UEFI: USB Drive", u"UEFI: Network"};
  BOOT_OPTION_INFO records_[3] = {};
};

TEST_F(BootRenderTest, EveryBootScreenDrawsOnTheScreen) {
  for (const char *language : {"en-US", "de-DE", "ru-RU", "ja-JP"}) {
    Language(language);
    const std::string suffix = std::string("_") + language;
    ReleaseBootPages();
    BuildStartPage();
    BuildBootPage();
    BuildBbsMenuPage();
    gPageRootNode = gStartPageRoot;
    ShowItemTree(gStartPageRoot, nullptr);
    EXPECT_GT(Picture("start" + suffix), 0.5);
    ShowBootPage(nullptr, nullptr);
    EXPECT_GT(Picture("boot_order" + suffix), 0.5);
    ShowBbsMenuPage(nullptr, nullptr);
    EXPECT_GT(Picture("bbs_menu" + suffix), 0.5);
    OpenBootMenuPopup();
    ASSERT_NE(gBootMenuPopupRoot, nullptr);
    EXPECT_GT(Picture("boot_menu_popup" + suffix), 0.5);
  }
}

}  // namespace
