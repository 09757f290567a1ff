// The setup bridge as this driver serves it (the interface is protocols/setup_bridge.h): installed
// by the HOOK_SETUP_START override InstallSetupBridge when the graphical setup starts, and called
// directly by the front-end's own pages.
#pragma once

#include "protocols/setup_bridge.h"
#include "uefi/base.h"

extern SETUP_BRIDGE_PROTOCOL gSetupBridgeProtocol;

// The serializer of the last user-profile launch; NULL before the first.
extern PROFILE_SERIALIZER gProfileSerializer;

// The HOOK_SETUP_START override: installs the bridge on the driver's image handle and announces it.
void InstallSetupBridge();

// The bridge's FindVariable: a pointer into the working cache of the engine variable with exactly
// that name and GUID, and its size. EFI_NOT_FOUND (outputs untouched) when none matches, when there
// is no working cache, or when the variable's entry is empty.
EFI_STATUS EFIAPI BridgeFindVariable(const CHAR16 *name, const EFI_GUID *guid, VOID **data, UINTN *size);
EFI_STATUS EFIAPI BridgeLaunchUserProfile(PROFILE_SERIALIZER serializer);
