// The update tool over the real front-end pop-ups: the lists and the path, a file checked and flashed with its
// bar and the reset that follows, the refusals, and the boot-time capsule update. The flash drivers are small
// fakes that record what they were asked; the image's driver is an image the fake loader can start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/string_data.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "frontend.h"
#include "gui/frontend/files/volume_files.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/popups_message.h"
#include "gui/frontend/setup_run.h"
#include "gui/frontend/update/firmware_image.h"
#include "gui/frontend/update/qv_flash.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "runtime/services.h"
#include "tests/unit/frontend_popups/screen_fixture.h"
#include "uefi/firmware_volume.h"
#include "uefi/hob.h"

namespace popups_test {
namespace {

using Bytes = std::vector<UINT8>;

constexpr UINT16 kStrFileModel = 583;
constexpr UINT32 kConfirmKeyTitle = 4099;
constexpr UINT32 kConfirmKeyMessage = 4100;
constexpr UINT8 kFileTypeDriver = 0x07;

// --- Images: a capsule of one volume whose flash-driver file holds the given PE32 bytes. ---------------------
void Put32(Bytes &b, size_t at, UINT32 v) {
  std::memcpy(b.data() + at, &v, 4);
}
Bytes CapsuleWithDriver(const Bytes &pe) {
  Bytes section(4);
  const UINT32 sectionSize = static_cast<UINT32>(4 + pe.size());
  std::memcpy(section.data(), &sectionSize, 3);
  section[3] = EFI_SECTION_PE32;
  section.insert(section.end(), pe.begin(), pe.end());
  Bytes file(24);
  std::memcpy(file.data(), &gFlashDriverFileGuid, 16);
  file[18] = kFileTypeDriver;
  const UINT32 fileSize = static_cast<UINT32>(24 + section.size());
  std::memcpy(file.data() + 20, &fileSize, 3);
  file[23] = 0xF8;
  file.insert(file.end(), section.begin(), section.end());
  Bytes volume(72);
  Put32(volume, 40, EFI_FVH_SIGNATURE);
  volume[48] = 72;
  volume.insert(volume.end(), file.begin(), file.end());
  while (volume.size() % 8 != 0) volume.push_back(0xFF);
  const UINT64 length = volume.size();
  std::memcpy(volume.data() + 32, &length, 8);
  Bytes capsule(80);
  std::memcpy(capsule.data(), &gFirmwareCapsuleGuid, 16);
  capsule.insert(capsule.end(), volume.begin(), volume.end());
  Put32(capsule, kCapsuleImageSizeOffset, static_cast<UINT32>(capsule.size()));
  capsule[kCapsuleImageOffsetOffset] = 80;
  return capsule;
}

// --- Flash drivers ------------------------------------------------------------------------------------------
struct FakeFlash {
  FLASH_UPDATE_PROTOCOL Protocol{};
  UINT8 Info[kFlashInfoMinimumSize]{};
  const char *Model;
  const char *Major;
  const char *Minor = "05";
  const char *Date = "01/02/2027";
  const char *Error = "chip did not answer";
  UINT32 Options = 0;
  UINT32 Counter = 0;
  EFI_STATUS CheckAnswer = 0;
  EFI_STATUS FlashAnswer = 0;
  std::vector<std::string> *Calls = nullptr;
  std::vector<UINT32> BarSteps;

