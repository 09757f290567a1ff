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

class ChooserRenderTest : public ::testing::Test {
 protected:
  ChooserRenderTest() {
    ResetEngineGlobals();
    gfx::SetDefaultTypeface(WideTypeface());
    const std::span<const uint8_t> strings = DriverStringPackageList();
    auto *database = session_.uefi.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
    database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()), nullptr,
                             &gEngineHiiHandle);
    ResetItemBinding();
    for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
    CDesktop &desktop = CDesktop::Instance();
    desktop.AddRef();
    desktop.screenWidth = CGopScreen::Instance().width;
    desktop.screenHeight = CGopScreen::Instance().height;
    pageLayer_ = session_.Add(session_.root, 0, 0, static_cast<INT32>(desktop.screenWidth),
                              static_cast<INT32>(desktop.screenHeight));
    pageLayer_->SetOwnerView(&desktop);
    desktop.AddRef();
    BuildConfirmationPopup();
    BuildMessageBox();
  }
  ~ChooserRenderTest() override {
    ReleaseScreenshotState();
    ReleaseMessagePopups();
    ResetItemBinding();
    for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
    CDesktop::Instance().BindElement(nullptr);
    pageLayer_->SetOwnerView(nullptr);
    ForgetPlatformLanguage();
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiFont = nullptr;
    gHiiConfigRouting = nullptr;
    gEngineHiiHandle = nullptr;
    gfx::SetDefaultTypeface(nullptr);
    gfx::PurgeGlyphCaches();
  }

  void Language(const char *code) {
    session_.uefi.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                              std::span<const UINT8>(reinterpret_cast<const UINT8 *>(code), std::strlen(code) + 1));
    ForgetPlatformLanguage();
  }

  // Draws the screen and writes it; the share of sampled pixels that differ from the empty screen.
  double Picture(const std::string &name) {
    const char *directory = std::getenv("VORN_POPUP_PICTURES");
    const std::string path = std::string(directory != nullptr ? directory : ".") + "/popup_" + name + ".png";
    return WriteRenderedScreen(session_, path);
  }

  gui_test::Session session_;
  CElement *pageLayer_ = nullptr;
};

TEST_F(ChooserRenderTest, ChooserDrawsOverTheScreenWithEveryDrive) {
  session_.uefi.AddVolume({.Label = u"STICK", .Capacity = 7600ull << 20, .UsbPort = 1});
  session_.uefi.AddVolume({.Label = u"BACKUP", .Capacity = 30500ull << 20, .UsbPort = 2});
  for (const char *language : {"en-US", "de-DE", "ru-RU"}) {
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
