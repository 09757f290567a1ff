// Save, discard and defaults over the fake's variable store: the orders rebuilt from their cached forms, what a
// failed write reports, checks that refuse a save, defaults by priority, the user-defaults image, and the legacy
// order with the devices it disables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/boot/legacy_order.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/popups/message_boxes.h"
#include "engine/core/screen/screen_buffer.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/expression/expression.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/save/save.h"
#include "engine/forms/save/user_defaults_image.h"
#include "engine/forms/setup_data_lists.h"
#include "protocols/keycode_input.h"
#include "runtime/services.h"
#include "tests/fake_uefi/device_paths.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/keycode_console.h"
#include "tests/unit/engine/nvar/nvar_image.h"
#include "tests/unit/forms_values/values_fixture.h"
#include "uefi/legacy_bios.h"

namespace values_test {
namespace {

constexpr UINT16 kMarker = 0xFFF0;
constexpr UINT16 kNoSubmitError = 0x31;
constexpr EFI_GUID kLegacyOrderGuid = EfiGuid("A56074DB-65FE-45F7-BD21-2D2BDD8E9652");

std::vector<UINT8> Words(std::initializer_list<UINT16> words) {
  std::vector<UINT8> bytes;
  for (UINT16 word : words) {
    bytes.push_back(static_cast<UINT8>(word));
    bytes.push_back(static_cast<UINT8>(word >> 8));
  }
  return bytes;
}

// A load option: attributes, path length, description "Opt", an end-node path.
std::vector<UINT8> LoadOption(UINT32 attributes) {
  std::vector<UINT8> bytes(4);
  std::memcpy(bytes.data(), &attributes, 4);
  bytes.insert(bytes.end(), {4, 0, 'O', 0, 'p', 0, 't', 0, 0, 0, 0x7F, 0xFF, 4, 0});
  return bytes;
}

UINT32 StoredAttributes(const std::vector<UINT8> &option) {
  UINT32 attributes = 0;
  if (option.size() >= 4) std::memcpy(&attributes, option.data(), 4);
  return attributes;
}

// The named events a save signals, in order.
struct Signals {
  static std::vector<EFI_GUID> seen;
  static VOID EFIAPI Notify(EFI_EVENT, VOID *context) { seen.push_back(*static_cast<const EFI_GUID *>(context)); }
};
std::vector<EFI_GUID> Signals::seen;
const EFI_GUID kWatched[] = {gSaveSettingsSignalGuid, gBootOrderChangedSignalGuid, gSaveCompletedSignalGuid,
                             gDiscardSettingsSignalGuid};

EFI_STATUS EFIAPI NoMessageBox(CHAR16 *, CHAR16 *, UINT8, UINT8 *result) {
  if (result != nullptr) *result = 0;
  return EFI_SUCCESS;
}

class SaveTest : public ValuesTest {
 protected:
  void SetUp() override {
    ValuesTest::SetUp();
    Signals::seen.clear();
    for (const EFI_GUID &guid : kWatched) {
      EFI_EVENT event = nullptr;
      ASSERT_EQ(
          gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Signals::Notify, const_cast<EFI_GUID *>(&guid), &event),
          EFI_SUCCESS);
      VOID *registration = nullptr;
      ASSERT_EQ(gBS->RegisterProtocolNotify(&guid, event, &registration), EFI_SUCCESS);
      events_.push_back(event);
    }
    gBootDisabledMarker = kMarker;
  }
  void TearDown() override {
    for (EFI_EVENT event : events_) gBS->CloseEvent(event);
    ValuesTest::TearDown();
  }

  // A formset with a one-byte question at offset 0 of "Setup" whose standard default is 2.
  void PublishSetupQuestion(UINT8 questionFlags = 0, bool noSubmit = false) {
    Publish(FormSet([&](IfrBuilder &ifr) {
              ifr.Numeric(SetupQuestion(1, 0, questionFlags), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1)
                  .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_8, 2)
                  .End();
              if (noSubmit) ifr.NoSubmitIf(kNoSubmitError).EqIdVal(1, 5).End();
            }),
            {{kNoSubmitError, u"Not 5"}});
  }
  void StoreSetup(UINT8 first) {
    std::vector<UINT8> setup(kSetupSize, 0);
    setup[0] = first;
    uefi_.SetVariable(u"Setup", kSetupGuid, setup);
  }
  void SetSetup(UINT8 value) { ASSERT_EQ(SetCachedValue(kSetupIndex, 0, 1, &value), EFI_SUCCESS); }
  void ThreeBootOptions() {
    gNeighbours.BootOptions = {Option(1, kLoadOptionActive), Option(2, kLoadOptionActive),
                               Option(3, kLoadOptionActive)};
    PublishOptions();
    for (const char16_t *name : {u"Boot0001", u"Boot0002", u"Boot0003"}) {
      uefi_.SetVariable(name, kGlobalGuid, LoadOption(kLoadOptionActive));
    }
    uefi_.SetVariable(u"BootOrder", kGlobalGuid, Words({1, 2, 3}));
  }