  FakeFlash(const char *model, const char *major) : Model(model), Major(major) {
    Protocol.FlashInfo = Info;
    Store(kFlashInfoModel, Model);
    Store(kFlashInfoVersionMajor, Major);
    Store(kFlashInfoVersionMinor, Minor);
    Store(kFlashInfoDate, Date);
    Store(kFlashInfoErrorText, Error);
    Store(kFlashInfoOptions, &Options);
    Store(kFlashInfoWorkCounter, &Counter);
  }
  void Store(FLASH_INFO_FIELD field, const void *pointer) { std::memcpy(Info + field, &pointer, sizeof(pointer)); }
};

std::vector<std::string> gCalls;
FakeFlash *gResident = nullptr;
FakeFlash *gCandidate = nullptr;
constexpr UINT32 kBlocks = 64;

EFI_STATUS EFIAPI ResidentCheck(VOID *, FLASH_PROGRESS_CALLBACK, UINTN mode) {
  gCalls.push_back("resident check " + std::to_string(mode) + " " + std::to_string(gResident->Options));
  return gResident->CheckAnswer;
}
EFI_STATUS EFIAPI CandidateCheck(VOID *, FLASH_PROGRESS_CALLBACK, UINTN mode) {
  gCalls.push_back("candidate check " + std::to_string(mode) + " " + std::to_string(gCandidate->Options));
  gCandidate->Counter = kBlocks;
  return gCandidate->CheckAnswer;
}
EFI_STATUS EFIAPI CandidateFlash(VOID *, FLASH_PROGRESS_CALLBACK progress, UINTN mode) {
  gCalls.push_back("candidate flash " + std::to_string(mode) + " " + std::to_string(gCandidate->Options));
  if (gCandidate->FlashAnswer != 0) return gCandidate->FlashAnswer;
  while (gCandidate->Counter > 0) {
    --gCandidate->Counter;
    progress();
  }
  return 0;
}

// What a message box showed.
struct Shown {
  UINT16 title = 0;
  std::u16string titleText;
  std::u16string text;
};

class UpdatePageTest : public ScreenPopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenScreen(1024, 768));
    gActiveItemTree = page_;
    gPageRootNode = page_;
    ResetFlashDriverState();
    gCalls.clear();
    resident_.Protocol.Check = ResidentCheck;
    candidate_.Protocol.Check = CandidateCheck;
    candidate_.Protocol.Flash = CandidateFlash;
    gResident = &resident_;
    gCandidate = &candidate_;
    uefi_.Install(gFlashUpdateProtocolGuid, &resident_.Protocol);
  }
  void TearDown() override {
    ReleaseQvFlash();
    ResetFlashDriverState();
    CloseScreen();
    PopupsTest::TearDown();
  }

  Bytes GoodImage() {
    const Bytes pe =
        uefi_.RegisterImage("candidate flash driver",
                            [](EFI_HANDLE, EFI_SYSTEM_TABLE *) {
                              gCalls.push_back("candidate start");
                              EFI_HANDLE handle = nullptr;
                              return gBS->InstallProtocolInterface(&handle, &gFlashUpdateProtocolGuid,
                                                                   EFI_NATIVE_INTERFACE, &gCandidate->Protocol);
                            },
                            {.Driver = true});
    return CapsuleWithDriver(pe);
  }

  // Each message box the flow opens is recorded and answered (Yes / Ok = true).
  void Answer(std::vector<bool> answers) {
    std::vector<std::function<void()>> steps;
    for (bool yes : answers) {
      steps.push_back([this, yes] {
        Shown box;
        box.title = TextOf(gConfirmationPopupRoot, kConfirmKeyTitle);
        CHAR16 *title = HiiGetString(kEngineHiiHandleValue, box.title, nullptr);
        if (title != nullptr) box.titleText = title;
        gBS->FreePool(title);
        CHAR16 *text = HiiGetString(kEngineHiiHandleValue, TextOf(gConfirmationPopupRoot, kConfirmKeyMessage), nullptr);
        if (text != nullptr) box.text = text;
        gBS->FreePool(text);
        shown_.push_back(box);
        Activate(gConfirmationPopupRoot, yes ? kConfirmKeyOk : kConfirmKeyCancel);
      });
    }
    Script(std::move(steps));
  }

  // The folder list's rows as the widget would ask for them.
  std::vector<std::u16string> FolderRows() {
    ITEM_NODE *node = FindNodeByRowId(QvFlashPageRoot(), kQvRowFolderList);
    if (node == nullptr) return {};
    UINT32 ask = 0xFFFFFFFF;
    OnQvFlashFileChosen(NodeDescriptor(node), &ask);
    auto *list = static_cast<LIST_ITEM_DATA *>(NodeDescriptor(node)->Data);
    std::vector<std::u16string> rows;
    for (UINT16 i = 0; i < list->Count; ++i) rows.emplace_back(list->Strings[i]);
    return rows;
  }
  static std::u16string EngineText(UINT16 token) {
    CHAR16 *text = HiiGetString(kEngineHiiHandleValue, token, nullptr);
    std::u16string result = text != nullptr ? text : u"";
    gBS->FreePool(text);
    return result;
  }

  std::vector<Shown> shown_;
  FakeFlash resident_{"VORN X570 PRO", "42"};
  FakeFlash candidate_{"VORN X570 PRO", "43"};
};

