// SETUP_DATA blobs for forms tests: the smallest blob (a root page, the shared empty control record,
// no variables, the root GUID-info record) and a blob made from the lists a merge built, the way
// the build makes the board's: pointers turned into offsets, the live packages' lengths recorded.
#pragma once

#include <vector>

#include "setup_data.h"

namespace forms_test {

inline constexpr EFI_GUID kRootFormSetGuid = EfiGuid("C2A6E5B1-7D38-4E0F-9B64-1A53D8F27C90");

// With `fillers`, the variable list holds that many filler records (own GUID, distinct names,
// Size 0, Flags 0x6), so that formsets' stores land above the fixed engine indices.
std::vector<UINT8> EmptySetupBlob(UINT32 fillers = 0);
inline constexpr EFI_GUID kFillerGuid = EfiGuid("E5F60718-5555-4666-8777-56789ABCDEF0");

// The current (merged) lists as a blob: every page from 1 and the controls they list, the variable
// list, the GUID-info list, a length entry per GUID-info record from 1 (the length of its formset's
// live forms package) and the given special-control records.
std::vector<UINT8> BlobFromCurrentLists(const std::vector<SPECIAL_CONTROL_INFO> &specials = {});

}  // namespace forms_test