  std::vector<EFI_EVENT> events_;
};

TEST_F(SaveTest, ADisabledBootOptionGoesLastAndLosesItsActiveBit) {
  ThreeBootOptions();
  PublishSetupQuestion();
  OpenSetup();
  UINT16 disabled = kMarker;
  ASSERT_EQ(SetCachedValue(kVarBootOrder, 0, 2, &disabled), EFI_SUCCESS);
  EXPECT_EQ(Cached(kVarBootOrder), Words({2, 3, kMarker}));

  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"BootOrder", kGlobalGuid), Words({2, 3, 1}));
  EXPECT_EQ(StoredAttributes(Stored(u"Boot0001", kGlobalGuid)) & kLoadOptionActive, 0u);
  EXPECT_EQ(StoredAttributes(Stored(u"Boot0002", kGlobalGuid)) & kLoadOptionActive, kLoadOptionActive);
  ASSERT_EQ(Signals::seen.size(), 3u);
  EXPECT_EQ(Signals::seen[0], gSaveSettingsSignalGuid);
  EXPECT_EQ(Signals::seen[1], gBootOrderChangedSignalGuid);
  EXPECT_EQ(Signals::seen[2], gSaveCompletedSignalGuid);

  Signals::seen.clear();
  EXPECT_TRUE(SaveChangesNoConfirm());  // unchanged now: written, but not announced as changed
  EXPECT_EQ(Signals::seen.size(), 2u);
}

TEST_F(SaveTest, OptionsDeletedInSetupLoseTheirVariables) {
  ThreeBootOptions();
  PublishSetupQuestion();
  OpenSetup();
  // What deleting option 2 leaves: the array and the cached order without it.
  gNeighbours.BootOptions.erase(gNeighbours.BootOptions.begin() + 1);
  PublishOptions();
  UINT8 order[] = {1, 0, 3, 0};
  ASSERT_EQ(CopyCacheBytes(kCacheWrite, gVariableCache, kVarBootOrder, 0, sizeof(order), order), EFI_SUCCESS);
  gVariableCache[kVarBootOrder].Size = sizeof(order);
  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"BootOrder", kGlobalGuid), Words({1, 3}));
  EXPECT_FALSE(uefi_.Variable(u"Boot0002", kGlobalGuid).has_value());
  EXPECT_TRUE(uefi_.Variable(u"Boot0003", kGlobalGuid).has_value());
}

TEST_F(SaveTest, TheChangeFlagMarksASaveThatNeedsAReset) {
  PublishSetupQuestion();
  OpenSetup();
  UINT16 zero = 0;  // as the graphical setup sets it when it starts
  ASSERT_EQ(SetCachedValue(kChangeFlagIndex, 0, 2, &zero), EFI_SUCCESS);
  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"SetupChanged", kEngineGuid), Words({0}));
  gResetRequired = TRUE;
  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"SetupChanged", kEngineGuid), Words({1}));
}

TEST_F(SaveTest, AFailedWriteOfAChangeIsReportedAndTheRestIsStored) {
  StoreSetup(1);
  uefi_.SetVariable(u"Timeout", kEngineGuid, Words({5}));
  PublishSetupQuestion();
  OpenSetup();
  uefi_.SetReadOnlyVariable(u"Setup", kSetupGuid, std::vector<UINT8>(kSetupSize, 0));
  // Unchanged, a refused write stays silent.
  ASSERT_EQ(RefreshCacheEntry(kSetupIndex), EFI_SUCCESS);
  EXPECT_TRUE(SaveChangesNoConfirm());

  SetSetup(4);
  UINT16 timeout = 9;
  ASSERT_EQ(SetCachedValue(kVarTimeout, 0, 2, &timeout), EFI_SUCCESS);
  EXPECT_FALSE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"Timeout", kEngineGuid), Words({9}));
  EXPECT_EQ(Cached(kSetupIndex)[0], 4);  // the unsaved change is still there to be saved again
}