// A resident driver whose record carries no version or date: the page shows this build's, the model stays the
// record's.
TEST_F(UpdatePageTest, WithoutAVersionInTheResidentRecordThePageShowsThisBuilds) {
  resident_.Store(kFlashInfoVersionMajor, nullptr);
  resident_.Store(kFlashInfoVersionMinor, nullptr);
  resident_.Store(kFlashInfoDate, nullptr);
  ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);
  EXPECT_EQ(EngineText(577), u"Model:  VORN X570 PRO");
  EXPECT_EQ(EngineText(579), u"Version:  4204");
  EXPECT_EQ(EngineText(581), u"Date: 11/30/2018");
}

TEST_F(UpdatePageTest, ListsFoldersAndCapsulesAndWalksThePath) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  stick.MakeDirectory(u"\\BIOS.CAP");
  stick.MakeDirectory(u"\\BIOS.CAP\\..");  // as a FAT folder lists it
  stick.WriteFile(u"\\new.cap", Bytes(1234));
  stick.WriteFile(u"\\notes.txt", Bytes(5));
  stick.WriteFile(u"\\BIOS.CAP\\old.CAP", Bytes(7));
  uefi_.SetVariable(u"EnterQvUpdate", kEnterQvUpdateGuid, {1});

  ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);
  ASSERT_NE(QvFlashPageRoot(), nullptr);
  EXPECT_EQ(gPageRootNode, QvFlashPageRoot());
  EXPECT_EQ(uefi_.Variable(u"EnterQvUpdate", kEnterQvUpdateGuid), std::optional<Bytes>(Bytes{0}));
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs0:\\");
  // The running firmware comes from the resident driver's record.
  EXPECT_EQ(EngineText(579), u"Version:  4205");

  auto rows = FolderRows();
  ASSERT_EQ(rows.size(), 2u);
  // A folder named like a capsule is a folder; files show their size in fixed columns.
  EXPECT_NE(rows[0].find(u"          <DIR>        BIOS.CAP"), std::u16string::npos);
  EXPECT_NE(rows[1].find(u"           1234        new.cap"), std::u16string::npos);

  EXPECT_EQ(ChooseQvFlashEntry(0), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs0:\\BIOS.CAP\\");
  rows = FolderRows();
  ASSERT_EQ(rows.size(), 2u);  // ".." and old.CAP
  EXPECT_NE(rows[0].find(u".."), std::u16string::npos);
  // An entry that no longer exists is no choice.
  EXPECT_EQ(ChooseQvFlashEntry(7), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs0:\\BIOS.CAP\\");
  EXPECT_EQ(ChooseQvFlashEntry(0), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs0:\\");

  // A folder whose name would overflow the path is not entered.
  const std::u16string deep(200, u'D');
  stick.MakeDirectory(u"\\" + deep);
  stick.MakeDirectory(u"\\" + deep + u"\\" + deep);
  FillQvFlashLists();
  ASSERT_EQ(FolderRows().size(), 3u);
  EXPECT_EQ(ChooseQvFlashEntry(2), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs0:\\" + deep + u"\\");
  FillQvFlashLists();
  EXPECT_EQ(ChooseQvFlashEntry(1), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs0:\\" + deep + u"\\");
}

// The drive list offers every volume by its label; a drive chosen makes its root the path and lists it, and a
// row beyond the volumes of this scan changes nothing.
TEST_F(UpdatePageTest, TheDriveListOffersEveryVolumeAndTakesTheChosenRoot) {
  uefi_.AddVolume({.Label = u"ONE", .UsbPort = 2});
  auto &second = uefi_.AddVolume({.Label = u"TWO", .UsbPort = 3});
  second.WriteFile(u"\\second.cap", Bytes(3));
  ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);
  ITEM_NODE *drives = FindNodeByRowId(QvFlashPageRoot(), kQvRowDriveList);
  ASSERT_NE(drives, nullptr);
  UINT32 event = 0xFFFFFFFF;
  OnQvFlashDriveChosen(NodeDescriptor(drives), &event);
  const auto *list = static_cast<LIST_ITEM_DATA *>(NodeDescriptor(drives)->Data);
  ASSERT_EQ(list->Count, 2u);
  EXPECT_EQ(std::u16string(list->Strings[1]).rfind(u"fs1:\\ [", 0), 0u);

  event = 1;
  OnQvFlashDriveChosen(NodeDescriptor(drives), &event);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs1:\\");
  const auto rows = FolderRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find(u"second.cap"), std::u16string::npos);
  event = 2;
  OnQvFlashDriveChosen(NodeDescriptor(drives), &event);
  EXPECT_EQ(std::u16string(QvFlashCurrentPath()), u"fs1:\\");
}

TEST_F(UpdatePageTest, ASignedImageIsCheckedTwiceFlashedWithItsBarAndTheSystemResets) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  stick.WriteFile(u"\\new.cap", GoodImage());
  ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);

  Answer({true, true, true});  // read the file, update, the success message
  const auto reset = uefi_.RunUntilReset([] { ChooseQvFlashEntry(0); });
  ASSERT_TRUE(reset.has_value());
  EXPECT_EQ(reset->Type, EfiResetCold);
  const std::vector<std::string> expected = {"resident check 16 262401", "candidate start", "candidate check 16 262401",
                                             "candidate flash 16 262401"};
  EXPECT_EQ(gCalls, expected);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_NE(shown_[1].text.find(u"Ver. 4305"), std::u16string::npos);
  EXPECT_EQ(shown_[2].text, u"Update successfully! System will be reset!");
  EXPECT_EQ(EngineText(kStrFileModel), u"Model: VORN X570 PRO");
  // The bar ran to its end.
  EXPECT_EQ(candidate_.Counter, 0u);
  EXPECT_TRUE(stick.OpenFiles().empty());
}

