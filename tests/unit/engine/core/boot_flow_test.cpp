// Boot flows and the POST hot keys.
#include <gtest/gtest.h>

#include "engine/core/boot/boot_support.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/post/post_flow.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/core/neighbours.h"
#include "uefi/console.h"
#include "uefi/global_variable.h"

namespace {

using fake_uefi::FakeUefi;

class BootFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineGlobals();
    neighbours::Reset();
    neighbours::InstallKeyCodeInput(uefi_);
  }
  void SetFlow(const char16_t *name, const EFI_GUID &guid, UINT32 flow) {
    const UINT8 bytes[4] = {static_cast<UINT8>(flow), static_cast<UINT8>(flow >> 8), static_cast<UINT8>(flow >> 16),
                            static_cast<UINT8>(flow >> 24)};
    uefi_.SetVariable(name, guid, std::span<const UINT8>(bytes, 4), EFI_VARIABLE_BOOTSERVICE_ACCESS);
  }
  FakeUefi uefi_;
};

TEST_F(BootFlows, RunnerResultsByFlow) {
  struct Case {
    UINT32 Flow;
    EFI_STATUS Result;
  };
  const Case cases[] = {
      {0, EFI_SUCCESS},      {1, EFI_UNSUPPORTED},  {kBootFlowNoWait, EFI_NOT_STARTED},
      {0x0A, EFI_NOT_FOUND}, {0x1234, EFI_SUCCESS}, {kBootFlowFast, EFI_NOT_STARTED},
  };
  for (const Case &c : cases) {
    SetFlow(u"BootFlow", gBootFlowVariableGuid, c.Flow);
    gSetupRequested = TRUE;
    EXPECT_EQ(RunBootFlow(), c.Result) << "flow " << c.Flow;
  }
  // Flow 7's callback marks the fast flow; the skip-wait flows cancel the setup request.
  EXPECT_EQ(gPendingBootFlow, kBootFlowFast);
  EXPECT_FALSE(gSetupRequested);
}

TEST_F(BootFlows, TpmFlowReplacesBootFlow) {
  SetFlow(u"BootFlow", gBootFlowVariableGuid, 0);
  SetFlow(u"TPMBootFlow", gTpmBootFlowVariableGuid, 1);
  EXPECT_EQ(CurrentBootFlow(), 1u);
  EXPECT_EQ(RunBootFlow(), EFI_UNSUPPORTED);
  SetFlow(u"TPMBootFlow", gTpmBootFlowVariableGuid, 0);
  EXPECT_EQ(CurrentBootFlow(), 0u);
}

TEST_F(BootFlows, FallbackRetriesOnlyWhereTheFlowSaysSo) {
  SetFlow(u"BootFlow", gBootFlowVariableGuid, kBootFlowNoWait);
  EXPECT_EQ(RunBootFlowFallback(), EFI_NOT_STARTED);
  SetFlow(u"BootFlow", gBootFlowVariableGuid, 0);
  EXPECT_EQ(RunBootFlowFallback(), EFI_UNSUPPORTED);
}

TEST_F(BootFlows, SetupKeysRequestSetupAndModifiersDoNot) {
  struct Case {
    UINT16 Scan;
    CHAR16 Char;
    UINT32 Shift;
    bool Setup;
    UINT32 Flow;
  };
  const Case cases[] = {
      {SCAN_DELETE, 0, 0, true, 0},
      {SCAN_F2, 0, 0, true, 0},
      {0, u'.', 0, true, 0},
      {SCAN_DELETE, 0, 0x80000004, false, 0},  // Ctrl+DEL
      {SCAN_F8, 0, 0, false, kBootFlowBootMenu},
      {0, u'x', 0, false, 0},
  };
  for (const Case &c : cases) {
    gSetupRequested = FALSE;
    gPendingBootFlow = 0;
    uefi_.PressKey(c.Scan, c.Char, c.Shift);
    EXPECT_EQ(ProcessPostHotKeys(0, 0), EFI_SUCCESS);
    EXPECT_EQ(gSetupRequested == TRUE, c.Setup) << "scan " << c.Scan;
    EXPECT_EQ(gPendingBootFlow, c.Flow) << "scan " << c.Scan;
  }
}

