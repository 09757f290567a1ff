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
// The tree map's buttons, each light for its box and dark for the focused accent. Expand and
// collapse all come as normal, hovered and focused, at the ids the My Favorite page fixes.
inline constexpr UINT16 kTreePageUp = 3250;
inline constexpr UINT16 kTreePageUpFocused = 3251;
inline constexpr UINT16 kTreePageDown = 3252;
inline constexpr UINT16 kTreePageDownFocused = 3253;
inline constexpr UINT16 kTreeExpandAll = 522;    // 523 hovered, 524 focused
inline constexpr UINT16 kTreeCollapseAll = 525;  // 526 hovered, 527 focused

// The Advanced-mode frame: the pictures whose ids the frame fixes, then ours.
inline constexpr UINT16 kFrameBackground = 16384;  // 1024 x 768
inline constexpr UINT16 kFrameLines = 1;           // 1024 x 768, transparent but for the hairlines
inline constexpr UINT16 kFrameLogo = 2593;         // 89 x 35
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
// The Boot page's device icons (24 x 24), each with a dark twin for the focused row's accent fill.
inline constexpr UINT16 kBootDisk = 3100;
inline constexpr UINT16 kBootDiskFocused = 3101;
inline constexpr UINT16 kBootCd = 3102;
inline constexpr UINT16 kBootCdFocused = 3103;
inline constexpr UINT16 kBootUsb = 3104;
inline constexpr UINT16 kBootUsbFocused = 3105;
inline constexpr UINT16 kBootFloppy = 3106;
inline constexpr UINT16 kBootFloppyFocused = 3107;
// The Start page's tiles (96 x 96 around a 48-pixel mark), each with a dark twin for the focused tile.
inline constexpr UINT16 kStartSetup = 3108;
inline constexpr UINT16 kStartSetupFocused = 3109;
inline constexpr UINT16 kStartLeave = 3110;
inline constexpr UINT16 kStartLeaveFocused = 3111;
inline constexpr UINT16 kStartShell = 3112;
inline constexpr UINT16 kStartShellFocused = 3113;
inline constexpr UINT16 kStartOrder = 3114;
inline constexpr UINT16 kStartOrderFocused = 3115;
inline constexpr UINT16 kStartMenu = 3116;
inline constexpr UINT16 kStartMenuFocused = 3117;
// The QV Mode page: the tuning profiles' icons, whose ids the page fixes, then ours.
inline constexpr UINT16 kTuningPowerSavingSmall = 1796;  // 24 x 24
inline constexpr UINT16 kTuningNormalSmall = 1797;
inline constexpr UINT16 kTuningOptimalSmall = 1798;
inline constexpr UINT16 kTuningCustomizedSmall = 1799;
inline constexpr UINT16 kTuningPowerSavingBig = 1800;  // 64 x 64
inline constexpr UINT16 kTuningNormalBig = 1801;
inline constexpr UINT16 kTuningOptimalBig = 1802;
inline constexpr UINT16 kTuningCustomizedBig = 1803;
inline constexpr UINT16 kQvChartGrid = 3000;  // 236 x 143, behind the fan preview
inline constexpr UINT16 kQvBootIcon = 3001;   // 24 x 24
inline constexpr UINT16 kQvLines = 3002;      // 1024 x 768, transparent but for the hairlines
inline constexpr UINT16 kQvPrevious = 3003;   // 32 x 40
inline constexpr UINT16 kQvNext = 3004;       // 32 x 40
// One-of boxes: the drop-down's chevron at the right end of a box of the setup pages (312 x 26) and
// of the search (224 x 34).
inline constexpr UINT16 kOneOfBoxPage = 3320;
inline constexpr UINT16 kOneOfBoxSearch = 3321;
// The labeled image's readout cell (56 x 24): a field for a 50-pixel label at size 9.
inline constexpr UINT16 kReadoutCell = 3400;

}  // namespace gui_images
