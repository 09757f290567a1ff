// The driver entry over the fake UEFI: what it installs, what the operating system's firmware-UI
// request does, and that a failing entry leaves nothing behind.
#include <gtest/gtest.h>

#include "engine/core/engine_globals.h"
#include "engine/core/start/engine_start.h"
#include "protocols/post_manager.h"
#include "setup_data.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "engine/core/screen/screen_buffer.h"
#include "tests/unit/engine/core/neighbours.h"
#include "uefi/global_variable.h"
#include "uefi/hii.h"

namespace {

using fake_uefi::FakeUefi;
using fake_uefi::Section;

// The HII protocols only need to be there for the entry; no string is read in these tests.
struct HiiPresence {
  explicit HiiPresence(FakeUefi &uefi) {
    uefi.Install(gEfiHiiFontProtocolGuid, &font);
    uefi.Install(gEfiHiiDatabaseProtocolGuid, &database);
    uefi.Install(gEfiHiiStringProtocolGuid, &strings);
    uefi.Install(gEfiHiiConfigRoutingProtocolGuid, &routing);
  }
  EFI_HII_FONT_PROTOCOL font{};
  EFI_HII_DATABASE_PROTOCOL database{};
  EFI_HII_STRING_PROTOCOL strings{};
  EFI_HII_CONFIG_ROUTING_PROTOCOL routing{};
};

// An empty setup data: a header whose lists are all empty.
std::vector<UINT8> EmptySetupData() {
  std::vector<UINT8> blob(sizeof(SETUP_DATA) + sizeof(SCREEN_STRING_INFO) + 4, 0);
  auto *header = reinterpret_cast<SETUP_DATA *>(blob.data());
  header->ScreenStringOffset = sizeof(SETUP_DATA);
  const UINT32 emptyList = sizeof(SETUP_DATA) + sizeof(SCREEN_STRING_INFO);
  header->PageListOffset = header->ControlDataOffset = header->VariableListOffset = emptyList;
  header->FormSetLengthTableOffset = header->SpecialControlListOffset = header->GuidInfoListOffset = emptyList;
  return blob;
}

class EngineEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineGlobals();
    neighbours::Reset();
  }
  FakeUefi uefi_;
  HiiPresence hii_{uefi_};
};

TEST_F(EngineEntry, InstallsItsProtocolsOnOneHandle) {
  // A first freeform section of another subtype is passed over.
  uefi_.ImageVolume().AddFile(
      fake_uefi::Options{}.ImageFile, EFI_FV_FILETYPE_DRIVER,
      {Section::Pe32({0x4D, 0x5A}), Section::Freeform(EfiGuid("0D9A1D5B-0C8E-4C7F-9E0B-4A1B7E2F3C55"), {1, 2, 3}),
       Section::Freeform(gSetupDataSectionGuid, EmptySetupData())});
  ASSERT_EQ(EngineDriverEntry(uefi_.ImageHandle(), uefi_.SystemTable()), EFI_SUCCESS);
  auto handles = uefi_.HandlesWith(gPostManagerProtocolGuid);
  ASSERT_EQ(handles.size(), 1u);
  auto *screen = static_cast<SCREEN_INFO_PROTOCOL *>(uefi_.InterfaceOn(handles[0], gScreenInfoProtocolGuid));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Rows, 31u);
  EXPECT_EQ(screen->Columns, 100u);
  auto *pm = uefi_.Locate<POST_MANAGER_PROTOCOL>(gPostManagerProtocolGuid);
  POPUP_MENU_ITEM item = {};
  UINT16 selection = 0;
  EXPECT_EQ(pm->ShowOptionsList(nullptr, 0, 0, &item, 1, &selection), EFI_NOT_READY);
  EXPECT_EQ(pm->AdvanceProgressBar(), EFI_UNSUPPORTED);
  // Consoles present before the entry are not reported to a fresh registration; the POST flow
  // starts the POST screen itself then. Nothing was taken, so the console-in handle is as it was.
  EXPECT_EQ(gConsolePresentMask, 0u);
  EXPECT_NE(uefi_.SystemTable()->ConsoleInHandle, uefi_.SystemTable()->ConsoleOutHandle);
  UnloadEngine();
}

// The entry's notification events: the n-th creation from now fails.
EFI_CREATE_EVENT gRealCreateEvent = nullptr;
int gCreationsUntilFailure = 0;
EFI_STATUS EFIAPI CreateEventFailingLater(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, VOID *context,
                                          EFI_EVENT *event) {
  if (--gCreationsUntilFailure == 0) return EFI_OUT_OF_RESOURCES;
  return gRealCreateEvent(type, tpl, notify, context, event);
}

TEST(EngineEntryFailure, FailingEntriesLeaveNothingBehind) {
  struct Case {
    const char *Name;
    bool Section;
    bool FailBuffers;
    int FailEventCreation;  // 0: none; 6: the graphics-output event after the five console events
    EFI_STATUS Expected;
  };
  const Case cases[] = {
      {"no setup data", false, false, 0, EFI_NOT_FOUND},
      {"no screen buffers", true, true, 0, EFI_OUT_OF_RESOURCES},
      {"no console notification", true, false, 6, EFI_OUT_OF_RESOURCES},
  };
  for (const Case &c : cases) {
    FakeUefi uefi;
    HiiPresence hii(uefi);
    ResetEngineGlobals();
    neighbours::Reset();
    // Only the two screen buffers are this large.
    if (c.FailBuffers) uefi.FailAllocationsAbove(sizeof(SCREEN_BUFFER) - 1);
    if (c.Section) {
      uefi.ImageVolume().AddFile(
          fake_uefi::Options{}.ImageFile, EFI_FV_FILETYPE_DRIVER,
          {Section::Pe32({0x4D, 0x5A}), Section::Freeform(gSetupDataSectionGuid, EmptySetupData())});
    }
    gRealCreateEvent = uefi.SystemTable()->BootServices->CreateEvent;
    gCreationsUntilFailure = c.FailEventCreation;
    if (c.FailEventCreation != 0) uefi.SystemTable()->BootServices->CreateEvent = CreateEventFailingLater;
    EXPECT_EQ(EngineDriverEntry(uefi.ImageHandle(), uefi.SystemTable()), c.Expected) << c.Name;
    uefi.SystemTable()->BootServices->CreateEvent = gRealCreateEvent;
    EXPECT_TRUE(uefi.HandlesWith(gPostManagerProtocolGuid).empty()) << c.Name;
    EXPECT_TRUE(uefi.HandlesWith(gScreenInfoProtocolGuid).empty()) << c.Name;
    EXPECT_EQ(uefi.OpenEvents(), 0u) << c.Name;
  }
}

TEST(EngineEntryFailure, MissingHiiProtocolStopsBeforeAnything) {
  FakeUefi bare;
  ResetEngineGlobals();
  EXPECT_EQ(EngineDriverEntry(bare.ImageHandle(), bare.SystemTable()), EFI_NOT_FOUND);
  EXPECT_TRUE(bare.HandlesWith(gPostManagerProtocolGuid).empty());
}

}  // namespace
