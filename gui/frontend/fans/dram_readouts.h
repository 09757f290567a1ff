// The DRAM timing, termination and voltage readouts shown in cells beside the questions of the DRAM
// timing pages. Timings are read from the processor's memory controllers (through the PCI
// configuration window or the system-management index/data pair, by platform), rails from the
// board's rail readers.
#pragma once

#include "uefi/base.h"

inline constexpr UINT8 kDramCellChannelA = 0;
inline constexpr UINT8 kDramCellChannelB = 1;
inline constexpr UINT8 kDramCellZero = 4;
inline constexpr UINT8 kDramCellRail = 255;
inline constexpr UINT8 kDramTimingCellCount = 1;
// Characters of a readout text, the terminator included (162 bytes).
inline constexpr UINTN kDramTextChars = 81;

// TRUE with *count 1 for a timing item (cells for channels A and B), TRUE with *count 255 for a
// voltage rail; notes which channels are present for GetDramReadoutText.
BOOLEAN IsDramReadoutItem(UINT16 promptId, UINT8 *count);
// Frees the caller's previous *text and makes the cell's text; an absent channel's cell is empty.
EFI_STATUS GetDramReadoutText(UINT16 promptId, UINT8 cell, CHAR16 **text);
// Forgets the channel flags (driver teardown, tests).
VOID ResetDramReadouts();
