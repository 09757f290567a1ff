// The protocol's entries take no interface argument: the board has one pointer, kept here. Besides the board's USB
// devices, which report as their transfers complete, any other driver's simple or absolute pointer moves it too:
// those are polled whenever the pointer is refreshed. Handles without a device path are skipped: that is the
// console splitter's pointer, which merges the devices already counted.
#include "board/base/pointer/pointer_input.h"

#include <initializer_list>

#include "board/base/pointer/pointer_tracker.h"
#include "board/base/pointer/usb_pointer.h"
#include "board/base/tpl.h"
#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/device_path.h"
#include "uefi/pointer.h"

namespace board::pointer {
namespace {

// Another driver's pointer, polled on refresh.
struct PolledPointer {
  EFI_HANDLE Handle;
  void *Interface;
  bool Absolute;
  size_t Slot;
};

constexpr size_t kMaxPolledPointers = 4;

struct PointerInput {
  PointerTracker Tracker;
  bool SlotUsed[kMaxPointerDevices] = {};
  PolledPointer Polled[kMaxPolledPointers] = {};
  size_t PolledCount = 0;
  UINT32 CursorShape = 0;
  UINT32 CursorState = kPointerCursorNormal;
  BOOLEAN CursorVisible = TRUE;
};

PointerInput gPointer;
EFI_HANDLE gPointerHandle = nullptr;
// Events of the driver's whole life: never closed.
EFI_EVENT gSimpleArrival = nullptr;
EFI_EVENT gAbsoluteArrival = nullptr;
VOID *gSimpleRegistration = nullptr;
VOID *gAbsoluteRegistration = nullptr;

size_t TakeSlot() {
  for (size_t i = 0; i < kMaxPointerDevices; ++i) {
    if (!gPointer.SlotUsed[i]) {
      gPointer.SlotUsed[i] = true;
      return i;
    }
  }
  return kNoDevice;
}

void GiveSlot(size_t slot) {
  if (slot >= kMaxPointerDevices) return;
  gPointer.SlotUsed[slot] = false;
  gPointer.Tracker.DeviceGone(slot);
}

INT32 ToInt32(UINT64 value) {
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<INT32>(value);
}

// A polled device's state as a report: absolute pointers in their own range, simple pointers in counts.
bool PollOne(const PolledPointer &device, PointerReport *report, PointerReportLayout *layout) {
  *layout = PointerReportLayout{};
  *report = PointerReport{};
  if (device.Absolute) {
    auto *absolute = static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL *>(device.Interface);
    EFI_ABSOLUTE_POINTER_STATE state{};
    if (EFI_ERROR(absolute->GetState(absolute, &state)) || absolute->Mode == nullptr) return false;
    const EFI_ABSOLUTE_POINTER_MODE &mode = *absolute->Mode;
    if (mode.AbsoluteMaxX <= mode.AbsoluteMinX || mode.AbsoluteMaxY <= mode.AbsoluteMinY) return false;
    layout->X = HidField{true, 0, 32, ToInt32(mode.AbsoluteMinX), ToInt32(mode.AbsoluteMaxX), false};
    layout->Y = HidField{true, 0, 32, ToInt32(mode.AbsoluteMinY), ToInt32(mode.AbsoluteMaxY), false};
    report->X = ToInt32(state.CurrentX);
    report->Y = ToInt32(state.CurrentY);
    if ((state.ActiveButtons & EFI_ABSP_TouchActive) != 0) report->Buttons |= kButtonLeftBit;
    if ((state.ActiveButtons & EFI_ABS_AltActive) != 0) report->Buttons |= kButtonRightBit;
    return true;
  }
  auto *simple = static_cast<EFI_SIMPLE_POINTER_PROTOCOL *>(device.Interface);
  EFI_SIMPLE_POINTER_STATE state{};
  if (EFI_ERROR(simple->GetState(simple, &state))) return false;
  layout->X = HidField{true, 0, 32, 0, 0, true};
  layout->Y = HidField{true, 0, 32, 0, 0, true};
  report->X = state.RelativeMovementX;
  report->Y = state.RelativeMovementY;
  report->Wheel = -state.RelativeMovementZ;  // the protocol counts towards the user
  if (state.LeftButton) report->Buttons |= kButtonLeftBit;
  if (state.RightButton) report->Buttons |= kButtonRightBit;
  return true;
}

// A device whose protocol has gone (or been replaced) is forgotten before it is touched.
void PollForeignPointers() {
  for (size_t i = 0; i < gPointer.PolledCount;) {
    PolledPointer &device = gPointer.Polled[i];
    VOID *current = nullptr;
    const EFI_GUID &protocol = device.Absolute ? gEfiAbsolutePointerProtocolGuid : gEfiSimplePointerProtocolGuid;
    if (EFI_ERROR(gBS->HandleProtocol(device.Handle, &protocol, &current)) || current != device.Interface) {
      GiveSlot(device.Slot);
      device = gPointer.Polled[--gPointer.PolledCount];
      continue;
    }
    PointerReport report;
    PointerReportLayout layout;
    if (PollOne(device, &report, &layout)) gPointer.Tracker.Report(device.Slot, report, layout);
    ++i;
  }
}

void AddPolled(EFI_HANDLE handle, bool absolute) {
  const EFI_GUID &protocol = absolute ? gEfiAbsolutePointerProtocolGuid : gEfiSimplePointerProtocolGuid;
  VOID *interface = nullptr;
  VOID *path = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &protocol, &interface))) return;
  if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, &path))) return;
  if (IsUsbPointerInterface(interface, absolute)) return;
  TplScope scope(kInputTpl);
  for (size_t i = 0; i < gPointer.PolledCount; ++i) {
    if (gPointer.Polled[i].Interface == interface) return;
  }
  if (gPointer.PolledCount == kMaxPolledPointers) return;
  const size_t slot = TakeSlot();
  if (slot == kNoDevice) return;
  gPointer.Polled[gPointer.PolledCount++] = PolledPointer{handle, interface, absolute, slot};
}

