// The global variables of the boot manager and the OS hand-off: their vendor GUID, names,
// load option layout and attributes, boot option support bits and OS indications.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiGlobalVariableGuid = EfiGuid("8BE4DF61-93CA-11D2-AA0D-00E098032B8C");

// Names. Boot####, Driver####, SysPrep#### and Key#### take four upper-case hex digits.
inline constexpr CHAR16 EFI_BOOT_ORDER_VARIABLE_NAME[] = u"BootOrder";
inline constexpr CHAR16 EFI_BOOT_NEXT_VARIABLE_NAME[] = u"BootNext";
inline constexpr CHAR16 EFI_BOOT_CURRENT_VARIABLE_NAME[] = u"BootCurrent";
inline constexpr CHAR16 EFI_BOOT_OPTION_SUPPORT_VARIABLE_NAME[] = u"BootOptionSupport";
inline constexpr CHAR16 EFI_DRIVER_ORDER_VARIABLE_NAME[] = u"DriverOrder";
inline constexpr CHAR16 EFI_TIME_OUT_VARIABLE_NAME[] = u"Timeout";
inline constexpr CHAR16 EFI_PLATFORM_LANG_VARIABLE_NAME[] = u"PlatformLang";
inline constexpr CHAR16 EFI_PLATFORM_LANG_CODES_VARIABLE_NAME[] = u"PlatformLangCodes";
inline constexpr CHAR16 EFI_LANG_VARIABLE_NAME[] = u"Lang";
inline constexpr CHAR16 EFI_LANG_CODES_VARIABLE_NAME[] = u"LangCodes";
inline constexpr CHAR16 EFI_CON_IN_VARIABLE_NAME[] = u"ConIn";
inline constexpr CHAR16 EFI_CON_OUT_VARIABLE_NAME[] = u"ConOut";
inline constexpr CHAR16 EFI_ERR_OUT_VARIABLE_NAME[] = u"ErrOut";
inline constexpr CHAR16 EFI_CON_IN_DEV_VARIABLE_NAME[] = u"ConInDev";
inline constexpr CHAR16 EFI_CON_OUT_DEV_VARIABLE_NAME[] = u"ConOutDev";
inline constexpr CHAR16 EFI_ERR_OUT_DEV_VARIABLE_NAME[] = u"ErrOutDev";
inline constexpr CHAR16 EFI_OS_INDICATIONS_VARIABLE_NAME[] = u"OsIndications";
inline constexpr CHAR16 EFI_OS_INDICATIONS_SUPPORT_VARIABLE_NAME[] = u"OsIndicationsSupported";
inline constexpr CHAR16 EFI_SECURE_BOOT_MODE_NAME[] = u"SecureBoot";
inline constexpr CHAR16 EFI_SETUP_MODE_NAME[] = u"SetupMode";
inline constexpr CHAR16 EFI_AUDIT_MODE_NAME[] = u"AuditMode";
inline constexpr CHAR16 EFI_DEPLOYED_MODE_NAME[] = u"DeployedMode";
inline constexpr CHAR16 EFI_VENDOR_KEYS_VARIABLE_NAME[] = u"VendorKeys";
inline constexpr CHAR16 EFI_PLATFORM_KEY_NAME[] = u"PK";
inline constexpr CHAR16 EFI_KEY_EXCHANGE_KEY_NAME[] = u"KEK";
inline constexpr CHAR16 EFI_PK_DEFAULT_VARIABLE_NAME[] = u"PKDefault";
inline constexpr CHAR16 EFI_KEK_DEFAULT_VARIABLE_NAME[] = u"KEKDefault";

// ---------------------------------------------------------------------------------------------
// Load options (Boot####, Driver####): this fixed part, then a NUL-terminated UCS-2 description,
// FilePathListLength bytes of device paths, and optional data up to the variable's end.
#pragma pack(push, 1)
struct EFI_LOAD_OPTION {
  UINT32 Attributes;
  UINT16 FilePathListLength;
};
#pragma pack(pop)
static_assert(sizeof(EFI_LOAD_OPTION) == 6 && offsetof(EFI_LOAD_OPTION, FilePathListLength) == 4);

inline constexpr UINT32 LOAD_OPTION_ACTIVE = 0x00000001;
inline constexpr UINT32 LOAD_OPTION_FORCE_RECONNECT = 0x00000002;
inline constexpr UINT32 LOAD_OPTION_HIDDEN = 0x00000008;
inline constexpr UINT32 LOAD_OPTION_CATEGORY = 0x00001F00;
inline constexpr UINT32 LOAD_OPTION_CATEGORY_BOOT = 0x00000000;
inline constexpr UINT32 LOAD_OPTION_CATEGORY_APP = 0x00000100;

// "BootOptionSupport" bits.
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_KEY = 0x00000001;
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_APP = 0x00000002;
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_SYSPREP = 0x00000010;
inline constexpr UINT32 EFI_BOOT_OPTION_SUPPORT_COUNT = 0x00000300;

// "OsIndications" and "OsIndicationsSupported" bits.
inline constexpr UINT64 EFI_OS_INDICATIONS_BOOT_TO_FW_UI = 0x0000000000000001ULL;
inline constexpr UINT64 EFI_OS_INDICATIONS_TIMESTAMP_REVOCATION = 0x0000000000000002ULL;
inline constexpr UINT64 EFI_OS_INDICATIONS_FILE_CAPSULE_DELIVERY_SUPPORTED = 0x0000000000000004ULL;
inline constexpr UINT64 EFI_OS_INDICATIONS_FMP_CAPSULE_SUPPORTED = 0x0000000000000008ULL;
inline constexpr UINT64 EFI_OS_INDICATIONS_CAPSULE_RESULT_VAR_SUPPORTED = 0x0000000000000010ULL;
inline constexpr UINT64 EFI_OS_INDICATIONS_START_OS_RECOVERY = 0x0000000000000020ULL;
inline constexpr UINT64 EFI_OS_INDICATIONS_START_PLATFORM_RECOVERY = 0x0000000000000040ULL;

// ---------------------------------------------------------------------------------------------
// Key#### options: a hot key that boots one Boot#### option. Up to three EFI_INPUT_KEY records
// follow, as many as InputKeyCount says.
typedef UINT32 EFI_BOOT_KEY_DATA;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyRevisionMask = 0x000000FF;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyShiftPressed = 0x00000100;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyControlPressed = 0x00000200;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyAltPressed = 0x00000400;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyLogoPressed = 0x00000800;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyMenuPressed = 0x00001000;
inline constexpr EFI_BOOT_KEY_DATA kBootKeySysReqPressed = 0x00002000;
inline constexpr EFI_BOOT_KEY_DATA kBootKeyInputKeyCountMask = 0xC0000000;
inline constexpr unsigned kBootKeyInputKeyCountShift = 30;

#pragma pack(push, 1)
struct EFI_KEY_OPTION {
  EFI_BOOT_KEY_DATA KeyData;
  UINT32 BootOptionCrc;  // CRC-32 of the whole Boot#### variable it names
  UINT16 BootOption;
};
#pragma pack(pop)
static_assert(sizeof(EFI_KEY_OPTION) == 10);
