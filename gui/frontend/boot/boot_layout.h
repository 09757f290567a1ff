// What the Start, Boot and BBS menu pages and the boot menu pop-up share of their look: the string
// ids they show, the picture behind the pages, and the slots they take in the binding's tables.
#pragma once

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "uefi/base.h"

// Strings of the engine's own package.
inline constexpr UINT16 kStrCancel = 57;
inline constexpr UINT16 kStrStartFooter = 164;
inline constexpr UINT16 kStrStartTitle = 165;
inline constexpr UINT16 kStrBootTitle = 172;
inline constexpr UINT16 kStrBootOrderTitle = 173;
inline constexpr UINT16 kStrBbsTitle = 174;
inline constexpr UINT16 kStrBootMenuTitle = 502;
inline constexpr UINT16 kStrStartEnterSetup = 1400;
inline constexpr UINT16 kStrStartLeave = 1401;
inline constexpr UINT16 kStrStartShell = 1402;
inline constexpr UINT16 kStrStartBootPage = 1403;
inline constexpr UINT16 kStrStartBbsPage = 1404;
inline constexpr UINT16 kStrNoBootableDevice = 1405;
inline constexpr UINT16 kStrBack = 1406;
inline constexpr UINT16 kStrBootPageHint = 1407;
inline constexpr UINT16 kStrBbsPageHint = 1408;

// The pages lie on the frame's background picture.
inline constexpr UINT16 kBootPageBackgroundPicture = gui_images::kFrameBackground;
constexpr attribute_table::Attr BootPagePictureSet() {
  return attribute_table::PictureSet(gGuiImageSetGuid);
}

// The drag lists run across (Start page) or down (Boot page).
inline constexpr INT32 CDragListAxisHorizontal = static_cast<INT32>(CDragListContainer::kAxisHorizontal);
inline constexpr INT32 CDragListAxisVertical = static_cast<INT32>(CDragListContainer::kAxisVertical);

// The Start page takes typed input through the overlay and is refreshed with the pre-built pages.
inline constexpr UINTN kStartPageOverlaySlot = 3;
inline constexpr UINTN kStartPagePrebuiltSlot = 0;
inline constexpr UINTN kBootPagePrebuiltSlot = 1;
inline constexpr UINTN kBbsPagePrebuiltSlot = 2;
