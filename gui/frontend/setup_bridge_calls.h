// The setup bridge's interface as the board readouts call it, declared here until the bridge's
// own header takes over (then this file goes). The readouts use FindVariable only: a pointer into
// the working cache of an engine variable found by name and vendor GUID.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"
#include "uefi/hii.h"

inline constexpr EFI_GUID gSetupBridgeProtocolGuid = EfiGuid("451175CF-377B-4BBC-B0C3-F592C4920871");

struct SETUP_BRIDGE_PROTOCOL {
  EFI_STATUS(EFIAPI *GetVariableTables)(VOID **Tables);
  EFI_STATUS(EFIAPI *SetVariableByIndex)(UINT32 Index, VOID *Data, UINTN Size);
  VOID *(EFIAPI *GetVariableByIndex)(UINT32 Index, UINTN *Size);
  UINT8(EFIAPI *ShowTemplateMsgBox)(MSGBOX_TEMPLATE *Template, UINT8 Type);
  // EFI_NOT_FOUND, the outputs untouched, for an unknown name or GUID.
  EFI_STATUS(EFIAPI *FindVariable)(CHAR16 *Name, EFI_GUID *Guid, VOID **Data, UINTN *Size);
  UINT64(EFIAPI *GetEditState)();
  UINT64(EFIAPI *Reserved)();
  VOID *(EFIAPI *ShowEditBox)(EFI_HII_HANDLE Handle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Buffer, UINTN BufferSize);
  EFI_STATUS(EFIAPI *LaunchUserProfile)(VOID *Serializer);
  EFI_STATUS(EFIAPI *LoadOptimizedDefaults)();
};
static_assert(sizeof(SETUP_BRIDGE_PROTOCOL) == 80);
