// Notification codes that travel between widgets, containers and pages (a view's Notify). Key
// notifications come from a control's navigation keys; focus and hover ones from its handlers.
#pragma once

#include "uefi/base.h"

// An item's place among its siblings changed: the layout of the element that holds it relinks them.
inline constexpr UINT32 NOTIFY_REORDERED = 3;
inline constexpr UINT32 NOTIFY_NAV_LEFT = 0x9006;
inline constexpr UINT32 NOTIFY_NAV_RIGHT = 0x9007;
inline constexpr UINT32 NOTIFY_NAV_UP = 0x9008;
inline constexpr UINT32 NOTIFY_NAV_DOWN = 0x9009;
// Sent by pages: bring the item named by gFocusedControlElement into view.
inline constexpr UINT32 NOTIFY_SHOW_ITEM = 0x900C;
inline constexpr UINT32 NOTIFY_NAV_TAB = 0x900D;
inline constexpr UINT32 NOTIFY_COLLAPSE = 0x900E;
inline constexpr UINT32 NOTIFY_EXPAND = 0x900F;
inline constexpr UINT32 NOTIFY_PAGE_UP = 0x9010;
inline constexpr UINT32 NOTIFY_PAGE_DOWN = 0x9011;
inline constexpr UINT32 NOTIFY_HOME = 0x9012;
inline constexpr UINT32 NOTIFY_END = 0x9013;

inline constexpr UINT32 NOTIFY_FOCUS_IN = 0x10001;
inline constexpr UINT32 NOTIFY_FOCUS_OUT = 0x10002;
inline constexpr UINT32 NOTIFY_HOVER_ENTER = 0x10003;
inline constexpr UINT32 NOTIFY_HOVER_LEAVE = 0x10004;
