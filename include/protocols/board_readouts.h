// What the storage-port and DRAM readouts read besides PCI configuration space: the PCIe port map of
// the processor's M.2 bridge and the board's voltage-rail readers.
#pragma once

#include "uefi/base.h"

// The interface points at data whose offset 0x18 holds a pointer to the port map; its byte at 0x1D
// is the M.2 drive's root port (an index into the root-port table; 0xFF = none).
inline constexpr EFI_GUID gPciePortMapProtocolGuid = EfiGuid("DB4A79AC-5BBB-4625-A69E-FEBF9D6D95EB");
inline constexpr UINTN kPciePortMapPointerOffset = 0x18;
inline constexpr UINTN kPcieM2RootPortOffset = 0x1D;
inline constexpr UINT8 kPcieNoRootPort = 0xFF;

// A rail reader: its first operation fills the rail's reading in millivolts.
typedef EFI_STATUS(EFIAPI *VOLTAGE_RAIL_READ)(UINT64 *Millivolts);
struct VOLTAGE_RAIL_PROTOCOL {
  VOLTAGE_RAIL_READ Read;
};

// One reader per rail of the DRAM pages (the memory rail is the hardware monitor's second driver).
inline constexpr EFI_GUID gRailVddioMemGuid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E101");
inline constexpr EFI_GUID gRailVttMemGuid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E102");
inline constexpr EFI_GUID gRailVppMemGuid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E103");
inline constexpr EFI_GUID gRailSocGuid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E104");
inline constexpr EFI_GUID gRailChipsetGuid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E105");
inline constexpr EFI_GUID gRail1V8Guid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E106");
inline constexpr EFI_GUID gRail2V5Guid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E107");
inline constexpr EFI_GUID gRailStandbyGuid = EfiGuid("0B0E3A4B-5C64-4E0F-9A0E-61C3C5A3E108");
