// Status codes: the type and value encodings, the data records that may accompany a code (debug
// text above all), and the status code runtime protocol that carries them to the platform's sinks.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiStatusCodeRuntimeProtocolGuid = EfiGuid("D2B2B828-0826-48A7-B3DF-983C006024F0");
inline constexpr EFI_GUID gEfiStatusCodeDataTypeStringGuid = EfiGuid("92D11080-496F-4D95-BE7E-037488382B0A");
inline constexpr EFI_GUID gEfiStatusCodeDataTypeDebugGuid = EfiGuid("9A4E9246-D553-11D5-87E2-00062945C3B9");
inline constexpr EFI_GUID gEfiStatusCodeSpecificDataGuid = EfiGuid("335984BD-E805-409A-B8F8-D27ECE5FF7A6");

typedef UINT32 EFI_STATUS_CODE_TYPE;
typedef UINT32 EFI_STATUS_CODE_VALUE;

// Type: the kind in the low byte, the severity of an error in the high byte.
inline constexpr EFI_STATUS_CODE_TYPE EFI_STATUS_CODE_TYPE_MASK = 0x000000FF;
inline constexpr EFI_STATUS_CODE_TYPE EFI_STATUS_CODE_SEVERITY_MASK = 0xFF000000;
inline constexpr EFI_STATUS_CODE_TYPE EFI_PROGRESS_CODE = 0x00000001;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_CODE = 0x00000002;
inline constexpr EFI_STATUS_CODE_TYPE EFI_DEBUG_CODE = 0x00000003;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MINOR = 0x40000000;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_MAJOR = 0x80000000;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_UNRECOVERED = 0x90000000;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_UNCONTAINED = 0xA0000000;

// Value: class, subclass and operation.
inline constexpr EFI_STATUS_CODE_VALUE EFI_STATUS_CODE_CLASS_MASK = 0xFF000000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_STATUS_CODE_SUBCLASS_MASK = 0x00FF0000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_STATUS_CODE_OPERATION_MASK = 0x0000FFFF;

inline constexpr EFI_STATUS_CODE_VALUE EFI_COMPUTING_UNIT = 0x00000000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_PERIPHERAL = 0x01000000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_IO_BUS = 0x02000000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE = 0x03000000;

inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_UNSPECIFIED = EFI_SOFTWARE | 0x00000000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_DXE_CORE = EFI_SOFTWARE | 0x00040000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_DXE_BS_DRIVER = EFI_SOFTWARE | 0x00050000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_DXE_RT_DRIVER = EFI_SOFTWARE | 0x00060000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_EFI_APPLICATION = EFI_SOFTWARE | 0x00080000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_EFI_OS_LOADER = EFI_SOFTWARE | 0x00090000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_EFI_BOOT_SERVICE = EFI_SOFTWARE | 0x00100000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_EFI_RUNTIME_SERVICE = EFI_SOFTWARE | 0x00110000;
inline constexpr EFI_STATUS_CODE_VALUE EFI_SOFTWARE_EFI_DXE_SERVICE = EFI_SOFTWARE | 0x00120000;

// The header of every status code data record; the record's own bytes follow HeaderSize.
struct EFI_STATUS_CODE_DATA {
  UINT16 HeaderSize;
  UINT16 Size;  // of the data after the header
  EFI_GUID Type;
};
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

enum EFI_STRING_TYPE : UINT32 { EfiStringAscii, EfiStringUnicode, EfiStringToken };

struct EFI_STATUS_CODE_STRING_TOKEN {
  VOID *Handle;  // an EFI_HII_HANDLE
  UINT16 Token;
};

union EFI_STATUS_CODE_STRING {
  CHAR8 *Ascii;
  CHAR16 *Unicode;
  EFI_STATUS_CODE_STRING_TOKEN Hii;
};

// A text carried by pointer, type gEfiStatusCodeDataTypeStringGuid.
struct EFI_STATUS_CODE_STRING_DATA {
  EFI_STATUS_CODE_DATA DataHeader;
  EFI_STRING_TYPE StringType;
  EFI_STATUS_CODE_STRING String;
};
static_assert(sizeof(EFI_STATUS_CODE_STRING_DATA) == 40 && offsetof(EFI_STATUS_CODE_STRING_DATA, String) == 24);

// A debug message, type gEfiStatusCodeDataTypeDebugGuid: the error level, then the argument
// list and the NUL-terminated ASCII format (or a finished text) follow in the record.
struct EFI_DEBUG_INFO {
  UINT32 ErrorLevel;
};
static_assert(sizeof(EFI_DEBUG_INFO) == 4);

typedef EFI_STATUS(EFIAPI *EFI_REPORT_STATUS_CODE)(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                                   UINT32 Instance, const EFI_GUID *CallerId,
                                                   const EFI_STATUS_CODE_DATA *Data);

struct EFI_STATUS_CODE_PROTOCOL {
  EFI_REPORT_STATUS_CODE ReportStatusCode;
};
static_assert(sizeof(EFI_STATUS_CODE_PROTOCOL) == 8);

// ---------------------------------------------------------------------------------------------
// The status code router's handler registration: a sink registers a callback and gets every code
// reported through the status code runtime protocol. A callback registered at TPL_HIGH_LEVEL is
// called at once, at the reporter's priority; at a lower level the router may queue the code.
inline constexpr EFI_GUID gEfiRscHandlerProtocolGuid = EfiGuid("86212936-0E76-41C8-A03A-2AF2FC1C39E2");

typedef EFI_STATUS(EFIAPI *EFI_RSC_HANDLER_CALLBACK)(EFI_STATUS_CODE_TYPE CodeType, EFI_STATUS_CODE_VALUE Value,
                                                     UINT32 Instance, const EFI_GUID *CallerId,
                                                     const EFI_STATUS_CODE_DATA *Data);
typedef EFI_STATUS(EFIAPI *EFI_RSC_HANDLER_REGISTER)(EFI_RSC_HANDLER_CALLBACK Callback, EFI_TPL Tpl);
typedef EFI_STATUS(EFIAPI *EFI_RSC_HANDLER_UNREGISTER)(EFI_RSC_HANDLER_CALLBACK Callback);

struct EFI_RSC_HANDLER_PROTOCOL {
  EFI_RSC_HANDLER_REGISTER Register;
  EFI_RSC_HANDLER_UNREGISTER Unregister;
};
static_assert(sizeof(EFI_RSC_HANDLER_PROTOCOL) == 16);
