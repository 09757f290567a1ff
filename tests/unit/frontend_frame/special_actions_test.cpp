// Questions that are commands: the action kinds that the setup pages reach, and the launches of a
// path list, over the fake's file systems and images.
#include "engine/core/boot/special_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/pages/page.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

constexpr UINT32 kVariables = 24;

class SpecialActions : public testing::Test {
 protected:
  void SetUp() override {
    const UINTN records = sizeof(UINT32) * (1 + kVariables);
    list_.assign((records + sizeof(VARIABLE_INFO) * kVariables) / sizeof(UINT64) + 1, 0);
    auto *list = reinterpret_cast<OFFSET_LIST *>(list_.data());
    list->Count = kVariables;
    for (UINT32 i = 0; i < kVariables; ++i) {
      list->Offset[i] = static_cast<UINT32>(records + sizeof(VARIABLE_INFO) * i);
      // Cache-only records: writes stay in the working cache.
      reinterpret_cast<VARIABLE_INFO *>(reinterpret_cast<UINT8 *>(list) + list->Offset[i])->Flags =
          kVariableFlagCacheOnly | kVariableFlagNoWriteBack;
    }
    gSetupLists.Variables = list;
    gVariableCache = AllocateVariableCache(kVariables);
    gResetRequired = FALSE;
    gBootFlowHolds = FALSE;
  }
  void TearDown() override {
    FreeVariableCache(&gVariableCache);
    gSetupLists.Variables = nullptr;
    gCurrentLegacyOption = nullptr;
  }
  static SPECIAL_CONTROL_INFO Record(UINT32 flags, UINT32 kind, const char16_t *paths = u"") {
    SPECIAL_CONTROL_INFO record = {};
    record.SpecialFlags = flags;
    record.SpecialKind = kind;
    for (UINTN i = 0; paths[i] != 0 && i < kVariableNameChars - 1; ++i) record.PathList[i] = paths[i];
    return record;
  }

  fake_uefi::FakeUefi uefi_;
  std::vector<UINT64> list_;
  CONTROL_INFO control_ = {};
};

TEST_F(SpecialActions, AFrontEndActionNotInTheTableDoesNothingButEndsTheQuestion) {
  const SPECIAL_CONTROL_INFO record = Record(kSpecialFlagRunsAction, kSpecialKindAction);
  EXPECT_TRUE(RunSpecialAction(&control_, &record, 0x33, nullptr));
}

TEST_F(SpecialActions, ALegacyGroupChoiceWithoutAGroupShowsNoDevices) {
  // The override page's device count; no BBS option exists to select.
  gVariableCache[kVarBootOverride].Buffer = static_cast<UINT8 *>(EfiLibAllocateZeroPool(2));
  gVariableCache[kVarBootOverride].Size = 2;
  gVariableCache[kVarBootOverride].Buffer[0] = 7;
  const SPECIAL_CONTROL_INFO record = Record(kSpecialFlagRunsAction, kSpecialKindLegacyDevice);
  EXPECT_FALSE(RunSpecialAction(&control_, &record, 0, nullptr));
  EXPECT_EQ(gCurrentLegacyOption, nullptr);
  EXPECT_EQ(gVariableCache[kVarBootOverride].Buffer[0], 0);
  EXPECT_EQ(gVariableCache[kVarBootOverride].Buffer[1], 0);
}

TEST_F(SpecialActions, APathListStartsTheFirstPathThatLaunches) {
  fake_uefi::FileSystemVolume &volume = uefi_.AddVolume({.Label = u"TOOLS", .UsbPort = 3});
  volume.WriteFile(u"\\tools\\shell.efi",
                   uefi_.RegisterImage("shell", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }));
  const SPECIAL_CONTROL_INFO record = Record(kSpecialFlagFilePathList, 0, u"\\none.efi|\\tools\\shell.efi");
  EXPECT_TRUE(RunSpecialAction(&control_, &record, 0, nullptr));
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"shell"}));
  // While the POST flow bars booting nothing is launched.
  gBootFlowHolds = TRUE;
  EXPECT_FALSE(RunSpecialAction(&control_, &record, 0, nullptr));
  EXPECT_EQ(uefi_.StartedImages().size(), 1u);
}

// In a text-mode setup the application is told before the launch that the screen now belongs to
// the launched image.
TEST_F(SpecialActions, ALaunchMarksTheTextModeApplicationAsLeaving) {
  fake_uefi::FileSystemVolume &volume = uefi_.AddVolume({.Label = u"TOOLS", .UsbPort = 3});
  volume.WriteFile(u"\\tools\\shell.efi",
                   uefi_.RegisterImage("shell", [](EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }));
  APPLICATION_OBJECT application = {};
  gApplication = &application;
  const SPECIAL_CONTROL_INFO record = Record(kSpecialFlagFilePathList, 0, u"\\tools\\shell.efi");
  EXPECT_TRUE(RunSpecialAction(&control_, &record, 0, nullptr));
  gApplication = nullptr;
  EXPECT_EQ(uefi_.StartedImages(), (std::vector<std::string>{"shell"}));
  EXPECT_EQ(application.Leaving, 1);
}

}  // namespace
