// A probe for the board's system tests: it reads the keyboard and the pointer through the board's own protocols, as
// the setup driver does, and says on the debug console what arrived. It is never part of the flash image that ships;
// a system test builds an image with it. Its entry holds the boot until it has seen a key and a click (a press and
// a release), so that nothing else reads the input first.
#include "protocols/keycode_input.h"
#include "protocols/pointer_input.h"
#include "runtime/services.h"
#include "uefi/graphics_output.h"
#include "uefi/system_table.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr UINTN kPollMicroseconds = 5000;
constexpr UINTN kGiveUpAfterPolls = 180 * 1000000 / kPollMicroseconds;  // three minutes

void Put(const char *text) {
  for (; *text != '\0'; ++text) __asm__ volatile("outb %0, %1" : : "a"(*text), "Nd"(kDebugConsolePort));
}

void PutHex(UINT64 value, int digits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  char text[2] = {};
  Put("0x");
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text[0] = kDigits[(value >> shift) & 0xF];
    Put(text);
  }
}

void PutDecimal(UINT64 value) {
  char digits[21];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[2] = {};
  while (n > 0) {
    text[0] = digits[--n];
    Put(text);
  }
}

// The board's USB pointer driver binds when the devices are connected; the boot manager does that only after the
// dispatch that this entry holds up, so the probe connects them itself.
void ConnectEverything() {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles))) return;
  for (UINTN i = 0; i < count; ++i) gBS->ConnectController(handles[i], nullptr, nullptr, TRUE);
  gBS->FreePool(handles);
}

bool PollKey(KEYCODE_INPUT_PROTOCOL *keys) {
  KEYCODE_KEY_DATA key{};
  if (EFI_ERROR(keys->ReadKey(keys, &key))) return false;
  if (key.Key.ScanCode == 0 && key.Key.UnicodeChar == 0) return false;  // a shift or toggle change alone
  Put("VornBoardProbe: key scan ");
  PutHex(key.Key.ScanCode, 4);
  Put(" char ");
  PutHex(key.Key.UnicodeChar, 4);
  Put("\n");
  return true;
}

// True once a press has been followed by its release.
bool PollPointer(POINTER_INPUT_PROTOCOL *pointer, bool *pressed) {
  if (EFI_ERROR(pointer->Refresh())) return false;
  UINT32 x = 0, y = 0, button = 0;
  INT32 z = 0;
  pointer->GetPosition(&x, &y, &z);
  pointer->GetButtonState(&button);
  Put("VornBoardProbe: pointer ");
  PutDecimal(x);
  Put(" ");
  PutDecimal(y);
  Put(" button ");
  PutDecimal(button);
  Put("\n");
  if (button == kPointerButtonLeft) *pressed = true;
  return *pressed && button == kPointerButtonNone;
}

// What the setup does with the graphics output: the first mode 1024 pixels wide, switched to; then the mode that
// was set before comes back, so that the rest of the test sees the screen as it was.
void ProbeGraphicsModes(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  const UINT32 before = gop->Mode->Mode;
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) continue;
    const UINT32 width = info->HorizontalResolution;
    const UINT32 height = info->VerticalResolution;
    gBS->FreePool(info);
    if (width != 1024) continue;
    Put("VornBoardProbe: first 1024-wide mode ");
    PutDecimal(width);
    Put(" x ");
    PutDecimal(height);
    if (!EFI_ERROR(gop->SetMode(gop, mode))) {
      Put(", set: ");
      PutDecimal(gop->Mode->Info->HorizontalResolution);
      Put(" x ");
      PutDecimal(gop->Mode->Info->VerticalResolution);
      Put(gop->Mode->Mode == mode ? " as mode asked" : " as another mode");
      gop->SetMode(gop, before);
    }
    Put("\n");
    return;
  }
}

}  // namespace

EFI_STATUS VornImageEntry(EFI_HANDLE /*imageHandle*/, EFI_SYSTEM_TABLE *systemTable) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(systemTable->ConsoleInHandle, &gKeycodeInputProtocolGuid, &interface))) {
    Put("VornBoardProbe: no key-code protocol on the console-in handle\n");
    return EFI_SUCCESS;
  }
  auto *keys = static_cast<KEYCODE_INPUT_PROTOCOL *>(interface);
  // The setup reads keys on the console-in handle after making it the console-out handle.
  VOID *onOutput = nullptr;
  gBS->HandleProtocol(systemTable->ConsoleOutHandle, &gKeycodeInputProtocolGuid, &onOutput);
  Put(onOutput == keys ? "VornBoardProbe: key-code protocol on the console-out handle\n"
                       : "VornBoardProbe: no key-code protocol on the console-out handle\n");
  if (EFI_ERROR(gBS->LocateProtocol(&gPointerInputProtocolGuid, nullptr, &interface))) {
    Put("VornBoardProbe: no pointer input protocol\n");
    return EFI_SUCCESS;
  }
  auto *pointer = static_cast<POINTER_INPUT_PROTOCOL *>(interface);
  ConnectEverything();
  // The pointer moves over the screen as it is, as the setup sets it up.
  if (!EFI_ERROR(gBS->LocateProtocol(&gEfiGraphicsOutputProtocolGuid, nullptr, &interface))) {
    auto *gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(interface);
    ProbeGraphicsModes(gop);
    pointer->SetArea(0, 0, gop->Mode->Info->HorizontalResolution, gop->Mode->Info->VerticalResolution);
  }
  Put("VornBoardProbe: ready\n");
  bool keySeen = false, clickSeen = false, pressed = false;
  for (UINTN poll = 0; poll < kGiveUpAfterPolls && !(keySeen && clickSeen); ++poll) {
    keySeen = PollKey(keys) || keySeen;
    clickSeen = PollPointer(pointer, &pressed) || clickSeen;
    gBS->Stall(kPollMicroseconds);
  }
  Put(keySeen && clickSeen ? "VornBoardProbe: done\n" : "VornBoardProbe: gave up\n");
  return EFI_SUCCESS;
}
