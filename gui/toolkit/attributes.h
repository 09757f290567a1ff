// Widget attributes: the rows of the build-time attribute tables, the run-time list a widget's
// ApplyAttributes walks, and the ids the control base reads. Widget classes name their own ids
// beside their code; every id has one name here or there.
#pragma once

#include <cstddef>

#include "uefi/base.h"

// One row of a build-time table. A run of rows per item code ends with attribute id 0; a row with
// item code 0 ends the table. The value is a number, colour (0xAARRGGBB, little-endian) or GUID.
struct ATTRIBUTE_ROW {
  UINT32 ItemCode;
  UINT32 AttributeId;
  UINT8 Value[16];
};
static_assert(sizeof(ATTRIBUTE_ROW) == 24);
static_assert(offsetof(ATTRIBUTE_ROW, AttributeId) == 4 && offsetof(ATTRIBUTE_ROW, Value) == 8);

// The run-time list handed to ApplyAttributes: one node per row, in row order, holding Length value
// bytes. Readers take a value by the node's length and never read past it.
struct ATTRIBUTE_NODE {
  UINT32 Id;
  UINT16 Length;
  ATTRIBUTE_NODE *Next;
  UINT8 Value[16];
};

inline constexpr UINT32 kAttributeEnd = 0;

// Geometry of the main element.
inline constexpr UINT32 ATTR_X = 301;
inline constexpr UINT32 ATTR_Y = 302;
inline constexpr UINT32 ATTR_WIDTH = 303;
inline constexpr UINT32 ATTR_HEIGHT = 304;
// Colours and text.
inline constexpr UINT32 ATTR_TEXT_COLOR = 305;
inline constexpr UINT32 ATTR_FILL_COLOR = 306;
inline constexpr UINT32 ATTR_BUFFER = 308;
inline constexpr UINT32 ATTR_FONT_GUID = 309;
inline constexpr UINT32 ATTR_FONT_SIZE = 310;
inline constexpr UINT32 ATTR_CLASS_VALUE = 312;  // read by each class in its own way
inline constexpr UINT32 ATTR_IMAGE_GUID_NORMAL = 313;
inline constexpr UINT32 ATTR_TEXT_COLOR_FOCUSED = 314;
inline constexpr UINT32 ATTR_TEXT_COLOR_DISABLED = 315;
inline constexpr UINT32 ATTR_TEXT_COLOR_HOVERED = 316;
inline constexpr UINT32 ATTR_TEXT_COLOR_HOVERED_FOCUSED = 317;
inline constexpr UINT32 ATTR_HORIZONTAL_INSET = 322;
inline constexpr UINT32 ATTR_VERTICAL_INSET = 323;
inline constexpr UINT32 ATTR_IMAGE_GUID_FOCUSED = 324;
inline constexpr UINT32 ATTR_IMAGE_GUID_HOVERED = 326;
inline constexpr UINT32 ATTR_IMAGE_GUID_HOVERED_FOCUSED = 327;
inline constexpr UINT32 ATTR_VERTICAL_ALIGNMENT = 328;  // of the text in its label: 0 top, 1 middle, 2 bottom
inline constexpr UINT32 ATTR_ALPHA = 329;
// The text-sizing flags are the element's auto-size flags.
inline constexpr UINT32 ATTR_AUTO_HEIGHT = 330;
inline constexpr UINT32 ATTR_AUTO_WIDTH = 331;
inline constexpr UINT32 ATTR_AUTO_SIZE = 332;
inline constexpr UINT32 ATTR_FOCUSABLE = 335;
inline constexpr UINT32 ATTR_FILL_COLOR_FOCUSED = 336;
inline constexpr UINT32 ATTR_FILL_COLOR_HOVERED = 337;
inline constexpr UINT32 ATTR_FILL_COLOR_HOVERED_FOCUSED = 338;
inline constexpr UINT32 ATTR_FILL_COLOR_DISABLED = 339;
// Layout values of containers, 340 to 347.
inline constexpr UINT32 ATTR_LAYOUT_FIRST = 340;
inline constexpr UINT32 ATTR_LAYOUT_LAST = 347;
inline constexpr UINT32 ATTR_MARK_LINKED_END = 366;
// Picture slots: set GUIDs and ids of the looks normal, focused, hovered, hovered and focused.
inline constexpr UINT32 ATTR_IMAGE_SET_NORMAL = 367;
inline constexpr UINT32 ATTR_IMAGE_SET_FOCUSED = 368;
inline constexpr UINT32 ATTR_IMAGE_SET_HOVERED = 370;
inline constexpr UINT32 ATTR_IMAGE_SET_HOVERED_FOCUSED = 371;
inline constexpr UINT32 ATTR_IMAGE_ID_NORMAL = 372;
inline constexpr UINT32 ATTR_IMAGE_ID_FOCUSED = 373;
inline constexpr UINT32 ATTR_IMAGE_ID_HOVERED = 375;
inline constexpr UINT32 ATTR_IMAGE_ID_HOVERED_FOCUSED = 376;
// Icon slots: set GUIDs 377-381 and ids 382-386 of the looks normal, focused, hovered, hovered and
// focused, disabled.
inline constexpr UINT32 ATTR_ICON_SET_FIRST = 377;
inline constexpr UINT32 ATTR_ICON_SET_LAST = 381;
inline constexpr UINT32 ATTR_ICON_ID_FIRST = 382;
inline constexpr UINT32 ATTR_ICON_ID_LAST = 386;
// Box layers of the main element.
inline constexpr UINT32 ATTR_FILL_FLAG = 393;
inline constexpr UINT32 ATTR_BORDER_FLAG = 394;
inline constexpr UINT32 ATTR_SHADOW_FLAG = 395;
inline constexpr UINT32 ATTR_PASS_KEYS = 409;
// State box colours: borders of the looks normal, focused, disabled, hovered, hovered and focused,
// then fills in the same order.
inline constexpr UINT32 ATTR_BORDER_NORMAL = 1000;
inline constexpr UINT32 ATTR_BORDER_FOCUSED = 1001;
inline constexpr UINT32 ATTR_BORDER_DISABLED = 1002;
inline constexpr UINT32 ATTR_BORDER_HOVERED = 1003;
inline constexpr UINT32 ATTR_BORDER_HOVERED_FOCUSED = 1004;
inline constexpr UINT32 ATTR_FILL_NORMAL = 1005;
inline constexpr UINT32 ATTR_FILL_FOCUSED = 1006;
inline constexpr UINT32 ATTR_FILL_DISABLED = 1007;
inline constexpr UINT32 ATTR_FILL_HOVERED = 1008;
inline constexpr UINT32 ATTR_FILL_HOVERED_FOCUSED = 1009;
inline constexpr UINT32 ATTR_TEXT_COLOR_SELECTED = 1024;
