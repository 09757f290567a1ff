// Unicode collation 2 in English, as the emulated PC has it: case-insensitive comparison, wildcard matching (the
// engine finds Boot####, Driver#### and Key#### names with it), case mapping and FAT name conversion.
#pragma once

#include "uefi/unicode_collation.h"

namespace fake_uefi {

// The protocol instance; it keeps no state.
EFI_UNICODE_COLLATION_PROTOCOL *EnglishCollation();

}  // namespace fake_uefi
