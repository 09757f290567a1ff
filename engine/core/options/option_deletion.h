// Deleting boot and driver options from setup: the option leaves the engine's option array and cached order at
// once, and its variable goes when setup saves. A discard puts the option back. Also the engine's own short text
// of a device path, which names drivers that have no name of their own.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

inline constexpr CHAR16 kDeletedTitle[] = u"SUCCESS";
inline constexpr CHAR16 kBootDeletedText[] = u"Boot Option Deleted Successfully";
inline constexpr CHAR16 kDriverDeletedText[] = u"Driver Deleted Successfully";

// The message box's answer on success. The post manager's status when it is missing; EFI_NOT_FOUND for a number
// that names no option and EFI_UNSUPPORTED for a legacy option (nothing changes then).
EFI_STATUS DeleteBootOption(UINT16 OptionNumber);
void DeleteDriverOption(UINT16 OptionNumber);

// The options deleted since the last save or discard: a save deletes their variables, a discard returns them to
// the option arrays. The two run by themselves on the engine's save-completed and discard signals.
void CommitDeletedOptions();
void RestoreDeletedOptions();
UINTN DeletedOptionCount();

// The path in the engine's node notation, as a new pool string; NULL without memory or for a malformed path.
CHAR16 *DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *Path);

// Frees the deleted records and the signal watches (tests, driver unload).
void ResetOptionDeletion();
