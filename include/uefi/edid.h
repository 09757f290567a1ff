// EDID protocols of a graphics output: the block read from the monitor, the block in effect,
// and the platform's override.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiEdidDiscoveredProtocolGuid = EfiGuid("1C0C34F6-D380-41FA-A049-8AD06C1A66AA");
inline constexpr EFI_GUID gEfiEdidActiveProtocolGuid = EfiGuid("BD8C1056-9F36-44EC-92A8-A6337F817986");
inline constexpr EFI_GUID gEfiEdidOverrideProtocolGuid = EfiGuid("48ECB431-FB72-45C0-A922-F458FE040BD5");

// The EDID block: 128 bytes per block, SizeOfEdid 0 with a NULL pointer when there is none.
struct EFI_EDID_DISCOVERED_PROTOCOL {
  UINT32 SizeOfEdid;
  UINT8 *Edid;
};
static_assert(sizeof(EFI_EDID_DISCOVERED_PROTOCOL) == 16 && offsetof(EFI_EDID_DISCOVERED_PROTOCOL, Edid) == 8);

struct EFI_EDID_ACTIVE_PROTOCOL {
  UINT32 SizeOfEdid;
  UINT8 *Edid;
};
static_assert(sizeof(EFI_EDID_ACTIVE_PROTOCOL) == 16);

inline constexpr UINTN kEdidBlockSize = 128;

inline constexpr UINT32 EFI_EDID_OVERRIDE_DONT_OVERRIDE = 0x01;
inline constexpr UINT32 EFI_EDID_OVERRIDE_ENABLE_HOT_PLUG = 0x02;

struct EFI_EDID_OVERRIDE_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_EDID_OVERRIDE_PROTOCOL_GET_EDID)(EFI_EDID_OVERRIDE_PROTOCOL *This,
                                                                EFI_HANDLE *ChildHandle, UINT32 *Attributes,
                                                                UINTN *EdidSize, UINT8 **Edid);

struct EFI_EDID_OVERRIDE_PROTOCOL {
  EFI_EDID_OVERRIDE_PROTOCOL_GET_EDID GetEdid;
};
static_assert(sizeof(EFI_EDID_OVERRIDE_PROTOCOL) == 8);
