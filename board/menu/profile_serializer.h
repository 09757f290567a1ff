// The board's user profiles: the serializer that the setup bridge's profile page calls to turn the board's
// settings into a profile file and back, and the menu item that opens the page.
#pragma once

#include "uefi/base.h"

namespace board::menu {

// The profile file: this header, then the board's "Setup" settings as the working cache holds them.
#pragma pack(push, 1)
struct PROFILE_HEADER {
  UINT32 Magic;  // "VPRF"
  UINT32 Platform;
  UINT32 CpuFamily;
  UINT16 ControlVersion;  // the size of "Setup": a profile of another layout cannot be applied
  UINT16 Reserved;
  UINT32 PayloadSize;
  UINT32 Crc32;  // of the payload
};
#pragma pack(pop)
static_assert(sizeof(PROFILE_HEADER) == 24);

// Mode 0 loads the profile at *buffer (*size bytes) into the working settings: 0, or -1 damaged, -2 another
// platform, -3 another processor family, -4 another control version, 1 when there is no setup to load into.
// Mode 1 saves: *buffer and *size become the profile of the current settings (a buffer the board owns).
INT64 EFIAPI SerializeProfile(UINT64 mode, UINT64 *size, VOID **buffer);

// The menu item's callback: opens the profile page through the setup bridge.
EFI_STATUS LaunchUserProfilePage();

}  // namespace board::menu
