// The pictures of the GUI image set: their ids and the artwork each is rendered from (the SVG files
// beside this header, rendered to PNG at build time). The board's image-set driver serves them.
#pragma once

#include "uefi/base.h"

namespace gui_images {

inline constexpr UINT16 kArrowCursor = 2560;  // 32 x 32, hot spot top left
inline constexpr UINT16 kHandCursor = 2561;   // 32 x 32, hot spot top left
inline constexpr UINT16 kHistoryFill = 1838;  // under a line chart's curve
inline constexpr UINT16 kTreeCollapsed = 2600;
inline constexpr UINT16 kTreeExpanded = 2601;
inline constexpr UINT16 kTreeAdd = 2602;
inline constexpr UINT16 kFavouriteRemove = 2603;
inline constexpr UINT16 kFanPoint = 2604;

// The value widgets. Check box pictures come in pairs, checked then unchecked, per look.
inline constexpr UINT16 kCheckOnNormal = 2700;
inline constexpr UINT16 kCheckOffNormal = 2701;
inline constexpr UINT16 kCheckOnFocused = 2702;
inline constexpr UINT16 kCheckOffFocused = 2703;
inline constexpr UINT16 kCheckOnHovered = 2704;
inline constexpr UINT16 kCheckOffHovered = 2705;
inline constexpr UINT16 kCheckOnHoveredFocused = 2706;
inline constexpr UINT16 kCheckOffHoveredFocused = 2707;
inline constexpr UINT16 kCheckOnDisabled = 2708;
inline constexpr UINT16 kCheckOffDisabled = 2709;
inline constexpr UINT16 kToggleOff = 2710;
inline constexpr UINT16 kToggleRing = 2711;  // off under the pointer or focused; the focus ring when on
inline constexpr UINT16 kToggleOn = 2712;
inline constexpr UINT16 kToggleOnHovered = 2713;
inline constexpr UINT16 kTuningIcon = 2714;
inline constexpr UINT16 kDropDownBox = 2715;  // the chevron at the box's right end
inline constexpr UINT16 kArrowUp = 2716;
inline constexpr UINT16 kArrowDown = 2717;
inline constexpr UINT16 kArrowUpLit = 2718;
inline constexpr UINT16 kArrowDownLit = 2719;
inline constexpr UINT16 kClockButton = 2720;
// Fan frames 1839-1844 and 1845-1854 are played from the highest id down.
inline constexpr UINT16 kFanSixFirst = 1844;
inline constexpr UINT16 kFanTenFirst = 1854;
inline constexpr UINT16 kFanStopped = 1837;
inline constexpr UINT16 kPump = 2585;
// The edit widgets: the drag list's row grip (16 x 16), and the same lit for the focused row.
inline constexpr UINT16 kDragHandle = 2650;
inline constexpr UINT16 kDragHandleLit = 2651;

// The Advanced-mode frame: the pictures whose ids the frame fixes, then ours.
inline constexpr UINT16 kFrameBackground = 16384;  // 1024 x 768
inline constexpr UINT16 kFrameLines = 1;           // 1024 x 768, transparent but for the hairlines
inline constexpr UINT16 kFrameLogo = 2593;         // 89 x 35
inline constexpr UINT16 kFrameTitle = 5;           // 360 x 19
inline constexpr UINT16 kFrameHelp = 6;            // 26 x 26
inline constexpr UINT16 kFrameTopAccent = 768;     // 3 x 24
inline constexpr UINT16 kFrameTopStrip = 2563;     // 828 x 30
inline constexpr UINT16 kMonitorIcon = 2800;
inline constexpr UINT16 kBarDivider = 2801;
inline constexpr UINT16 kMonitorDivider = 2802;
inline constexpr UINT16 kFaqPanel = 2803;
inline constexpr UINT16 kFaqCode = 2804;
inline constexpr UINT16 kPageHeader = 2805;
inline constexpr UINT16 kSubmenuArrow = 2806;
inline constexpr UINT16 kBackIcon = 2807;
inline constexpr UINT16 kRowSeparator = 2808;

// The DFan page: the grid of the fan chart's plot, 515 x 266 with the plot 10 pixels in.
inline constexpr UINT16 kDFanGrid = 3050;

}  // namespace gui_images
