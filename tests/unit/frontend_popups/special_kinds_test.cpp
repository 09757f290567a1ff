// A special question picked on a setup page: the legacy group choice writes the chosen group's device count for
// the override page, and 0 when no group is chosen.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/legacy_order.h"
#include "gui/frontend/item_events.h"
#include "setup_data.h"
#include "tests/unit/frontend_popups/popups_fixture.h"

namespace popups_test {
namespace {

constexpr EFI_GUID kGroupSelectorGuid = EfiGuid("2F6B8D14-7C3E-4A59-B1D0-6E9A3C5F7B28");
constexpr UINT16 kGroupSelectorStore = 4;
constexpr UINT16 kGroupSelector = 20;
constexpr UINT16 kGroupCommand = 6;

class SpecialKindsTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    std::vector<VARIABLE_INFO> variables = values_test::StaticVariables();
    // The override page's device count: a word the pages read, never stored.
    variables[kVarBootOverride] = values_test::Variable(u"BootOverride", values_test::kEngineGuid, 2,
                                                        kVariableFlagCacheOnly | kVariableFlagNoWriteBack);
    SPECIAL_CONTROL_INFO group{};
    group.Guid = kGroupSelectorGuid;
    group.SpecialFlags = kSpecialFlagRunsAction;
    group.SpecialKind = kSpecialKindLegacyDevice;
    Attach(variables, {group});
    Publish(FormSet([](values_test::IfrBuilder &ifr) {
      ifr.VarStore(kGroupSelectorGuid, kGroupSelectorStore, 2, "GroupSelector");
      forms_test::Question selector;
      selector.QuestionId = kGroupSelector;
      selector.VarStoreId = kGroupSelectorStore;
      ifr.SuppressIf().True().Numeric(selector, EFI_IFR_NUMERIC_SIZE_2, 0, 9, 1).End().End();
      forms_test::Question command;
      command.QuestionId = kGroupCommand;
      ifr.SuppressIf().EqIdVal(kGroupSelector, 0).Ref(command, 1).End();
    }));
    OpenSetup();
    UINT16 stale = 7;
    ASSERT_EQ(SetCachedValue(kVarBootOverride, 0, sizeof(stale), &stale), EFI_SUCCESS);
  }
  UINT16 DeviceCount() {
    const std::vector<UINT8> bytes = Cached(kVarBootOverride);
    return bytes.size() < 2 ? 0xFFFF : static_cast<UINT16>(bytes[0] | bytes[1] << 8);
  }
};

TEST_F(SpecialKindsTest, ALegacyGroupChoiceWritesItsDeviceCountAndZeroWithoutAGroup) {
  gCurrentLegacyOption = nullptr;
  EXPECT_EQ(HandleSpecialQuestion(ControlOf(kGroupCommand), nullptr), 0u);
  EXPECT_EQ(gCurrentLegacyOption, nullptr);
  EXPECT_EQ(DeviceCount(), 0) << "no group is chosen: the page lists no device";

  // A legacy option (its path starts with a BBS node) with two devices becomes the group.
  UINT8 bbsPath[] = {5, 1, 8, 0, 2, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  BOOT_OPTION_INFO option = values_test::Option(1, kLoadOptionActive);
  option.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(bbsPath);
  option.FilePathSize = sizeof(bbsPath);
  option.LegacyDeviceCount = 2;
  values_test::gNeighbours.BootOptions = {option};
  values_test::PublishOptions();
  EXPECT_EQ(HandleSpecialQuestion(ControlOf(kGroupCommand), nullptr), 0u);
  ASSERT_EQ(gCurrentLegacyOption, gBootOptions);
  EXPECT_EQ(DeviceCount(), 2);
  gCurrentLegacyOption = nullptr;
}

}  // namespace
}  // namespace popups_test