void AddPolledFrom(EFI_LOCATE_SEARCH_TYPE search, const EFI_GUID &protocol, VOID *registration, bool absolute) {
  for (;;) {
    EFI_HANDLE *handles = nullptr;
    UINTN count = 0;
    if (EFI_ERROR(gBS->LocateHandleBuffer(search, &protocol, registration, &count, &handles))) return;
    for (UINTN i = 0; i < count; ++i) AddPolled(handles[i], absolute);
    gBS->FreePool(handles);
    if (search != ByRegisterNotify) return;
  }
}

void EFIAPI OnSimpleArrival(EFI_EVENT, VOID *) {
  AddPolledFrom(ByRegisterNotify, gEfiSimplePointerProtocolGuid, gSimpleRegistration, false);
}

void EFIAPI OnAbsoluteArrival(EFI_EVENT, VOID *) {
  AddPolledFrom(ByRegisterNotify, gEfiAbsolutePointerProtocolGuid, gAbsoluteRegistration, true);
}

EFI_STATUS EFIAPI PointerReset() {
  TplScope scope(kInputTpl);
  gPointer.Tracker.Reset();
  return EFI_SUCCESS;
}

// "VornBoard: pointer <what> n n ...": the set-up calls of the graphical setup, which tests look for.
void TraceSetting(const char *what, std::initializer_list<UINT32> values) {
  char line[96] = "pointer ";
  UINTN at = 8;
  for (const char *c = what; *c != 0 && at + 1 < sizeof(line); ++c) line[at++] = *c;
  for (UINT32 value : values) {
    char digits[10];
    UINTN count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && count < sizeof(digits));
    if (at + 1 + count + 1 > sizeof(line)) break;
    line[at++] = ' ';
    while (count != 0) line[at++] = digits[--count];
  }
  line[at] = 0;
  Trace(line);
}

