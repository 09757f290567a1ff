// The setup bridge: while the graphical setup runs it opens the engine to the front-end, to board
// code and to other drivers. They find engine variables by name and GUID and change them in place
// in the working cache, read and write variables by engine index, open message and edit boxes,
// launch the user-profile page with their own serializer of the settings file, and load the
// optimized defaults. No entry takes an interface argument.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"
#include "uefi/hii.h"

inline constexpr EFI_GUID gSetupBridgeProtocolGuid = EfiGuid("451175CF-377B-4BBC-B0C3-F592C4920871");
// Signalled (as a named event) once the bridge is installed.
inline constexpr EFI_GUID gSetupBridgeReadyGuid = EfiGuid("56A12F31-1AE8-47E8-AB28-4AAF6BDAA834");

struct VARIABLE_CACHE_ENTRY;
struct OFFSET_LIST;

// What GetVariableTables hands out: the working cache (one entry per engine variable) and the
// engine variable list. The cache pointer is NULL while there is no working cache.
struct SETUP_BRIDGE_TABLES {
  VARIABLE_CACHE_ENTRY *Cache;
  OFFSET_LIST *Variables;
};

// The caller's serializer of a settings profile. Operation 0 loads: *size bytes at *data are
// applied to the settings; 0 loaded, -1 damaged, -2 another platform, -3 another processor family,
// -4 another control version, anything else an unknown error. Operation 1 saves: the serializer
// returns the size and a buffer of the current settings.
typedef INT64(EFIAPI *PROFILE_SERIALIZER)(UINT64 Operation, UINT64 *Size, VOID **Data);
inline constexpr UINT64 kProfileLoad = 0;
inline constexpr UINT64 kProfileSave = 1;

// Bits of GetEditState while a text edit box reports a step to its item; 0 at all other times.
inline constexpr UINT64 kEditStateIncrement = 0x1;  // the step was '+'
inline constexpr UINT64 kEditStateDecrement = 0x2;  // the step was '-'

struct SETUP_BRIDGE_PROTOCOL {
  EFI_STATUS(EFIAPI *GetVariableTables)(SETUP_BRIDGE_TABLES *Tables);                                    // 0
  EFI_STATUS(EFIAPI *SetVariableByIndex)(UINT32 Index, VOID *Data, UINTN Size);                          // 1
  VOID *(EFIAPI *GetVariableByIndex)(UINT32 Index, UINTN *Size);                                         // 2
  UINT8(EFIAPI *ShowTemplateMsgBox)(const MSGBOX_TEMPLATE *Template, UINT8 Type);                        // 3
  EFI_STATUS(EFIAPI *FindVariable)(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Data, UINTN *Size);  // 4
  UINT64(EFIAPI *GetEditState)();                                                                        // 5
  UINT64(EFIAPI *Reserved)();                                                                            // 6
  VOID *(EFIAPI *ShowEditBox)(EFI_HII_HANDLE Handle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Buffer,
                              UINTN BufferSize);                         // 7
  EFI_STATUS(EFIAPI *LaunchUserProfile)(PROFILE_SERIALIZER Serializer);  // 8
  EFI_STATUS(EFIAPI *LoadOptimizedDefaults)();                           // 9
};
static_assert(sizeof(SETUP_BRIDGE_PROTOCOL) == 10 * 8);
static_assert(offsetof(SETUP_BRIDGE_PROTOCOL, FindVariable) == 4 * 8 &&
              offsetof(SETUP_BRIDGE_PROTOCOL, LoadOptimizedDefaults) == 9 * 8);
