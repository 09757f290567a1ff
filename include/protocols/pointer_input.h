// The pointer input protocol: the mouse as the graphical setup reads it. One pointer for the whole machine (every
// mouse and tablet moves it), read as a sequence of states: Refresh takes the next state, GetPosition and
// GetButtonState report it. The entries take no interface argument, so that a caller may hand out a copy of the table
// with some entries replaced.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gPointerInputProtocolGuid = EfiGuid("C7A7030C-C3D8-45EE-BED9-5D9E76762953");

// Button states of GetButtonState: one at a time, the left button before the right before the third.
inline constexpr UINT32 kPointerButtonNone = 0;
inline constexpr UINT32 kPointerButtonRight = 1;
inline constexpr UINT32 kPointerButtonThird = 4;
inline constexpr UINT32 kPointerButtonLeft = 6;
inline constexpr UINT32 kPointerWheelUp = 7;
inline constexpr UINT32 kPointerWheelDown = 10;

// The cursor shape the graphical setup asks for when it starts.
inline constexpr UINT32 kPointerCursorShapeSetup = 3;

// Cursor states of SetCursorState, as the graphical setup uses them.
inline constexpr UINT32 kPointerCursorHidden = 0;
inline constexpr UINT32 kPointerCursorNormal = 2;

struct POINTER_INPUT_PROTOCOL {
  // 0: forgets queued states and held buttons, centres the pointer in its area and starts it.
  EFI_STATUS(EFIAPI *Reset)();
  // 1: takes the next queued state; without one the current state stays. EFI_NOT_READY when nothing changed.
  EFI_STATUS(EFIAPI *Refresh)();
  // 2: the area the pointer moves in, in screen pixels; clears the queue, centres the pointer and starts it.
  EFI_STATUS(EFIAPI *SetArea)(UINT32 Left, UINT32 Top, UINT32 Width, UINT32 Height);
  // 3, 4: cursor visibility (the graphical setup draws the cursor itself). ShowCursor also starts a stopped pointer.
  EFI_STATUS(EFIAPI *ShowCursor)();
  EFI_STATUS(EFIAPI *HideCursor)();
  // 5: moves the pointer, clamped to its area.
  EFI_STATUS(EFIAPI *SetPosition)(UINT32 X, UINT32 Y);
  // 6: the current state's position; Z is the wheel position in notches (up counts up).
  EFI_STATUS(EFIAPI *GetPosition)(UINT32 *X, UINT32 *Y, INT32 *Z);
  // 7
  EFI_STATUS(EFIAPI *GetArea)(UINT32 *Left, UINT32 *Top, UINT32 *Width, UINT32 *Height);
  // 8: the cursor shape the caller asks for; kept for whoever draws it.
  EFI_STATUS(EFIAPI *SetCursorShape)(UINT32 Shape);
  // 9: the current state's button, one of kPointerButton* or kPointerWheel*.
  EFI_STATUS(EFIAPI *GetButtonState)(UINT32 *State);
  // 10, 11
  EFI_STATUS(EFIAPI *GetCursorShape)(UINT32 *Shape);
  EFI_STATUS(EFIAPI *GetCursorVisible)(BOOLEAN *Visible);
  // 12: stops the pointer: queued states and held buttons are dropped and device reports are ignored until Start,
  // SetArea, ShowCursor or Reset, so nothing done meanwhile (in a booted program) is replayed afterwards.
  EFI_STATUS(EFIAPI *Stop)();
  // 13
  EFI_STATUS(EFIAPI *Start)();
  // 14: pointing devices attached.
  EFI_STATUS(EFIAPI *GetDeviceCount)(UINT32 *Count);
  // 15, 16: the cursor state (kPointerCursor*), kept for whoever draws the cursor.
  EFI_STATUS(EFIAPI *GetCursorState)(UINT32 *State);
  EFI_STATUS(EFIAPI *SetCursorState)(UINT32 State);
  // 17, 18: reserved; EFI_UNSUPPORTED.
  EFI_STATUS(EFIAPI *Reserved17)();
  EFI_STATUS(EFIAPI *Reserved18)();
  // 19: TRUE while the user works the pointer (a button held or states still queued), so timed refreshes wait.
  BOOLEAN(EFIAPI *IsBusy)(VOID *Source);
  // 20: called once per pass of the graphical setup's loop with its pointer source. The board's devices report by
  // interrupt transfers, so there is nothing to pump and it does nothing.
  VOID(EFIAPI *Pump)(VOID *Source);
};
static_assert(sizeof(POINTER_INPUT_PROTOCOL) == 21 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, Refresh) == 1 * 8 && offsetof(POINTER_INPUT_PROTOCOL, SetArea) == 2 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, GetPosition) == 6 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, SetCursorShape) == 8 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, GetButtonState) == 9 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, Stop) == 12 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, SetCursorState) == 16 * 8);
static_assert(offsetof(POINTER_INPUT_PROTOCOL, IsBusy) == 19 * 8 && offsetof(POINTER_INPUT_PROTOCOL, Pump) == 20 * 8);
