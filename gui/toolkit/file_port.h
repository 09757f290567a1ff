// The file and stream port: how the 2D layer reads typefaces and pictures by name. A stream is a
// memory stream over a file built into the driver image ("DroidSans.ttf", so text works without any
// drive) or a file stream over the file layer, which opens files on the firmware's simple file
// system volumes by names such as fs0:\dir\name. Names beginning with "file://" are looked for on
// the volumes: the driver's own first, then an explicitly named one, then every other.
#pragma once

#include <cstddef>

#include "uefi/base.h"

inline constexpr UINT32 kStreamModeRead = 1;
inline constexpr UINT32 kStreamModeWrite = 2;
inline constexpr UINT32 kStreamKindMemory = 0;
inline constexpr UINT32 kStreamKindFile = 1;
inline constexpr UINT32 kStreamSeekSet = 0;
inline constexpr UINT32 kStreamSeekCurrent = 1;
inline constexpr UINT32 kStreamSeekEnd = 2;
// Names after "file://" may be this long; longer ones are refused.
inline constexpr UINTN kMaxPortNameChars = 500;

struct FILE_RECORD;

// One open stream. Clients read size, kind, position and file directly.
struct PORT_STREAM {
  const UINT8 *Data;  // memory stream: the built-in file
  UINT32 Position;    // memory stream only; a file stream's position is the file layer's
  UINT16 Mode;
  UINT32 Size;  // file stream: the low 32 bits of the file size
  UINT32 Kind;
  FILE_RECORD *File;
};

// A file held inside the driver image.
struct BUILTIN_FILE_ENTRY {
  const char *Name;
  const UINT8 *Data;
  UINT32 Size;
};
// The table and its length; defined with the built-in data.
extern const BUILTIN_FILE_ENTRY gBuiltinFiles[];
extern const UINTN gBuiltinFileCount;

// --- Stream layer ---------------------------------------------------------------------------------
PORT_STREAM *StreamOpen(const char *name, UINT32 mode);
PORT_STREAM *StreamOpenRead(const char *name);
// n when all n bytes were read, else 0; a read that would pass the end reads nothing.
UINT32 StreamRead(PORT_STREAM *stream, void *buffer, UINT32 n);
EFI_STATUS StreamSeek(PORT_STREAM *stream, UINT32 offset, UINT32 whence);
void StreamClose(PORT_STREAM *stream);

// --- File layer: every call checks the handle's tags before it touches the record ----------------
FILE_RECORD *FileOpen(const char *name, UINT64 mode);
// *length becomes what the file delivered. EFI_END_OF_FILE, reading nothing, past the size.
EFI_STATUS FileRead(FILE_RECORD *file, void *buffer, UINT64 *length);
EFI_STATUS FileSeek(FILE_RECORD *file, UINT64 offset, UINT32 whence);
UINT64 FileGetSize(FILE_RECORD *file);
UINT64 FilePosition(FILE_RECORD *file);
EFI_STATUS FileClose(FILE_RECORD *file);
// Enumerates the volumes again: their handles and, where it can be read, their file system info.
void RefreshVolumeLists();
UINTN VolumeCount();
// The lists live until the next refresh; this frees them (when setup ends, and in tests).
void FreeVolumeLists();

static_assert(sizeof(BUILTIN_FILE_ENTRY) == 24 && offsetof(BUILTIN_FILE_ENTRY, Size) == 16,
              "the built-in table is written in assembly with this layout");
