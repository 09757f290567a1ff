// Protocols of the board's own drivers that the board overrides of the hook table call: board control, the boot
// hook service, the OS-loader folder, the table digest, TPM information, the hash service, the board register,
// the SATA controller and the pending reset. Only the slots the overrides use are fixed; the reference board
// implements them with its stand-ins.
#pragma once

#include <cstddef>

#include "uefi/base.h"

// --- Board control: slot 1 runs at every POST key poll --------------------------------------------------------
inline constexpr EFI_GUID gBoardControlProtocolGuid = EfiGuid("C7D5F90C-142D-4378-9CEA-50999C883913");
struct BOARD_CONTROL_PROTOCOL;
typedef EFI_STATUS(EFIAPI *BOARD_CONTROL_POLL)(BOARD_CONTROL_PROTOCOL *This, UINTN Reserved);
struct BOARD_CONTROL_PROTOCOL {
  VOID *Slot0;
  BOARD_CONTROL_POLL PostKeyPoll;  // 1
};
static_assert(offsetof(BOARD_CONTROL_PROTOCOL, PostKeyPoll) == 8);

// --- Boot hook service: slot 0 before an EFI boot, slot 1 after it returned -----------------------------------
inline constexpr EFI_GUID gBoardHookServiceProtocolGuid = EfiGuid("A33319B5-8EE1-45E0-8C9F-809F5B0902CC");
typedef EFI_STATUS(EFIAPI *BOARD_HOOK_SERVICE_CALL)();
struct BOARD_HOOK_SERVICE_PROTOCOL {
  BOARD_HOOK_SERVICE_CALL BeforeBoot;  // 0
  BOARD_HOOK_SERVICE_CALL AfterBoot;   // 1
};
static_assert(sizeof(BOARD_HOOK_SERVICE_PROTOCOL) == 16);

// --- OS-loader folder: an OS loader that starts ahead of every chosen EFI image when the state is 1 -------------
inline constexpr EFI_GUID gOsLoaderFolderProtocolGuid = EfiGuid("473A2909-ED0E-4A61-8792-DC3383C8C01A");
inline constexpr UINTN kOsLoaderFolderRecordSize = 202;
inline constexpr UINTN kOsLoaderFolderNameChars = 100;
inline constexpr UINT8 kOsLoaderFolderActive = 1;
// Byte 0 the state, byte 1 unused, then the folder name in UCS-2 (up to 100 characters with its terminator).
struct OS_LOADER_FOLDER_RECORD {
  UINT8 State;
  UINT8 Reserved;
  CHAR16 Folder[kOsLoaderFolderNameChars];
};
static_assert(sizeof(OS_LOADER_FOLDER_RECORD) == kOsLoaderFolderRecordSize);
typedef EFI_STATUS(EFIAPI *OS_LOADER_FOLDER_CALL)();
typedef BOOLEAN(EFIAPI *OS_LOADER_FOLDER_READY)();
typedef EFI_STATUS(EFIAPI *OS_LOADER_FOLDER_GET)(OS_LOADER_FOLDER_RECORD *Record);
struct OS_LOADER_FOLDER_PROTOCOL {
  VOID *Slot0;
  OS_LOADER_FOLDER_CALL SetupEntered;   // 1
  OS_LOADER_FOLDER_READY ShouldLaunch;  // 2
  OS_LOADER_FOLDER_GET GetFolder;       // 3
};
static_assert(offsetof(OS_LOADER_FOLDER_PROTOCOL, GetFolder) == 24);

// --- Table digest: records the ACPI root pointer, the "IFE$" tag and the SMBIOS entry point before a boot -------
inline constexpr EFI_GUID gTableDigestProtocolGuid = EfiGuid("01FA319E-C36C-4F19-9D9D-D0290DBEE928");
inline constexpr UINTN kTableDigestAlignment = 16;
// The first call fills it with memory that the legacy boot path may clear.
struct TABLE_DIGEST_REGION {
  UINT64 Address;
  UINT64 Length;
};
typedef EFI_STATUS(EFIAPI *TABLE_DIGEST_RECORD)(const VOID *Data, UINTN Alignment, UINTN Length,
                                                TABLE_DIGEST_REGION *Region);
struct TABLE_DIGEST_PROTOCOL {
  VOID *Slot0;
  TABLE_DIGEST_RECORD Record;  // 1, without This
};
static_assert(offsetof(TABLE_DIGEST_PROTOCOL, Record) == 8);