TEST_F(SaveTest, ANoSubmitCheckStopsTheSaveBeforeAnything) {
  StoreSetup(1);
  PublishSetupQuestion(0, true);
  OpenSetup();
  POST_MANAGER_PROTOCOL postManager{};
  postManager.ShowMessageBox = NoMessageBox;
  const EFI_HANDLE handle = uefi_.Install(gPostManagerProtocolGuid, &postManager);
  SetSetup(5);
  const UINT64 writes = uefi_.VariableWrites();
  EXPECT_FALSE(SaveChangesNoConfirm());
  EXPECT_EQ(uefi_.VariableWrites(), writes);
  EXPECT_TRUE(Signals::seen.empty());
  EXPECT_EQ(Stored(u"Setup", kSetupGuid)[0], 1);
  uefi_.Uninstall(handle, gPostManagerProtocolGuid, &postManager);
}

TEST_F(SaveTest, DefaultsLoadByPriorityAndAreThrownAwayWithTheRest) {
  StoreSetup(1);
  std::vector<UINT8> image(kSetupSize, 0);
  image[0] = 3;
  nvar_test::ImageBuilder builder;
  builder.Add({u"Setup", kSetupGuid, image});
  uefi_.SetVariable(kStdDefaultsName, gDefaultsImageGuid, builder.Build());
  PublishSetupQuestion();
  OpenSetup();
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kSetupIndex)[0], 3);
  EXPECT_TRUE(gResetRequired);
  EXPECT_EQ(LoadPreviousValues(FALSE), EFI_SUCCESS);
  EXPECT_EQ(Cached(kSetupIndex)[0], 1);
  EXPECT_FALSE(gResetRequired);

  uefi_.DeleteVariable(kStdDefaultsName, gDefaultsImageGuid);
  ASSERT_EQ(LoadDefaultCaches(), EFI_SUCCESS);
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kSetupIndex)[0], 2);
}

TEST_F(SaveTest, LoadingDefaultsKeepsPasswordsAndTheLanguage) {
  Publish(FormSet([](IfrBuilder &ifr) {
    ifr.VarStoreEfi(kPasswordGuid, 3, kDefaultVariableAttributes, kPasswordVariableSize, "ZYMQRXSetup");
    forms_test::Question q;
    q.QuestionId = 1;
    q.VarStoreId = 3;
    ifr.Numeric(q, EFI_IFR_NUMERIC_SIZE_8, 0, 9, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_64, 0).End();
    q.QuestionId = 2;
    q.VarOffset = 80;
    ifr.Numeric(q, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_8, 7).End();
  }));
  uefi_.SetVariable(u"PlatformLang", kGlobalGuid, {'f', 'r', '-', 'F', 'R', 0});
  OpenSetup();
  std::vector<UINT8> typed(kPasswordVariableSize, 0);
  typed[0] = 'N';  // a password typed since setup opened
  ASSERT_EQ(CopyCacheBytes(kCacheWrite, gVariableCache, kVarPasswords, 0, typed.size(), typed.data()), EFI_SUCCESS);
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kVarPasswords)[0], 'N');
  EXPECT_EQ(Cached(kVarPasswords)[80], 7);  // the byte behind the records takes its default
  EXPECT_EQ(Cached(kVarLanguage), (std::vector<UINT8>{'f', 'r', '-', 'F', 'R', 0}));
}

// The count of run-time formsets is the engine's: a default of 0 there grays the first driver's row.
TEST_F(SaveTest, LoadingDefaultsKeepsTheCountOfRunTimeFormsets) {
  Publish(FormSet([](IfrBuilder &ifr) {
    ifr.VarStoreEfi(gDynamicPageCountGuid, 13, 0x2, sizeof(UINT64), "DynamicPageCount");
    forms_test::Question q;
    q.QuestionId = 1;
    q.VarStoreId = 13;
    ifr.Numeric(q, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1).Default(0, EFI_IFR_TYPE_NUM_SIZE_16, 0).End();
  }));
  uefi_.SetVariable(kDynamicPageCountName, gDynamicPageCountGuid, std::vector<UINT8>(sizeof(UINT64), 0));
  OpenSetup();
  ASSERT_GE(Cached(kVarDynamicPageCount).size(), sizeof(UINT16));
  UINT16 drivers = 3;
  ASSERT_EQ(SetCachedValue(kVarDynamicPageCount, 0, sizeof(drivers), &drivers), EFI_SUCCESS);
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kVarDynamicPageCount)[0], drivers);
  EXPECT_EQ(Cached(kVarDynamicPageCount)[1], 0);
}

