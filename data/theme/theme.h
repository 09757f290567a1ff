// The one theme of the graphical setup: dark, calm and sharp. Every colour a table or widget uses is
// named here, every distance is a step of the one spacing grid, and every text colour keeps at least
// 4.5:1 contrast on the surfaces it is written on (tests/unit/gui checks the pairs).
#pragma once

#include "uefi/base.h"

namespace theme {

// --- Colours (0xAARRGGBB) ---------------------------------------------------------------------
// Surfaces, from the screen's background up to a pop-up.
inline constexpr UINT32 Background = 0xFF0B0F14;
inline constexpr UINT32 Surface = 0xFF131A22;        // pages and panels
inline constexpr UINT32 SurfaceRaised = 0xFF1B2430;  // rows, fields, pop-ups
inline constexpr UINT32 Scrim = 0xB3000000;          // behind a modal pop-up
// The accent marks focus and the chosen thing, and nothing else.
inline constexpr UINT32 Accent = 0xFF1CECFE;
inline constexpr UINT32 AccentDim = 0x401CECFE;  // a marked row while the focus is elsewhere
// Text.
inline constexpr UINT32 Text = 0xFFE8EEF4;
inline constexpr UINT32 TextMuted = 0xFF9AA8B6;  // help lines, units, captions
inline constexpr UINT32 TextDisabled = 0xFF8894A1;
inline constexpr UINT32 TextOnAccent = 0xFF061014;
// Lines and states.
inline constexpr UINT32 Border = 0xFF2A3644;
inline constexpr UINT32 BorderStrong = 0xFF3C4B5C;
inline constexpr UINT32 Warning = 0xFFFFB020;
inline constexpr UINT32 Error = 0xFFFF5A5F;
inline constexpr UINT32 Success = 0xFF3DDC84;
inline constexpr UINT32 Shadow = 0xFF000000;

// --- Spacing grid -------------------------------------------------------------------------------
// The design screen: every table's geometry is given for it and scaled to the mode in use.
inline constexpr INT32 kDesignWidth = 1024;
inline constexpr INT32 kDesignHeight = 768;
// Every position, size and gap is a whole number of grid steps at the 1024 x 768 design size.
inline constexpr INT32 kGrid = 4;
constexpr INT32 Space(INT32 steps) {
  return steps * kGrid;
}
inline constexpr INT32 kRowHeight = Space(6);  // a list row: 24 px, room for 23-pixel rows and the caret
inline constexpr INT32 kTabHeight = Space(8);
inline constexpr INT32 kPageMargin = Space(6);
inline constexpr INT32 kGap = Space(2);
inline constexpr INT32 kRadius = Space(1);  // corners: sharp, barely rounded

// --- Type ---------------------------------------------------------------------------------------
inline constexpr INT32 kFontBody = 15;
inline constexpr INT32 kFontSmall = 13;
inline constexpr INT32 kFontTitle = 20;

}  // namespace theme
