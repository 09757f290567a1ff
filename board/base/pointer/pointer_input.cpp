// The protocol's entries take no interface argument: the board has one pointer, kept here.
#include "board/base/pointer/pointer_input.h"

#include "board/base/pointer/pointer_tracker.h"
#include "board/base/tpl.h"
#include "board/base/trace.h"
#include "runtime/services.h"

namespace board::pointer {
namespace {

struct PointerInput {
  PointerTracker Tracker;
  bool SlotUsed[kMaxPointerDevices] = {};
  UINT32 CursorShape = 0;
  UINT32 CursorState = kPointerCursorNormal;
  BOOLEAN CursorVisible = TRUE;
};

PointerInput gPointer;
EFI_HANDLE gPointerHandle = nullptr;

EFI_STATUS EFIAPI PointerReset() {
  TplScope scope(kInputTpl);
  gPointer.Tracker.Reset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PointerRefresh() {
  TplScope scope(kInputTpl);
  return gPointer.Tracker.Refresh() ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EFIAPI PointerSetArea(UINT32 left, UINT32 top, UINT32 width, UINT32 height) {
  if (width == 0 || height == 0) return EFI_INVALID_PARAMETER;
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
    PointerReset,          PointerRefresh,        PointerSetArea,          PointerShowCursor,
    PointerHideCursor,     PointerSetPosition,    PointerGetPosition,      PointerGetArea,
    PointerSetCursorShape, PointerGetButtonState, PointerGetCursorShape,   PointerGetCursorVisible,
    PointerStop,           PointerStart,          PointerGetDeviceCount,   PointerGetCursorState,
    PointerSetCursorState, PointerReserved,       PointerReserved,         PointerIsBusy,
    PointerPump,
};

}  // namespace

POINTER_INPUT_PROTOCOL *PointerInputProtocol() {
  return &gProtocol;
}

EFI_STATUS StartPointerInput() {
  gPointerHandle = nullptr;
  return gBS->InstallProtocolInterface(&gPointerHandle, &gPointerInputProtocolGuid, EFI_NATIVE_INTERFACE, &gProtocol);
}

size_t AttachPointerDevice() {
  TplScope scope(kInputTpl);
  for (size_t i = 0; i < kMaxPointerDevices; ++i) {
    if (!gPointer.SlotUsed[i]) {
      gPointer.SlotUsed[i] = true;
      return i;
    }
  }
  return kNoDevice;
}

void DetachPointerDevice(size_t device) {
  if (device >= kMaxPointerDevices) return;
  TplScope scope(kInputTpl);
  gPointer.SlotUsed[device] = false;
  gPointer.Tracker.DeviceGone(device);
}

void ReportPointer(size_t device, const PointerReport &report, const PointerReportLayout &layout) {
  TplScope scope(kInputTpl);
  gPointer.Tracker.Report(device, report, layout);
}

void ResetPointerInputForTest() {
  gPointer = PointerInput{};
  gPointerHandle = nullptr;
}

}  // namespace board::pointer
