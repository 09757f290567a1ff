// The disk information protocol: a drive's identify, inquiry and sense data, and the kind of
// interface it sits on.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiDiskInfoProtocolGuid = EfiGuid("D432A67F-14DC-484B-B3BB-3F0291849327");

// Values of Interface.
inline constexpr EFI_GUID gEfiDiskInfoIdeInterfaceGuid = EfiGuid("5E948FE3-26D3-42B5-AF17-610287188DEC");
inline constexpr EFI_GUID gEfiDiskInfoScsiInterfaceGuid = EfiGuid("08F74BAA-EA36-41D9-9521-21A70F8780BC");
inline constexpr EFI_GUID gEfiDiskInfoUsbInterfaceGuid = EfiGuid("CB871572-C11A-47B5-B492-675EAFA77727");
inline constexpr EFI_GUID gEfiDiskInfoAhciInterfaceGuid = EfiGuid("9E498932-4ABC-45AF-A34D-0247787BE7C6");
inline constexpr EFI_GUID gEfiDiskInfoNvmeInterfaceGuid = EfiGuid("3AB14680-5D3F-4A4D-BCDC-CC380018C7F7");
inline constexpr EFI_GUID gEfiDiskInfoUfsInterfaceGuid = EfiGuid("4B3029CC-6B98-47FB-BC96-76DCB80441F0");
inline constexpr EFI_GUID gEfiDiskInfoSdMmcInterfaceGuid = EfiGuid("8DEEC992-D39C-4A5C-AB6B-986E14242B9D");

// The ATA identify block is 512 bytes.
inline constexpr UINT32 kAtaIdentifyDataSize = 512;

struct EFI_DISK_INFO_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_DISK_INFO_INQUIRY)(EFI_DISK_INFO_PROTOCOL *This, VOID *InquiryData,
                                                  UINT32 *InquiryDataSize);
typedef EFI_STATUS(EFIAPI *EFI_DISK_INFO_IDENTIFY)(EFI_DISK_INFO_PROTOCOL *This, VOID *IdentifyData,
                                                   UINT32 *IdentifyDataSize);
typedef EFI_STATUS(EFIAPI *EFI_DISK_INFO_SENSE_DATA)(EFI_DISK_INFO_PROTOCOL *This, VOID *SenseData,
                                                     UINT32 *SenseDataSize, UINT8 *SenseDataNumber);
// For IDE and AHCI: channel (port) and device (port multiplier port).
typedef EFI_STATUS(EFIAPI *EFI_DISK_INFO_WHICH_IDE)(EFI_DISK_INFO_PROTOCOL *This, UINT32 *IdeChannel,
                                                    UINT32 *IdeDevice);

struct EFI_DISK_INFO_PROTOCOL {
  EFI_GUID Interface;
  EFI_DISK_INFO_INQUIRY Inquiry;
  EFI_DISK_INFO_IDENTIFY Identify;
  EFI_DISK_INFO_SENSE_DATA SenseData;
  EFI_DISK_INFO_WHICH_IDE WhichIde;
};
static_assert(sizeof(EFI_DISK_INFO_PROTOCOL) == 48 && offsetof(EFI_DISK_INFO_PROTOCOL, Identify) == 24);