TEST_F(UpdatePageTest, RefusedAndDeclinedImagesStartNothingAndLeaveTheResidentDriver) {
  auto &stick = uefi_.AddVolume({.Label = u"STICK"});
  stick.WriteFile(u"\\a.cap", GoodImage());
  stick.WriteFile(u"\\b.cap", Bytes(100, 'x'));
  ASSERT_EQ(EnterQvFlash(), EFI_SUCCESS);

  struct Case {
    const char *what;
    UINT64 entry;
    EFI_STATUS residentAnswer;
    EFI_STATUS flashAnswer;
    std::vector<bool> answers;
    std::u16string lastText;
  };
  const Case cases[] = {
      {"altered image", 0, EFI_SECURITY_VIOLATION, 0, {true, true}, u"Selected file is not a proper BIOS!"},
      {"not a firmware image", 1, EFI_UNSUPPORTED, 0, {true, true}, u"Selected file is not a UEFI BIOS!"},
      {"declined", 0, 0, 0, {true, false}, u""},
      {"write fails", 0, 0, EFI_DEVICE_ERROR, {true, true, true}, u"chip did not answer"},
  };
  for (const Case &c : cases) {
    shown_.clear();
    gCalls.clear();
    resident_.CheckAnswer = c.residentAnswer;
    candidate_.FlashAnswer = c.flashAnswer;
    Answer(c.answers);
    EXPECT_EQ(ChooseQvFlashEntry(c.entry), EFI_SUCCESS) << c.what;
    ASSERT_EQ(shown_.size(), c.answers.size()) << c.what;
    if (!c.lastText.empty()) {
      EXPECT_EQ(shown_.back().text, c.lastText) << c.what;
    }
    // Whatever happened, the resident driver answers again and the page is the screen.
    EXPECT_EQ(uefi_.Locate<FLASH_UPDATE_PROTOCOL>(gFlashUpdateProtocolGuid), &resident_.Protocol) << c.what;
    EXPECT_EQ(uefi_.HandlesWith(gFlashUpdateProtocolGuid).size(), 1u) << c.what;
    EXPECT_EQ(gActiveItemTree, QvFlashPageRoot()) << c.what;
    EXPECT_TRUE(stick.OpenFiles().empty()) << c.what;
    if (c.residentAnswer != 0) {
      EXPECT_EQ(gCalls.size(), 1u) << c.what << ": only the resident driver was asked";
    }
  }
  EXPECT_EQ(uefi_.Resets().size(), 0u);
}

