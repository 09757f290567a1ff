// The profile page and the update tool's page on the real screen: the real binding and widgets over the fake
// UEFI's 1024 x 768 display, with the driver's strings, in four languages. Writes one PNG per page and language
// into the directory named by VORN_SCREENSHOT_DIR (`make screenshots`), VORN_POPUP_PICTURES, or the working
// directory, so a person can look at them; the test itself checks that the pages draw.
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
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/profiles/user_profile.h"
#include "gui/frontend/update/firmware_image.h"
#include "gui/frontend/update/qv_flash.h"
#include "gui/frontend/update/qv_flash_state.h"
#include "frontend.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_actions.h"
#include "gui/frontend/popups_date_time.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popup_tree.h"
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
#include "gui/toolkit/widgets/list_box.h"
#include "tests/unit/frontend_popups/render_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"
#include "uefi/global_variable.h"

namespace {

class PageRenderTest : public RenderScreenTest {
 protected:
  PageRenderTest() {
    BuildConfirmationPopup();
    BuildMessageBox();
  }
  ~PageRenderTest() override {
    ReleaseUserProfilePage();
    ReleaseQvFlash();
    FreeFileSystemList();
    ResetFlashDriverState();
  }

  // Draws the screen and writes it; the share of sampled pixels that differ from the empty screen.
  double Picture(const std::string &name) {
    const std::string path = PicturePath(name);
    return WriteRenderedScreen(session_, path);
  }
};

// The running firmware's record, as the board's flash driver keeps it.
struct RunningFlash {
  FLASH_UPDATE_PROTOCOL Protocol{};
  UINT8 Info[kFlashInfoMinimumSize]{};
  const char *Model = "VORN X570 PRO";
  const char *Major = "42";
  const char *Minor = "04";
  const char *Date = "11/30/2018";
  RunningFlash() {
    Protocol.FlashInfo = Info;
    std::memcpy(Info + kFlashInfoModel, &Model, sizeof(Model));
    std::memcpy(Info + kFlashInfoVersionMajor, &Major, sizeof(Major));
    std::memcpy(Info + kFlashInfoVersionMinor, &Minor, sizeof(Minor));
    std::memcpy(Info + kFlashInfoDate, &Date, sizeof(Date));
  }
};

TEST_F(PageRenderTest, TheProfileAndUpdatePagesDrawInEveryLength) {
  RunningFlash flash;
  session_.uefi.Install(gFlashUpdateProtocolGuid, &flash.Protocol);
  auto &stick = session_.uefi.AddVolume({.Label = u"STICK", .Capacity = 7600ull << 20, .UsbPort = 1});
  stick.MakeDirectory(u"\\PROFILES");
  stick.WriteFile(u"\\gaming.CMO", std::vector<UINT8>(475));
  stick.WriteFile(u"\\quiet.CMO", std::vector<UINT8>(475));
  stick.WriteFile(u"\\X570PRO-4301.CAP", std::vector<UINT8>(4194816));
  for (const char *language : {"en-US", "de-DE", "ru-RU", "ja-JP"}) {
    Language(language);
    ASSERT_EQ(ScanFileSystems(), EFI_SUCCESS);
    OpenUserProfilePage();
    ASSERT_NE(UserProfilePageRoot(), nullptr);
    ShowItemTree(UserProfilePageRoot(), nullptr);
    EXPECT_GT(Picture(std::string("user-profile-") + language), 0.5) << "the page covers the screen";
    ReleaseUserProfilePage();

    ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);
    EXPECT_GT(Picture(std::string("update-page-") + language), 0.5);
    ReleaseQvFlash();
  }
}

// The rows a page's folder list shows on the screen.
UINT32 ShownRows(ITEM_NODE *root, UINT32 row) {
  ITEM_NODE *node = root != nullptr ? FindNodeByRowId(root, row) : nullptr;
  auto *list = node != nullptr ? static_cast<CListBox *>(node->Widget) : nullptr;
  return list != nullptr ? list->RowCount() : 0;
}

// A folder list filled again on screen (after a save, or a folder entered) shows its new rows: its new widget
// asks the list for them.
TEST_F(PageRenderTest, AFolderListFilledAgainShowsItsNewRows) {
  RunningFlash flash;
  session_.uefi.Install(gFlashUpdateProtocolGuid, &flash.Protocol);
  auto &stick = session_.uefi.AddVolume({.Label = u"STICK", .UsbPort = 1});
  stick.MakeDirectory(u"\\IMAGES");
  stick.WriteFile(u"\\IMAGES\\new.cap", std::vector<UINT8>(64));
  stick.WriteFile(u"\\old.CMO", std::vector<UINT8>(16));
  ASSERT_EQ(ScanFileSystems(), EFI_SUCCESS);

  OpenUserProfilePage();
  ShowItemTree(UserProfilePageRoot(), nullptr);
  ASSERT_EQ(ShownRows(UserProfilePageRoot(), kProfileRowFolderList), 2u);  // IMAGES, old.CMO
  stick.WriteFile(u"\\saved.CMO", std::vector<UINT8>(16));
  FillProfileFolderList();
  EXPECT_EQ(ShownRows(UserProfilePageRoot(), kProfileRowFolderList), 3u);
  ReleaseUserProfilePage();

  ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);
  ASSERT_EQ(ShownRows(gQv.PageRoot, kQvRowFolderList), 1u);  // IMAGES
  ASSERT_EQ(ChooseQvFlashEntry(0), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(gQv.Path), u"fs0:\\IMAGES\\");
  EXPECT_EQ(ShownRows(gQv.PageRoot, kQvRowFolderList), 1u);  // new.cap (no ".." in the fake's folders)
  ReleaseQvFlash();
}

}  // namespace
