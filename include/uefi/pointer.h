// Pointing devices: the simple pointer (relative motion, two buttons) and the absolute pointer
// (touch screens and tablets).
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gEfiSimplePointerProtocolGuid = EfiGuid("31878C87-0B75-11D5-9A4F-0090273FC14D");
inline constexpr EFI_GUID gEfiAbsolutePointerProtocolGuid = EfiGuid("8D59D32B-C655-4AE9-9B15-F25904992A43");

// ---------------------------------------------------------------------------------------------
// Simple pointer. Motion is in counts; Resolution gives counts per millimetre (0: no such axis).
struct EFI_SIMPLE_POINTER_STATE {
  INT32 RelativeMovementX;
  INT32 RelativeMovementY;
  INT32 RelativeMovementZ;
  BOOLEAN LeftButton;
  BOOLEAN RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_STATE) == 16 && offsetof(EFI_SIMPLE_POINTER_STATE, LeftButton) == 12);

struct EFI_SIMPLE_POINTER_MODE {
  UINT64 ResolutionX;
  UINT64 ResolutionY;
  UINT64 ResolutionZ;
  BOOLEAN LeftButton;
  BOOLEAN RightButton;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_MODE) == 32 && offsetof(EFI_SIMPLE_POINTER_MODE, LeftButton) == 24);

struct EFI_SIMPLE_POINTER_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_SIMPLE_POINTER_RESET)(EFI_SIMPLE_POINTER_PROTOCOL *This, BOOLEAN ExtendedVerification);
typedef EFI_STATUS(EFIAPI *EFI_SIMPLE_POINTER_GET_STATE)(EFI_SIMPLE_POINTER_PROTOCOL *This,
                                                         EFI_SIMPLE_POINTER_STATE *State);

struct EFI_SIMPLE_POINTER_PROTOCOL {
  EFI_SIMPLE_POINTER_RESET Reset;
  EFI_SIMPLE_POINTER_GET_STATE GetState;
  EFI_EVENT WaitForInput;
  EFI_SIMPLE_POINTER_MODE *Mode;
};
static_assert(sizeof(EFI_SIMPLE_POINTER_PROTOCOL) == 32);

// ---------------------------------------------------------------------------------------------
// Absolute pointer.
inline constexpr UINT32 EFI_ABSP_SupportsAltActive = 0x00000001;
inline constexpr UINT32 EFI_ABSP_SupportsPressureAsZ = 0x00000002;
inline constexpr UINT32 EFI_ABSP_TouchActive = 0x00000001;
inline constexpr UINT32 EFI_ABS_AltActive = 0x00000002;

struct EFI_ABSOLUTE_POINTER_MODE {
  UINT64 AbsoluteMinX;
  UINT64 AbsoluteMinY;
  UINT64 AbsoluteMinZ;
  UINT64 AbsoluteMaxX;
  UINT64 AbsoluteMaxY;
  UINT64 AbsoluteMaxZ;
  UINT32 Attributes;
};
static_assert(sizeof(EFI_ABSOLUTE_POINTER_MODE) == 56 && offsetof(EFI_ABSOLUTE_POINTER_MODE, Attributes) == 48);

struct EFI_ABSOLUTE_POINTER_STATE {
  UINT64 CurrentX;
  UINT64 CurrentY;
  UINT64 CurrentZ;
  UINT32 ActiveButtons;
};
static_assert(sizeof(EFI_ABSOLUTE_POINTER_STATE) == 32 && offsetof(EFI_ABSOLUTE_POINTER_STATE, ActiveButtons) == 24);

struct EFI_ABSOLUTE_POINTER_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_ABSOLUTE_POINTER_RESET)(EFI_ABSOLUTE_POINTER_PROTOCOL *This,
                                                       BOOLEAN ExtendedVerification);
typedef EFI_STATUS(EFIAPI *EFI_ABSOLUTE_POINTER_GET_STATE)(EFI_ABSOLUTE_POINTER_PROTOCOL *This,
                                                           EFI_ABSOLUTE_POINTER_STATE *State);

struct EFI_ABSOLUTE_POINTER_PROTOCOL {
  EFI_ABSOLUTE_POINTER_RESET Reset;
  EFI_ABSOLUTE_POINTER_GET_STATE GetState;
  EFI_EVENT WaitForInput;
  EFI_ABSOLUTE_POINTER_MODE *Mode;
};
static_assert(sizeof(EFI_ABSOLUTE_POINTER_PROTOCOL) == 32);
