// The key-code protocol over the platform's keyboard, and the console control protocol the engine sets and reads.
#include <gtest/gtest.h>

#include "board/base/console_control.h"
#include "board/base/keycode_input.h"
#include "protocols/keycode_input.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/console_control.h"
#include "uefi/graphics_output.h"

namespace board {
namespace {

class KeyCodeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartConsoleControl(), EFI_SUCCESS);
    ASSERT_EQ(StartKeycodeInput(), EFI_SUCCESS);
    keys_ =
        static_cast<KEYCODE_INPUT_PROTOCOL *>(uefi_.InterfaceOn(uefi_.ConsoleInHandle(), gKeycodeInputProtocolGuid));
    ASSERT_NE(keys_, nullptr);
    console_ = uefi_.Locate<EFI_CONSOLE_CONTROL_PROTOCOL>(gEfiConsoleControlProtocolGuid);
    ASSERT_NE(console_, nullptr);
  }

  KEYCODE_KEY_DATA Read() {
    KEYCODE_KEY_DATA key;
    __builtin_memset(&key, 0xA5, sizeof(key));
    last_ = keys_->ReadKey(keys_, &key);
    return key;
  }

  fake_uefi::FakeUefi uefi_;
  KEYCODE_INPUT_PROTOCOL *keys_ = nullptr;
  EFI_CONSOLE_CONTROL_PROTOCOL *console_ = nullptr;
  EFI_STATUS last_ = EFI_SUCCESS;
};

TEST_F(KeyCodeInput, IsOnTheConsoleInAndConsoleOutHandles) {
  // The engine reads keys on the console-in handle after making it the console-out handle.
  EXPECT_EQ(uefi_.InterfaceOn(uefi_.ConsoleOutHandle(), gKeycodeInputProtocolGuid), keys_);
  EXPECT_NE(keys_->WaitForKey, nullptr);
  // So do the text input protocols, for what runs after the engine.
  for (const EFI_GUID *protocol : {&gEfiSimpleTextInProtocolGuid, &gEfiSimpleTextInputExProtocolGuid}) {
    EXPECT_EQ(uefi_.InterfaceOn(uefi_.ConsoleOutHandle(), *protocol),
              uefi_.InterfaceOn(uefi_.ConsoleInHandle(), *protocol));
    EXPECT_NE(uefi_.InterfaceOn(uefi_.ConsoleOutHandle(), *protocol), nullptr);
  }
}

TEST_F(KeyCodeInput, ReadsEachKeyOnceInOrderAsATwentyByteRecord) {
  uefi_.PressKey(SCAN_F2, 0);
  uefi_.PressKey(0, u'a', EFI_LEFT_CONTROL_PRESSED);
  uefi_.PressKey(SCAN_DELETE, 0, EFI_RIGHT_SHIFT_PRESSED);
  struct Expected {
    UINT16 Scan;
    CHAR16 Char;
    UINT32 Shift;
  };
  for (const Expected &e : {Expected{SCAN_F2, 0, 0}, Expected{0, u'a', EFI_LEFT_CONTROL_PRESSED},
                            Expected{SCAN_DELETE, 0, EFI_RIGHT_SHIFT_PRESSED}}) {
    const KEYCODE_KEY_DATA key = Read();
    ASSERT_EQ(last_, EFI_SUCCESS);
    EXPECT_EQ(key.Key.ScanCode, e.Scan);
    EXPECT_EQ(key.Key.UnicodeChar, e.Char);
    EXPECT_EQ(key.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | e.Shift);
    for (UINT8 byte : key.Reserved) EXPECT_EQ(byte, 0);  // the whole record is written
  }
  Read();
  EXPECT_EQ(last_, EFI_NOT_READY);
}

