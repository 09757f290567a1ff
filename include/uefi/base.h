// Base UEFI types: fixed-width integers, status codes, GUIDs written in their text form, task
// priorities, memory types, time and the table header that every service table starts with.
#pragma once

#include <cstddef>
#include <cstdint>

#define EFIAPI __attribute__((ms_abi))

typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t INT8;
typedef int16_t INT16;
typedef int32_t INT32;
typedef int64_t INT64;
typedef uint64_t UINTN;
typedef int64_t INTN;
typedef UINT8 BOOLEAN;
typedef char CHAR8;
typedef char16_t CHAR16;
typedef void VOID;

static_assert(sizeof(void *) == 8, "the driver is built for x86-64 only");

#ifndef TRUE
inline constexpr BOOLEAN TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOLEAN FALSE = 0;
#endif

typedef UINTN EFI_STATUS;
typedef VOID *EFI_HANDLE;
typedef VOID *EFI_EVENT;
typedef UINTN EFI_TPL;
typedef UINT64 EFI_LBA;
typedef UINT64 EFI_PHYSICAL_ADDRESS;
typedef UINT64 EFI_VIRTUAL_ADDRESS;
typedef CHAR16 *EFI_STRING;

// ---------------------------------------------------------------------------------------------
// Status codes. Errors have the top bit set; the next bit marks codes of the platform
// initialisation layer, and both together the codes of old shell databases.
inline constexpr EFI_STATUS kEfiErrorBit = 0x8000000000000000ULL;
inline constexpr EFI_STATUS kEfiPiErrorBits = 0xA000000000000000ULL;
inline constexpr EFI_STATUS kEfiShellErrorBits = 0xC000000000000000ULL;

constexpr EFI_STATUS EfiErr(UINTN code) {
  return kEfiErrorBit | code;
}
constexpr bool EFI_ERROR(EFI_STATUS status) {
  return (status & kEfiErrorBit) != 0;
}

inline constexpr EFI_STATUS EFI_SUCCESS = 0;

inline constexpr EFI_STATUS EFI_LOAD_ERROR = EfiErr(1);
inline constexpr EFI_STATUS EFI_INVALID_PARAMETER = EfiErr(2);
inline constexpr EFI_STATUS EFI_UNSUPPORTED = EfiErr(3);
inline constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EfiErr(4);
inline constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EfiErr(5);
inline constexpr EFI_STATUS EFI_NOT_READY = EfiErr(6);
inline constexpr EFI_STATUS EFI_DEVICE_ERROR = EfiErr(7);
inline constexpr EFI_STATUS EFI_WRITE_PROTECTED = EfiErr(8);
inline constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EfiErr(9);
inline constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = EfiErr(10);
inline constexpr EFI_STATUS EFI_VOLUME_FULL = EfiErr(11);
inline constexpr EFI_STATUS EFI_NO_MEDIA = EfiErr(12);
inline constexpr EFI_STATUS EFI_MEDIA_CHANGED = EfiErr(13);
inline constexpr EFI_STATUS EFI_NOT_FOUND = EfiErr(14);
inline constexpr EFI_STATUS EFI_ACCESS_DENIED = EfiErr(15);
inline constexpr EFI_STATUS EFI_NO_RESPONSE = EfiErr(16);
inline constexpr EFI_STATUS EFI_NO_MAPPING = EfiErr(17);
inline constexpr EFI_STATUS EFI_TIMEOUT = EfiErr(18);
inline constexpr EFI_STATUS EFI_NOT_STARTED = EfiErr(19);
inline constexpr EFI_STATUS EFI_ALREADY_STARTED = EfiErr(20);
inline constexpr EFI_STATUS EFI_ABORTED = EfiErr(21);
inline constexpr EFI_STATUS EFI_ICMP_ERROR = EfiErr(22);
inline constexpr EFI_STATUS EFI_TFTP_ERROR = EfiErr(23);
inline constexpr EFI_STATUS EFI_PROTOCOL_ERROR = EfiErr(24);
inline constexpr EFI_STATUS EFI_INCOMPATIBLE_VERSION = EfiErr(25);
inline constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EfiErr(26);
inline constexpr EFI_STATUS EFI_CRC_ERROR = EfiErr(27);
inline constexpr EFI_STATUS EFI_END_OF_MEDIA = EfiErr(28);
inline constexpr EFI_STATUS EFI_END_OF_FILE = EfiErr(31);
inline constexpr EFI_STATUS EFI_INVALID_LANGUAGE = EfiErr(32);
inline constexpr EFI_STATUS EFI_COMPROMISED_DATA = EfiErr(33);
inline constexpr EFI_STATUS EFI_IP_ADDRESS_CONFLICT = EfiErr(34);
inline constexpr EFI_STATUS EFI_HTTP_ERROR = EfiErr(35);

