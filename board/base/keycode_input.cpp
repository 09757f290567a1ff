// Keys come from the text input ex protocol of the console-in handle (the console splitter's, which merges every
// keyboard), or from the system table's simple text input where that is missing. When the console handles do not
// exist yet at the board's start, the protocol goes on them as soon as they appear.
#include "board/base/keycode_input.h"

#include "board/base/console_control.h"
#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/system_table.h"

namespace board {
namespace {

struct KeySource {
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *InputEx = nullptr;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *Input = nullptr;
};

KeySource gSource;
KEYCODE_INPUT_PROTOCOL gProtocol;
EFI_HANDLE gInstalledOn[2] = {};
// Events of the driver's whole life: never closed.
EFI_EVENT gConsoleArrival = nullptr;
VOID *gInputRegistration = nullptr;
VOID *gOutputRegistration = nullptr;

EFI_STATUS ReadFromSource(KEYCODE_KEY_DATA *data) {
  if (gSource.InputEx != nullptr) {
    EFI_KEY_DATA key{};
    const EFI_STATUS status = gSource.InputEx->ReadKeyStrokeEx(gSource.InputEx, &key);
    if (EFI_ERROR(status)) return status;
    data->Key = key.Key;
    data->KeyState = key.KeyState;
    return EFI_SUCCESS;
  }
  if (gSource.Input != nullptr) {
    EFI_INPUT_KEY key{};
    const EFI_STATUS status = gSource.Input->ReadKeyStroke(gSource.Input, &key);
    if (EFI_ERROR(status)) return status;
    data->Key = key;
    data->KeyState = EFI_KEY_STATE{};  // the simple protocol knows no shift states
    return EFI_SUCCESS;
  }
  return EFI_NOT_READY;
}

EFI_STATUS EFIAPI ReadKey(KEYCODE_INPUT_PROTOCOL * /*This*/, KEYCODE_KEY_DATA *data) {
  if (data == nullptr) return EFI_INVALID_PARAMETER;
  KEYCODE_KEY_DATA key{};
  const EFI_STATUS status = ReadFromSource(&key);
  if (EFI_ERROR(status)) return status;
  if (!DeliverKey(key.Key)) return EFI_NOT_READY;  // taken by the input lock
  *data = key;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Reset(KEYCODE_INPUT_PROTOCOL * /*This*/, BOOLEAN extended) {
  if (gSource.InputEx != nullptr) return gSource.InputEx->Reset(gSource.InputEx, extended);
  if (gSource.Input != nullptr) return gSource.Input->Reset(gSource.Input, extended);
  return EFI_DEVICE_ERROR;
}

bool FindSource() {
  if (gST->ConsoleInHandle == nullptr) return false;
  VOID *interface = nullptr;
  if (!EFI_ERROR(gBS->HandleProtocol(gST->ConsoleInHandle, &gEfiSimpleTextInputExProtocolGuid, &interface))) {
    gSource.InputEx = static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(interface);
    gProtocol.WaitForKey = gSource.InputEx->WaitForKeyEx;
    return true;
  }
  if (gST->ConIn != nullptr) {
    gSource.Input = gST->ConIn;
    gProtocol.WaitForKey = gSource.Input->WaitForKey;
    return true;
  }
  return false;
}

bool InstalledOn(EFI_HANDLE handle) {
  return handle == gInstalledOn[0] || handle == gInstalledOn[1];
}

void InstallOn(EFI_HANDLE handle, size_t slot) {
  if (handle == nullptr || InstalledOn(handle)) return;
  const EFI_STATUS status =
      gBS->InstallProtocolInterface(&handle, &gKeycodeInputProtocolGuid, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    TraceStatus("the key-code protocol could not be installed", status);
    return;
  }
  gInstalledOn[slot] = handle;
}

// The setup engine makes the console-in handle the console-out handle, and the platform's splitter keeps text
// input on a handle of its own: the text input protocols of the console-in handle go on the console-out handle
// too, so that a shell or loader started later still finds them on the handle the system table names.
void ShareTextInput(EFI_HANDLE in, EFI_HANDLE out) {
  if (in == nullptr || out == nullptr || in == out) return;
  const EFI_GUID *const shared[] = {&gEfiSimpleTextInProtocolGuid, &gEfiSimpleTextInputExProtocolGuid};
  for (const EFI_GUID *protocol : shared) {
    VOID *interface = nullptr;
    VOID *present = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(in, const_cast<EFI_GUID *>(protocol), &interface))) continue;
    if (!EFI_ERROR(gBS->HandleProtocol(out, const_cast<EFI_GUID *>(protocol), &present))) continue;
    const EFI_STATUS status =
        gBS->InstallProtocolInterface(&out, const_cast<EFI_GUID *>(protocol), EFI_NATIVE_INTERFACE, interface);
    if (EFI_ERROR(status)) TraceStatus("text input could not be shared with the console-out handle", status);
  }
}

// Both handles once the source is known; each call does what is still missing.
void InstallWherePossible() {
  if (gSource.InputEx == nullptr && gSource.Input == nullptr && !FindSource()) return;
  InstallOn(gST->ConsoleInHandle, 0);
  InstallOn(gST->ConsoleOutHandle, 1);
  ShareTextInput(gST->ConsoleInHandle, gST->ConsoleOutHandle);
}

void EFIAPI OnConsoleArrival(EFI_EVENT /*event*/, VOID * /*context*/) {
  InstallWherePossible();
}

}  // namespace

EFI_STATUS StartKeycodeInput() {
  gSource = KeySource{};
  gProtocol = KEYCODE_INPUT_PROTOCOL{Reset, ReadKey, nullptr};
  gInstalledOn[0] = gInstalledOn[1] = nullptr;
  InstallWherePossible();
  if (gInstalledOn[0] != nullptr && gInstalledOn[1] != nullptr) return EFI_SUCCESS;
  // The consoles are not all there yet: every new text input or output may be the one that completes them.
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnConsoleArrival, nullptr, &gConsoleArrival);
  if (EFI_ERROR(status)) return status;
  status = gBS->RegisterProtocolNotify(&gEfiSimpleTextInputExProtocolGuid, gConsoleArrival, &gInputRegistration);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(&gEfiSimpleTextOutProtocolGuid, gConsoleArrival, &gOutputRegistration);
}

}  // namespace board
