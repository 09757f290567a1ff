// The monitor's native mode and the logo's bilinear scaling.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "board/base/edid.h"
#include "frontend.h"
#include "gui/frontend/native_mode.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"
#include "uefi/edid.h"

namespace {

using native_mode::ChooseDisplayMode;
using native_mode::PreferredTiming;
using native_mode::Resolution;
using Modes = std::vector<std::optional<Resolution>>;

TEST(NativeMode, ChoosesExactThenSameAspectThenTheDesignMode) {
  struct Case {
    const char *what;
    Modes modes;
    Resolution wanted;
    std::optional<UINT32> choice;
  };
  const Case cases[] = {
      {"the monitor's own size", {{{1024, 768}}, {{1920, 1080}}, {{1280, 720}}}, {1920, 1080}, 1},
      {"the same 16:9 aspect", {{{1280, 720}}, {{1024, 768}}}, {1920, 1080}, 0},
      {"no such mode: 1024 x 768", {{{800, 600}}, {{1024, 768}}}, {1920, 1080}, 1},
      {"no preferred size: 1024 x 768", {{{1920, 1080}}, {{1024, 768}}}, {0, 0}, 1},
      {"the last of equals wins", {{{1280, 720}}, {{1600, 900}}, {{1024, 768}}}, {1920, 1080}, 1},
      {"a failed query is skipped", {std::nullopt, {{1024, 768}}}, {1920, 1080}, 1},
      {"nothing fits: no change", {{{800, 600}}}, {0, 0}, std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(ChooseDisplayMode(c.modes, c.wanted), c.choice) << c.what;
}

TEST(NativeMode, ReadsThePreferredTimingOnlyFromAWholeBlock) {
  const auto block = board::MakeEdidBlock(1920, 1080);
  EXPECT_EQ(PreferredTiming(block.data(), block.size()).Width, 1920u);
  EXPECT_EQ(PreferredTiming(block.data(), block.size()).Height, 1080u);
  // The monitor may report nothing, or less than a base block.
  EXPECT_EQ(PreferredTiming(nullptr, 0).Width, 0u);
  EXPECT_EQ(PreferredTiming(block.data(), 127).Width, 0u);
  // Without the preferred-timing bit the first descriptor says nothing.
  auto plain = block;
  plain[24] &= static_cast<UINT8>(~0x02);
  EXPECT_EQ(PreferredTiming(plain.data(), plain.size()).Height, 0u);
}

// The whole service on the fake: the EDID on the display handle and the engine's setup byte 80.
class SelectNativeDisplayModeTest : public testing::Test {
 protected:
  void Run(bool withEdid, UINT8 displayMode) {
    options_.GraphicsModes = {{800, 600}, {1280, 720}, {1024, 768}};
    uefi_ = std::make_unique<fake_uefi::FakeUefi>(options_);
    std::vector<UINT8> setup(native_mode::kEngineSetupSize, 0);
    setup[native_mode::kDisplayModeOffset] = displayMode;
    uefi_->SetVariable(u"ZYMQRXSetup", native_mode::kEngineSetupGuid, setup);
    EFI_HANDLE display = uefi_->HandlesWith(gEfiGraphicsOutputProtocolGuid).at(0);
    if (uefi_->InterfaceOn(display, gEfiDevicePathProtocolGuid) == nullptr) {
      ASSERT_NE(uefi_->Install(gEfiDevicePathProtocolGuid, path_, display), nullptr);
    }
    if (withEdid) {
      edid_ = board::MakeEdidBlock(1920, 1080);
      active_ = {static_cast<UINT32>(edid_.size()), edid_.data()};
      ASSERT_NE(uefi_->Install(gEfiEdidActiveProtocolGuid, &active_, display), nullptr);
    }
    SelectNativeDisplayMode();
  }
  UINT32 Width() { return uefi_->Display().Width(); }

  fake_uefi::Options options_;
  std::unique_ptr<fake_uefi::FakeUefi> uefi_;
  std::array<UINT8, kEdidBlockSize> edid_{};
  EFI_EDID_ACTIVE_PROTOCOL active_{};
  UINT8 path_[4] = {0x7F, 0xFF, 4, 0};  // a display path of only its end node
};

TEST_F(SelectNativeDisplayModeTest, NativeChoiceTakesTheMonitorsAspect) {
  Run(true, native_mode::kDisplayModeNative);
  EXPECT_EQ(Width(), 1280u);
}

TEST_F(SelectNativeDisplayModeTest, WithEdidButNoNativeChoiceTheModeStays) {
  Run(true, 0);
  EXPECT_EQ(Width(), 800u);
}

TEST_F(SelectNativeDisplayModeTest, WithoutEdidTheDesignModeIsSet) {
  Run(false, native_mode::kDisplayModeNative);
  EXPECT_EQ(Width(), 1024u);
}

// The display already shows the design size in an earlier mode of that size: its start-up is not repeated.
TEST_F(SelectNativeDisplayModeTest, AModeOfTheSizeShownIsNotSetAgain) {
  options_.GraphicsModes = {{1024, 768}, {800, 600}, {1024, 768}};
  uefi_ = std::make_unique<fake_uefi::FakeUefi>(options_);
  EFI_HANDLE display = uefi_->HandlesWith(gEfiGraphicsOutputProtocolGuid).at(0);
  if (uefi_->InterfaceOn(display, gEfiDevicePathProtocolGuid) == nullptr) {
    ASSERT_NE(uefi_->Install(gEfiDevicePathProtocolGuid, path_, display), nullptr);
  }
  auto *gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(uefi_->InterfaceOn(display, gEfiGraphicsOutputProtocolGuid));
  ASSERT_NE(gop, nullptr);
  ASSERT_EQ(gop->Mode->Mode, 0u);
  SelectNativeDisplayMode();
  EXPECT_EQ(gop->Mode->Mode, 0u);
  EXPECT_EQ(Width(), 1024u);
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey(UINT8 v) {
  return {v, v, v, 0};
}

TEST(ScaleBitmapBilinear, TwoByTwoToFourByFour) {
  // Left column 0, right column 200; top row as given, bottom row 100 brighter.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL source[] = {Grey(0), Grey(200), Grey(100), Grey(255)};
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> out(16, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{1, 1, 1, 0x77});
  ScaleBitmapBilinear(source, 2, 2, out.data(), 4, 4);
  // Rows: the top row, halfway, then the bottom row twice; columns: left, halfway, right, right.
  const UINT8 expected[4][4] = {{0, 100, 200, 200}, {50, 138, 227, 227}, {100, 177, 255, 255}, {100, 177, 255, 255}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(out[r * 4 + c].Red, expected[r][c]) << r << "," << c;
      EXPECT_EQ(out[r * 4 + c].Reserved, 0x77) << "the fourth byte is the caller's";
    }
  }
}

TEST(ScaleBitmapBilinear, SameSizeCopiesAndEmptySizesDoNothing) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL source[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> out(3, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{0, 0, 0, 0xEE});
  ScaleBitmapBilinear(source, 3, 1, out.data(), 3, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].Blue, source[i].Blue);
    EXPECT_EQ(out[i].Red, source[i].Red);
    EXPECT_EQ(out[i].Reserved, 0xEE);
  }
  // A zero destination width would divide by zero; every empty side leaves the buffer alone.
  ScaleBitmapBilinear(source, 3, 1, out.data(), 0, 1);
  ScaleBitmapBilinear(source, 3, 1, out.data(), 3, 0);
  ScaleBitmapBilinear(source, 0, 1, out.data(), 3, 1);
  EXPECT_EQ(out[0].Blue, 1);
}

}  // namespace
