// Device-path construction. Two families: the plain one trusts its input (paths the firmware built) and allocates
// without zeroing; the checked one walks every path with IsDevicePathValid first and is the one for paths read from
// variables or other outside data. Every new path is pool memory that the caller frees.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

// Plain family.

// Bytes up to and including the end node; 0 for NULL. A node of type 0 or shorter than a node header stops the walk,
// and the sum so far is returned without an end node.
UINTN EfiDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path);

// A copy of the path (NULL for a NULL path or when the allocation fails). A path whose walk stopped early is copied up
// to that point and given an end node, so the copy is always terminated.
EFI_DEVICE_PATH_PROTOCOL *DevicePathDuplicate(const EFI_DEVICE_PATH_PROTOCOL *Path);

// First without its end node, then Second. One NULL: a copy of the other; both NULL: a lone end node.
EFI_DEVICE_PATH_PROTOCOL *DevicePathAppend(const EFI_DEVICE_PATH_PROTOCOL *First,
                                           const EFI_DEVICE_PATH_PROTOCOL *Second);

// Path without its end node, the Node (its own length), an end node. A NULL Node gives a copy of Path (or of a lone end
// node); a Node shorter than a node header gives NULL.
EFI_DEVICE_PATH_PROTOCOL *DevicePathAppendNode(const EFI_DEVICE_PATH_PROTOCOL *Path,
                                               const EFI_DEVICE_PATH_PROTOCOL *Node);

// A media file-path node for FileName and an end node; with a Handle, appended to that handle's device path.
EFI_DEVICE_PATH_PROTOCOL *DevicePathForFile(EFI_HANDLE Handle, const CHAR16 *FileName);

// Checked family.

// FALSE for NULL, for a node shorter than a node header and for a size that would pass 2^64 - 5; else whether the end
// node has the length 4.
BOOLEAN IsDevicePathValid(const EFI_DEVICE_PATH_PROTOCOL *Path);

// The size with the end node; 0 for NULL or an invalid path.
UINTN GetDevicePathSize(const EFI_DEVICE_PATH_PROTOCOL *Path);

EFI_DEVICE_PATH_PROTOCOL *EfiDuplicateDevicePath(const EFI_DEVICE_PATH_PROTOCOL *Path);

// As DevicePathAppend; NULL when either path is invalid or the allocation fails.
EFI_DEVICE_PATH_PROTOCOL *EfiAppendDevicePath(const EFI_DEVICE_PATH_PROTOCOL *First,
                                              const EFI_DEVICE_PATH_PROTOCOL *Second);

// Path, then Node with an end node behind it. A NULL Node gives a copy of Path (or of a lone end node); an invalid
// Path or a Node shorter than a node header gives NULL.
EFI_DEVICE_PATH_PROTOCOL *EfiAppendDevicePathNode(const EFI_DEVICE_PATH_PROTOCOL *Path,
                                                  const EFI_DEVICE_PATH_PROTOCOL *Node);

// The file-path node for FileName appended to Device's path, or alone when Device has none.
EFI_DEVICE_PATH_PROTOCOL *EfiFileDevicePath(EFI_HANDLE Device, const CHAR16 *FileName);

// The handle's device path protocol interface, or NULL.
EFI_DEVICE_PATH_PROTOCOL *EfiDevicePathFromHandle(EFI_HANDLE Handle);