// Network transport errors.
inline constexpr EFI_STATUS EFI_NETWORK_UNREACHABLE = EfiErr(100);
inline constexpr EFI_STATUS EFI_HOST_UNREACHABLE = EfiErr(101);
inline constexpr EFI_STATUS EFI_PROTOCOL_UNREACHABLE = EfiErr(102);
inline constexpr EFI_STATUS EFI_PORT_UNREACHABLE = EfiErr(103);
inline constexpr EFI_STATUS EFI_CONNECTION_FIN = EfiErr(104);
inline constexpr EFI_STATUS EFI_CONNECTION_RESET = EfiErr(105);
inline constexpr EFI_STATUS EFI_CONNECTION_REFUSED = EfiErr(106);

// Platform initialisation (DXE) errors.
inline constexpr EFI_STATUS EFI_INTERRUPT_PENDING = kEfiPiErrorBits | 0;
inline constexpr EFI_STATUS EFI_REQUEST_UNLOAD_IMAGE = kEfiPiErrorBits | 1;
inline constexpr EFI_STATUS EFI_NOT_AVAILABLE_YET = kEfiPiErrorBits | 2;

// Old shell database errors.
inline constexpr EFI_STATUS EFI_DBE_EOF = kEfiShellErrorBits | 1;
inline constexpr EFI_STATUS EFI_DBE_BOF = kEfiShellErrorBits | 2;

inline constexpr EFI_STATUS EFI_WARN_UNKNOWN_GLYPH = 1;
inline constexpr EFI_STATUS EFI_WARN_DELETE_FAILURE = 2;
inline constexpr EFI_STATUS EFI_WARN_WRITE_FAILURE = 3;
inline constexpr EFI_STATUS EFI_WARN_BUFFER_TOO_SMALL = 4;
inline constexpr EFI_STATUS EFI_WARN_STALE_DATA = 5;
inline constexpr EFI_STATUS EFI_WARN_FILE_SYSTEM = 6;
inline constexpr EFI_STATUS EFI_WARN_RESET_REQUIRED = 7;

// ---------------------------------------------------------------------------------------------
// GUIDs. Each is written once, in its registry text form, and parsed at compile time.
struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];

  friend constexpr bool operator==(const EFI_GUID &, const EFI_GUID &) = default;
};
static_assert(sizeof(EFI_GUID) == 16 && alignof(EFI_GUID) == 4);
static_assert(offsetof(EFI_GUID, Data4) == 8);

namespace uefi_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Deliberately not constexpr: reaching it during constant evaluation turns a malformed GUID
// literal into a compile error.
void MalformedGuidText();
}  // namespace uefi_detail

// Length of "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", without a terminator.
inline constexpr size_t kGuidTextLength = 36;

// Parses the registry form; the first three groups are numbers (stored little-endian in
// memory by the struct), the last two are bytes in order. Rejects anything else.
constexpr bool TryParseGuid(const char *text, size_t length, EFI_GUID *out) {
  if (text == nullptr || out == nullptr || length != kGuidTextLength) return false;
  UINT8 bytes[16] = {};
  size_t byte = 0;
  for (size_t i = 0; i < kGuidTextLength;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int high = uefi_detail::HexDigit(text[i]);
    const int low = uefi_detail::HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[byte++] = static_cast<UINT8>(high * 16 + low);
    i += 2;
  }
  out->Data1 = (UINT32{bytes[0]} << 24) | (UINT32{bytes[1]} << 16) | (UINT32{bytes[2]} << 8) | bytes[3];
  out->Data2 = static_cast<UINT16>((bytes[4] << 8) | bytes[5]);
  out->Data3 = static_cast<UINT16>((bytes[6] << 8) | bytes[7]);
  for (size_t i = 0; i < 8; ++i) out->Data4[i] = bytes[8 + i];
  return true;
}

consteval EFI_GUID EfiGuid(const char (&text)[kGuidTextLength + 1]) {
  EFI_GUID guid{};
  if (!TryParseGuid(text, kGuidTextLength, &guid)) uefi_detail::MalformedGuidText();
  return guid;
}

// ---------------------------------------------------------------------------------------------
// Task priority levels.
inline constexpr EFI_TPL TPL_APPLICATION = 4;
inline constexpr EFI_TPL TPL_CALLBACK = 8;
inline constexpr EFI_TPL TPL_NOTIFY = 16;
inline constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

