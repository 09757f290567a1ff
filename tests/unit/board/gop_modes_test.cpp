// The graphics mode list the setup sees: 1024 x 768 before every other 1024-wide mode, over the driver's own modes.
#include "board/base/gop_modes.h"

#include <gtest/gtest.h>

#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace board {
namespace {

// The emulated PC's display driver lists its modes in this order.
const std::vector<fake_uefi::GraphicsMode> kPlatformModes = {
    {640, 480}, {800, 480}, {800, 600}, {832, 624}, {960, 640}, {1024, 600}, {1024, 768}, {1152, 864}, {1280, 1024}};

fake_uefi::Options PlatformDisplay() {
  fake_uefi::Options options;
  options.GraphicsModes = kPlatformModes;
  return options;
}

Resolution Query(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, UINT32 mode) {
  UINTN size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
  EXPECT_EQ(gop->QueryMode(gop, mode, &size, &info), EFI_SUCCESS);
  if (info == nullptr) return {0, 0};
  const Resolution r{info->HorizontalResolution, info->VerticalResolution};
  gBS->FreePool(info);
  return r;
}

// What the setup does: the first mode 1024 pixels wide.
UINT32 First1024WideMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    if (Query(gop, mode).Width == 1024) return mode;
  }
  return gop->Mode->MaxMode;
}

TEST(OfferedModeOrder, MovesThePreferredModeAheadOfItsWidth) {
  struct Case {
    const char *Name;
    std::vector<Resolution> Modes;
    std::vector<UINT32> Order;
  };
  const Case cases[] = {
      {"600 before 768", {{800, 600}, {1024, 600}, {1280, 720}, {1024, 768}}, {0, 3, 1, 2}},
      {"already first", {{800, 600}, {1024, 768}, {1024, 600}}, {}},
      {"no 1024 x 768", {{800, 600}, {1024, 600}}, {}},
      {"only 1024 x 768", {{1024, 768}}, {}},
      {"unreadable modes keep their place", {{0, 0}, {1024, 600}, {0, 0}, {1024, 768}}, {0, 3, 1, 2}},
  };
  for (const Case &c : cases) EXPECT_EQ(OfferedModeOrder(c.Modes), c.Order) << c.Name;
}

TEST(GraphicsModes, TheSetupFinds1024x768AndGetsIt) {
  fake_uefi::FakeUefi uefi(PlatformDisplay());
  ASSERT_EQ(StartGraphicsModes(), EFI_SUCCESS);
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = uefi.Display().Protocol();
  const UINT32 mode = First1024WideMode(gop);
  ASSERT_EQ(mode, 5u);
  EXPECT_EQ(Query(gop, 6).Height, 600u);  // and the other one right after it
  ASSERT_EQ(gop->SetMode(gop, mode), EFI_SUCCESS);
  EXPECT_EQ(gop->Mode->Info->HorizontalResolution, 1024u);
  EXPECT_EQ(gop->Mode->Info->VerticalResolution, 768u);
  EXPECT_EQ(gop->Mode->Mode, mode);  // one numbering for every consumer
  // Modes outside the moved range keep their numbers, so the text console's 800 x 600 is still mode 2.
  ASSERT_EQ(gop->SetMode(gop, 2), EFI_SUCCESS);
  EXPECT_EQ(gop->Mode->Info->HorizontalResolution, 800u);
  EXPECT_EQ(gop->Mode->Mode, 2u);
  EXPECT_EQ(gop->SetMode(gop, 99), EFI_UNSUPPORTED);
}

// The display driver finds its current mode by its own number (this one does): during its calls it has it.
TEST(GraphicsModes, TheDriverDrawsInTheModeItWasSetTo) {
  fake_uefi::FakeUefi uefi(PlatformDisplay());
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = uefi.Display().Protocol();
  ASSERT_EQ(StartGraphicsModes(), EFI_SUCCESS);
  ASSERT_EQ(gop->SetMode(gop, 5), EFI_SUCCESS);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL white = {0xFF, 0xFF, 0xFF, 0};
  ASSERT_EQ(gop->Blt(gop, &white, EfiBltVideoFill, 0, 0, 1023, 767, 1, 1, 0), EFI_SUCCESS);
  EXPECT_EQ(gop->Blt(gop, &white, EfiBltVideoFill, 0, 0, 1023, 768, 1, 1, 0), EFI_INVALID_PARAMETER);
  const std::span<const UINT32> frame = uefi.Display().FrameBuffer();
  ASSERT_EQ(frame.size(), 1024u * 768u);
  EXPECT_EQ(frame.back() & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(gop->Mode->Mode, 5u);
}

TEST(GraphicsModes, AnOutputThatComesLaterIsOfferedTheSameWayAndOnlyOnce) {
  fake_uefi::Options options = PlatformDisplay();
  options.Graphics = false;
  fake_uefi::FakeUefi uefi(options);
  ASSERT_EQ(StartGraphicsModes(), EFI_SUCCESS);
  uefi.ConnectGraphics();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = uefi.Display().Protocol();
  EXPECT_EQ(First1024WideMode(gop), 5u);
  EXPECT_EQ(Query(gop, 5).Height, 768u);
  OfferModesOf(gop);  // a second arrival of the same instance changes nothing
  EXPECT_EQ(Query(gop, 5).Height, 768u);
  EXPECT_EQ(Query(gop, 6).Height, 600u);
}

TEST(GraphicsModes, TheCurrentModeIsRenumberedWhenTheViewStarts) {
  fake_uefi::FakeUefi uefi(PlatformDisplay());
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = uefi.Display().Protocol();
  ASSERT_EQ(gop->SetMode(gop, 6), EFI_SUCCESS);  // the driver's 1024 x 768, set before the board started
  ASSERT_EQ(StartGraphicsModes(), EFI_SUCCESS);
  EXPECT_EQ(gop->Mode->Mode, 5u);
}

}  // namespace
}  // namespace board
