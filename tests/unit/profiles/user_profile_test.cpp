// The user profile page over the real front-end pop-ups: a profile saved through the serializer and loaded back,
// the messages of every load result, and saves that fail, which leave the old file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popups_edit.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/profiles/user_profile.h"
#include "gui/frontend/setup_bridge.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "runtime/services.h"
#include "tests/unit/frontend_popups/screen_fixture.h"
#include "uefi/ifr.h"

namespace popups_test {
namespace {

using Bytes = std::vector<UINT8>;
constexpr UINT32 kConfirmKeyMessage = 4100;

// A serializer of the test's own: it saves its settings bytes and loads a file by answering what the test set.
Bytes gSettings = {1, 2, 3, 4, 5};
Bytes gLoaded;
INT64 gLoadAnswer = 0;
bool gSaveNothing = false;

INT64 EFIAPI TestSerializer(UINT64 mode, UINT64 *size, VOID **buffer) {
  if (mode == kProfileSave) {
    *size = gSaveNothing ? 0 : gSettings.size();
    *buffer = gSaveNothing ? nullptr : gSettings.data();
    return 0;
  }
  const auto *bytes = static_cast<const UINT8 *>(*buffer);
  gLoaded.assign(bytes, bytes + *size);
  return gLoadAnswer;
}

class UserProfileTest : public ScreenPopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenScreen(1024, 768));
    gActiveItemTree = page_;
    gProfileSerializer = TestSerializer;
    gSaveNothing = false;
    gLoadAnswer = 0;
    gLoaded.clear();
  }
  void TearDown() override {
    ReleaseUserProfilePage();
    FreeFileSystemList();
    gProfileSerializer = nullptr;
    CloseScreen();
    PopupsTest::TearDown();
  }
  void Open() {
    ASSERT_EQ(ScanFileSystems(), EFI_SUCCESS);
    OpenUserProfilePage();
    ASSERT_NE(UserProfilePageRoot(), nullptr);
  }
  // Each message box is recorded and answered (Yes / Ok = true).
  void Answer(std::vector<bool> answers) {
    std::vector<std::function<void()>> steps;
    for (bool yes : answers) {
      steps.push_back([this, yes] {
        CHAR16 *text = HiiGetString(kEngineHiiHandleValue, TextOf(gConfirmationPopupRoot, kConfirmKeyMessage), nullptr);
        shown_.emplace_back(text != nullptr ? text : u"");
        gBS->FreePool(text);
        Activate(gConfirmationPopupRoot, yes ? kConfirmKeyOk : kConfirmKeyCancel);
      });
    }
    Script(std::move(steps));
  }
  std::vector<std::u16string> shown_;
};

TEST_F(UserProfileTest, AProfileSavedUnderAnExistingNameReplacesItAndLoadsBack) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  stick.WriteFile(u"\\a.CMO", Bytes(64, 0xEE));  // longer than the new profile
  stick.WriteFile(u"\\x.cmo.bak", Bytes(3));
  Open();
  EXPECT_EQ(std::u16string(UserProfileCurrentPath()), u"fs0:\\");

  Answer({true});
  SaveProfileAs(u"a");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], u"BIOS settings saved: fs0:\\a.CMO");
  EXPECT_EQ(stick.ReadFile(u"\\a.CMO"), std::optional<Bytes>(gSettings)) << "no old bytes are left behind";
  EXPECT_EQ(stick.List(u"\\").size(), 2u) << "no staging file stays";

  // Both files are listed (the extension is a substring test); the new profile, now second, loads back.
  FillProfileFolderList();
  shown_.clear();
  Answer({true, true});
  ASSERT_EQ(LoadProfileEntry(1), EFI_SUCCESS);
  EXPECT_EQ(gLoaded, gSettings);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1], u"BIOS settings loaded successfully!");
  EXPECT_TRUE(stick.OpenFiles().empty());
}

TEST_F(UserProfileTest, EveryLoadResultHasItsMessage) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  stick.WriteFile(u"\\p.CMO", Bytes{9, 9});
  Open();
  const struct {
    INT64 answer;
    std::u16string text;
  } cases[] = {
      {0, u"BIOS settings loaded successfully!"},
      {-1, u"VORN User Profile failed to load the profile. \n(File has been damaged)"},
      {-2, u"VORN User Profile failed to load the profile. \n(File is not for this platform)"},
      {-3, u"VORN User Profile failed to load the profile. \n(File is not for this CPU family)"},
      {-4, u"VORN User Profile failed to load the profile. \n(File is not for this control version)"},
      {5, u"VORN User Profile failed to load the profile. (Unknow error)"},
  };
  for (const auto &c : cases) {
    shown_.clear();
    gLoadAnswer = c.answer;
    Answer({true, true});
    EXPECT_EQ(LoadProfileEntry(0), EFI_SUCCESS);
    ASSERT_EQ(shown_.size(), 2u) << c.answer;
    EXPECT_EQ(shown_[1], c.text) << c.answer;
    EXPECT_EQ(gLoaded, (Bytes{9, 9}));
  }
  // Declined: the serializer is not called.
  gLoaded.clear();
  shown_.clear();
  Answer({false});
  EXPECT_EQ(LoadProfileEntry(0), EFI_SUCCESS);
  EXPECT_TRUE(gLoaded.empty());
}

