// The board's setup-data blob, made from the engine's static setup data and the board's forms
// package by the engine's own parser and merge over the fake UEFI. The build tool writes it; the
// read-back test checks it against a run-time parse of the same package.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "uefi/base.h"

namespace fake_uefi {
class FakeUefi;
}

namespace board_blob {

// The package-list GUID the package is published under while the blob is made; the blob does
// not record it.
inline constexpr EFI_GUID kBuildPackageListGuid = EfiGuid("9E41C7A3-58D2-4B6F-A0E4-3C17B98D52F1");

// The access level under a user login (2 grayed out, 3 hidden) of each question id that has one.
using AccessLevels = std::map<UINT16, UINT8>;

// Reads the menu compiler's access-level list: "QUESTION-ID LEVEL" lines, `#` comments. False with a
// reason at a line that is not one, a level other than 2 or 3, or a question listed twice.
bool ParseAccessLevels(const std::string &text, AccessLevels *levels, std::string *error);

// Publishes `package` in `uefi`'s HII database, merges it over `seed` and writes the merged lists
// as a stored blob: one static formset (GUID-info record 1) with its pages and controls, each
// listed question with its access level, the seed's variable records with their flags kept and the
// formset's own stores behind them, and the seed's special-control records. False with a reason
// when the package is malformed, the merge fails, the package holds other than exactly one
// formset, or a listed question is missing or sits under a condition (which decides there). The
// package is taken out of the database again.
bool Build(fake_uefi::FakeUefi &uefi, const std::vector<UINT8> &seed, const std::vector<UINT8> &package,
           const AccessLevels &access, std::vector<UINT8> *blob, std::string *error);

}  // namespace board_blob
