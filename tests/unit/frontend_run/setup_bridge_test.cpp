// The setup bridge over a working cache of two engine variables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/start/engine_start.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "gui/frontend/setup_bridge.h"
#include "gui/toolkit/widgets/edit_box.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"

// Checks the setup bridge against a hand-built engine state: a list of two variables and a working
// cache in which only the first entry gets a buffer. The fixture points the globals gSetupLists
// and gVariableCache at that state before each test and undoes it afterwards. List and cache
// entries belong together by index, so index 0 is "Setup" in both. The tests call through
// gSetupBridgeProtocol, directly or as found on the image handle.
extern int gMessageBoxes;

namespace {

constexpr EFI_GUID kSetupGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
constexpr EFI_GUID kOtherGuid = EfiGuid("C05FBA7D-7A92-49E0-BCEE-233B14DCA803");
constexpr UINTN kSetupSize = 451;

class SetupBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The variable list: "Setup", then "DFan" with an empty cache entry.
    AddVariable(u"Setup", kSetupGuid);
    AddVariable(u"DFan", kSetupGuid);
    saved_ = gSetupLists;
    // Points into list_'s own storage, so it is taken only after both AddVariable() calls;
    // rebuilding the list later would change the data under the engine.
    gSetupLists.Variables = reinterpret_cast<OFFSET_LIST *>(list_.data());
    gVariableCache = AllocateVariableCache(2);
    ASSERT_NE(gVariableCache, nullptr);
    VARIABLE_CACHE_ENTRY *setup = VariableCacheEntry(gVariableCache, 0);
    setup->Buffer = AllocateBytes(kSetupSize);
    setup->Size = kSetupSize;
  }
  void TearDown() override {
    FreeVariableCache(&gVariableCache);
    gSetupLists = saved_;
  }

  // Pool memory comes back with undefined contents, so it is zeroed here to give each test the
  // same starting bytes.
  static UINT8 *AllocateBytes(UINTN size) {
    VOID *buffer = nullptr;
    gBS->AllocatePool(EfiBootServicesData, size, &buffer);
    std::memset(buffer, 0, size);
    return static_cast<UINT8 *>(buffer);
  }

  // Rebuilds the whole list from records_ on each call, so the count and the offsets always match
  // the records. The name is copied with its terminator and has to fit info.Name.
  void AddVariable(const std::u16string &name, const EFI_GUID &guid) {
    VARIABLE_INFO info = {};
    info.VendorGuid = guid;
    std::memcpy(info.Name, name.c_str(), (name.size() + 1) * sizeof(CHAR16));
    records_.push_back(info);
    // Header, two offsets, then the records.
    const UINT32 count = static_cast<UINT32>(records_.size());
    const UINTN header = sizeof(UINT32) * (1 + 2);
    // Room for two records is reserved from the first call on, which makes two the limit. The
    // header is 12 bytes (count and two offsets), so record 0 starts at 12 and record 1 at 12 +
    // sizeof(VARIABLE_INFO).
    list_.assign(header + sizeof(VARIABLE_INFO) * 2, 0);
    std::memcpy(list_.data(), &count, sizeof(count));
    for (UINT32 i = 0; i < count; ++i) {
      const UINT32 offset = static_cast<UINT32>(header + i * sizeof(VARIABLE_INFO));
      std::memcpy(list_.data() + sizeof(UINT32) * (1 + i), &offset, sizeof(offset));
      std::memcpy(list_.data() + offset, &records_[i], sizeof(VARIABLE_INFO));
    }
  }

  fake_uefi::FakeUefi uefi_;
  std::vector<VARIABLE_INFO> records_;
  std::vector<UINT8> list_;
  SETUP_DATA_LISTS saved_{};
};

TEST_F(SetupBridgeTest, FindVariablePointsIntoTheWorkingCache) {
  VOID *data = nullptr;
  UINTN size = 0;
  ASSERT_EQ(gSetupBridgeProtocol.FindVariable(u"Setup", &kSetupGuid, &data, &size), EFI_SUCCESS);
  EXPECT_EQ(size, kSetupSize);
  // A write through the pointer is the setting itself, saved with the others.
  static_cast<UINT8 *>(data)[0x1B2] = 0x5A;
  EXPECT_EQ(VariableCacheEntry(gVariableCache, 0)->Buffer[0x1B2], 0x5A);
}