TEST_F(UserProfileTest, AFailedSaveLeavesTheOldFile) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  const Bytes old(16, 0x5A);
  stick.WriteFile(u"\\a.CMO", old);
  Open();

  struct Case {
    const char *what;
    const CHAR16 *name;
    bool saveNothing;
    bool failWrite;
    UINT64 failRename;  // the nth rename from now is refused (0: none)
    std::u16string text;
  };
  const std::u16string failed = u"VORN User Profile failed to save the profile.";
  const Case cases[] = {
      {"the serializer gives nothing", u"a", true, false, 0, failed},
      {"a name with a folder in it", u"..\\a", false, false, 0, failed},
      {"the drive is full", u"a", false, true, 0, failed},
      {"the old file cannot step aside", u"a", false, false, 1, failed},
      {"the new file cannot take the name", u"a", false, false, 2, failed},
  };
  for (const Case &c : cases) {
    shown_.clear();
    gSaveNothing = c.saveNothing;
    if (c.failWrite) stick.FailWrite(1, EFI_VOLUME_FULL);
    if (c.failRename != 0) stick.FailSetInfo(c.failRename, EFI_ACCESS_DENIED);
    Answer({true});
    SaveProfileAs(c.name);
    ASSERT_EQ(shown_.size(), 1u) << c.what;
    EXPECT_EQ(shown_[0], c.text) << c.what;
    EXPECT_EQ(stick.ReadFile(u"\\a.CMO"), std::optional<Bytes>(old)) << c.what;
    EXPECT_EQ(stick.List(u"\\").size(), 1u) << c.what;
  }
}

// A stick pulled out while the new profile is written: the old file is whole on it, no handle stays open, and the
// message says the save failed.
TEST_F(UserProfileTest, ADrivePulledOutDuringASaveKeepsTheOldFile) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  const Bytes old(16, 0x5A);
  stick.WriteFile(u"\\a.CMO", old);
  Open();
  stick.PullOutDuringWrite(1);
  Answer({true});
  SaveProfileAs(u"a");
  EXPECT_TRUE(stick.PulledOut());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], u"VORN User Profile failed to save the profile.");
  EXPECT_EQ(stick.ReadFile(u"\\a.CMO"), std::optional<Bytes>(old));
  EXPECT_TRUE(stick.OpenFiles().empty());
}

// F2 asks for the name in a 20-character edit box: a name typed to the box's limit is the name of the file, and
// the box never reaches past the page's buffer.
TEST_F(UserProfileTest, F2SavesUnderANameTypedToTheEditBoxLimit) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  Open();
  UINTN capacity = 0;
  Script({[&] {
            CHAR16 *buffer = EditBoxTextBuffer(&capacity);
            ASSERT_NE(buffer, nullptr);
            ASSERT_EQ(capacity, 21u) << "20 characters and the terminator";
            for (UINTN i = 0; i + 1 < capacity; ++i) buffer[i] = u'n';
            buffer[capacity - 1] = 0;
            EditBoxPopupClose(nullptr);
          },
          [&] { Activate(gConfirmationPopupRoot, kConfirmKeyOk); }});
  CGuiManager::Instance().lastKey = {};
  CGuiManager::Instance().lastKey.ScanCode = 0x0C;  // F2
  OnUserProfileKey(nullptr, nullptr);
  EXPECT_EQ(capacity, 21u);
  EXPECT_EQ(stick.ReadFile(u"\\nnnnnnnnnnnnnnnnnnnn.CMO"), std::optional<Bytes>(gSettings));
}

TEST_F(UserProfileTest, AReadOnlyDriveSaysItCannotBeWritten) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK", .ReadOnly = true});
  (void)stick;
  Open();
  Answer({true});
  SaveProfileAs(u"a");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], u"USB flash drive with NTFS format is not supported.");
}

