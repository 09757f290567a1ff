// Firmware images as update candidates: the search for a file or section inside an image (capsule header,
// firmware volumes, files, encapsulating and compressed sections), the start of the image's own flash driver
// in place of the running one, and the checks around it. The resident flash driver, the one the platform
// started, is the gate: no code of a candidate runs before the resident driver has accepted the buffer.
#pragma once

#include <span>

#include "protocols/flash_update.h"
#include "runtime/memory.h"
#include "uefi/base.h"

// The file of every image that holds its flash-update driver as a PE32 section.
inline constexpr EFI_GUID gFlashDriverFileGuid = EfiGuid("97AF1D95-203C-42DE-8D6B-D13EB7E5A55A");

// Capsule header fields: the image size (equal to the buffer length) and the offset of the firmware image.
inline constexpr UINTN kCapsuleImageSizeOffset = 24;
inline constexpr UINTN kCapsuleImageOffsetOffset = 28;
// Shorter buffers are refused before anything looks at them.
inline constexpr UINTN kImageMinimumSize = 32;

// A file or section found by a search: its header, its whole size and its header's own length. When it lies in
// decompressed or extracted content, Storage owns that content; keep the part alive as long as its bytes are used.
struct IMAGE_PART {
  const UINT8 *Header = nullptr;
  UINTN Size = 0;
  UINTN HeaderLength = 0;
  PoolBuffer Storage;

  std::span<const UINT8> Data() const { return {Header + HeaderLength, Size - HeaderLength}; }
};

// The file named Name in the volumes of the buffer (volumes start on 4 KiB steps from the buffer's start or
// the end of the previous volume), also inside firmware-volume-image sections. EFI_NOT_FOUND without one.
EFI_STATUS FindFfsFileInImage(const UINT8 *Buffer, UINTN Size, const EFI_GUID &Name, IMAGE_PART *File);

// The first section of SectionType in the sections of the named file (Name set) or in the section list of the
// buffer (Name null), looking inside compressed sections and inside GUID-defined sections whose definition GUID
// is a listed extractor.
EFI_STATUS FindSectionInImage(const UINT8 *Data, UINTN Size, const EFI_GUID *Name, UINT8 SectionType,
                              IMAGE_PART *Section);

// Decompresses a compression section (none, standard UEFI compression or LZMA) and finds SectionType in it.
EFI_STATUS ExpandCompressedSection(const UINT8 *Section, UINTN SectionSize, UINT8 SectionType, IMAGE_PART *Found);

// EFI_SUCCESS when the buffer is long enough and a capsule header it carries fits inside it; the firmware image
// then starts at *ImageOffset (0 for an image without a capsule header or whose size field differs).
EFI_STATUS LocateFirmwareImage(const UINT8 *Image, UINTN Size, UINTN *ImageOffset);

// TRUE when a firmware volume signature stands at a 4 KiB step of the buffer (or of its capsule's image).
BOOLEAN ImageHasFirmwareVolume(const UINT8 *Image, UINTN Size);

// The resident flash driver: the interface found at the first call, before any candidate replaced it.
// NULL when the platform has none.
FLASH_UPDATE_PROTOCOL *ResidentFlashDriver();
// The model of the running firmware, copied from the resident driver's record before any Check (empty
// without a resident driver).
const CHAR8 *RunningFirmwareModel();
// The running firmware's version parts and date, copied with the model: what the resident driver reads
// from the flash, so an update shows its new version after the reset.
const CHAR8 *RunningFirmwareVersionMajor();
const CHAR8 *RunningFirmwareVersionMinor();
const CHAR8 *RunningFirmwareDate();

// Starts the flash driver of a candidate image. Before anything of the image is parsed or run, the buffer is
// refused when it is too short or its capsule header does not fit (EFI_INVALID_PARAMETER), and the resident
// driver's Check must accept it (EFI_NOT_FOUND without a resident driver, EFI_SECURITY_VIOLATION on refusal).
// Then the driver's PE32 section is found (its error), every flash-update interface is withdrawn, and the
// driver is loaded and started (their errors; the resident driver is put back on every failure).
EFI_STATUS LoadImageFlashDriver(const UINT8 *Image, UINTN Size);

// Withdraws every flash-update interface and installs the resident one again (on a new handle when its own
// handle is gone). Every outcome but a successful flash ends with this.
EFI_STATUS RestoreResidentFlashDriver();

// Check of the given driver on the image with the options word set: Status when it accepts, else
// EFI_UNSUPPORTED.
EFI_STATUS CheckFirmwareImage(VOID *Image, EFI_STATUS Status, FLASH_UPDATE_PROTOCOL *Protocol);

// Forgets the resident driver and the running model (driver unload, tests).
void ResetFlashDriverState();
