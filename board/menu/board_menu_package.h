// The board's forms package as linked data: the bytes tools/menuc.py compiled from the menu description.
#pragma once

#include <cstdint>

// The forms package: its 4-byte package header, then the IFR of the board's one formset.
extern const uint8_t kBoardFormsPackage[];
extern const uintptr_t kBoardFormsPackageSize;
