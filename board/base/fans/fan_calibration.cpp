#include "board/base/fans/fan_calibration.h"

#include "protocols/fan_control.h"
#include "runtime/services.h"
#include "setup_data.h"
#include "uefi/runtime_services.h"

namespace board::fans {
namespace {

constexpr UINT32 kVariableAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// What the measurement finds on this board: CPU FAN and CHA1 FAN are 4-pin fans (mode 0) that
// still turn at 20 % and 25 %; CHA2 and CHA3 are empty; the pump header carries a DC pump (mode 1).
constexpr UINT8 kMinimumPercent[4] = {20, 25, 0, 0};
constexpr UINT32 kCalibratedForMode0 = 2;
constexpr UINT32 kNotCalibrated = 0;
constexpr UINT32 kFlags[4] = {kCalibratedForMode0, kCalibratedForMode0, kNotCalibrated, kNotCalibrated};
constexpr UINT8 kHwmFeatures[7] = {0, 0, 0, 0, 0, 0, 1};

EFI_EVENT gPageReady = nullptr;
VOID *gRegistration = nullptr;
UINT32 gCalibrations = 0;

EFI_STATUS Store(const CHAR16 *name, const EFI_GUID &guid, const VOID *data, UINTN size) {
  return gRT->SetVariable(const_cast<CHAR16 *>(name), const_cast<EFI_GUID *>(&guid), kVariableAttributes, size,
                          const_cast<VOID *>(data));
}

VOID EFIAPI OnPageReady(EFI_EVENT, VOID *) {
  Store(u"FanCalibrateData", gFanCalibrateDataGuid, kMinimumPercent, sizeof(kMinimumPercent));
  Store(u"FanCalibrateFlag", gSetupVariableGuid, kFlags, sizeof(kFlags));
  Store(u"SetupHWMFeatures", gSetupVariableGuid, kHwmFeatures, sizeof(kHwmFeatures));
  ++gCalibrations;
}

}  // namespace

UINT32 CalibrationCount() {
  return gCalibrations;
}

EFI_STATUS StartFanCalibration() {
  gCalibrations = 0;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnPageReady, nullptr, &gPageReady);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(const_cast<EFI_GUID *>(&gFanPageReadyProtocolGuid), gPageReady, &gRegistration);
}

}  // namespace board::fans
