// What the Start, Boot and BBS menu pages and the boot menu pop-up share of their look: the string
// ids they show, the picture behind the pages, and the slots they take in the binding's tables.
#pragma once

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "gui/frontend/boot/boot_pages.h"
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

// The Boot and BBS menu pages share their frame: the background, a Back button with the page's
// title beside it at the top, and a hint line at the foot.
inline constexpr INT32 kBootPageX = 112;
inline constexpr INT32 kBootPageWidth = theme::kDesignWidth - 2 * kBootPageX;
inline constexpr INT32 kBootPageTitleY = 72;
inline constexpr INT32 kBootPageBodyY = 152;
inline constexpr INT32 kBootPageBackWidth = 120;
inline constexpr INT32 kBootPageBackHeight = 36;
inline constexpr INT32 kBootPageTitleFont = 28;
inline constexpr INT32 kBootPageHintY = 700;
inline constexpr INT32 kBootPageHintHeight = 24;

constexpr auto BootPageRootRun(UINT32 key) {
  using namespace attribute_table;
  return Item(key, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), Fill(theme::Background),
              ShowFill(true));
}
constexpr auto BootPageBackgroundRun(UINT32 key) {
  using namespace attribute_table;
  return Item(key, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), BootPagePictureSet(),
              Picture(kBootPageBackgroundPicture));
}
constexpr auto BootPageBackRun(UINT32 key) {
  using namespace attribute_table;
  return Item(key, X(kBootPageX), Y(kBootPageTitleY), Width(kBootPageBackWidth), Height(kBootPageBackHeight),
              FontSize(theme::kFontBody), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),
              BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong),
              Border(theme::BorderStrong), FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true),
              ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1), Attribute(ATTR_VERTICAL_ALIGNMENT, 1));
}
constexpr auto BootPageTitleRun(UINT32 key) {
  using namespace attribute_table;
  return Item(key, X(kBootPageX + kBootPageBackWidth + theme::Space(6)), Y(kBootPageTitleY),
              Width(kBootPageWidth - kBootPageBackWidth), Height(kBootPageBackHeight), FontSize(kBootPageTitleFont),
              TextColor(theme::Text));
}
constexpr auto BootPageHintRun(UINT32 key) {
  using namespace attribute_table;
  return Item(key, X(kBootPageX), Y(kBootPageHintY), Width(kBootPageWidth), Height(kBootPageHintHeight),
              FontSize(theme::kFontSmall), TextColor(theme::TextMuted));
}

// The drag lists run across (Start page) or down (Boot page).
inline constexpr INT32 CDragListAxisHorizontal = static_cast<INT32>(CDragListContainer::kAxisHorizontal);
inline constexpr INT32 CDragListAxisVertical = static_cast<INT32>(CDragListContainer::kAxisVertical);

// The Start page takes typed input through the overlay and is refreshed with the pre-built pages.
inline constexpr UINTN kStartPageOverlaySlot = 3;
inline constexpr UINTN kStartPagePrebuiltSlot = 0;
inline constexpr UINTN kBootPagePrebuiltSlot = 1;
inline constexpr UINTN kBbsPagePrebuiltSlot = 2;

// A row of the Boot and BBS menu pages: a button with its device's icon left of the name, the icon
// dark on the focused row's accent fill.
inline constexpr INT32 kDeviceRowHeight = theme::Space(11);
inline constexpr UINT32 kAttrIconSize = 350;
inline constexpr UINT32 kAttrIconMode = 352;
inline constexpr UINT32 kIconLeft = 1;
inline constexpr INT32 kDeviceIconSize = 24;

constexpr UINT16 DeviceIcon(UINT32 deviceClass, bool focused) {
  switch (deviceClass) {
    case kBootClassFloppy:
      return focused ? gui_images::kBootFloppyFocused : gui_images::kBootFloppy;
    case kBootClassCdrom:
      return focused ? gui_images::kBootCdFocused : gui_images::kBootCd;
    case kBootClassUsb:
      return focused ? gui_images::kBootUsbFocused : gui_images::kBootUsb;
    default:
      return focused ? gui_images::kBootDiskFocused : gui_images::kBootDisk;
  }
}

constexpr auto DeviceRowRun(UINT32 key, UINT32 deviceClass, INT32 width) {
  using namespace attribute_table;
  const UINT16 icon = DeviceIcon(deviceClass, false);
  const UINT16 focusedIcon = DeviceIcon(deviceClass, true);
  return Item(key, Guid(ATTR_ICON_SET_FIRST, gGuiImageSetGuid), Number(ATTR_ICON_ID_FIRST, icon),
              Guid(ATTR_ICON_SET_FIRST + 1, gGuiImageSetGuid), Number(ATTR_ICON_ID_FIRST + 1, focusedIcon),
              Guid(ATTR_ICON_SET_FIRST + 2, gGuiImageSetGuid), Number(ATTR_ICON_ID_FIRST + 2, icon),
              Number(kAttrIconSize, kDeviceIconSize), Number(kAttrIconMode, kIconLeft), Width(width),
              Height(kDeviceRowHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
              FocusedTextColor(theme::TextOnAccent), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),
              HoveredBoxFill(theme::BorderStrong), Border(theme::Border), FocusedBorder(theme::Accent),
              HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true), HorizontalInset(theme::Space(4)),
              Attribute(ATTR_CLASS_VALUE, 1));
}