TEST_F(KeyCodeInput, AnEmptyQueueLeavesTheCallersRecordAlone) {
  const KEYCODE_KEY_DATA key = Read();
  EXPECT_EQ(last_, EFI_NOT_READY);
  EXPECT_EQ(key.Key.ScanCode, 0xA5A5);
  EXPECT_EQ(keys_->ReadKey(keys_, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(KeyCodeInput, ResetDropsWaitingKeys) {
  uefi_.TypeText(u"xyz");
  EXPECT_EQ(keys_->Reset(keys_, FALSE), EFI_SUCCESS);
  Read();
  EXPECT_EQ(last_, EFI_NOT_READY);
}

TEST_F(KeyCodeInput, ALockedConsoleTakesKeysUntilThePasswordIsTyped) {
  CHAR16 password[] = u"Flash12345";
  ASSERT_EQ(console_->LockStdIn(console_, password), EFI_SUCCESS);
  BOOLEAN locked = FALSE;
  EFI_CONSOLE_CONTROL_SCREEN_MODE mode;
  ASSERT_EQ(console_->GetMode(console_, &mode, nullptr, &locked), EFI_SUCCESS);
  EXPECT_TRUE(locked);

  uefi_.PressKey(SCAN_ESC, 0);
  uefi_.TypeText(u"xxFlash12345");  // the password after other keys still unlocks
  uefi_.PressKey(0, u'q');
  for (int i = 0; i < 13; ++i) {
    Read();
    EXPECT_EQ(last_, EFI_NOT_READY) << "key " << i << " was delivered while locked";
  }
  const KEYCODE_KEY_DATA key = Read();
  ASSERT_EQ(last_, EFI_SUCCESS);
  EXPECT_EQ(key.Key.UnicodeChar, u'q');
  ASSERT_EQ(console_->GetMode(console_, &mode, nullptr, &locked), EFI_SUCCESS);
  EXPECT_FALSE(locked);
}

TEST_F(KeyCodeInput, OnlyTheSamePasswordUnlocksThroughTheProtocol) {
  CHAR16 password[] = u"Flash12345";
  CHAR16 wrong[] = u"Flash1234";
  CHAR16 tooLong[] = u"0123456789012345678901234567890123456789";
  EXPECT_EQ(console_->LockStdIn(console_, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(console_->LockStdIn(console_, tooLong), EFI_INVALID_PARAMETER);
  ASSERT_EQ(console_->LockStdIn(console_, password), EFI_SUCCESS);
  EXPECT_EQ(console_->LockStdIn(console_, wrong), EFI_ACCESS_DENIED);
  EXPECT_TRUE(InputLocked());
  EXPECT_EQ(console_->LockStdIn(console_, password), EFI_SUCCESS);
  EXPECT_FALSE(InputLocked());
}

TEST_F(KeyCodeInput, ConsoleControlKeepsTheModeTheEngineSets) {
  EFI_CONSOLE_CONTROL_SCREEN_MODE mode = EfiConsoleControlScreenGraphics;
  BOOLEAN gop = FALSE;
  ASSERT_EQ(console_->GetMode(console_, &mode, &gop, nullptr), EFI_SUCCESS);
  EXPECT_EQ(mode, EfiConsoleControlScreenText);
  EXPECT_TRUE(gop);
  ASSERT_EQ(console_->SetMode(console_, EfiConsoleControlScreenGraphics), EFI_SUCCESS);
  ASSERT_EQ(console_->GetMode(console_, &mode, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(mode, EfiConsoleControlScreenGraphics);
  EXPECT_EQ(console_->SetMode(console_, EfiConsoleControlScreenMaxValue), EFI_INVALID_PARAMETER);
  EXPECT_EQ(console_->GetMode(console_, nullptr, nullptr, nullptr), EFI_INVALID_PARAMETER);
}

TEST(KeyCodeInputLate, GoesOnTheConsolesWhenTheyArrive) {
  fake_uefi::FakeUefi uefi;
  EFI_SYSTEM_TABLE *st = uefi.SystemTable();
  const EFI_HANDLE in = st->ConsoleInHandle;
  const EFI_HANDLE out = st->ConsoleOutHandle;
  st->ConsoleInHandle = nullptr;
  st->ConsoleOutHandle = nullptr;
  ASSERT_EQ(StartKeycodeInput(), EFI_SUCCESS);
  EXPECT_EQ(uefi.InterfaceOn(in, gKeycodeInputProtocolGuid), nullptr);
  // The console splitter sets the table, then installs its protocols.
  st->ConsoleInHandle = in;
  st->ConsoleOutHandle = out;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL second{};
  uefi.Install(gEfiSimpleTextInputExProtocolGuid, &second);
  EXPECT_NE(uefi.InterfaceOn(in, gKeycodeInputProtocolGuid), nullptr);
  EXPECT_NE(uefi.InterfaceOn(out, gKeycodeInputProtocolGuid), nullptr);
}

}  // namespace
}  // namespace board
