// The post manager's slots, the boot graphics table status and the POST hot-key protocol.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/post/post_flow.h"
#include "protocols/post_manager.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/engine/core/neighbours.h"
#include "uefi/acpi.h"

namespace {

using fake_uefi::FakeUefi;

// Calls the post manager's slots directly, without running the POST flow, and checks their status
// codes and the engine globals they change. The fixture resets those globals and gives each test a
// fresh progress bar record, which it frees afterwards. The later tests leave the slots: one
// follows the boot logo table through a recording ACPI protocol, the other asks the hot-key
// protocol for keys from the fake keyboard.
class PostManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineGlobals();
    neighbours::Reset();
    gProgressBar = static_cast<PROGRESS_BAR_INFO *>(EfiLibAllocateZeroPool(sizeof(PROGRESS_BAR_INFO)));
  }
  void TearDown() override {
    if (gProgressBar != nullptr) {
      // The three colour buffers hang off the record, so they are freed first; once the record is
      // gone their pointers are lost. They are null in tests that never start the bar, as the
      // record is allocated zeroed.
      FreePoolAndNull(&gProgressBar->Background);
      FreePoolAndNull(&gProgressBar->Border);
      FreePoolAndNull(&gProgressBar->Fill);
      FreePoolAndNull(&gProgressBar);
    }
  }
  FakeUefi uefi_;
  POST_MANAGER_PROTOCOL &pm_ = gPostManagerProtocol;
};

