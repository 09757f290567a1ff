// The graphics services the engine borrows from the front-end, and the honest answers of the
// seam while there is no graphical setup.
#include <gtest/gtest.h>

#include <vector>

#include "frontend.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

EFI_GRAPHICS_OUTPUT_BLT_PIXEL Grey(UINT8 v) {
  return {v, v, v, 0};
}

TEST(ScaleBitmapBilinear, InterpolatesRepeatsEdgesAndKeepsTheFourthByte) {
  // 2 x 1: black and white. Scaled to 4 x 1 the steps are 0.5 source pixels.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL source[] = {Grey(0), Grey(200)};
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> out(4, EFI_GRAPHICS_OUTPUT_BLT_PIXEL{9, 9, 9, 0x5A});
  ScaleBitmapBilinear(source, 2, 1, out.data(), 4, 1);
  EXPECT_EQ(out[0].Red, 0);
  EXPECT_EQ(out[1].Red, 100);
  EXPECT_EQ(out[2].Red, 200);
  EXPECT_EQ(out[3].Red, 200);  // the last column repeats
  for (const auto &p : out) EXPECT_EQ(p.Reserved, 0x5A);
  // The same size copies.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL square[] = {Grey(10), Grey(20), Grey(30), Grey(40)};
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> copy(4);
  ScaleBitmapBilinear(square, 2, 2, copy.data(), 2, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy[i].Green, square[i].Green);
  // Empty sizes touch nothing.
  ScaleBitmapBilinear(square, 0, 2, copy.data(), 2, 2);
  ScaleBitmapBilinear(square, 2, 2, copy.data(), 0, 2);
}

TEST(FrontEndSeam, WithoutAGraphicalSetupThePostFlowBootsOn) {
  fake_uefi::FakeUefi uefi;
  EXPECT_EQ(EnterGraphicalSetup(), EFI_NOT_FOUND);
  EXPECT_EQ(CloseCurrentForm(), EFI_UNSUPPORTED);
  EXPECT_EQ(ScanFileSystems(), EFI_UNSUPPORTED);
  const UINT16 scans[kHotKeyTableRows] = {0x0D, 0x0E, 0x11, 0x12, 0x13, 0x16, 0x10, 0x14, 0x0C, 0x0F, 0x0B, 0x17, 0x15};
  for (UINTN i = 0; i < kHotKeyTableRows; ++i) {
    EXPECT_EQ(gHotKeyTable[i].ScanCode, scans[i]);
    const bool flagged = scans[i] == 0x0C || scans[i] == 0x0F || scans[i] == 0x0B;
    EXPECT_EQ(gHotKeyTable[i].Flag, flagged ? 1u : 0u);
  }
}

}  // namespace