TEST_F(SaveTest, ADriverThatSetsItsOwnDefaultIsLeftAlone) {
  StoreSetup(1);
  PublishSetupQuestion(EFI_IFR_FLAG_CALLBACK);
  OpenSetup();
  EFI_STATUS answer = EFI_SUCCESS;
  driver_.OnCallback = [&answer](EFI_BROWSER_ACTION action, UINT16, UINT8, EFI_IFR_TYPE_VALUE *,
                                 EFI_BROWSER_ACTION_REQUEST *) {
    return action == EFI_BROWSER_ACTION_DEFAULT_STANDARD ? answer : EFI_SUCCESS;
  };
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kSetupIndex)[0], 1);  // the driver answered for its question
  answer = EFI_UNSUPPORTED;
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kSetupIndex)[0], 2);  // "not handled": the cache default
}

TEST_F(SaveTest, ADiscardAfterASaveKeepsTheSavedLanguage) {
  uefi_.SetVariable(u"PlatformLang", kGlobalGuid, {'e', 'n', '-', 'U', 'S', 0});
  PublishSetupQuestion();
  OpenSetup();
  UINT16 french = 1;
  ASSERT_EQ(SetCachedValue(kVarLanguage, 0, 2, &french), EFI_SUCCESS);
  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(LoadPreviousValues(FALSE), EFI_SUCCESS);
  EXPECT_EQ(Stored(u"PlatformLang", kGlobalGuid), (std::vector<UINT8>{'f', 'r', '-', 'F', 'R', 0}));
}

// The engine's real message boxes, answered from the fake keyboard: the engine's strings of the two boxes and their
// buttons, a key-code input over the keyboard on the console-in handle, screen buffers to draw in, and each key
// pressed a moment after the box is up.
class KeyedBoxes {
 public:
  explicit KeyedBoxes(fake_uefi::FakeUefi &uefi) : uefi_(uefi) {
    const std::vector<std::pair<EFI_STRING_ID, std::u16string>> strings = {
        {43, u"Save & Reset"}, {45, u"Save and reset?"},
        {48, u"Exit"},         {49, u"Leave without saving?"},
        {58, u"Yes"},          {59, u"No"}};
    gEngineHiiHandle = uefi_.Hii().Add(fake_uefi::PackageListBytes(EfiGuid("6D2E8C41-3B7A-4F95-A0C2-91E4B5D7F3A8"),
                                                                   {fake_uefi::StringPackageBytes("en-US", strings)}));
    keys_.Install(uefi_);
    EXPECT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
  }
  ~KeyedBoxes() {
    ResetMessageBoxes();
    FreeScreenBuffers();
    FreeGlyphWidthTable();
    gEngineHiiHandle = nullptr;
    keys_.Uninstall(uefi_);
  }
  // The next box gets this key: Enter takes the first button (Yes), ESC answers No.
  void Answer(UINT16 scan, CHAR16 character) {
    uefi_.After(100, [this, scan, character] { uefi_.PressKey(scan, character); });
  }

 private:
  fake_uefi::FakeUefi &uefi_;
  fake_uefi::KeycodeConsole keys_;
};
constexpr UINT16 kScanEsc = 0x17;

TEST_F(SaveTest, AResetChosenInSetupSurvivesLeavingWithoutSaving) {
  PublishSetupQuestion();
  OpenSetup();
  KeyedBoxes boxes(uefi_);
  boxes.Answer(0, u'\r');
  EXPECT_TRUE(SaveChangesAndReset());
  boxes.Answer(0, u'\r');
  EXPECT_TRUE(ExitWithoutSaving());
  EXPECT_TRUE(gResetRequired);
  EXPECT_FALSE(gSetupSaved);
  boxes.Answer(kScanEsc, 0);
  EXPECT_FALSE(ExitWithoutSaving());
}

TEST_F(SaveTest, UserDefaultsComeBackAfterAChange) {
  StoreSetup(1);
  PublishSetupQuestion();
  OpenSetup();
  ASSERT_EQ(SaveUserDefaults(), EFI_SUCCESS);
  const std::vector<UINT8> image = Stored(u"UserDefaults", kEngineGuid);
  ASSERT_GE(image.size(), 4u);
  UINT32 records = 0;
  std::memcpy(&records, image.data(), sizeof(records));
  EXPECT_EQ(records, GetVariableCount() - 6);

  SetSetup(6);
  RestoreUserDefaults();
  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(u"Setup", kSetupGuid)[0], 1);
}

