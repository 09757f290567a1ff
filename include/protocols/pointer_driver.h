// The board maker's on-screen input overlay driver: a picture at a place on the screen that the
// user works with the pointer (a number pad or a keyboard). It draws through a graphics-output
// lookalike that the caller hands it and reads the pointer through a pointer input interface that
// the caller hands it too, so the caller decides where its picture goes and when it sees the
// pointer. Positions are passed y before x.
#pragma once

#include <cstddef>

#include "protocols/pointer_input.h"
#include "uefi/base.h"
#include "uefi/graphics_output.h"

inline constexpr EFI_GUID gPointerDriverProtocolGuid = EfiGuid("96FD60F3-0BC8-4A11-84F1-2EB1CB5BA5A3");

// Input modes of SetInputMode.
inline constexpr UINT32 kOverlayModeNone = 0;
inline constexpr UINT32 kOverlayModeDecimal = 1;
inline constexpr UINT32 kOverlayModeFull = 3;  // hexadecimal digits and text

struct POINTER_DRIVER_PROTOCOL;
using POINTER_DRIVER_CALL = EFI_STATUS(EFIAPI *)(POINTER_DRIVER_PROTOCOL *This);

struct POINTER_DRIVER_PROTOCOL {
  POINTER_DRIVER_CALL Start;  // 0
  VOID *Reserved1;
  VOID *Reserved2;
  POINTER_DRIVER_CALL Show;  // 3: the driver draws its overlay
  POINTER_DRIVER_CALL Hide;  // 4
  VOID *Reserved5;
  VOID *Reserved6;
  EFI_STATUS(EFIAPI *SetInputMode)(POINTER_DRIVER_PROTOCOL *This, UINT32 Mode);                         // 7
  EFI_STATUS(EFIAPI *GetSize)(POINTER_DRIVER_PROTOCOL *This, UINT32 *Width, UINT32 *Height);            // 8
  EFI_STATUS(EFIAPI *SetPosition)(POINTER_DRIVER_PROTOCOL *This, UINT32 Reserved, INT32 Y, INT32 X);    // 9
  EFI_STATUS(EFIAPI *GetPosition)(POINTER_DRIVER_PROTOCOL *This, UINT32 Reserved, INT32 *Y, INT32 *X);  // 10
  // 11: the pointer interface the driver reads; NULL: it reads none.
  EFI_STATUS(EFIAPI *SetPointerInterface)(POINTER_DRIVER_PROTOCOL *This, POINTER_INPUT_PROTOCOL *Pointer);
  // 12: a data field the driver keeps: its overlay is shown.
  BOOLEAN Shown;
  UINT8 ShownPad[7];
  POINTER_DRIVER_CALL Stop;  // 13
  // 14: where the driver draws (Count 1), or nothing again (NULL, 0).
  EFI_STATUS(EFIAPI *SetOutputHooks)(POINTER_DRIVER_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_PROTOCOL *Hooks, UINTN Count);
  VOID *Reserved15;
  // 16: the overlay's picture into Pixels, Width x Height 32-bit pixels.
  EFI_STATUS(EFIAPI *GetImage)(POINTER_DRIVER_PROTOCOL *This, UINT32 *Pixels);
};
static_assert(sizeof(POINTER_DRIVER_PROTOCOL) == 17 * 8);
static_assert(offsetof(POINTER_DRIVER_PROTOCOL, Show) == 3 * 8 &&
              offsetof(POINTER_DRIVER_PROTOCOL, SetInputMode) == 7 * 8);
static_assert(offsetof(POINTER_DRIVER_PROTOCOL, SetPointerInterface) == 11 * 8);
static_assert(offsetof(POINTER_DRIVER_PROTOCOL, Shown) == 12 * 8 && offsetof(POINTER_DRIVER_PROTOCOL, Stop) == 13 * 8);
static_assert(offsetof(POINTER_DRIVER_PROTOCOL, SetOutputHooks) == 14 * 8);
static_assert(offsetof(POINTER_DRIVER_PROTOCOL, GetImage) == 16 * 8);