EFI_STATUS EFIAPI PointerRefresh() {
  TplScope scope(kInputTpl);
  PollForeignPointers();
  return gPointer.Tracker.Refresh() ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EFIAPI PointerSetArea(UINT32 left, UINT32 top, UINT32 width, UINT32 height) {
  if (width == 0 || height == 0) return EFI_INVALID_PARAMETER;
  TraceSetting("area", {left, top, width, height});
  TplScope scope(kInputTpl);
  gPointer.Tracker.SetArea(PointerArea{left, top, width, height});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerShowCursor() {
  TplScope scope(kInputTpl);
  gPointer.CursorVisible = TRUE;
  gPointer.Tracker.Start();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerHideCursor() {
  TplScope scope(kInputTpl);
  gPointer.CursorVisible = FALSE;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerSetPosition(UINT32 x, UINT32 y) {
  TplScope scope(kInputTpl);
  gPointer.Tracker.SetPosition(x, y);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetPosition(UINT32 *x, UINT32 *y, INT32 *z) {
  if (x == nullptr || y == nullptr) return EFI_INVALID_PARAMETER;
  TplScope scope(kInputTpl);
  const PointerState &state = gPointer.Tracker.Current();
  *x = state.X;
  *y = state.Y;
  if (z != nullptr) *z = state.Z;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetArea(UINT32 *left, UINT32 *top, UINT32 *width, UINT32 *height) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return EFI_INVALID_PARAMETER;
  TplScope scope(kInputTpl);
  const PointerArea &area = gPointer.Tracker.Area();
  *left = area.Left;
  *top = area.Top;
  *width = area.Width;
  *height = area.Height;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerSetCursorShape(UINT32 shape) {
  TraceSetting("cursor shape", {shape});
  gPointer.CursorShape = shape;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetButtonState(UINT32 *state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  TplScope scope(kInputTpl);
  *state = gPointer.Tracker.Current().Button;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetCursorShape(UINT32 *shape) {
  if (shape == nullptr) return EFI_INVALID_PARAMETER;
  *shape = gPointer.CursorShape;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetCursorVisible(BOOLEAN *visible) {
  if (visible == nullptr) return EFI_INVALID_PARAMETER;
  *visible = gPointer.CursorVisible;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerStop() {
  TplScope scope(kInputTpl);
  gPointer.Tracker.Stop();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerStart() {
  TplScope scope(kInputTpl);
  gPointer.Tracker.Start();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetDeviceCount(UINT32 *count) {
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  TplScope scope(kInputTpl);
  UINT32 attached = 0;
  for (bool used : gPointer.SlotUsed) attached += used ? 1 : 0;
  *count = attached;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerGetCursorState(UINT32 *state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  *state = gPointer.CursorState;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerSetCursorState(UINT32 state) {
  TraceSetting("cursor state", {state});
  gPointer.CursorState = state;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerReserved() {
  return EFI_UNSUPPORTED;
}

BOOLEAN EFIAPI PointerIsBusy(VOID * /*source*/) {
  TplScope scope(kInputTpl);
  return gPointer.Tracker.Busy() ? TRUE : FALSE;
}

VOID EFIAPI PointerPump(VOID * /*source*/) {}

POINTER_INPUT_PROTOCOL gProtocol = {
    PointerReset,          PointerRefresh,          PointerSetArea,  PointerShowCursor,     PointerHideCursor,
    PointerSetPosition,    PointerGetPosition,      PointerGetArea,  PointerSetCursorShape, PointerGetButtonState,
    PointerGetCursorShape, PointerGetCursorVisible, PointerStop,     PointerStart,          PointerGetDeviceCount,
    PointerGetCursorState, PointerSetCursorState,   PointerReserved, PointerReserved,       PointerIsBusy,
    PointerPump,
};

}  // namespace

POINTER_INPUT_PROTOCOL *PointerInputProtocol() {
  return &gProtocol;
}

EFI_STATUS StartPointerInput() {
  gPointer = PointerInput{};
  gPointerHandle = nullptr;
  EFI_STATUS status =
      gBS->InstallProtocolInterface(&gPointerHandle, &gPointerInputProtocolGuid, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) return status;
  status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnSimpleArrival, nullptr, &gSimpleArrival);
  if (!EFI_ERROR(status)) {
    status = gBS->RegisterProtocolNotify(&gEfiSimplePointerProtocolGuid, gSimpleArrival, &gSimpleRegistration);
  }
  if (!EFI_ERROR(status)) {
    status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnAbsoluteArrival, nullptr, &gAbsoluteArrival);
  }
  if (!EFI_ERROR(status)) {
    status = gBS->RegisterProtocolNotify(&gEfiAbsolutePointerProtocolGuid, gAbsoluteArrival, &gAbsoluteRegistration);
  }
  // Without the notifications only the board's own devices move the pointer; that is worth a line, not a failure.
  if (EFI_ERROR(status)) TraceStatus("other drivers' pointers are not followed", status);
  AddPolledFrom(ByProtocol, gEfiSimplePointerProtocolGuid, nullptr, false);
  AddPolledFrom(ByProtocol, gEfiAbsolutePointerProtocolGuid, nullptr, true);
  return EFI_SUCCESS;
}

size_t AttachPointerDevice() {
  TplScope scope(kInputTpl);
  return TakeSlot();
}

void DetachPointerDevice(size_t device) {
  TplScope scope(kInputTpl);
  GiveSlot(device);
}

void ReportPointer(size_t device, const PointerReport &report, const PointerReportLayout &layout) {
  TplScope scope(kInputTpl);
  gPointer.Tracker.Report(device, report, layout);
}

}  // namespace board::pointer
