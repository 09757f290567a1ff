// The engine's decoders of boot logos and POST pictures (BMP, baseline JPEG) into 32-bit
// block-transfer pixels. Both take a caller's buffer or, when *Buffer is NULL, allocate one from
// pool that the caller frees; a caller's buffer that is too small gives EFI_BUFFER_TOO_SMALL with
// the size needed. A file they cannot show whole gives EFI_UNSUPPORTED, and on any failure nothing
// they allocated is left behind.
#pragma once

#include "uefi/base.h"
#include "uefi/graphics_output.h"

// Pictures of this many pixels or more are refused.
inline constexpr UINT64 kMaxLogoPixels = 0x40000000;

// A BMP with the 40-byte (or a later, longer) information header, uncompressed, 1, 4, 8, 24 or 32
// bits per pixel, rows bottom-up. The reserved byte of each output pixel is not written.
EFI_STATUS DecodeBmpToBlt(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer, UINTN *BufferSize,
                          UINTN *Height, UINTN *Width);

// A baseline JPEG with three components, 4:4:4 or 4:2:0. It is decoded into a work area of the
// width and height rounded up to 16 (the buffer is that large); the result is the first Width
// pixels of the first Height rows, packed. Scratch is not used.
EFI_STATUS DecodeJpegToBlt(const VOID *Image, UINTN ImageSize, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Buffer,
                           UINTN *BufferSize, UINTN *Height, VOID *Scratch, UINTN *Width);
