// Adding a run-time string to a package in every language of the engine's language list, as the forms layer
// hands values to drivers and keeps expression results. Declared for the forms layer; the text-screen module
// defines it.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// The token under which every language of the list holds String; kStringAddFailed on failure.
UINT16 AddStringAllLanguages(EFI_HII_HANDLE Handle, const CHAR16 *String);
inline constexpr UINT16 kStringAddFailed = 0xFFFF;
