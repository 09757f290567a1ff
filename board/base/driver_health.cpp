// A board driver that reports its health, so that setup's driver-health pages have something to show: one
// controller that needs a repair, with a child in each of the six health states. A repair makes the controller
// healthy; the failed child carries a message.
#include "board/base/driver_health.h"

#include "board/base/trace.h"
#include "runtime/services.h"
#include "uefi/component_name.h"
#include "uefi/driver_health.h"

namespace board {
namespace {

constexpr UINTN kChildren = 6;
constexpr EFI_GUID kControllerMarkerGuid = EfiGuid("2E7C9A41-5B03-4D86-A1F2-7C3B9E0D4A58");
constexpr CHAR8 kLanguages[] = "en-US";

EFI_HANDLE gDriverHandle = nullptr;
// Must start as null, like the children: InstallProtocolInterface creates a new handle only when
// given a null one.
EFI_HANDLE gController = nullptr;
// A child's index is also its health status and picks its name, so this array, kChildNames and the
// status enumeration must keep the same order. Index 3, for example, is the failed disk.
EFI_HANDLE gChildren[kChildren] = {};
EFI_DRIVER_HEALTH_STATUS gControllerStatus = EfiDriverHealthStatusRepairRequired;
// Gives the marker protocol an interface to point at. All seven handles share it and nothing here
// reads its value.
UINT8 gMarker = 0;

CHAR16 kDriverName[] = u"Vorn Demo Storage";
CHAR16 kControllerName[] = u"Demo Storage Controller";
CHAR16 kChildNames[kChildren][24] = {u"Demo Disk (healthy)", u"Demo Disk (repair)",    u"Demo Disk (configure)",
                                     u"Demo Disk (failed)",  u"Demo Disk (reconnect)", u"Demo Disk (reboot)"};

// Callers handle a null child first, since that stands for the controller itself.
int ChildIndex(EFI_HANDLE child) {
  for (UINTN i = 0; i < kChildren; ++i) {
    if (gChildren[i] == child) return static_cast<int>(i);
  }
  return -1;
}

// A null controller asks about the driver as a whole, which has the state of its one controller. A
// null child asks about the controller alone.
EFI_STATUS EFIAPI GetHealthStatus(EFI_DRIVER_HEALTH_PROTOCOL *, EFI_HANDLE controller, EFI_HANDLE child,
                                  EFI_DRIVER_HEALTH_STATUS *status, EFI_DRIVER_HEALTH_HII_MESSAGE **messages,
                                  EFI_HII_HANDLE *form) {
  if (status == nullptr) return EFI_INVALID_PARAMETER;
  // The optional outputs are cleared before the handles are checked, so a refused call leaves no
  // stale pointers behind.
  if (messages != nullptr) *messages = nullptr;
  if (form != nullptr) *form = nullptr;
  if (controller == nullptr) {
    *status = gControllerStatus;
    return EFI_SUCCESS;
  }
  if (controller != gController) return EFI_UNSUPPORTED;
  if (child == nullptr) {
    *status = gControllerStatus;
    return EFI_SUCCESS;
  }
  const int index = ChildIndex(child);
  if (index < 0) return EFI_UNSUPPORTED;
  *status = static_cast<EFI_DRIVER_HEALTH_STATUS>(index);
  return EFI_SUCCESS;
}

// Only the controller's status is a variable that a repair can change; a child's status is its
// index and stays the same. The progress callback is not used.
EFI_STATUS EFIAPI Repair(EFI_DRIVER_HEALTH_PROTOCOL *, EFI_HANDLE controller, EFI_HANDLE child,
                         EFI_DRIVER_HEALTH_REPAIR_NOTIFY) {
  if (controller != gController) return EFI_UNSUPPORTED;
  if (child == nullptr) gControllerStatus = EfiDriverHealthStatusHealthy;
  Trace("driver health: repaired");
  return EFI_SUCCESS;
}

EFI_DRIVER_HEALTH_PROTOCOL gHealth = {GetHealthStatus, Repair};

// The language is ignored: the one English name answers every request.
EFI_STATUS EFIAPI GetDriverName(EFI_COMPONENT_NAME2_PROTOCOL *, const CHAR8 *, CHAR16 **name) {
  if (name == nullptr) return EFI_INVALID_PARAMETER;
  *name = kDriverName;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetControllerName(EFI_COMPONENT_NAME2_PROTOCOL *, EFI_HANDLE controller, EFI_HANDLE child,
                                    const CHAR8 *, CHAR16 **name) {
  if (name == nullptr) return EFI_INVALID_PARAMETER;
  if (controller != gController) return EFI_UNSUPPORTED;
  if (child == nullptr) {
    *name = kControllerName;
    return EFI_SUCCESS;
  }
  const int index = ChildIndex(child);
  if (index < 0) return EFI_UNSUPPORTED;
  *name = kChildNames[index];
  return EFI_SUCCESS;
}

EFI_COMPONENT_NAME2_PROTOCOL gNames = {GetDriverName, GetControllerName, const_cast<CHAR8 *>(kLanguages)};

}  // namespace

EFI_STATUS StartDriverHealth() {
  // The controller and its children are handles of their own, each with a marker protocol.
  EFI_STATUS status = gBS->InstallProtocolInterface(&gController, const_cast<EFI_GUID *>(&kControllerMarkerGuid),
                                                    EFI_NATIVE_INTERFACE, &gMarker);
  // Stops at the first failure, and the check below then returns before the health protocol is
  // published, so setup never sees an incomplete set of children.
  for (UINTN i = 0; i < kChildren && !EFI_ERROR(status); ++i) {
    status = gBS->InstallProtocolInterface(&gChildren[i], const_cast<EFI_GUID *>(&kControllerMarkerGuid),
                                           EFI_NATIVE_INTERFACE, &gMarker);
  }
  if (EFI_ERROR(status)) return status;
  // Both protocols go on one handle in a single call, which installs both or neither, so the names
  // are found where the health is reported.
  return gBS->InstallMultipleProtocolInterfaces(&gDriverHandle, &gEfiDriverHealthProtocolGuid, &gHealth,
                                                &gEfiComponentName2ProtocolGuid, &gNames, nullptr);
}

}  // namespace board