TEST_F(SaveTest, ADamagedUserDefaultsImageIsReadAsFarAsItHolds) {
  StoreSetup(1);
  PublishSetupQuestion();
  OpenSetup();
  ASSERT_EQ(SaveUserDefaults(), EFI_SUCCESS);
  std::vector<UINT8> image = Stored(u"UserDefaults", kEngineGuid);
  // The first record is "Setup": give it the value 7, then let the second record's size run past the image.
  ASSERT_EQ(image[4], kSetupIndex);
  image[4 + sizeof(USER_DEFAULTS_RECORD)] = 7;
  const size_t second = 4 + sizeof(USER_DEFAULTS_RECORD) + kSetupSize;
  image[second + 4] = 0xFF;
  image[second + 5] = 0xFF;
  image[0] = 0xFF;  // and a count far beyond the records
  ASSERT_EQ(CopyCacheBytes(kCacheWrite, gVariableCache, kVarUserDefaults, 0, image.size(), image.data()), EFI_SUCCESS);
  RestoreUserDefaults();
  EXPECT_EQ(Cached(kSetupIndex)[0], 7);
}

// A formset removed while setup runs leaves its pages marked until the next flush; its package is gone already,
// so no walk of the save or the defaults may read its controls.
TEST_F(SaveTest, PagesOfARemovedFormsetAreNotWalked) {
  StoreSetup(1);
  PublishSetupQuestion();
  IfrBuilder other;
  other.FormSet(EfiGuid("0B7D4E21-9C3A-4F58-A6E0-5D2C8B1F7A94"), 1, 1)
      .VarStoreEfi(kSetupGuid, kSetupStore, kDefaultVariableAttributes, kSetupSize, "Setup")
      .Form(1, 1)
      .Numeric(SetupQuestion(30, 5, EFI_IFR_FLAG_CALLBACK), EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1)
      .Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_NUM_SIZE_8, 8)
      .End()
      .End()
      .End();
  const EFI_HII_HANDLE removed = Publish(other, {}, nullptr, EfiGuid("3F9A0C62-1E7B-4D85-B2C4-7A6E9D0F1B38"));
  OpenSetup();
  ASSERT_NE(ControlOf(30), nullptr);
  ASSERT_EQ(uefi_.Hii().RemovePackageList(removed), EFI_SUCCESS);
  ASSERT_EQ(ProcessPackageNotifications(), EFI_SUCCESS);
  bool marked = false;
  for (UINT32 page = 1; page < GetPageCount(); ++page) {
    PAGE_INFO *info = nullptr;
    if (!EFI_ERROR(GetPageInfo(page, &info)) && IsRemovedPageHandle(info->HiiHandle)) marked = true;
  }
  ASSERT_TRUE(marked);
  driver_.Calls.clear();
  LoadDefaults(gStdDefaultsCache, nullptr);
  EXPECT_EQ(Cached(kSetupIndex)[5], 0);  // the removed question's default is not loaded
  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(InvokeAllControlCallbacks(kCallbackFormClose), EFI_SUCCESS);
  EXPECT_TRUE(driver_.Calls.empty());
}

// Whichever allocation fails, opening setup, loading defaults and saving give up cleanly: no crash, no leak, and
// the stored settings are never lost.
TEST_F(SaveTest, EveryFailedAllocationLeavesTheStoredSettings) {
  StoreSetup(1);
  ThreeBootOptions();
  PublishSetupQuestion();
  // One run without faults counts the allocations; then each of them fails in turn.
  const auto run = [&] {
    if (PrepareSetupVariables() == EFI_SUCCESS && gVariableCache != nullptr) {
      UINT8 value = 4;
      SetCachedValue(kSetupIndex, 0, 1, &value);
      LoadDefaults(gStdDefaultsCache, nullptr);
      SaveChangesNoConfirm();
    }
  };
  const auto reset = [&] {
    ReleaseVariableCaches();
    ReleaseSaveState();
    ReleaseCallbackState();
    ReleaseExpressionStacks();
    FreeDynamicSetupData();
    StoreSetup(1);
  };
  const UINT64 before = uefi_.AllocationCalls();
  run();
  const UINT64 total = uefi_.AllocationCalls() - before;
  reset();
  ASSERT_GT(total, 5u);
  for (UINT64 nth = 1; nth <= total; ++nth) {
    SCOPED_TRACE(nth);
    uefi_.FailAllocation(nth);
    run();
    uefi_.ClearAllocationFaults();
    const std::vector<UINT8> setup = Stored(u"Setup", kSetupGuid);
    ASSERT_EQ(setup.size(), kSetupSize);
    EXPECT_TRUE(setup[0] == 1 || setup[0] == 2 || setup[0] == 4);
    EXPECT_EQ(Stored(u"BootOrder", kGlobalGuid).size(), 6u);
    reset();
  }
}

