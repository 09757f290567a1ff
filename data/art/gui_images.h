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

// The edit widgets: the drag list's row grip (16 x 16), and the same lit for the focused row.
inline constexpr UINT16 kDragHandle = 2650;
inline constexpr UINT16 kDragHandleLit = 2651;

}  // namespace gui_images
