// The front-end's small file layer over the simple file system protocol: a list of the mounted volumes
// (with those on USB marked), and opening, reading, writing and listing files by a path made of a
// volume name and a path on it ("fs3:\dir\name"). The screenshot, the update from a file and the
// user profiles all go through it. The volume number in a path is the index into the list's
// handles; the number in a USB label is the USB ordinal.
#pragma once

#include "uefi/base.h"
#include "uefi/file_system.h"

// A scan of the volumes. Every array is a pool block owned by the list and released by
// FreeFileSystemList; the strings are pool strings.
struct FILE_SYSTEM_LIST {
  UINT64 VolumeCount;
  UINT64 UsbVolumeCount;
  UINT64 *UsbIndexMap;  // entry i: the volume index of the i-th USB volume
  UINT8 *UsbFlags;      // one per volume: 1 = USB
  EFI_HANDLE *Handles;  // in the order the protocol database returned them
  CHAR16 **Names;       // "fs%d:\"
  CHAR16 **Labels;      // "fs%d:\ [%d MB]", or the name when the volume information cannot be read
  CHAR16 **UsbNames;    // the volume's name (so its volume index, not the USB ordinal)
  CHAR16 **UsbLabels;   // "fs%d:\ [USB %d MB]" with the USB ordinal, or the volume's name
};

// The one shared list of the update and profile pages (frontend.h's ScanFileSystems and
// FreeFileSystemList work on it).
extern FILE_SYSTEM_LIST gFileSystemList;

// A directory read by ListDirectory; the caller releases it with FreeDirectoryListing.
struct DIRECTORY_LISTING {
  UINT64 Count;
  CHAR16 **Names;
  UINT8 *DirectoryFlags;  // 1 = directory
  UINT64 *FileSizes;      // 0 for directories
  EFI_TIME *Times;        // modification times
};

// The first size tried for file information records.
inline constexpr UINTN kFileInfoFirstSize = 288;

// Rebuilds a list from every handle with the simple file system protocol (the list is emptied
// first). EFI_SUCCESS with at least one volume, EFI_UNSUPPORTED with none, EFI_OUT_OF_RESOURCES
// when the list cannot be held (it is then empty).
EFI_STATUS ScanFileSystemList(FILE_SYSTEM_LIST *list);
// Empties a list: both counts 0, every array released.
void ReleaseFileSystemList(FILE_SYSTEM_LIST *list);

// Whether a volume's device path marks it as USB: a USB node before any other messaging node, and
// no CD-ROM media node after it. A malformed path is not USB.
bool IsUsbDevicePath(const void *devicePath);

// The number before the first ':' of a path once the 'f' and 's' around it are gone ("fs12:\a.cap"
// gives 12); saturates at the largest 64-bit value.
UINT64 GetVolumeIndexFromPath(const CHAR16 *path);

// Opens the path (volume name, then the path on it from its first '\') with a UEFI open mode; read
// mode starts at position 0. NULL when the volume or the file cannot be opened. The caller closes
// the file.
EFI_FILE_PROTOCOL *OpenVolumeFile(const FILE_SYSTEM_LIST *list, const CHAR16 *path, UINT64 openMode);

// Reads the whole file into a new pool buffer (*buffer, the caller frees it; *size its length).
// Returns the bytes read, 0 on failure (nothing is then allocated). infoSize 0 starts the file
// information read with kFileInfoFirstSize bytes.
UINTN ReadWholeFile(EFI_FILE_PROTOCOL *file, VOID **buffer, UINTN *size, UINTN infoSize);

// Writes the buffer at position 0; returns the bytes written, 0 on failure.
UINTN WriteWholeFile(EFI_FILE_PROTOCOL *file, const VOID *buffer, UINTN size);

// The folders of a directory and its files whose names contain one of the two extensions
// (case-sensitive substrings; "." left out, ".." kept), in the directory's order. NULL when the
// directory cannot be opened or read into memory.
DIRECTORY_LISTING *ListDirectory(const FILE_SYSTEM_LIST *list, const CHAR16 *path, const CHAR16 *extension,
                                 const CHAR16 *otherExtension);
void FreeDirectoryListing(DIRECTORY_LISTING *listing);
