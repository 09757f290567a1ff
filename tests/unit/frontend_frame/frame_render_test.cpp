// The Advanced-mode frame drawn on the fake's 1024 x 768 screen, with the board's pictures and
// monitor: the picture is written beside the test binary (frame_render.png) so that it can be
// looked at, and a few pixels are checked where the design puts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/base/image_set.h"
#include "board/base/sensors/board_monitor.h"
#include "data/string_data.h"
#include "data/theme/theme.h"
#include "engine/core/engine_globals.h"
#include "engine/forms/setup_data_lists.h"
#include "gfx/typeface.h"
#include "gui/frontend/advanced_frame.h"
#include "gui/frontend/advanced_pages.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_language_led.h"
#include "gui/frontend/run_screens.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_label.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/widgets/page_container.h"
#include "protocols/setup_bridge.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/hii.h"

namespace {

// The formset that owns the page titles has a package list of its own, separate from the driver's
// strings, so title tokens 1 to 9 are looked up in the kTitles package and cannot meet the
// driver's tokens.
constexpr EFI_GUID kMenuPackage = EfiGuid("5E0B7A21-9C43-4D6E-8F12-3A4B5C6D7E8F");

// One row of the page list under test. The test copies each row into a PAGE_INFO record; Title is
// a string token of kTitles, and the row's place in kPages becomes the PageId.
struct PageSpec {
  UINT16 FormId;
  UINT16 Parent;
  UINT32 Flags;
  UINT16 Title;
};
// Row 0 is all zeros and gets no string package, so the real pages start at index 1 and page i has
// title token i. A new page needs a row here and a title in kTitles.
const PageSpec kPages[] = {{0, 0, 0, 0},     {10001, 0, 1, 1}, {10003, 0, 0, 2}, {10004, 0, 0, 3}, {10009, 0, 0, 4},
                           {10010, 0, 0, 5}, {10013, 0, 0, 6}, {10015, 0, 0, 7}, {10017, 0, 0, 8}, {10018, 0, 0, 9}};
const std::vector<std::pair<EFI_STRING_ID, std::u16string>> kTitles = {
    {1, u"Main"},    {2, u"My Favorite"}, {3, u"Overview"}, {4, u"Tuning"}, {5, u"Devices"},
    {6, u"Monitor"}, {7, u"Boot"},        {8, u"Tools"},    {9, u"Exit"}};

// Both buffers start as zeros and have static storage, because FindVariable hands out their
// addresses rather than copies.
UINT8 gSetup[451];
UINT8 gDFan[90];
// Looks a variable up by name alone and ignores the GUID. Any name other than the two known ones
// gives EFI_NOT_FOUND and leaves *data and *size as the caller had them.
EFI_STATUS EFIAPI FindVariable(const CHAR16 *name, const EFI_GUID *, VOID **data, UINTN *size) {
  const std::u16string wanted(name);
  if (wanted != u"Setup" && wanted != u"DFan") return EFI_NOT_FOUND;
  *data = wanted == u"Setup" ? gSetup : gDFan;
  *size = wanted == u"Setup" ? sizeof(gSetup) : sizeof(gDFan);
  return EFI_SUCCESS;
}
// Only the variable lookup is filled in. The other four members are null, so code run by this test
// must not call through them.
SETUP_BRIDGE_PROTOCOL gBridge = {nullptr, nullptr, nullptr, nullptr, FindVariable};

// The screen as a binary PPM (the test binary links the driver's own PNG library, which the fake's
// writer cannot share).
void WritePortablePixmap(fake_uefi::FakeUefi &uefi, const char *path) {
  // Binary mode matters: a text stream may translate newline bytes, which would shift the pixel
  // data after them.
  FILE *file = std::fopen(path, "wb");
  ASSERT_NE(file, nullptr);
  const UINT32 width = uefi.Display().Width(), height = uefi.Display().Height();
  std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  for (UINT32 y = 0; y < height; ++y) {
    for (UINT32 x = 0; x < width; ++x) {
      const UINT32 pixel = uefi.Display().Pixel(x, y);
      // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, and the casts cut
      // off the rest: 0xFF123456 is written as 12 34 56.
      const UINT8 rgb[3] = {static_cast<UINT8>(pixel >> 16), static_cast<UINT8>(pixel >> 8), static_cast<UINT8>(pixel)};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  std::fclose(file);
}

// The faces read their files in place for the whole test run.
std::string gFontBytes[3];
// Appends the file to *bytes, which should be empty on entry, and builds the face over that
// memory. The string must then stay alive and unchanged, since another append could move its
// buffer under the face. A file that cannot be opened gives an empty reference.
gfx::Ref<gfx::Typeface> FontFile(const std::string &path, std::string *bytes) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return gfx::Ref<gfx::Typeface>();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes->append(buffer, n);
  std::fclose(file);
  return gfx::Typeface::Make(
      gfx::MemoryStream::Make({reinterpret_cast<const uint8_t *>(bytes->data()), bytes->size()}));
}

// The setup's fonts, as the run loads them from their firmware files.
TYPEFACE_ROW gFaces[3];
void UseSetupFonts() {
  static const char *const kFiles[3] = {"wqy-microhei.ttf", "RobotoCondensed-Regular.ttf", "RobotoCondensed-Bold.ttf"};
  for (UINTN i = 0; i < 3; ++i) {
    // A face that is already loaded is kept: reading its file again would append a second copy to
    // the bytes the face is using.
    if (!gFaces[i].Typeface)
      gFaces[i] = {kGuiFontFiles[i], FontFile(std::string(VORN_FRAME_FONTS) + "/" + kFiles[i], &gFontBytes[i])};
    ASSERT_TRUE(gFaces[i].Typeface) << kFiles[i];
  }
  SetTypefaceTable(std::span<const TYPEFACE_ROW>(gFaces, 3));
}

// Drops the top byte so that colours compare by red, green and blue only: 0xFF102030 and
// 0x00102030 count as equal.
UINT32 Rgb(UINT32 argb) {
  return argb & 0x00FFFFFF;
}

// The order matters: strings and page list first, then board services and screen, then the desktop
// and the frame, which are built from them. The globals are pointed at locals of this test, so the
// block at the end has to detach them before it returns.
TEST(FrameRender, TheFrameOnItsFirstPage) {
  fake_uefi::FakeUefi uefi;
  const std::span<const uint8_t> strings = DriverStringPackageList();
  auto *database = uefi.Locate<EFI_HII_DATABASE_PROTOCOL>(gEfiHiiDatabaseProtocolGuid);
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(strings.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  EFI_HII_HANDLE menu = uefi.Hii().Add(
      fake_uefi::PackageListBytes(kMenuPackage, {fake_uefi::StringPackageBytes("en-US", kTitles)}), nullptr);

  // The page list of the main formset.
  const UINTN count = sizeof(kPages) / sizeof(kPages[0]);
  // The list starts with its count and one 32-bit offset per page; for ten pages that is 4 * (1 +
  // 10) = 44 bytes, and the first record follows at 44.
  const UINTN header = sizeof(UINT32) * (1 + count);
  // The division rounds down, so one more element covers the remainder. The zero fill gives every
  // record field not set below a value of 0.
  std::vector<UINT64> storage((header + count * PageRecordSize(0)) / 8 + 1, 0);
  auto *base = reinterpret_cast<UINT8 *>(storage.data());
  auto *list = reinterpret_cast<OFFSET_LIST *>(base);
  list->Count = static_cast<UINT32>(count);
  for (UINTN i = 0; i < count; ++i) {
    // Offsets count from the start of the list, the same address that PageDataBase receives below.
    list->Offset[i] = static_cast<UINT32>(header + i * PageRecordSize(0));
    auto *page = reinterpret_cast<PAGE_INFO *>(base + list->Offset[i]);
    page->HiiHandle = i == 0 ? nullptr : menu;
    page->FormId = kPages[i].FormId;
    page->ParentPage = kPages[i].Parent;
    page->Flags = kPages[i].Flags;
    page->TitleToken = kPages[i].Title;
    page->PageId = static_cast<UINT16>(i);
  }
  GUID_INFO guid = {EfiGuid("7B59104A-C00D-4158-87FF-F04D6396A915"), 0, 0};
  // Read as an OFFSET_LIST this is a count of 1 followed by one offset of 0.
  UINT32 guidList[2] = {1, 0};
  UINT8 controls[64] = {};
  gSetupLists.Pages = list;
  gSetupLists.PageDataBase = base;
  gSetupLists.ControlData = controls;
  gSetupLists.GuidInfo = reinterpret_cast<OFFSET_LIST *>(guidList);
  gSetupLists.FirstGuidInfo = &guid;

  ASSERT_EQ(board::StartImageSet(), EFI_SUCCESS);
  ASSERT_EQ(board::sensors::StartBoardMonitor(), EFI_SUCCESS);
  board::sensors::Wander(false);
  uefi.Install(gSetupBridgeProtocolGuid, &gBridge);

  CGopScreen &screen = CGopScreen::Instance();
  screen.gop = uefi.Display().Protocol();
  screen.width = gScreenWidth = 1024;
  screen.height = gScreenHeight = 768;
  // At scale 1 the design's coordinates are screen pixels, so the checks below use them directly:
  // x = 8 + 92 + 46 = 146 falls in the second tab.
  gScaleX = gScaleY = 1.0f;
  UseSetupFonts();
  CGuiManager &manager = CGuiManager::Instance();
  manager.FindKeyboard();
  ASSERT_TRUE(BuildDesktop());
  InitAdvancedMode();
  ASSERT_EQ(ShowFirstAdvancedPage(false), EFI_SUCCESS);
  for (UINT32 tick = 0; tick < kMonitorReadings + 1; ++tick) RefreshHardwareMonitor();
  // With this flag set RunModal comes back to the test instead of staying in its loop, so three
  // calls make three passes. It is cleared again afterwards.
  gGuiPumpOnce = 1;
  for (int pass = 0; pass < 3; ++pass) CGuiManager::Instance().RunModal();
  gGuiPumpOnce = 0;
  WritePortablePixmap(uefi, "frame_render.ppm");
  // Prints where some items ended up, as a help when a check fails; nothing is asserted here. A
  // key without a node or element prints null pointers and -1.
  for (UINT32 key : {kKeyVersionLine, kKeyTab, kKeyLanguageButton, kKeyMonitorTitle}) {
    ITEM_NODE *n = FindNodeByKey(AdvancedFrameRoot(), key);
    ITEM_DESCRIPTOR *d = n ? NodeDescriptor(n) : nullptr;
    CElement *e = n ? NodeElement(n) : nullptr;
    printf("key %u node %p widget %p value %p size %u elem %d,%d %dx%d vis %d\n", key, (void *)n,
           n ? (void *)n->Widget : nullptr, d ? d->ValueText : nullptr, d ? d->ValueSize : 0,
           e ? e->GetAbsoluteX() : -1, e ? e->GetAbsoluteY() : -1, e ? e->GetWidth() : -1, e ? e->GetHeight() : -1,
           e ? e->GetVisible() : -1);
  }

  // The focused tab of the first page (the second tab) in the accent, the panels on their surface.
  EXPECT_EQ(Rgb(uefi.Display().Pixel(8 + 92 + 46, 84)), Rgb(theme::Accent))
      << std::hex << uefi.Display().Pixel(146, 84);
  EXPECT_EQ(Rgb(uefi.Display().Pixel(300, 300)), Rgb(theme::Surface)) << std::hex << uefi.Display().Pixel(300, 300);
  EXPECT_EQ(Rgb(uefi.Display().Pixel(1010, 700)), Rgb(theme::Surface)) << std::hex << uefi.Display().Pixel(1010, 700);

  // One click opens the language pop-up: the pointer comes to the button, presses and lets go.
  {
    CElement *button = NodeElement(FindNodeByKey(AdvancedFrameRoot(), kKeyLanguageButton));
    ASSERT_NE(button, nullptr);
    // The click goes to the middle of the button in screen coordinates: a button at 100 with a
    // width of 40 is hit at 120.
    const INT32 x = button->GetAbsoluteX() + button->GetWidth() / 2;
    const INT32 y = button->GetAbsoluteY() + button->GetHeight() / 2;
    // Hands one event to all the manager's pointer listeners; the list can hold null entries,
    // which are skipped.
    auto each = [&](auto call) {
      for (CPointerListener *listener : manager.pointerListeners) {
        if (listener != nullptr) call(listener);
      }
    };
    // The manager keeps a pointer position of its own, which has to agree with the coordinates
    // passed to the listeners.
    manager.pointerX = static_cast<UINT32>(x);
    manager.pointerY = static_cast<UINT32>(y);
    // Each event goes round all listeners before the next one starts, so every hover state is
    // settled before the first press arrives.
    each([&](CPointerListener *l) { l->OnMove(x, y, 0); });
    each([&](CPointerListener *l) { l->OnLeftPress(x, y, 0); });
    each([&](CPointerListener *l) { l->OnLeftRelease(x, y, 0); });
    // No pass of the modal loop runs between the release and this check: the click itself must
    // have created the pop-up.
    EXPECT_NE(gLanguagePopupRoot, nullptr) << "the first click only hovered";
  }

  // A click on Search on FAQ puts its pop-up over the frame, which keeps the keyboard.
  ShowItemTree(AdvancedFrameRoot(), nullptr);
  {
    CElement *button = NodeElement(FindNodeByKey(AdvancedFrameRoot(), kKeyFaqButton));
    ASSERT_NE(button, nullptr);
    const INT32 x = button->GetAbsoluteX() + button->GetWidth() / 2;
    const INT32 y = button->GetAbsoluteY() + button->GetHeight() / 2;
    manager.pointerX = static_cast<UINT32>(x);
    manager.pointerY = static_cast<UINT32>(y);
    for (CPointerListener *l : manager.pointerListeners) {
      if (l != nullptr) l->OnMove(x, y, 0);
    }
    for (CPointerListener *l : manager.pointerListeners) {
      if (l != nullptr) l->OnLeftPress(x, y, 0);
    }
    for (CPointerListener *l : manager.pointerListeners) {
      if (l != nullptr) l->OnLeftRelease(x, y, 0);
    }
    // The checks that follow look at the pop-up's size and place and save its picture, so the
    // interface gets three passes first.
    gGuiPumpOnce = 1;
    for (int pass = 0; pass < 3; ++pass) manager.RunModal();
    gGuiPumpOnce = 0;
  }
  {
    CElement *faq = NodeElement(AdvancedFaqPopupRoot());
    ASSERT_NE(faq, nullptr);
    EXPECT_TRUE(faq->GetVisible()) << "the FAQ pop-up is not in sight";
    // The last sibling is drawn in front, so the pop-up must have none after it.
    EXPECT_EQ(faq->GetNextSibling(), nullptr) << "the FAQ pop-up is not in front";
    EXPECT_GT(faq->GetWidth(), 0) << "the FAQ pop-up has no size: its attributes were never bound";
    EXPECT_EQ(gActiveItemTree, AdvancedFrameRoot());
    WritePortablePixmap(uefi, "frame_faq.ppm");
  }

  ReleaseRunScreens();
  SetTypefaceTable({});
  manager.textInput = nullptr;
  manager.keyCodeInput = nullptr;
  // The screen object is a singleton and outlives the local fake, whose display protocol this
  // pointer refers to.
  screen.gop = nullptr;
  ReleaseAdvancedMode();
  ForgetBoardInformation();
  board::sensors::ResetValues();
  board::sensors::Wander(true);
  // The lists point at storage, controls and the GUID records, all locals that end with this test.
  gSetupLists = {};
  gEngineHiiHandle = nullptr;
}

}  // namespace
