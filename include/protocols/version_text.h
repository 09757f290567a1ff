// The version-text protocol of another firmware driver: the firmware's version as text, whose
// digits go into the version line of setup.
#pragma once

#include "uefi/base.h"

inline constexpr EFI_GUID gVersionTextProtocolGuid = EfiGuid("17843A87-5EC9-4AD4-BE5E-E9EEEA706525");

// The request for the 18-character version text: characters 0, 2-3, 5-8 and 10-13 are the major
// version, minor version, build number and year digits.
inline constexpr UINTN kVersionTextRequest = 18;
inline constexpr UINTN kVersionTextLength = 18;

struct VERSION_TEXT_PROTOCOL;
typedef EFI_STATUS(EFIAPI *VERSION_TEXT_GET)(VERSION_TEXT_PROTOCOL *This, UINTN Request, CHAR8 *Text, UINT8 *Flag);

struct VERSION_TEXT_PROTOCOL {
  VOID *Reserved[3];
  VERSION_TEXT_GET GetText;  // the fourth function; Text holds kVersionTextLength characters
};
static_assert(sizeof(VERSION_TEXT_PROTOCOL) == 32);