// --- TPM information: a data interface of at least 25 bytes -----------------------------------------------------
inline constexpr EFI_GUID gTpmInformationProtocolGuid = EfiGuid("BB6CBEFF-E072-40D2-A6EB-BAB75BDE87E7");
inline constexpr UINTN kTpmInformationMinSize = 25;

// --- Hash service: slot 2 digests a message -----------------------------------------------------------------
inline constexpr EFI_GUID gBoardHashProtocolGuid = EfiGuid("5F87BA17-957D-433D-9E15-C0E7C8798899");
inline constexpr EFI_GUID gBoardHashSha256Guid = EfiGuid("51AA59DE-FDF2-4EA3-BC63-875FB7842EE9");
struct BOARD_HASH_PROTOCOL;
// Digest receives the hash (32 bytes for SHA-256); Extend 1 starts a fresh digest over Message alone.
typedef EFI_STATUS(EFIAPI *BOARD_HASH_GET_SIZE)(const BOARD_HASH_PROTOCOL *This, const EFI_GUID *Algorithm,
                                                UINTN *Size);
typedef EFI_STATUS(EFIAPI *BOARD_HASH_DIGEST)(const BOARD_HASH_PROTOCOL *This, const EFI_GUID *Algorithm,
                                              BOOLEAN Extend, const UINT8 *Message, UINT64 MessageSize, UINT8 *Digest);
struct BOARD_HASH_PROTOCOL {
  BOARD_HASH_GET_SIZE GetHashSize;  // 0
  VOID *Slot1;
  BOARD_HASH_DIGEST Hash;  // 2
};
static_assert(offsetof(BOARD_HASH_PROTOCOL, Hash) == 16);

// --- Board register: slot 1 reads one board register -----------------------------------------------------------
inline constexpr EFI_GUID gBoardRegisterProtocolGuid = EfiGuid("9851740C-22E0-440D-9090-EF2D71C251C9");
inline constexpr UINT16 kBoardIdRegister = 0x83B0;
struct BOARD_REGISTER_PROTOCOL;
typedef EFI_STATUS(EFIAPI *BOARD_REGISTER_READ)(BOARD_REGISTER_PROTOCOL *This, UINT16 Register, UINT8 *Value);
struct BOARD_REGISTER_PROTOCOL {
  VOID *Slot0;
  BOARD_REGISTER_READ Read;  // 1
};
static_assert(offsetof(BOARD_REGISTER_PROTOCOL, Read) == 8);

// --- SATA controller of the platform's AHCI driver ----------------------------------------------------------------
inline constexpr EFI_GUID gSataControllerProtocolGuid = EfiGuid("B2FA4764-3B6E-43D3-91DF-87D15A3E5668");
inline constexpr UINTN kSataDeviceListHeadOffset = 0x58;
inline constexpr UINTN kSataSendCommandOffset = 0xB0;  // slot 22
inline constexpr UINTN kSataDeviceLinkOffset = 0x398;
inline constexpr UINTN kSataDevicePresenceOffset = 0xBB;   // UINT16, 0xFFFF: no device (unaligned)
inline constexpr UINTN kSataDeviceFlagsOffset = 0xBF;      // bit 6: identify data is valid
inline constexpr UINTN kSataDeviceFeaturesOffset = 0x123;  // UINT16 (unaligned): bit 1 supported, bit 2 enabled
inline constexpr UINT16 kSataNoDevice = 0xFFFF;
inline constexpr UINTN kAtaCommandBlockSize = 49;
// A doubly linked list entry, as the driver links its device records.
struct SATA_LIST_ENTRY {
  SATA_LIST_ENTRY *Forward;
  SATA_LIST_ENTRY *Back;
};
typedef EFI_STATUS(EFIAPI *SATA_SEND_COMMAND)(VOID *DeviceRecord, UINT8 *CommandBlock);

// --- Pending reset: a request flag and a reset type --------------------------------------------------------------
inline constexpr EFI_GUID gPendingResetProtocolGuid = EfiGuid("6CECD5BB-28B5-479A-9532-699B9A0912DE");
struct PENDING_RESET_PROTOCOL {
  UINT8 Requested;
  UINT8 ResetType;  // EFI_RESET_TYPE; 0 is cold
};
static_assert(sizeof(PENDING_RESET_PROTOCOL) == 2);
