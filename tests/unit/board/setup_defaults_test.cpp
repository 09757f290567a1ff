// The settings a blank store gets at the board's start, and the stored ones it keeps.
#include "board/base/setup_defaults.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/global_variable.h"
#include "uefi/runtime_services.h"

namespace board {
namespace {

TEST(SetupDefaults, ABlankStoreGetsTheScaledLogoAndTheBoardTimeout) {
  fake_uefi::FakeUefi uefi;
  ASSERT_EQ(StartSetupDefaults(), EFI_SUCCESS);
  const auto setup = uefi.Variable(kEngineSetupVariable, kEngineSetupGuid);
  ASSERT_TRUE(setup.has_value());
  std::vector<UINT8> expected(kEngineSetupSize, 0);
  expected[kQuietBootByte] = kQuietBootScaledLogo;
  EXPECT_EQ(*setup, expected);
  // It holds the setup passwords: no runtime access for the OS.
  EXPECT_EQ(uefi.VariableAttributes(kEngineSetupVariable, kEngineSetupGuid), kEngineSetupAttributes);
  EXPECT_EQ(uefi.Variable(u"Timeout", gEfiGlobalVariableGuid), (std::vector<UINT8>{3, 0}));
}

TEST(SetupDefaults, StoredSettingsStayAsTheyAre) {
  fake_uefi::FakeUefi uefi;
  const std::vector<UINT8> textScreen(kEngineSetupSize, 0);
  uefi.SetVariable(kEngineSetupVariable, kEngineSetupGuid, textScreen);
  uefi.SetVariable(u"Timeout", gEfiGlobalVariableGuid, {0, 0});
  const UINT64 writes = uefi.VariableWrites();
  ASSERT_EQ(StartSetupDefaults(), EFI_SUCCESS);
  EXPECT_EQ(uefi.VariableWrites(), writes);
  EXPECT_EQ(uefi.Variable(kEngineSetupVariable, kEngineSetupGuid), textScreen);
  EXPECT_EQ(uefi.Variable(u"Timeout", gEfiGlobalVariableGuid), (std::vector<UINT8>{0, 0}));
}

TEST(SetupDefaults, AFailedWriteIsReported) {
  fake_uefi::FakeUefi uefi;
  uefi.FailVariableWrite(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(StartSetupDefaults(), EFI_OUT_OF_RESOURCES);
  EXPECT_FALSE(uefi.Variable(kEngineSetupVariable, kEngineSetupGuid).has_value());
  EXPECT_TRUE(uefi.Variable(u"Timeout", gEfiGlobalVariableGuid).has_value());  // the next one is still written
}

}  // namespace
}  // namespace board
