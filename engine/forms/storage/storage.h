// Question storage: reading and writing a whole engine variable, either as a plain UEFI variable or through HII
// configuration routing to the driver that declared it, and the configuration strings of that routing.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/hii.h"

// A routed store that is never written back: its write succeeds without a call.
inline constexpr EFI_GUID gUndiNvDataGuid = EfiGuid("A31ABB16-C627-475B-988E-7EE0776740F3");
inline constexpr const CHAR16 kUndiNvDataName[] = u"UndiNVData";

// The variable's bytes in a new pool buffer (*Size its size), or NULL with *Size 0.
VOID *GetVariableFromStorage(UINT32 VarIndex, UINTN *Size);
// Writes the whole variable, then re-reads its working-cache entry. EFI_INVALID_PARAMETER for a NULL buffer or
// an index beyond the list; otherwise the write's status (EFI_SUCCESS for a store that is never written back).
EFI_STATUS SetVariableToStorage(UINT32 VarIndex, VOID *Buffer, UINTN Size);
// A plain UEFI variable: a VARSTORE_EFI store, or index 1 to 15, 22 to 25 or 47 to 54.
BOOLEAN IsPlainUefiVariable(UINT32 VarIndex, const VARIABLE_INFO *Record);

// Width bytes at Offset of a routed store; *Value receives a new zero-filled buffer of Width bytes into which the
// driver's answer is copied (a shorter answer leaves zeros behind it).
EFI_STATUS ExtractVariableConfig(VARIABLE_INFO *Record, VOID **Value, UINTN Offset, UINTN Width);
// Writes a whole routed store of Size bytes.
EFI_STATUS RouteVariableConfig(VARIABLE_INFO *Record, VOID *Value, UINTN Size);
// "GUID=...&NAME=...&PATH=..." for the record, in a new pool string of *Length characters (terminator not counted).
EFI_STATUS GetConfigHeader(VARIABLE_INFO *Record, CHAR16 **Header, UINTN *Length);
// Builds the header into Buffer of *BufferSize bytes; EFI_BUFFER_TOO_SMALL with the size needed.
EFI_STATUS BuildConfigHeader(CHAR16 *Buffer, UINTN *BufferSize, const VARIABLE_INFO *Record, const CHAR16 *Name,
                             EFI_HANDLE DriverHandle);

// The configuration access protocol of the driver that installed a package list.
EFI_STATUS FindConfigAccess(EFI_HII_HANDLE HiiHandle, EFI_HII_CONFIG_ACCESS_PROTOCOL **Access);
