// The memory-profile interface behind the QV Mode page's K.R.T.P. selector: which of the two
// overclocking profiles the modules carry, which one is chosen, and a line describing it. The
// memory driver owns the choice; the setup only asks and hands the user's choice on.
#pragma once

// The interface is found by gMemoryInfoProtocolGuid.
#include "protocols/board_sensors.h"
#include "uefi/base.h"

// What the first operation answers: a bit per profile the modules carry.
inline constexpr UINT8 kMemoryProfilesNone = 0;
inline constexpr UINT8 kMemoryProfileOne = 1;
inline constexpr UINT8 kMemoryProfileTwo = 2;
inline constexpr UINT8 kMemoryProfilesBoth = 3;
// The selection when no profile is applied.
inline constexpr UINT8 kMemoryProfileDisabled = 255;

// The description is a fixed field that need not be terminated when it is full.
inline constexpr UINTN kMemoryProfileDescriptionChars = 48;

typedef UINT8(EFIAPI *MEMORY_PROFILES_PRESENT)();
// The index into the options the setup shows (profiles present, then "Disabled").
typedef EFI_STATUS(EFIAPI *MEMORY_PROFILE_SET_SELECTION)(UINT8 Selection);
typedef EFI_STATUS(EFIAPI *MEMORY_PROFILE_GET_SELECTION)(UINT8 *Selection);

struct MEMORY_INFO_PROTOCOL {
  MEMORY_PROFILES_PRESENT ProfilesPresent;
  MEMORY_PROFILE_SET_SELECTION SetSelection;
  MEMORY_PROFILE_GET_SELECTION GetSelection;
  CHAR16 Description[kMemoryProfileDescriptionChars];  // of the selected profile
};
static_assert(offsetof(MEMORY_INFO_PROTOCOL, Description) == 3 * 8);
static_assert(sizeof(MEMORY_INFO_PROTOCOL) == 3 * 8 + kMemoryProfileDescriptionChars * 2);
