// Variable reads into fresh pool buffers, so callers never size a buffer for data that another driver or the OS
// wrote.
#pragma once

#include "uefi/base.h"

// The variable's data in a new zero-filled buffer one byte larger than the data (a string variable is thus always
// terminated), or NULL when it cannot be read; then nothing is allocated. *Size (may be NULL) receives the data
// size, 0 on failure; *Attributes (may be NULL) the variable's attributes. The caller frees the buffer.
VOID *GetVariableAlloc(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size);

// Reads into the caller's pool buffer *Buffer of *Size bytes, replacing it with one of the right size when it is too
// small (EFI_OUT_OF_RESOURCES when that fails). A NULL *Buffer starts with size 0. *Size receives the data size.
EFI_STATUS GetVariableRealloc(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID **Buffer);
