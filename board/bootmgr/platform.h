// The platform-initialisation interfaces the boot manager works with: the DXE services it calls to bring in our
// volume, the boot-device-selection architectural protocol it provides, the firmware volume header it checks,
// and the one slot of the setup driver's post manager protocol it calls.
#pragma once

#include "uefi/system_table.h"

namespace bootmgr {

// The DXE core looks for this protocol once every driver is dispatched and calls its Entry, which never returns.
inline constexpr EFI_GUID kBdsArchProtocolGuid = EfiGuid("665E3FF6-46CC-11D4-9A38-0090273FC14D");
struct BdsArchProtocol;
typedef VOID(EFIAPI *BdsEntryFunction)(BdsArchProtocol *This);
struct BdsArchProtocol {
  BdsEntryFunction Entry;
};
static_assert(sizeof(BdsArchProtocol) == 8);

// DXE services: the table found in the configuration table under gEfiDxeServicesTableGuid. Only the two
// services the boot manager calls are typed; the others keep their slots.
typedef EFI_STATUS(EFIAPI *DxeDispatchFunction)();
typedef EFI_STATUS(EFIAPI *DxeProcessFirmwareVolumeFunction)(const VOID *FirmwareVolumeHeader, UINTN Size,
                                                             EFI_HANDLE *FirmwareVolumeHandle);
struct DxeServicesTable {
  EFI_TABLE_HEADER Hdr;
  VOID *MemorySpaceServices[7];  // add, allocate, free, remove, get descriptor, set attributes, get map
  VOID *IoSpaceServices[6];      // add, allocate, free, remove, get descriptor, get map
  DxeDispatchFunction Dispatch;
  VOID *Schedule;
  VOID *Trust;
  DxeProcessFirmwareVolumeFunction ProcessFirmwareVolume;
  VOID *SetMemorySpaceCapabilities;
};
static_assert(offsetof(DxeServicesTable, Dispatch) == 24 + 13 * 8);
static_assert(offsetof(DxeServicesTable, ProcessFirmwareVolume) == 24 + 16 * 8);

// The start of a firmware volume, as the boot manager reads it from flash before trusting its length.
struct FirmwareVolumeHeader {
  UINT8 ZeroVector[16];
  EFI_GUID FileSystemGuid;
  UINT64 FvLength;
  UINT32 Signature;
  UINT32 Attributes;
  UINT16 HeaderLength;
  UINT16 Checksum;
  UINT16 ExtHeaderOffset;
  UINT8 Reserved;
  UINT8 Revision;
};
static_assert(sizeof(FirmwareVolumeHeader) == 56);
static_assert(offsetof(FirmwareVolumeHeader, FvLength) == 32 && offsetof(FirmwareVolumeHeader, Signature) == 40);
static_assert(offsetof(FirmwareVolumeHeader, HeaderLength) == 48 && offsetof(FirmwareVolumeHeader, Revision) == 55);
inline constexpr UINT32 kFirmwareVolumeSignature = EfiSignature32("_FVH");
inline constexpr UINT8 kFirmwareVolumeRevision = 2;
inline constexpr UINT16 kBlockMapEntrySize = 8;

// The setup driver's post manager protocol; slot 0 runs the whole POST flow and owns the boot from there.
inline constexpr EFI_GUID kPostManagerProtocolGuid = EfiGuid("8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF");
typedef EFI_STATUS(EFIAPI *RunPostFlowFunction)();
struct PostManagerSlot0 {
  RunPostFlowFunction RunPostFlow;
};

inline constexpr EFI_GUID kPciRootBridgeIoProtocolGuid = EfiGuid("2F707EBB-4A1A-11D4-9A38-0090273FC14D");
inline constexpr EFI_GUID kFirmwareVolume2ProtocolGuid = EfiGuid("220E73B6-6BDB-4413-8405-B974B108619A");
inline constexpr EFI_GUID kGlobalVariableGuid = EfiGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C");
// Signalled once the root bridges are connected: the platform's ACPI tables are installed on it.
inline constexpr EFI_GUID kRootBridgesConnectedGroup = EfiGuid("24A2D66F-EEDD-4086-9042-F26E4797EE69");

}  // namespace bootmgr
