// Adding a run-time string to a package in every language of the engine's language list, declared for the forms
// layer; the text-screen module defines it.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

// The token under which every language of the list holds String; 0xFFFF on failure.
UINT16 AddStringAllLanguages(EFI_HII_HANDLE Handle, const CHAR16 *String);