TEST_F(PostManager, PrintSlotsRefuseBadCallsAndClosedScreens) {
  CHAR16 text[] = u"Memory test";
  EXPECT_EQ(pm_.PrintPostMessage(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pm_.PrintPostMessageEx(text, 0), EFI_UNSUPPORTED);
  // Only screen number 1 is accepted by these calls: 0 and 2 are refused even while the POST
  // screen is active, so the later refusal of 1 comes from the closed screen.
  EXPECT_EQ(pm_.PrintPostMessageEx(text, 2), EFI_UNSUPPORTED);
  gPostScreenActive = FALSE;
  EXPECT_EQ(pm_.PrintPostMessage(text), EFI_UNSUPPORTED);
  EXPECT_EQ(pm_.PrintPostMessageEx(text, 1), EFI_UNSUPPORTED);
  gPostScreenActive = TRUE;
  uefi_.SystemTable()->ConOut = nullptr;
  EXPECT_EQ(pm_.PrintPostMessage(text), EFI_NOT_READY);
  EXPECT_EQ(pm_.ShowMessageBox(text, text, 1, nullptr), EFI_NOT_READY);
}

TEST_F(PostManager, CursorStaysInsideTheTextSize) {
  // Positions count from 0 on a screen of 100 columns and 31 rows, so column 100 and row 31 are
  // the first ones outside and (99, 30) is the last cell.
  EXPECT_EQ(pm_.SetPostCursor(100, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(pm_.SetPostCursor(0, 31), EFI_UNSUPPORTED);
  EXPECT_EQ(pm_.SetPostCursor(99, 30), EFI_SUCCESS);
  UINTN column = 0;
  UINTN row = 0;
  // The text size shrank below the stored cursor: the answer is the last cell.
  SetTextSize(25, 80);
  EXPECT_EQ(pm_.GetPostCursor(&column, &row), EFI_SUCCESS);
  EXPECT_EQ(column, 79u);
  EXPECT_EQ(row, 24u);
  EXPECT_EQ(pm_.GetPostCursor(nullptr, &row), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gScreenInfoProtocol.Rows, 25u);
  EXPECT_EQ(gScreenInfoProtocol.Columns, 80u);
}

TEST_F(PostManager, ProgressBarRoundsToWholeStepsAndRefusesZeroSteps) {
  EXPECT_EQ(pm_.AdvanceProgressBar(), EFI_UNSUPPORTED);  // before slot 8
  EXPECT_EQ(pm_.InitProgressBar(10, 20, 200, 8, 0), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(gProgressBar->Initialised);
  ASSERT_EQ(pm_.InitProgressBar(10, 20, 200, 8, 3), EFI_SUCCESS);
  // 200 pixels in 3 steps give 200 / 3 = 66 per step, and the width becomes 3 * 66 = 198, so the
  // last step ends exactly at the edge.
  EXPECT_EQ(gProgressBar->Step, 66u);
  EXPECT_EQ(gProgressBar->Width, 198u);
  EXPECT_EQ(gProgressBar->Border->Red, 0xC0);
  EXPECT_EQ(gProgressBar->Background->Red, 0);
  // Stands for one step already drawn, so that the second call has a value to keep.
  gProgressBar->FilledWidth = 66;
  // A second call keeps the filled width and does not leak the first colours.
  ASSERT_EQ(pm_.InitProgressBar(0, 0, 100, 8, 4), EFI_SUCCESS);
  EXPECT_EQ(gProgressBar->FilledWidth, 66u);
  EXPECT_EQ(gProgressBar->Step, 25u);
}

TEST_F(PostManager, AttributeAndStatusSlots) {
  UINT8 attribute = 0;
  EXPECT_EQ(pm_.GetPostMessageAttribute(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pm_.SetPostMessageAttribute(0x1F), EFI_SUCCESS);
  EXPECT_EQ(pm_.GetPostMessageAttribute(&attribute), EFI_SUCCESS);
  EXPECT_EQ(attribute, 0x1F);
  gPostStatus = POST_STATUS_LOGO_SCREEN;
  EXPECT_EQ(pm_.GetPostStatus(), 2u);
  POPUP_MENU_ITEM item = {};
  UINT16 selection = 0;
  // Options lists show enumerated boot options: refused before POST is ready.
  EXPECT_EQ(pm_.ShowOptionsList(nullptr, 0, 0, &item, 1, &selection), EFI_NOT_READY);
}

TEST_F(PostManager, CustomButtonBoxNeedsButtons) {
  CHAR16 text[] = u"x";
  UINT8 result = 0;
  EXPECT_EQ(pm_.ShowMessageBoxEx(text, text, nullptr, 0, 0x14, nullptr, 0, nullptr, 0, &result, nullptr),
            EFI_INVALID_PARAMETER);
  // A valid array with a count of 0 is refused just like a missing array.
  UINT16 buttons[] = {56};
  EXPECT_EQ(pm_.ShowMessageBoxEx(text, text, nullptr, 0, 0x04, buttons, 0, nullptr, 0, &result, nullptr),
            EFI_INVALID_PARAMETER);
}

// An ACPI table protocol that keeps the last installed copy.
struct AcpiRecorder {
  EFI_ACPI_TABLE_PROTOCOL Protocol;
  std::vector<UINT8> Installed;
  UINTN NextKey = 7;
  bool RefuseUninstall = false;
  // The callbacks ignore the protocol pointer they get and find the recorder through Self, so a
  // test sets Self before anything can call them.
  static AcpiRecorder *Self;
  static EFI_STATUS EFIAPI Install(EFI_ACPI_TABLE_PROTOCOL *, const VOID *table, UINTN size, UINTN *key) {
    const auto *bytes = static_cast<const UINT8 *>(table);
    Self->Installed.assign(bytes, bytes + size);
    *key = Self->NextKey++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Uninstall(EFI_ACPI_TABLE_PROTOCOL *, UINTN) {
    return Self->RefuseUninstall ? EFI_ACCESS_DENIED : EFI_SUCCESS;
  }
};
AcpiRecorder *AcpiRecorder::Self = nullptr;

UINT8 Sum(const UINT8 *bytes, size_t size) {
  UINT8 sum = 0;
  // The sum wraps at 256; an ACPI table is valid when all its bytes add up to 0 in this way.
  for (size_t i = 0; i < size; ++i) sum = static_cast<UINT8>(sum + bytes[i]);
  return sum;
}

TEST_F(PostManager, ClearingTheLogoStatusKeepsTheChecksum) {
  AcpiRecorder acpi{{AcpiRecorder::Install, AcpiRecorder::Uninstall}};
  AcpiRecorder::Self = &acpi;
  uefi_.Install(gEfiAcpiTableProtocolGuid, &acpi.Protocol);
  auto *table = static_cast<UINT8 *>(EfiLibAllocateZeroPool(56));
  table[0] = 'B';
  table[38] = 1;  // displayed
  // Byte 9 is still 0 while the sum is taken. Here 'B' (66) and the status (1) give 67, so the
  // checksum is 256 - 67 = 189 and the total wraps to 0.
  table[9] = static_cast<UINT8>(0x100 - Sum(table, 56));
  gBootLogoTable = table;
  gBootLogoTableKey = 3;
  ClearBootLogoStatus();
  ClearBootLogoStatus();
  EXPECT_EQ(table[38], 0);
  EXPECT_EQ(Sum(table, 56), 0);
  ASSERT_EQ(acpi.Installed.size(), 56u);
  EXPECT_EQ(acpi.Installed[38], 0);
  // The recorder hands out keys from 7, so 8 shows that both calls installed the table again and
  // that the newest key was kept.
  EXPECT_EQ(gBootLogoTableKey, 8u);
  // A refused uninstall keeps the installed table; the memory copy still shows the cleared status.
  acpi.RefuseUninstall = true;
  RemoveBootLogoTable();
  EXPECT_NE(gBootLogoTable, nullptr);
  acpi.RefuseUninstall = false;
  RemoveBootLogoTable();
  EXPECT_EQ(gBootLogoTable, nullptr);
}

TEST_F(PostManager, HotKeyProtocolReportsNothingPending) {
  neighbours::InstallKeyCodeInput(uefi_);
  // The status speaks of the password policy only; the hot-key protocol is installed all the same,
  // as the lookup below shows.
  ASSERT_EQ(InstallPostHotKeyProtocol(), EFI_NOT_FOUND);  // no password policy on this machine
  auto *hotKeys = uefi_.Locate<POST_HOTKEY_PROTOCOL>(gPostHotKeyProtocolGuid);
  ASSERT_NE(hotKeys, nullptr);
  // The 9s make it visible that both outputs are written even when the answer is EFI_NOT_READY.
  BOOLEAN setup = 9;
  UINT32 flow = 9;
  EXPECT_EQ(hotKeys->CheckPostHotKeys(&setup, &flow), EFI_NOT_READY);
  EXPECT_EQ(setup, 0);
  EXPECT_EQ(flow, 0u);
  uefi_.PressKey(SCAN_DELETE, 0);
  EXPECT_EQ(hotKeys->CheckPostHotKeys(&setup, &flow), EFI_SUCCESS);
  EXPECT_EQ(setup, 1);
  UninstallPostHotKeyProtocol();
}

}  // namespace