// The list of the settings: the visible and grayed questions of the main formset with their value texts, as a
// UTF-16LE file with its byte-order mark and time line, no terminator.
TEST_F(UserProfileTest, CtrlF2WritesTheSettingsAsText) {
  using values_test::SetupQuestion;
  constexpr UINT16 kStrOff = 0x200;
  constexpr UINT16 kStrOn = 0x201;
  uefi_.SetVariable(u"Setup", values_test::kSetupGuid, std::vector<UINT8>(values_test::kSetupSize, 0));
  auto oneOf = [](values_test::IfrBuilder &ifr, UINT16 id, UINT16 offset, UINT16 prompt) {
    ifr.OneOf(SetupQuestion(id, offset, 0, prompt))
        .Option(kStrOff, 0, EFI_IFR_TYPE_NUM_SIZE_8, 0)
        .Option(kStrOn, 0, EFI_IFR_TYPE_NUM_SIZE_8, 1)
        .End();
  };
  Publish(
      FormSet([&](values_test::IfrBuilder &ifr) {
        oneOf(ifr, 1, 0, 0x100);
        ifr.GrayOutIf().True();
        oneOf(ifr, 2, 1, 0x101);
        ifr.End();
        ifr.SuppressIf().True();
        oneOf(ifr, 3, 2, 0x102);
        ifr.End();
        ifr.Numeric(SetupQuestion(4, 3, 0, 0x103), EFI_IFR_NUMERIC_SIZE_1 | EFI_IFR_DISPLAY_UINT_HEX, 0, 0xFF, 1).End();
        ifr.Numeric(SetupQuestion(5, 8, 0, 0x104), EFI_IFR_NUMERIC_SIZE_2 | EFI_IFR_DISPLAY_UINT_DEC, 0, 9999, 1).End();
      }),
      {{0x100, u"  Fast Boot"},
       {0x101, u"Grayed Option"},
       {0x102, u"Hidden Option"},
       {0x103, u"Ratio"},
       {0x104, u"Limit"},
       {kStrOff, u"Disabled"},
       {kStrOn, u"\x1b[1;37;40mEnabled"}});
  OpenSetup();
  for (UINT32 index = 0; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    if (!EFI_ERROR(GetPageInfo(index, &page))) page->Flags &= ~kPageFlagDefaultParent;
  }
  UINT64 value = 1;
  ASSERT_EQ(SetCachedValue(values_test::kSetupIndex, 0, 1, &value), EFI_SUCCESS);
  value = 0x2A;
  ASSERT_EQ(SetCachedValue(values_test::kSetupIndex, 3, 1, &value), EFI_SUCCESS);
  value = 1234;
  ASSERT_EQ(SetCachedValue(values_test::kSetupIndex, 8, 2, &value), EFI_SUCCESS);
  EFI_TIME clock = uefi_.Time();
  clock.Year = 2019;
  clock.Month = 3;
  clock.Day = 7;
  clock.Hour = 14;
  clock.Minute = 5;
  clock.Second = 9;
  uefi_.SetTime(clock);

  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  Open();
  Answer({true});
  SaveSettingsListAs(u"a");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], u"BIOS settings saved: fs0:\\a_setting.txt");
  const auto file = stick.ReadFile(u"\\a_setting.txt");
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->size() % 2, 0u);
  std::u16string text(file->size() / 2, u'\0');
  std::memcpy(text.data(), file->data(), file->size());
  EXPECT_EQ(text,
            u"\xFEFF[2019/03/07 14:05:09]\r\n"
            u"Fast Boot [Enabled]\r\n"
            u"Grayed Option [Disabled]\r\n"
            u"Ratio [2a]\r\n"
            u"Limit [1234]\r\n");

  // A name with a folder in it writes nothing and says so.
  shown_.clear();
  Answer({true});
  SaveSettingsListAs(u"..\\b");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0], u"VORN User Profile failed to save the profile.");
  EXPECT_EQ(stick.List(u"\\").size(), 1u);
}

// The bridge opens the page over the page shown, runs it until it ends and shows that page again; a second launch
// in the same run builds the page anew, and the first tree is gone (the fake counts every pool block left).
TEST_F(UserProfileTest, TheBridgeLaunchesThePageTwiceAndReturnsToThePageShown) {
  uefi_.AddVolume({.Label = u"STICK"});
  gPageRootNode = page_;
  gProfileSerializer = nullptr;
  EXPECT_EQ(gSetupBridgeProtocol.LaunchUserProfile(TestSerializer), EFI_SUCCESS);
  ASSERT_NE(UserProfilePageRoot(), nullptr);
  EXPECT_EQ(gProfileSerializer, &TestSerializer);
  EXPECT_EQ(gPageRootNode, page_) << "the page shown before comes back";
  EXPECT_EQ(gSetupBridgeProtocol.LaunchUserProfile(TestSerializer), EFI_SUCCESS);
  ASSERT_NE(UserProfilePageRoot(), nullptr);
  EXPECT_EQ(gPageRootNode, page_);
  gPageRootNode = nullptr;
}

}  // namespace
}  // namespace popups_test
