/*
 * Prepares the fake screen that front-end renders draw on, and turns the result into a PNG and a
 * number. The fixture's constructor loads the driver's strings, sets the typeface and lays one
 * page layer over the desktop; its destructor clears the process-wide state that the next test
 * would otherwise inherit. Between the two, a test picks a language, shows its screen and has it
 * drawn and measured. The weak functions at the end stand in for neighbours that the widgets and
 * texts refer to.
 */
#include "tests/unit/frontend_popups/render_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "data/string_data.h"
#include "engine/core/boot/language_list.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gfx/glyph_cache.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_message.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "tests/unit/gui_toolkit/font_support.h"
#include "tests/unit/gui_toolkit/support.h"
#include "tests/unit/widgets_values/png_io.h"
#include "uefi/base.h"
#include "uefi/global_variable.h"

// The typeface that covers all nine languages.
gfx::Ref<gfx::Typeface> WideTypeface() {
  return gui_test::FileTypeface(VORN_TEST_FONT);
}

// The PNG comes from the compositor's back buffer, the share from the fake display, so the passes
// have to run before both are read. A failed write marks the test as failed but still returns the
// share.
double WriteRenderedScreen(gui_test::Session &session, const std::string &path) {
  session.Settle();
  for (int i = 0; i < 6; ++i) session.manager.RunModalPass();
  EXPECT_TRUE(widget_test::WritePng(CCompositor::Instance().BackBuffer(), path)) << path;
  // The display keeps no alpha: the ground is the background's colour alone.
  return gui_test::SampledShareUnlike(session.uefi.Display(), gui_test::kBackground & 0xFFFFFF);
}

RenderScreenTest::RenderScreenTest() {
  ResetEngineGlobals();
  gfx::SetDefaultTypeface(WideTypeface());
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = session_.uefi.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  // Fills gEngineHiiHandle, the handle of the engine's string package list, so it has to come
  // after the globals are reset.
  database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()), nullptr,
                           &gEngineHiiHandle);
  ResetItemBinding();
  for (auto &timer : CTimerService::Instance().elementTimers) timer = {};
  CDesktop &desktop = CDesktop::Instance();
  desktop.AddRef();
  // The size is set before the page layer is added, as the layer takes its width and height from
  // the desktop.
  desktop.screenWidth = CGopScreen::Instance().width;
  desktop.screenHeight = CGopScreen::Instance().height;
  pageLayer_ = session_.Add(session_.root, 0, 0, static_cast<INT32>(desktop.screenWidth),
                            static_cast<INT32>(desktop.screenHeight));
  pageLayer_->SetOwnerView(&desktop);
  desktop.AddRef();
}

// Runs after a derived fixture's destructor but before session_ is destroyed, so the pop-ups and
// the desktop can still let go of their elements here.
RenderScreenTest::~RenderScreenTest() {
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

void RenderScreenTest::Language(const char *code) {
  session_.uefi.SetVariable(u"PlatformLang", gEfiGlobalVariableGuid,
                            std::span<const UINT8>(reinterpret_cast<const UINT8 *>(code), std::strlen(code) + 1));
  // Without this the next text could still come out in the language remembered from before.
  ForgetPlatformLanguage();
}

std::string RenderScreenTest::PicturePath(const std::string &file) {
  const char *directory = std::getenv("VORN_SCREENSHOT_DIR");
  // VORN_SCREENSHOT_DIR wins when both are set. With neither, "popup_list_en-US" becomes
  // "./popup_list_en-US.png".
  if (directory == nullptr) directory = std::getenv("VORN_POPUP_PICTURES");
  return std::string(directory != nullptr ? directory : ".") + "/" + file + ".png";
}

// Widgets report here; the pictures need no reaction. Nothing is encoded either.
// Each is weak, so that the module itself wins where a build links it.
__attribute__((weak)) void HandleItemEvent(void *, void *, void *) {}
// Hands back the caller's own buffer unchanged, not a new one.
__attribute__((weak)) CHAR16 *EncodePassword(CHAR16 *password, UINTN) {
  return password;
}
// The engine's language list, which run-time texts are written in: the languages pictured.
LANGUAGE_INFO *GetLanguageList(UINTN *Count);
__attribute__((weak)) LANGUAGE_INFO *GetLanguageList(UINTN *Count) {
  // The tables are static, so the returned list stays valid after the call and is not the caller's
  // to free. Each code has 5 letters and a terminator, which fills its 6 places.
  static CHAR8 ascii[4][6] = {"en-US", "de-DE", "ru-RU", "ja-JP"};
  static CHAR16 unicode[4][6] = {u"en-US", u"de-DE", u"ru-RU", u"ja-JP"};
  static LANGUAGE_INFO languages[4] = {{ascii[0], unicode[0], unicode[0], 0},
                                       {ascii[1], unicode[1], unicode[1], 0},
                                       {ascii[2], unicode[2], unicode[2], 0},
                                       {ascii[3], unicode[3], unicode[3], 0}};
  *Count = 4;
  return languages;
}
__attribute__((weak)) const LANGUAGE_INFO *EngineLanguages(UINTN *Count) {
  return GetLanguageList(Count);
}
