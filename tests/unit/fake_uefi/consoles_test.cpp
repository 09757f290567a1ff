// Consoles as code under test sees them: the text grid tests compare, keys that arrive while the code waits,
// key notifications at their priority, and block transfers whose bounds and overlaps firmware gets right.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/services.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "uefi/graphics_output.h"

namespace fake_uefi {
namespace {

// Drives the fake's text, keyboard, pointer and graphics protocols as firmware clients would, then
// checks the results against the fake's own view, such as ScreenText or Display().Pixel. Each test
// builds a FakeUefi first, since gST and gBS are used right after it. Time is virtual: a wait
// moves the clock to the next scripted key. The key callback has no context argument, so it
// reports through gKeyLog.
TEST(FakeUefiText, WrapsScrollsAndKeepsAttributes) {
  Options options;
  options.TextModes = {{10, 3}};
  FakeUefi uefi(options);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gST->ConOut;
  out->SetAttribute(out, EfiTextAttr(EFI_YELLOW, EFI_BLUE));
  out->OutputString(out, u"0123456789AB\r\n");
  EXPECT_EQ(uefi.ScreenText(), "0123456789\nAB");
  EXPECT_EQ(uefi.Screen().AttributeAt(0, 1), EfiTextAttr(EFI_YELLOW, EFI_BLUE));
  out->OutputString(out, u"line3\r\nline4");
  // The fourth line scrolled the first one away.
  EXPECT_EQ(uefi.ScreenText(), "AB\nline3\nline4");
  EXPECT_EQ(out->SetCursorPosition(out, 10, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(out->SetAttribute(out, 0x80), EFI_UNSUPPORTED);
  UINTN columns = 0, rows = 0;
  EXPECT_EQ(out->QueryMode(out, 1, &columns, &rows), EFI_UNSUPPORTED);
}

TEST(FakeUefiText, DefaultModesAreThoseOfTheEmulatedPc) {
  FakeUefi uefi;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gST->ConOut;
  UINTN columns = 0, rows = 0;
  // UEFI reserves mode 1 for 80 x 50, so the number stays taken even when that size is
  // unsupported, and 100 x 31 is mode 2.
  EXPECT_EQ(out->QueryMode(out, 1, &columns, &rows), EFI_UNSUPPORTED) << "80 x 50 does not fit";
  ASSERT_EQ(out->QueryMode(out, 2, &columns, &rows), EFI_SUCCESS);
  EXPECT_EQ(columns, 100u);
  EXPECT_EQ(rows, 31u);
}

struct KeyLog {
  std::vector<CHAR16> seen;
  EFI_TPL tpl = 0;
};
// Points at a log on the test's stack, so it must be set before a registered key is pressed.
KeyLog *gKeyLog = nullptr;

EFI_STATUS EFIAPI OnF2(EFI_KEY_DATA *key) {
  gKeyLog->seen.push_back(key->Key.ScanCode);
  // UEFI has no call that reads the priority. Raising to the highest level is allowed from
  // anywhere and returns the level that was current.
  gKeyLog->tpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(gKeyLog->tpl);
  return EFI_SUCCESS;
}

TEST(FakeUefiKeys, KeysArriveWhileTheCodeWaitsAndNotifiesRunAtCallback) {
  FakeUefi uefi;
  uefi.After(500, [&] { uefi.PressKey(0, u'y'); });
  UINTN index = 0;
  ASSERT_EQ(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index), EFI_SUCCESS);
  EXPECT_EQ(uefi.NowMs(), 500u);
  EFI_INPUT_KEY key{};
  ASSERT_EQ(gST->ConIn->ReadKeyStroke(gST->ConIn, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'y');
  EXPECT_EQ(gST->ConIn->ReadKeyStroke(gST->ConIn, &key), EFI_NOT_READY);

  auto *ex = static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(
      uefi.InterfaceOn(gST->ConsoleInHandle, gEfiSimpleTextInputExProtocolGuid));
  ASSERT_NE(ex, nullptr);
  KeyLog log;
  gKeyLog = &log;
  // The key state stays zero, which matches any shift state: the press below holds left shift and
  // still notifies.
  EFI_KEY_DATA f2{};
  f2.Key.ScanCode = SCAN_F2;
  VOID *handle = nullptr;
  ASSERT_EQ(ex->RegisterKeyNotify(ex, &f2, OnF2, &handle), EFI_SUCCESS);
  // TPL_NOTIFY lies above the TPL_CALLBACK level of key notifications, so the press stays pending
  // until RestoreTPL.
  const EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
  uefi.PressKey(SCAN_F2, 0, EFI_LEFT_SHIFT_PRESSED);
  EXPECT_TRUE(log.seen.empty()) << "key notifications wait for the TPL to drop";
  gBS->RestoreTPL(old);
  EXPECT_EQ(log.seen, std::vector<CHAR16>{SCAN_F2});
  EXPECT_EQ(log.tpl, TPL_CALLBACK);
  EFI_KEY_DATA data{};
  // The notification does not consume the key; it can still be read, shift state included.
  ASSERT_EQ(ex->ReadKeyStrokeEx(ex, &data), EFI_SUCCESS);
  EXPECT_EQ(data.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);
  EXPECT_EQ(ex->UnregisterKeyNotify(ex, handle), EFI_SUCCESS);
  EXPECT_EQ(ex->UnregisterKeyNotify(ex, handle), EFI_INVALID_PARAMETER);
}

TEST(FakeUefiPointers, ReportOnlyChanges) {
  FakeUefi uefi;
  auto *mouse = uefi.Locate<EFI_SIMPLE_POINTER_PROTOCOL>(gEfiSimplePointerProtocolGuid);
  ASSERT_NE(mouse, nullptr);
  EFI_SIMPLE_POINTER_STATE state{};
  EXPECT_EQ(mouse->GetState(mouse, &state), EFI_NOT_READY);
  uefi.Pointer().Move(5, -3);
  // Movement adds up between reads: 5 + 1 = 6 and -3 + 1 = -2. Reading clears it, so the next
  // GetState has nothing to report.
  uefi.Pointer().Move(1, 1, true);
  ASSERT_EQ(mouse->GetState(mouse, &state), EFI_SUCCESS);
  EXPECT_EQ(state.RelativeMovementX, 6);
  EXPECT_EQ(state.RelativeMovementY, -2);
  EXPECT_TRUE(state.LeftButton);
  EXPECT_EQ(mouse->GetState(mouse, &state), EFI_NOT_READY);

  auto *tablet = uefi.Locate<EFI_ABSOLUTE_POINTER_PROTOCOL>(gEfiAbsolutePointerProtocolGuid);
  ASSERT_NE(tablet, nullptr);
  uefi.Touch().Touch(100, 200);
  EFI_ABSOLUTE_POINTER_STATE touch{};
  ASSERT_EQ(tablet->GetState(tablet, &touch), EFI_SUCCESS);
  EXPECT_EQ(touch.CurrentY, 200u);
  EXPECT_EQ(touch.ActiveButtons, EFI_ABSP_TouchActive);
}

TEST(FakeUefiGraphics, BlockTransfersCheckBoundsAndHandleOverlap) {
  Options options;
  options.GraphicsModes = {{8, 6}, {4, 4}};
  FakeUefi uefi(options);
  auto *gop = uefi.Locate<EFI_GRAPHICS_OUTPUT_PROTOCOL>(gEfiGraphicsOutputProtocolGuid);
  ASSERT_NE(gop, nullptr);
  // Pixels are stored blue, green, red, reserved, while Pixel() gives 0xRRGGBB; this one reads
  // back as 0xFF0000.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL red = {0, 0, 0xFF, 0};
  // Fills columns 1 to 3 and rows 1 to 2: (3, 2) is the last pixel inside and (4, 1) the first to
  // the right.
  ASSERT_EQ(gop->Blt(gop, &red, EfiBltVideoFill, 0, 0, 1, 1, 3, 2, 0), EFI_SUCCESS);
  EXPECT_EQ(uefi.Display().Pixel(3, 2), 0xFF0000u);
  EXPECT_EQ(uefi.Display().Pixel(4, 1), 0u);
  // Starting at column 6 with width 3 needs 9 columns, and the mode has 8.
  EXPECT_EQ(gop->Blt(gop, &red, EfiBltVideoFill, 0, 0, 6, 0, 3, 1, 0), EFI_INVALID_PARAMETER) << "past the edge";
  EXPECT_EQ(gop->Blt(gop, &red, EfiBltVideoFill, 0, 0, 0, 0, 0, 1, 0), EFI_INVALID_PARAMETER) << "no width";

  // A buffer with a row stride wider than the copy.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> buffer(4 * 2);
  // Rows are four pixels apart and the copy starts at source column 1, so it takes index 1 and
  // then 4 + 1 = 5. The stride passed to Blt is in bytes.
  buffer[1] = {0x11, 0x22, 0x33, 0};
  buffer[5] = {0x44, 0x55, 0x66, 0};
  ASSERT_EQ(gop->Blt(gop, buffer.data(), EfiBltBufferToVideo, 1, 0, 0, 4, 1, 2, 4 * sizeof(buffer[0])), EFI_SUCCESS);
  EXPECT_EQ(uefi.Display().Pixel(0, 4), 0x332211u);
  EXPECT_EQ(uefi.Display().Pixel(0, 5), 0x665544u);

  // Moving a block down over itself keeps its content.
  ASSERT_EQ(gop->Blt(gop, nullptr, EfiBltVideoToVideo, 0, 4, 0, 3, 1, 2, 0), EFI_SUCCESS);
  // The first move put the block in rows 3 and 4; this one returns it to 4 and 5. Copying the top
  // row first would overwrite row 4 before it is read, and both rows would end as 0x332211.
  ASSERT_EQ(gop->Blt(gop, nullptr, EfiBltVideoToVideo, 0, 3, 0, 4, 1, 2, 0), EFI_SUCCESS);
  EXPECT_EQ(uefi.Display().Pixel(0, 4), 0x332211u);
  EXPECT_EQ(uefi.Display().Pixel(0, 5), 0x665544u);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL back{};
  ASSERT_EQ(gop->Blt(gop, &back, EfiBltVideoToBltBuffer, 2, 1, 0, 0, 1, 1, 0), EFI_SUCCESS);
  EXPECT_EQ(back.Red, 0xFF);

  // The mode information is the caller's to free; a mode change clears the screen.
  UINTN size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
  ASSERT_EQ(gop->QueryMode(gop, 1, &size, &info), EFI_SUCCESS);
  EXPECT_EQ(info->HorizontalResolution, 4u);
  gBS->FreePool(info);
  ASSERT_EQ(gop->SetMode(gop, 1), EFI_SUCCESS);
  EXPECT_EQ(gop->Mode->Info->VerticalResolution, 4u);
  // This pixel was red and lies inside the new 4 x 4 mode too, so 0 shows that the mode change
  // cleared it.
  EXPECT_EQ(uefi.Display().Pixel(3, 2), 0u);
  EXPECT_EQ(gop->SetMode(gop, 2), EFI_UNSUPPORTED);
  EXPECT_TRUE(uefi.Screenshot(::testing::TempDir() + "fake_uefi_screen.png"));
}

}  // namespace
}  // namespace fake_uefi