// A HOB list in boot mode 18 with one capsule.
struct BootHobs {
  std::vector<UINT64> words;
  BootHobs(EFI_BOOT_MODE mode, const Bytes &capsule) {
    words.assign(7 + 3 + 1, 0);
    auto *bytes = reinterpret_cast<UINT8 *>(words.data());
    auto *handoff = reinterpret_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(bytes);
    handoff->Header.HobType = EFI_HOB_TYPE_HANDOFF;
    handoff->Header.HobLength = sizeof(EFI_HOB_HANDOFF_INFO_TABLE);
    handoff->BootMode = mode;
    auto *hob = reinterpret_cast<EFI_HOB_UEFI_CAPSULE *>(bytes + sizeof(EFI_HOB_HANDOFF_INFO_TABLE));
    hob->Header.HobType = EFI_HOB_TYPE_UEFI_CAPSULE;
    hob->Header.HobLength = sizeof(EFI_HOB_UEFI_CAPSULE);
    hob->BaseAddress = reinterpret_cast<UINTN>(capsule.data());
    hob->Length = capsule.size();
    auto *end = reinterpret_cast<EFI_HOB_GENERIC_HEADER *>(bytes + sizeof(EFI_HOB_HANDOFF_INFO_TABLE) +
                                                           sizeof(EFI_HOB_UEFI_CAPSULE));
    end->HobType = EFI_HOB_TYPE_END_OF_HOB_LIST;
    end->HobLength = sizeof(EFI_HOB_GENERIC_HEADER);
  }
};

TEST_F(UpdatePageTest, TheBootTimeCapsuleFlashesWithoutAQuestionAndARefusedOneStaysOpen) {
  const Bytes capsule = GoodImage();
  BootHobs hobs(BOOT_ON_FLASH_UPDATE, capsule);
  uefi_.InstallConfigurationTable(&gEfiHobListGuid, hobs.words.data());

  resident_.CheckAnswer = EFI_SECURITY_VIOLATION;
  Answer({true});
  EXPECT_EQ(EnterQvFlash(), EFI_SUCCESS);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, u"Update failed!");
  EXPECT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gActiveItemTree, QvFlashPageRoot());

  resident_.CheckAnswer = 0;
  shown_.clear();
  gCalls.clear();
  Answer({true});
  const auto reset = uefi_.RunUntilReset([] { EnterQvFlash(); });
  ASSERT_TRUE(reset.has_value());
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, u"Update successfully! System will be reset!");
  EXPECT_EQ(gCalls.back(), "candidate flash 16 262401");
}

}  // namespace
}  // namespace popups_test