TEST_F(BootFlows, OnlyTheFirstKeyOfABurstCounts) {
  uefi_.PressKey(0, u'x');
  uefi_.PressKey(SCAN_DELETE, 0);
  ProcessPostHotKeys(0, 0);
  EXPECT_FALSE(gSetupRequested);
  EXPECT_EQ(uefi_.Keys().Pending(), 0u);
}

TEST_F(BootFlows, KeyOptionHotKeyChoosesItsBootOption) {
  // Boot0002 and a Key0000 for Ctrl+F5 that names its CRC.
  const std::vector<UINT8> boot = {1, 0, 0, 0, 4, 0, u'D', 0, 0, 0, 0x7F, 0xFF, 4, 0};
  uefi_.SetVariable(u"Boot0002", gEfiGlobalVariableGuid, boot);
  UINT32 crc = 0;
  uefi_.BootServices()->CalculateCrc32(const_cast<UINT8 *>(boot.data()), boot.size(), &crc);
  std::vector<UINT8> key = {0x00, 0x02, 0x00, 0x40};  // KeyData: control, one key
  for (int i = 0; i < 4; ++i) key.push_back(static_cast<UINT8>(crc >> (8 * i)));
  key.insert(key.end(), {2, 0, 0, 0, 0x0F, 0, 0, 0});  // Boot0002, padding, F5
  uefi_.SetVariable(u"Key0000", gEfiGlobalVariableGuid, key);
  AddKeyOption(u"Key0000");
  ASSERT_EQ(gKeyOptionList.Count, 1u);
  EXPECT_EQ(gKeyOptionList.Entries[0].ShiftState, 0x8000000Cu);

  uefi_.PressKey(SCAN_F5, 0, 0x80000008);  // right control
  ProcessPostHotKeys(0, 0);
  EXPECT_EQ(gPendingBootFlow, kBootFlowKeyOption);
  EXPECT_EQ(gKeyBootOption, 2u);
  SetFlow(u"BootFlow", gBootFlowVariableGuid, kBootFlowKeyOption);
  RunBootFlow();
  EXPECT_EQ(neighbours::State().Booted, std::vector<UINT16>{2});
  FreeKeyOptionList();
}

TEST_F(BootFlows, MalformedKeyOptionsAreIgnored) {
  const std::vector<UINT8> boot = {1, 0, 0, 0, 4, 0, u'D', 0, 0, 0, 0x7F, 0xFF, 4, 0};
  uefi_.SetVariable(u"Boot0002", gEfiGlobalVariableGuid, boot);
  UINT32 crc = 0;
  uefi_.BootServices()->CalculateCrc32(const_cast<UINT8 *>(boot.data()), boot.size(), &crc);
  std::vector<UINT8> header = {0x00, 0x02, 0x00, 0xC0};  // three keys claimed
  for (int i = 0; i < 4; ++i) header.push_back(static_cast<UINT8>(crc >> (8 * i)));
  header.insert(header.end(), {2, 0, 0, 0, 0x0F, 0, 0, 0});  // but only one is stored
  struct Case {
    std::vector<UINT8> Bytes;
  };
  std::vector<UINT8> wrongCrc = header;
  wrongCrc[3] = 0x40;
  wrongCrc[4] ^= 0xFF;
  const std::vector<std::vector<UINT8>> cases = {header, {0x00, 0x02, 0x00, 0x40, 1, 2, 3}, wrongCrc};
  for (const auto &bytes : cases) {
    uefi_.SetVariable(u"Key0001", gEfiGlobalVariableGuid, bytes);
    AddKeyOption(u"Key0001");
  }
  EXPECT_EQ(gKeyOptionList.Count, 0u);
  FreeKeyOptionList();
}

}  // namespace