// A legacy BIOS with a BBS table of six entries; entry 5's device has a path.
struct LegacyBios {
  static BBS_TABLE table[6];
  static EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL *, UINT16 *hddCount, HDD_INFO **hdd, UINT16 *count,
                                      BBS_TABLE **bbs) {
    *hddCount = 0;
    *hdd = nullptr;
    *count = 6;
    *bbs = table;
    return EFI_SUCCESS;
  }
};
BBS_TABLE LegacyBios::table[6] = {};

TEST_F(SaveTest, TheLegacyOrderStoresDisabledDevicesAndTheirPaths) {
  EFI_LEGACY_BIOS_PROTOCOL legacyBios{};
  legacyBios.GetBbsInfo = LegacyBios::GetBbsInfo;
  const EFI_HANDLE biosHandle = uefi_.Install(gEfiLegacyBiosProtocolGuid, &legacyBios);
  const std::vector<UINT8> path = fake_uefi::DevicePathBuilder().PciRoot().Pci(1, 1).Build();
  const EFI_HANDLE device = uefi_.Install(gEfiDevicePathProtocolGuid, const_cast<UINT8 *>(path.data()));
  const UINT64 handleValue = reinterpret_cast<UINT64>(device);
  LegacyBios::table[5].IBV1 = static_cast<UINT32>(handleValue);
  LegacyBios::table[5].IBV2 = static_cast<UINT32>(handleValue >> 32);

  // One BBS option whose group lists devices 3 and 5; the cached group holds 3 and the marker.
  std::vector<UINT8> bbsPath = {BBS_DEVICE_PATH, BBS_BBS_DP, 8, 0, 2, 0, 0, 0, 0x7F, 0xFF, 4, 0};
  LEGACY_DEVICE_ENTRY devices[2] = {{3, {}}, {5, {}}};
  BOOT_OPTION_INFO option = Option(1, kLoadOptionActive);
  option.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(bbsPath.data());
  option.FilePathSize = bbsPath.size();
  option.LegacyDeviceCount = 2;
  option.LegacyDevices = devices;
  gNeighbours.BootOptions = {option};
  PublishOptions();
  uefi_.SetVariable(u"BootOrder", kGlobalGuid, Words({1}));
  uefi_.SetVariable(u"Boot0001", kGlobalGuid, LoadOption(kLoadOptionActive));
  const std::vector<UINT8> stored = {2, 0, 0, 0, 6, 0, 3, 0, 5, 0xFF};
  uefi_.SetVariable(kLegacyDevOrderName, kLegacyOrderGuid, stored);
  PublishSetupQuestion();
  OpenSetup();
  ASSERT_EQ(Cached(kVarLegacyDevOrder), (std::vector<UINT8>{2, 0, 0, 0, 6, 0, 3, 0, 0xF0, 0xFF}));

  EXPECT_TRUE(SaveChangesNoConfirm());
  EXPECT_EQ(Stored(kLegacyDevOrderName, kLegacyOrderGuid), stored);
  EXPECT_EQ(Stored(kDisabledDevsName, gBootManagerVariableGuid), path);

  // A group offset outside the cached order ends the walk: nothing is read behind it.
  gNeighbours.BootOptions[0].LegacyGroupOffset = 0x1000;
  EXPECT_TRUE(WriteLegacyDevOrder(&gVariableCache[kVarLegacyDevOrder]));
  EXPECT_EQ(Stored(kLegacyDevOrderName, kLegacyOrderGuid), std::vector<UINT8>(stored.size(), 0));
  uefi_.Uninstall(biosHandle, gEfiLegacyBiosProtocolGuid, &legacyBios);
  uefi_.Uninstall(device, gEfiDevicePathProtocolGuid, const_cast<UINT8 *>(path.data()));
}

}  // namespace
}  // namespace values_test
