// The board's monitor block: published on the display only when the board setting names a size.
#include <gtest/gtest.h>

#include "board/base/edid.h"
#include "board/legacy_bios.h"
#include "gui/frontend/native_mode.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/device_path.h"
#include "uefi/graphics_output.h"

namespace {

// Runs board::StartEdid() against the fake UEFI and checks the EDID block it leaves on the display
// handle. Display() picks the first graphics-output handle and gives it a device path if it has
// none; the tests then look the block up on that same handle. The setting has to be stored before
// StartEdid() runs.
class MonitorBlockTest : public testing::Test {
 protected:
  EFI_HANDLE Display() {
    EFI_HANDLE display = uefi_.HandlesWith(gEfiGraphicsOutputProtocolGuid).at(0);
    if (uefi_.InterfaceOn(display, gEfiDevicePathProtocolGuid) == nullptr) {
      uefi_.Install(gEfiDevicePathProtocolGuid, path_, display);
    }
    return display;
  }
  fake_uefi::FakeUefi uefi_;
  UINT8 path_[4] = {0x7F, 0xFF, 4, 0};
};

TEST_F(MonitorBlockTest, TheSettingsSizeBecomesThePreferredTiming) {
  EFI_HANDLE display = Display();
  // Two little-endian 16-bit values, width then height: 0x0780 is 1920 and 0x0438 is 1080.
  uefi_.SetVariable(board::kMonitorBlockSetting, board::gBoardSettingsGuid, {0x80, 0x07, 0x38, 0x04});
  ASSERT_EQ(board::StartEdid(), EFI_SUCCESS);
  const auto *edid = static_cast<EFI_EDID_ACTIVE_PROTOCOL *>(uefi_.InterfaceOn(display, gEfiEdidActiveProtocolGuid));
  ASSERT_NE(edid, nullptr);
  const native_mode::Resolution preferred = native_mode::PreferredTiming(edid->Edid, edid->SizeOfEdid);
  EXPECT_EQ(preferred.Width, 1920u);
  EXPECT_EQ(preferred.Height, 1080u);
  UINT8 sum = 0;
  // A valid EDID block's bytes add up to 0 modulo 256, so the sum is cut to eight bits at each
  // step.
  for (UINTN i = 0; i < edid->SizeOfEdid; ++i) sum = static_cast<UINT8>(sum + edid->Edid[i]);
  EXPECT_EQ(sum, 0) << "the block's checksum";
  uefi_.Uninstall(display, gEfiEdidActiveProtocolGuid, const_cast<EFI_EDID_ACTIVE_PROTOCOL *>(edid));
}

TEST_F(MonitorBlockTest, WithoutTheSettingTheDisplayHasNoBlock) {
  EFI_HANDLE display = Display();
  ASSERT_EQ(board::StartEdid(), EFI_SUCCESS);
  EXPECT_EQ(uefi_.InterfaceOn(display, gEfiEdidActiveProtocolGuid), nullptr);
}

}  // namespace
