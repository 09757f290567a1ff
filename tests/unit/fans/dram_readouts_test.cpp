// The DRAM readouts over the board's simulated memory controllers and system-management registers.
#include "gui/frontend/fans/dram_readouts.h"

#include <gtest/gtest.h>

#include <string>

#include "board/base/fans/dram_registers.h"
#include "board/base/fans/fan_controller.h"
#include "board/base/hwsim/pci_window.h"
#include "board/base/hwsim/registers.h"
#include "engine/core/base/pool.h"
#include "protocols/board_readouts.h"
#include "protocols/board_sensors.h"
#include "protocols/fan_control.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

UINT64 gRailMv = 0;
EFI_STATUS EFIAPI ReadRail(UINT64 *mv) {
  *mv = gRailMv;
  return EFI_SUCCESS;
}
VOLTAGE_RAIL_PROTOCOL gRail = {ReadRail};

class DramReadouts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(board::hwsim::StartHardwareSimulation(), EFI_SUCCESS);
    ASSERT_EQ(board::fans::StartDramRegisters(), EFI_SUCCESS);
    ASSERT_EQ(board::fans::StartBoardRegisters(), EFI_SUCCESS);
    board::fans::SetDramPhyStuck(false);
    ResetDramReadouts();
  }
  void TearDown() override { FreePoolAndNull(&text_); }

  void Platform(UINT8 id) { board::fans::SetBoardRegister(kBoardRegisterPlatformType, id); }
  std::u16string Cell(UINT16 prompt, UINT8 cell) {
    EXPECT_EQ(GetDramReadoutText(prompt, cell, &text_), EFI_SUCCESS);
    return text_ == nullptr ? u"(null)" : std::u16string(text_);
  }

  fake_uefi::FakeUefi uefi_;
  CHAR16 *text_ = nullptr;
};

TEST_F(DramReadouts, Platform1DirectTimingsPerChannel) {
  Platform(1);
  board::fans::SetDramRegister(0, 0x200, 0x34161610);
  board::fans::SetDramRegister(1, 0x200, 0x34161611);
  board::fans::SetDramRegister(0, 0x2A0, 0x01200230);  // channel B's value in the upper half
  board::fans::SetDramRegister(1, 0x2A0, 0x01200230);
  board::fans::SetDramRegister(1, 0x228, 0x00000E0F);  // channel B one byte up
  board::fans::SetDramRegister(0, 0x94, 0x00100000);
  UINT8 count = 0;
  ASSERT_TRUE(IsDramReadoutItem(2003, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Cell(2003, 0), u"   16");
  EXPECT_EQ(Cell(2003, 1), u"   17");
  EXPECT_EQ(Cell(2015, 0), u"  560");
  EXPECT_EQ(Cell(2015, 1), u"  288");
  EXPECT_EQ(Cell(2173, 1), u"   14");
  EXPECT_EQ(Cell(2049, 0), u"    2");  // the bit, plus one
  EXPECT_EQ(Cell(2003, 2), u"");
  EXPECT_EQ(Cell(2003, 4), u"  0");
}

TEST_F(DramReadouts, Platform1TerminationTexts) {
  Platform(1);
  board::fans::SetDramPhyRegister(0, 0x3041, 3);
  board::fans::SetDramPhyRegister(0, 0x10041, 49);
  board::fans::SetDramPhyRegister(0, 0x4041, 5);  // not a termination value
  ASSERT_TRUE(IsDramReadoutItem(2051, nullptr));
  EXPECT_EQ(Cell(2051, 0), u"   60");
  EXPECT_EQ(Cell(2055, 0), u" 53.3");
  EXPECT_EQ(Cell(2053, 0), u"    0");
  // A controller that never finishes the read gives an empty cell instead of a hang.
  board::fans::SetDramPhyStuck(true);
  EXPECT_EQ(Cell(2051, 0), u"");
}

TEST_F(DramReadouts, AbsentChannelAndUnknownPlatform) {
  Platform(1);
  board::fans::SetDramRegister(1, 0x40, 0);
  board::fans::SetDramRegister(1, 0x48, 0);
  ASSERT_TRUE(IsDramReadoutItem(2003, nullptr));
  EXPECT_EQ(Cell(2003, 1), u"");
  Platform(5);
  EXPECT_FALSE(IsDramReadoutItem(2003, nullptr));
  UINT8 count = 0;
  EXPECT_TRUE(IsDramReadoutItem(1934, &count));
  EXPECT_EQ(count, 255);
}

TEST_F(DramReadouts, Platform2ReadsSystemManagementBlocks) {
  Platform(2);
  board::hwsim::SetSmn(0x150200, 0x01);
  board::hwsim::SetSmn(0x150204, 0x10);
  board::hwsim::SetSmn(0x50200, 0x00);  // channel B absent
  ASSERT_TRUE(IsDramReadoutItem(2003, nullptr));
  EXPECT_EQ(Cell(2003, 0), u"   16");
  EXPECT_EQ(Cell(2003, 1), u"");
  EXPECT_FALSE(IsDramReadoutItem(2005, nullptr));  // a platform-1 timing only
}

TEST_F(DramReadouts, RailReadings) {
  uefi_.Install(gHwMonitorExtraProtocolGuid, &gRail);
  struct Case {
    UINT64 Mv;
    const char16_t *Text;
  } cases[] = {{1205, u"1.205V"}, {1005, u"1.005V"}, {1050, u"1.050V"}, {0, u"0.000V"}, {12000, u"12.000V"}};
  for (const Case &c : cases) {
    gRailMv = c.Mv;
    EXPECT_EQ(Cell(1934, 255), c.Text);
  }
  // A rail whose reader is missing, and a prompt that is no rail.
  EXPECT_EQ(Cell(1835, 255), u"0.000V");
  EXPECT_EQ(Cell(4000, 255), u"0.000V");
}

}  // namespace
