// Load file protocols: devices (network boot, for instance) that hand over a file by device path.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

inline constexpr EFI_GUID gEfiLoadFileProtocolGuid = EfiGuid("56EC3091-954C-11D2-8E3F-00A0C969723B");
inline constexpr EFI_GUID gEfiLoadFile2ProtocolGuid = EfiGuid("4006C0C1-FCB3-403E-996D-4A6C8724E06D");

struct EFI_LOAD_FILE_PROTOCOL;

// With Buffer NULL or too small, BufferSize is set to the size needed and EFI_BUFFER_TOO_SMALL.
typedef EFI_STATUS(EFIAPI *EFI_LOAD_FILE)(EFI_LOAD_FILE_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *FilePath,
                                          BOOLEAN BootPolicy, UINTN *BufferSize, VOID *Buffer);

struct EFI_LOAD_FILE_PROTOCOL {
  EFI_LOAD_FILE LoadFile;
};
static_assert(sizeof(EFI_LOAD_FILE_PROTOCOL) == 8);

typedef EFI_LOAD_FILE_PROTOCOL EFI_LOAD_FILE2_PROTOCOL;
