#include "net/net_common.h"

#include "runtime/services.h"

EFI_IPv4_ADDRESS gDnsStationAddress = {};
EFI_IPv4_ADDRESS gDnsServerAddress = {};
EFI_IPv4_ADDRESS gResolvedServerAddress = {};
volatile UINT64 gDownloadExpectedSize = 0;
volatile UINT64 gDownloadReceivedSize = 0;

EFI_HANDLE gNetDeviceHandle = nullptr;
volatile UINT8 gNetTimeoutFlag = 0;

UINT32 NetRandomValue() {
  EFI_TIME now = {};
  if (gRT == nullptr || EFI_ERROR(gRT->GetTime(&now, nullptr))) now = {};
  const UINT32 clock =
      (UINT32{static_cast<UINT8>(~now.Hour)} << 24) | (UINT32{now.Day} << 16) | (UINT32{now.Minute} << 8) | now.Second;
  return clock ^ (UINT32{now.Year} << 7) ^ now.Nanosecond;
}

EFI_STATUS NetLocateHandles(const EFI_GUID &protocol, UINTN *count, EFI_HANDLE **handles) {
  if (count == nullptr || handles == nullptr) return EFI_INVALID_PARAMETER;
  return gBS->LocateHandleBuffer(ByProtocol, &protocol, nullptr, count, handles);
}

VOID EFIAPI NetSetFlag(EFI_EVENT, VOID *context) {
  *static_cast<volatile UINT8 *>(context) = 1;
}

EFI_STATUS NetDeadline::Start(volatile UINT8 *flag, UINT64 milliseconds, bool periodic) {
  Stop();
  flag_ = flag;
  *flag_ = 0;
  EFI_STATUS status =
      gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NetSetFlag, const_cast<UINT8 *>(flag), &event_);
  if (EFI_ERROR(status)) {
    event_ = nullptr;
    return status;
  }
  status = gBS->SetTimer(event_, periodic ? TimerPeriodic : TimerRelative, milliseconds * kTimerUnitsPerMs);
  if (EFI_ERROR(status)) Stop();
  return status;
}

EFI_STATUS NetDeadline::Restart(UINT64 milliseconds) {
  if (event_ == nullptr) return EFI_NOT_STARTED;
  // The new deadline first, so an old one that fires meanwhile is wiped by the clearing.
  const EFI_STATUS status = gBS->SetTimer(event_, TimerRelative, milliseconds * kTimerUnitsPerMs);
  *flag_ = 0;
  return status;
}

void NetDeadline::Stop() {
  if (event_ == nullptr) return;
  gBS->SetTimer(event_, TimerCancel, 0);
  gBS->CloseEvent(event_);
  event_ = nullptr;
}
