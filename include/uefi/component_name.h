// Component name protocols: the readable names of a driver and of the controllers it manages.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiComponentName2ProtocolGuid = EfiGuid("6A7A5CFF-E8D9-4F70-BADA-75AB3025CE14");
// The older protocol: same layout, but its languages are three-letter codes ("eng").
inline constexpr EFI_GUID gEfiComponentNameProtocolGuid = EfiGuid("107A772C-D5E1-11D4-9A46-0090273FC14D");

struct EFI_COMPONENT_NAME2_PROTOCOL;

// The returned names belong to the driver and are not freed.
typedef EFI_STATUS(EFIAPI *EFI_COMPONENT_NAME_GET_DRIVER_NAME)(EFI_COMPONENT_NAME2_PROTOCOL *This,
                                                               const CHAR8 *Language, CHAR16 **DriverName);
typedef EFI_STATUS(EFIAPI *EFI_COMPONENT_NAME_GET_CONTROLLER_NAME)(EFI_COMPONENT_NAME2_PROTOCOL *This,
                                                                   EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle,
                                                                   const CHAR8 *Language, CHAR16 **ControllerName);

struct EFI_COMPONENT_NAME2_PROTOCOL {
  EFI_COMPONENT_NAME_GET_DRIVER_NAME GetDriverName;
  EFI_COMPONENT_NAME_GET_CONTROLLER_NAME GetControllerName;
  CHAR8 *SupportedLanguages;  // ';'-separated language tags
};
static_assert(sizeof(EFI_COMPONENT_NAME2_PROTOCOL) == 24);

typedef EFI_COMPONENT_NAME2_PROTOCOL EFI_COMPONENT_NAME_PROTOCOL;
