// Graphics-screen services: where logos land, how they are scaled and captured, the boot graphics table, and
// images or rectangles that reach past the screen.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/screen/graphics_screen.h"
#include "engine/core/screen/screen_buffer.h"
#include "protocols/post_manager.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/pool.h"
#include "tests/unit/engine/screen/screen_test_support.h"
#include "uefi/acpi.h"
#include "uefi/device_path.h"

namespace screen_test {
namespace {

// A 24-bit BMP of the size, every pixel the colour 0xRRGGBB.
std::vector<UINT8> SolidBmp(UINT32 width, UINT32 height, UINT32 rgb) {
  const UINT32 rowBytes = (width * 3 + 3) / 4 * 4;
  std::vector<UINT8> file(54 + rowBytes * height, 0);
  auto put32 = [&](size_t at, UINT32 v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<UINT8>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<UINT32>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  file[26] = 1;
  file[28] = 24;
  for (UINT32 y = 0; y < height; ++y) {
    for (UINT32 x = 0; x < width; ++x) {
      UINT8 *p = &file[54 + y * rowBytes + x * 3];
      p[0] = static_cast<UINT8>(rgb);
      p[1] = static_cast<UINT8>(rgb >> 8);
      p[2] = static_cast<UINT8>(rgb >> 16);
    }
  }
  return file;
}

// The ACPI table protocol: keeps a copy of each installed table under its key.
class FakeAcpiTables {
 public:
  FakeAcpiTables() {
    instance_.Protocol.InstallAcpiTable = Install;
    instance_.Protocol.UninstallAcpiTable = Uninstall;
    instance_.Owner = this;
    fake_uefi::FakeUefi::Current().Install(gEfiAcpiTableProtocolGuid, &instance_.Protocol);
  }
  std::map<UINTN, std::vector<UINT8>> Tables;
  UINTN NextKey = 7;
  bool RefuseInstall = false;

 private:
  struct Instance {
    EFI_ACPI_TABLE_PROTOCOL Protocol;
    FakeAcpiTables *Owner;
  };
  static FakeAcpiTables *Of(EFI_ACPI_TABLE_PROTOCOL *self) { return reinterpret_cast<Instance *>(self)->Owner; }
  static EFI_STATUS EFIAPI Install(EFI_ACPI_TABLE_PROTOCOL *self, const VOID *table, UINTN size, UINTN *key) {
    FakeAcpiTables *acpi = Of(self);
    if (acpi->RefuseInstall) return EFI_OUT_OF_RESOURCES;
    const auto *bytes = static_cast<const UINT8 *>(table);
    *key = acpi->NextKey++;
    acpi->Tables[*key] = std::vector<UINT8>(bytes, bytes + size);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Uninstall(EFI_ACPI_TABLE_PROTOCOL *self, UINTN key) {
    return Of(self)->Tables.erase(key) == 1 ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
  Instance instance_{};
};

UINT8 ByteSum(const std::vector<UINT8> &bytes) {
  UINT8 sum = 0;
  for (UINT8 b : bytes) sum = static_cast<UINT8>(sum + b);
  return sum;
}

class Graphics : public testing::Test {
 protected:
  explicit Graphics(std::vector<fake_uefi::GraphicsMode> modes = {{1024, 768}, {800, 600}, {1280, 1024}})
      : uefi_(Options(std::move(modes))) {
    ResetScreenWorld();
    gLogoState = LOGO_STATE{};
    gLogoState.NativeMode = FALSE;
    // The display is a physical one: its handle carries a device path.
    path_ = fake_uefi::DevicePathBuilder().PciRoot().Pci(2, 0).Build();
    uefi_.Install(gEfiDevicePathProtocolGuid, path_.data(), uefi_.ConsoleOutHandle());
    LocateGraphicsOutput();
  }
  ~Graphics() override {
    FreePoolAndNull(&gBootLogoTable);
    gLogoState = LOGO_STATE{};
    gLogoState.NativeMode = TRUE;
    ResetScreenWorld();
  }
  static fake_uefi::Options Options(std::vector<fake_uefi::GraphicsMode> modes) {
    fake_uefi::Options options;
    options.GraphicsModes = std::move(modes);
    return options;
  }
  UINT32 Pixel(UINT32 x, UINT32 y) { return uefi_.Display().Pixel(x, y); }
  // The drawn rectangle of colour `rgb`: left, top, right, bottom (exclusive).
  std::vector<UINT32> Extent(UINT32 rgb) {
    UINT32 left = ~0u, top = ~0u, right = 0, bottom = 0;
    for (UINT32 y = 0; y < uefi_.Display().Height(); ++y) {
      for (UINT32 x = 0; x < uefi_.Display().Width(); ++x) {
        if (Pixel(x, y) != rgb) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    }
    return {left, top, right, bottom};
  }
  fake_uefi::FakeUefi uefi_;
  std::vector<UINT8> path_;
};

TEST_F(Graphics, OnlyAPhysicalDisplayIsUsed) {
  EXPECT_NE(gGraphicsOutput, nullptr);
  uefi_.Uninstall(uefi_.ConsoleOutHandle(), gEfiDevicePathProtocolGuid, path_.data());
  LocateGraphicsOutput();
  EXPECT_EQ(gGraphicsOutput, nullptr);
  UINT64 w = 0, h = 0;
  const std::vector<UINT8> logo = SolidBmp(10, 10, 0xFF0000);
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceCentre, 0, 0, TRUE, &w, &h), EFI_UNSUPPORTED);
}

// 1024 x 768 and a 300 x 100 logo, the quiet-boot logo at its plain size: centred across, its centre at 38.2 %
// of the height.
TEST_F(Graphics, ALogoAtItsOwnSizeSitsAtTheGoldenHeight) {
  const std::vector<UINT8> logo = SolidBmp(300, 100, 0x1CECFE);
  gLogoState.LogoCounter = 1;
  UINT64 w = 0, h = 0;
  ASSERT_EQ(DrawImage(logo.data(), logo.size(), kPlaceCentre, 0, 0, TRUE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 100u);
  EXPECT_EQ(Extent(0x1CECFE), (std::vector<UINT32>{362, 243, 662, 343}));
  UINT64 x = 0, y = 0, uw = 0, uh = 0;
  LogoRect(&x, &y, &uw, &uh, FALSE);
  EXPECT_EQ((std::vector<UINT64>{x, y, uw, uh}), (std::vector<UINT64>{362, 243, 300, 100}));
  EXPECT_EQ(gLogoState.LogoCounter, 2);
}

// The same logo in native mode: scaled to 40 % of the screen (409 x 136), its centre at 38.2 % of the height;
// captured as a BMP and published in the boot graphics table at its place.
TEST_F(Graphics, ANativeModeLogoIsScaledCapturedAndPublished) {
  FakeAcpiTables acpi;
  const std::vector<UINT8> logo = SolidBmp(300, 100, 0x1CECFE);
  gLogoState.NativeMode = TRUE;
  gLogoState.LogoCounter = 1;
  UINT64 w = 0, h = 0;
  ASSERT_EQ(DrawImage(logo.data(), logo.size(), kPlaceTopCentre, 0, 0, TRUE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(Extent(0x1CECFE), (std::vector<UINT32>{307, 225, 307 + 409, 225 + 136}));
  gLogoState.LogoCounter = 0;

  auto *bmp = static_cast<UINT8 *>(CaptureLogoBmp());
  ASSERT_NE(bmp, nullptr);
  auto le32 = [&](size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24; };
  EXPECT_EQ(le32(34), 167008);  // 136 rows of 409 x 3 bytes rounded up to 1228
  EXPECT_EQ(le32(2), 167008 + 54);
  EXPECT_EQ(le32(18), 409);
  EXPECT_EQ(le32(22), 136);
  EXPECT_EQ(bmp[54], 0xFE);  // blue, green, red of the bottom row's first pixel
  EXPECT_EQ(bmp[56], 0x1C);
  ASSERT_NE(uefi_.Memory().Find(bmp), nullptr);
  EXPECT_GE(uefi_.Memory().Find(bmp)->Size, kBgrtMinimumImageBuffer);
  EXPECT_EQ(uefi_.Memory().Find(bmp)->Type, EfiBootServicesData);

  UINT64 x = 0, y = 0, uw = 0, uh = 0;
  LogoRect(&x, &y, &uw, &uh, FALSE);
  InstallBgrtTable(bmp, x, y, TRUE);
  ASSERT_EQ(acpi.Tables.size(), 1u);
  std::vector<UINT8> table = acpi.Tables.begin()->second;
  ASSERT_EQ(table.size(), 56u);
  EXPECT_EQ(std::string(table.begin(), table.begin() + 4), "BGRT");
  EXPECT_EQ(std::string(table.begin() + 10, table.begin() + 16), "VORN  ");
  EXPECT_EQ(table[38], 1);  // displayed
  EXPECT_EQ(ByteSum(table), 0);
  const auto *bgrt = reinterpret_cast<const EFI_ACPI_BOOT_GRAPHICS_RESOURCE_TABLE *>(table.data());
  EXPECT_EQ(bgrt->ImageOffsetX, 307u);
  EXPECT_EQ(bgrt->ImageOffsetY, 225u);
  EXPECT_EQ(bgrt->ImageAddress, reinterpret_cast<UINT64>(bmp));

  // The logo leaves the screen: the status drops to 0 and the table stays valid, however often.
  for (int i = 0; i < 3; ++i) {
    ClearBootLogoStatus();
    ASSERT_EQ(acpi.Tables.size(), 1u);
    table = acpi.Tables.begin()->second;
    EXPECT_EQ(table[38], 0);
    EXPECT_EQ(ByteSum(table), 0);
  }
  RemoveBootLogoTable();
  EXPECT_TRUE(acpi.Tables.empty());
  EXPECT_EQ(gBootLogoTable, nullptr);
  EXPECT_EQ(uefi_.Memory().Find(bmp), nullptr);  // the image went with the table
}

TEST_F(Graphics, ARefusedTableKeepsTheOneBefore) {
  FakeAcpiTables acpi;
  auto *image = static_cast<UINT8 *>(EfiLibAllocateZeroPool(16));
  InstallBgrtTable(image, 1, 2, TRUE);
  VOID *first = gBootLogoTable;
  acpi.RefuseInstall = true;
  InstallBgrtTable(image, 3, 4, TRUE);
  EXPECT_EQ(gBootLogoTable, first);
  acpi.RefuseInstall = false;
  RemoveBootLogoTable();
  EXPECT_EQ(gBootLogoTable, nullptr);
}

TEST_F(Graphics, CaptureRowsArePaddedToFourBytes) {
  const std::vector<UINT8> logo = SolidBmp(5, 3, 0x102030);
  gLogoState.LogoCounter = 1;
  UINT64 w = 0, h = 0;
  ASSERT_EQ(DrawImage(logo.data(), logo.size(), kPlaceAt, 40, 50, FALSE, &w, &h), EFI_SUCCESS);
  auto *bmp = static_cast<UINT8 *>(CaptureLogoBmp());
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp[34], 16 * 3);  // 15 bytes of pixels and 1 of padding per row
  EXPECT_EQ(bmp[54 + 15], 0);
  EXPECT_EQ(bmp[54 + 16], 0x30);  // the second row starts after the padding
  FreeLogoImage(bmp);
}

TEST_F(Graphics, PlacementFromTheRightEdge) {
  const std::vector<UINT8> logo = SolidBmp(20, 10, 0x00FF00);
  UINT64 w = 0, h = 0;
  DrawImage(logo.data(), logo.size(), kPlaceRight, 10, 5, FALSE, &w, &h);
  EXPECT_EQ(Extent(0x00FF00), (std::vector<UINT32>{1024 - 10 - 20, 5, 1024 - 10, 15}));
  DrawImage(logo.data(), logo.size(), kPlaceBottomCentre, 0, 60, FALSE, &w, &h);
  EXPECT_EQ(Pixel(502, 768 - 60 - 10), 0x00FF00u);
}

// Origins past the screen and override rectangles past the image used to give wrapped or oversized transfers.
TEST_F(Graphics, ImagesAreClippedToTheScreenAndTheImage) {
  const std::vector<UINT8> logo = SolidBmp(100, 50, 0xFF00FF);
  UINT64 w = 0, h = 0;
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceAt, 1000, 740, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(Extent(0xFF00FF), (std::vector<UINT32>{1000, 740, 1024, 768}));  // cut at the screen's edges
  ClearGraphicsScreen();
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceAt, -90, -40, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(Extent(0xFF00FF), (std::vector<UINT32>{0, 0, 10, 10}));
  ClearGraphicsScreen();
  const UINT64 blts = uefi_.Display().BltCalls();
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceAt, 5000, 10, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(uefi_.Display().BltCalls(), blts);  // nothing on the screen: nothing sent
  gLogoState.OverrideArea = TRUE;
  gLogoState.OverrideLeft = 90;
  gLogoState.OverrideTop = 40;
  gLogoState.OverrideRight = 500;  // past the image's right and bottom
  gLogoState.OverrideBottom = 500;
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceAt, 0, 0, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(Extent(0xFF00FF), (std::vector<UINT32>{90, 40, 100, 50}));
}

TEST_F(Graphics, WhatIsNotAPictureIsRefused) {
  UINT64 w = 7, h = 7;
  const UINT8 text[] = {'h', 'i'};
  EXPECT_EQ(DrawImage(text, sizeof(text), kPlaceAt, 0, 0, FALSE, &w, &h), EFI_UNSUPPORTED);
  EXPECT_EQ(w, 0u);
  std::vector<UINT8> empty = SolidBmp(4, 4, 0);
  empty[18] = 0;  // width 0
  EXPECT_EQ(DrawImage(empty.data(), empty.size(), kPlaceAt, 0, 0, FALSE, &w, &h), EFI_UNSUPPORTED);
  EXPECT_EQ(uefi_.LiveAllocations(), 0u);
}

// A logo larger than the screen: with the fit flag the nearest mode is set first; without it, not drawn.
TEST_F(Graphics, ALargeLogoChangesTheModeOrIsNotDrawn) {
  const std::vector<UINT8> logo = SolidBmp(1250, 1000, 0x0000FF);
  UINT64 w = 0, h = 0;
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceCentre, 0, 0, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(uefi_.Display().Width(), 1024u);
  EXPECT_EQ(Extent(0x0000FF)[0], ~0u);  // not drawn
  EXPECT_EQ(DrawImage(logo.data(), logo.size(), kPlaceCentre, 0, 0, TRUE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(uefi_.Display().Width(), 1280u);
  EXPECT_EQ(Extent(0x0000FF), (std::vector<UINT32>{15, 12, 1265, 1012}));  // centred: a large logo
}

// Without a logo file nothing is drawn, yet the POST resolution is kept for the launcher to put
// back before a boot.
TEST_F(Graphics, ThePostResolutionIsKeptWithoutALogo) {
  DrawPostLogoDefault();
  EXPECT_EQ(gLogoState.ScreenWidth, 1024u);
  EXPECT_EQ(gLogoState.ScreenHeight, 768u);
}

TEST_F(Graphics, SaveAndRestoreOnlyInQuietBoot) {
  UINT64 w = 0, h = 0;
  EXPECT_EQ(SaveGraphicsScreen(&w, &h), nullptr);  // the text POST screen has nothing to save
  gLogoState.QuietBoot = TRUE;
  const std::vector<UINT8> logo = SolidBmp(10, 10, 0x123456);
  UINT64 iw = 0, ih = 0;
  DrawImage(logo.data(), logo.size(), kPlaceAt, 3, 3, FALSE, &iw, &ih);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *saved = SaveGraphicsScreen(&w, &h);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(w, 1024u);
  ClearGraphicsScreen();
  RestoreGraphicsScreen(saved, w, h);
  EXPECT_EQ(Pixel(5, 5), 0x123456u);
}

TEST_F(Graphics, TheProgressBarFillsStepByStep) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {0, 0, 0, 0}, grey = {0xC0, 0xC0, 0xC0, 0};
  PROGRESS_BAR_INFO bar = {100, 200, 198, 10, &black, &grey, &grey, 66, 0, TRUE, TRUE};
  gProgressBar = &bar;
  gLogoState.QuietBoot = TRUE;
  DrawProgressBar();
  EXPECT_EQ(Pixel(100 + 60, 205), 0xC0C0C0u);
  EXPECT_EQ(Pixel(100 + 100, 205), 0x000000u);
  EXPECT_EQ(Pixel(100 + 196, 205), 0xC0C0C0u);  // the border
  DrawProgressBar();
  DrawProgressBar();
  EXPECT_EQ(Pixel(100 + 150, 205), 0xC0C0C0u);
  DrawProgressBar();  // past the bar: not drawn
  EXPECT_EQ(bar.FilledWidth, 264u);
}

class NearestMode : public Graphics {
 protected:
  NearestMode() : Graphics({{1024, 768}, {1280, 1024}, {1152, 864}, {1152, 936}}) {}
};

TEST_F(NearestMode, TheNearestModeWinsAndALaterOneATie) {
  UINT64 w = 1152, h = 900;  // 1024 x 768: 260; 1280 x 1024: 252; 1152 x 864 and 1152 x 936: 36 each
  EXPECT_EQ(SetNearestGopMode(&w, &h), EFI_SUCCESS);
  EXPECT_EQ(uefi_.Display().Height(), 936u);
  EXPECT_EQ(w, 1152u);
  w = 1200;
  h = 1000;
  SetNearestGopMode(&w, &h);
  EXPECT_EQ(uefi_.Display().Width(), 1280u);
}

class WideScreen : public Graphics {
 protected:
  WideScreen() : Graphics({{1920, 1080}}) {}
};

TEST_F(WideScreen, PlacementAndNativeScaling) {
  const std::vector<UINT8> logo = SolidBmp(300, 100, 0xABCDEF);
  UINT64 w = 0, h = 0;
  DrawImage(logo.data(), logo.size(), kPlaceCentre, 0, 0, TRUE, &w, &h);
  EXPECT_EQ(Extent(0xABCDEF)[0], 810u);
  EXPECT_EQ(Extent(0xABCDEF)[1], 362u);
  ClearGraphicsScreen();
  const std::vector<UINT8> square = SolidBmp(1000, 1000, 0x445566);
  gLogoState.NativeMode = TRUE;
  gLogoState.LogoCounter = 1;
  DrawImage(square.data(), square.size(), kPlaceCentre, 0, 0, TRUE, &w, &h);
  const std::vector<UINT32> extent = Extent(0x445566);
  EXPECT_EQ(extent[2] - extent[0], 432u);  // the 768 x 432 box
  EXPECT_EQ(extent[3] - extent[1], 432u);
}

}  // namespace
}  // namespace screen_test