// ---------------------------------------------------------------------------------------------
// Memory.
enum EFI_MEMORY_TYPE : UINT32 {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType
};

enum EFI_ALLOCATE_TYPE : UINT32 { AllocateAnyPages, AllocateMaxAddress, AllocateAddress, MaxAllocateType };

inline constexpr UINTN EFI_PAGE_SIZE = 4096;
inline constexpr UINTN EFI_PAGE_SHIFT = 12;
constexpr UINTN EfiSizeToPages(UINTN bytes) {
  return (bytes >> EFI_PAGE_SHIFT) + ((bytes & (EFI_PAGE_SIZE - 1)) ? 1 : 0);
}

// Memory attributes (capabilities in descriptors).
inline constexpr UINT64 EFI_MEMORY_UC = 0x1;
inline constexpr UINT64 EFI_MEMORY_WC = 0x2;
inline constexpr UINT64 EFI_MEMORY_WT = 0x4;
inline constexpr UINT64 EFI_MEMORY_WB = 0x8;
inline constexpr UINT64 EFI_MEMORY_UCE = 0x10;
inline constexpr UINT64 EFI_MEMORY_WP = 0x1000;
inline constexpr UINT64 EFI_MEMORY_RP = 0x2000;
inline constexpr UINT64 EFI_MEMORY_XP = 0x4000;
inline constexpr UINT64 EFI_MEMORY_NV = 0x8000;
inline constexpr UINT64 EFI_MEMORY_RO = 0x20000;
inline constexpr UINT64 EFI_MEMORY_RUNTIME = 0x8000000000000000ULL;

struct EFI_MEMORY_DESCRIPTOR {
  UINT32 Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  EFI_VIRTUAL_ADDRESS VirtualStart;
  UINT64 NumberOfPages;
  UINT64 Attribute;
};
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, Attribute) == 32);

// ---------------------------------------------------------------------------------------------
// Time.
struct EFI_TIME {
  UINT16 Year;  // 1900 - 9999
  UINT8 Month;  // 1 - 12
  UINT8 Day;    // 1 - 31
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;  // minutes from UTC, or EFI_UNSPECIFIED_TIMEZONE
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16);
static_assert(offsetof(EFI_TIME, Nanosecond) == 8 && offsetof(EFI_TIME, TimeZone) == 12);
static_assert(offsetof(EFI_TIME, Daylight) == 14);

inline constexpr INT16 EFI_UNSPECIFIED_TIMEZONE = 0x07FF;
inline constexpr UINT8 EFI_TIME_ADJUST_DAYLIGHT = 0x01;
inline constexpr UINT8 EFI_TIME_IN_DAYLIGHT = 0x02;

struct EFI_TIME_CAPABILITIES {
  UINT32 Resolution;
  UINT32 Accuracy;
  BOOLEAN SetsToZero;
};
static_assert(sizeof(EFI_TIME_CAPABILITIES) == 12);

// ---------------------------------------------------------------------------------------------
// The header of the system table and of each service table.
struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24);
static_assert(offsetof(EFI_TABLE_HEADER, CRC32) == 16);

constexpr UINT32 EfiTableRevision(UINT32 major, UINT32 minor) {
  return (major << 16) | minor;
}
inline constexpr UINT32 EFI_2_70_SYSTEM_TABLE_REVISION = EfiTableRevision(2, 70);

// Eight ASCII characters read as a little-endian number, as table signatures are stored.
consteval UINT64 EfiSignature64(const char (&text)[9]) {
  UINT64 value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<UINT8>(text[i]);
  return value;
}
consteval UINT32 EfiSignature32(const char (&text)[5]) {
  UINT32 value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<UINT8>(text[i]);
  return value;
}

// ---------------------------------------------------------------------------------------------
// Network addresses, shared by the device paths and the network protocols.
struct EFI_MAC_ADDRESS {
  UINT8 Addr[32];
};
struct EFI_IPv4_ADDRESS {
  UINT8 Addr[4];
};
struct EFI_IPv6_ADDRESS {
  UINT8 Addr[16];
};
union EFI_IP_ADDRESS {
  UINT32 Addr[4];
  EFI_IPv4_ADDRESS v4;
  EFI_IPv6_ADDRESS v6;
};
static_assert(sizeof(EFI_MAC_ADDRESS) == 32 && sizeof(EFI_IPv4_ADDRESS) == 4 && alignof(EFI_IPv4_ADDRESS) == 1);
static_assert(sizeof(EFI_IPv6_ADDRESS) == 16 && sizeof(EFI_IP_ADDRESS) == 16 && alignof(EFI_IP_ADDRESS) == 4);
