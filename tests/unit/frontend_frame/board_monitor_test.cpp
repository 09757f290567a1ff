// The board's monitor stand-in read through the setup's readouts: set figures come out as the
// hardware monitor shows them, and wandering readings stay near their values.
#include "board/base/sensors/board_monitor.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/base/pool.h"
#include "gui/frontend/board_info.h"
#include "protocols/setup_bridge.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

UINT8 gSetup[451];
// All zero, so every fan's warning step is 0 and no fan speed here counts as low.
UINT8 gDFan[90];

// Goes by name only and ignores the GUID. The OCMR variable is not offered, so a lookup for it
// gets EFI_NOT_FOUND.
EFI_STATUS EFIAPI FindVariable(const CHAR16 *name, const EFI_GUID *, VOID **data, UINTN *size) {
  const std::u16string wanted(name);
  if (wanted == u"Setup") {
    *data = gSetup;
    *size = sizeof(gSetup);
  } else if (wanted == u"DFan") {
    *data = gDFan;
    *size = sizeof(gDFan);
  } else {
    return EFI_NOT_FOUND;
  }
  return EFI_SUCCESS;
}
SETUP_BRIDGE_PROTOCOL gBridge = {nullptr, nullptr, nullptr, nullptr, FindVariable};

class BoardMonitor : public testing::Test {
 protected:
  // The bridge and the monitor are up before the board information is dropped and set up anew, so
  // that step finds both in place.
  void SetUp() override {
    uefi_.Install(gSetupBridgeProtocolGuid, &gBridge);
    ASSERT_EQ(board::sensors::StartBoardMonitor(), EFI_SUCCESS);
    ForgetBoardInformation();
    InitBoardInformation();
  }
  // The values and the wander switch outlive a test, so both are put back. The wandering test
  // relies on this, as it does not turn wandering on itself.
  void TearDown() override {
    board::sensors::ResetValues();
    board::sensors::Wander(true);
    ForgetBoardInformation();
  }
  static std::u16string Readout(UINT32 item) {
    CHAR16 *text = nullptr;
    GetReadoutText(item, &text, nullptr);
    std::u16string result = text == nullptr ? u"" : text;
    FreePoolAndNull(&text);
    return result;
  }
  fake_uefi::FakeUefi uefi_;
};

TEST_F(BoardMonitor, SetFiguresReadExactlyWhenTheyDoNotWander) {
  board::sensors::Wander(false);
  auto &values = board::sensors::Values();
  values.Clocks = {3600, 1000, 36250, 3200, 16384};
  values.CoreMv = 1631;
  values.Rail12VMv = 12096;
  // Comes after the new clock figures are set and before they are read.
  board::sensors::SampleClocks();
  EXPECT_EQ(Readout(kReadoutCpuClock), u"3600 MHz");
  EXPECT_EQ(Readout(kReadoutApuClock), u"100.0 MHz");
  EXPECT_EQ(Readout(kReadoutCpuRatio), u"36.25x");
  EXPECT_EQ(Readout(kReadout12V), u"12.096 V");
  EXPECT_EQ(Readout(kReadoutCoreVoltage), std::u16string(kColourWarning) + u"1.631 V");
  EXPECT_EQ(Readout(kReadoutCpuName), u"VX-8 Eight-Core Processor with\nRadiant Graphics @ 3.60GHz");
  EXPECT_EQ(Readout(kReadoutCpuFan + 2), std::u16string(kColourNormal) + u"N/A");  // nothing on CHA2
}

TEST_F(BoardMonitor, ReadingsMoveALittle) {
  // Starting from the opposite extremes makes the first reading both lowest and highest.
  UINT64 lowest = ~0ull, highest = 0;
  for (int i = 0; i < 50; ++i) {
    UINT64 mv = 0;
    ReadSensor(kBoardSensor12VMv, &mv);
    lowest = std::min(lowest, mv);
    highest = std::max(highest, mv);
  }
  // At least two of the fifty readings must differ, and all must stay within 16 mV of 12096, that
  // is from 12080 to 12112.
  EXPECT_LT(lowest, highest);
  EXPECT_GE(lowest, 12096u - 16);
  EXPECT_LE(highest, 12096u + 16);
  CHAR16 *dimm = nullptr;
  GetDimmText(1, &dimm);
  EXPECT_NE(std::u16string(dimm).find(u"Vorn Memory VM4-3200 C16 8192MB 3200MHz"), std::u16string::npos);
  FreePoolAndNull(&dimm);
}

}  // namespace