TEST_F(SetupBridgeTest, FindVariableRefusesEverythingElseAndLeavesTheOutputs) {
  struct Case {
    const char *what;
    const CHAR16 *name;
    const EFI_GUID *guid;
  };
  const Case cases[] = {
      {"wrong GUID", u"Setup", &kOtherGuid},
      {"names compare case-sensitively", u"setup", &kSetupGuid},
      {"a longer name", u"SetupX", &kSetupGuid},
      {"an empty cache entry", u"DFan", &kSetupGuid},
  };
  for (const Case &c : cases) {
    // Recognisable non-zero values: a refusal that cleared or overwrote the outputs would show.
    // The pointer is compared, never followed.
    VOID *data = reinterpret_cast<VOID *>(0x1234);
    UINTN size = 77;
    EXPECT_EQ(gSetupBridgeProtocol.FindVariable(c.name, c.guid, &data, &size), EFI_NOT_FOUND) << c.what;
    EXPECT_EQ(data, reinterpret_cast<VOID *>(0x1234)) << c.what;
    EXPECT_EQ(size, 77u) << c.what;
  }
}

// The bridge stays installed when setup ends, but the engine frees its working cache then: no pointer into it is
// handed out afterwards.
TEST_F(SetupBridgeTest, AfterSetupReleasesItsCacheNoPointerIsHandedOut) {
  InstallSetupBridge();
  ReleaseEngineResources(EFI_SUCCESS);
  EXPECT_EQ(gVariableCache, nullptr);
  auto *bridge = static_cast<SETUP_BRIDGE_PROTOCOL *>(uefi_.InterfaceOn(uefi_.ImageHandle(), gSetupBridgeProtocolGuid));
  ASSERT_EQ(bridge, &gSetupBridgeProtocol);
  VOID *data = reinterpret_cast<VOID *>(0x1234);
  UINTN size = 77;
  EXPECT_EQ(bridge->FindVariable(u"Setup", &kSetupGuid, &data, &size), EFI_NOT_FOUND);
  EXPECT_EQ(data, reinterpret_cast<VOID *>(0x1234));
  EXPECT_EQ(size, 77u);
  // Both fields start with the opposite of what is expected, so a call that returned success
  // without filling the table would fail the next two checks.
  SETUP_BRIDGE_TABLES tables = {reinterpret_cast<VARIABLE_CACHE_ENTRY *>(0x10), nullptr};
  EXPECT_EQ(bridge->GetVariableTables(&tables), EFI_SUCCESS);
  EXPECT_EQ(tables.Cache, nullptr);
  EXPECT_EQ(tables.Variables, gSetupLists.Variables);
  uefi_.Uninstall(uefi_.ImageHandle(), gSetupBridgeProtocolGuid, &gSetupBridgeProtocol);
}

// The edit state is the edit box's own word (it sets it only while a live text box reports a step).
TEST_F(SetupBridgeTest, EditStateIsTheEditBoxsWordAndReservedAnswersZero) {
  EXPECT_EQ(gSetupBridgeProtocol.GetEditState(), 0u);
  EXPECT_EQ(gSetupBridgeProtocol.Reserved(), 0u);
  for (UINT64 state : {kEditStateIncrement, kEditStateDecrement}) {
    gEditState = state;
    EXPECT_EQ(gSetupBridgeProtocol.GetEditState(), state);
  }
  // gEditState is a global that TearDown() does not reset, and this test itself expects it to
  // start at 0.
  gEditState = 0;
}

TEST_F(SetupBridgeTest, InstallPublishesTheBridgeOnTheImageHandle) {
  InstallSetupBridge();
  EXPECT_EQ(uefi_.InterfaceOn(uefi_.ImageHandle(), gSetupBridgeProtocolGuid), &gSetupBridgeProtocol);
  // A second run of setup installs nothing twice.
  InstallSetupBridge();
  EXPECT_EQ(uefi_.HandlesWith(gSetupBridgeProtocolGuid).size(), 1u);
  uefi_.Uninstall(uefi_.ImageHandle(), gSetupBridgeProtocolGuid, &gSetupBridgeProtocol);
}

// Serves only as a non-null argument; the launch test checks that the bridge did not keep it in
// gProfileSerializer.
INT64 EFIAPI Serializer(UINT64, UINT64 *, VOID **) {
  return 0;
}

TEST_F(SetupBridgeTest, WithoutAUsbDriveTheProfilePageIsNotLaunched) {
  // The counter is shared by the whole program, so it is cleared to count this launch's boxes
  // alone.
  gMessageBoxes = 0;
  EXPECT_EQ(gSetupBridgeProtocol.LaunchUserProfile(Serializer), EFI_LOAD_ERROR);
  EXPECT_EQ(gMessageBoxes, 1) << "the user is told to plug one in";
  EXPECT_EQ(gProfileSerializer, nullptr) << "the page was not opened";
}

}  // namespace
