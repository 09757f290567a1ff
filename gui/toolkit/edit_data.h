// The edit-style data records: what a widget's SetData receives beside its edit style (text
// limits, option lists, number ranges) and the order-list value of the order widgets. The item
// binding builds them; edit boxes, list boxes, drop-downs and order lists read them. One struct per
// record, so that writer and readers agree on every offset.
#pragma once

#include <cstddef>

#include "gui/toolkit/value_text.h"
#include "uefi/base.h"

inline constexpr UINT32 EDIT_STYLE_OPTION_ENTRY = 203;
inline constexpr UINT32 EDIT_STYLE_INT16 = 205;
inline constexpr UINT32 EDIT_STYLE_INT32 = 206;
inline constexpr UINT32 EDIT_STYLE_UINT16 = 209;
inline constexpr UINT32 EDIT_STYLE_UINT32 = 210;
// The message box's text node.
inline constexpr UINT32 EDIT_STYLE_MESSAGE_TEXT = 212;

// 201: the length limits of a string or password, or a front-end number's limits.
struct EDIT_RANGE_DATA {
  UINT32 Style;  // EDIT_STYLE_PLAIN
  UINT16 Minimum;
  UINT16 Maximum;
};
static_assert(sizeof(EDIT_RANGE_DATA) == 8 && offsetof(EDIT_RANGE_DATA, Maximum) == 6);

// 203: one entry of an option list.
struct EDIT_OPTION_ENTRY {
  UINT32 Style;  // EDIT_STYLE_OPTION_ENTRY
  UINT8 Selected;
  UINT32 DisplayStyle;  // DISPLAY_STYLE_TEXT
  CHAR16 *Text;         // null: the option has no text
};
static_assert(sizeof(EDIT_OPTION_ENTRY) == 24 && offsetof(EDIT_OPTION_ENTRY, DisplayStyle) == 8 &&
              offsetof(EDIT_OPTION_ENTRY, Text) == 16);

// 202: an option list. The count is carried whole (a list of more than 255 options keeps them all).
// Entries, the entry texts and the title live in one pool block: the control base's release of a
// 202 record frees that block as the record's option buffer, then the record.
struct EDIT_OPTION_LIST_DATA {
  UINT32 Style;  // EDIT_STYLE_OPTION_LIST
  UINT32 Count;
  EDIT_OPTION_ENTRY *Entries;
  CHAR16 *Title;  // null: no title
};
static_assert(sizeof(EDIT_OPTION_LIST_DATA) == 24);
static_assert(offsetof(EDIT_OPTION_LIST_DATA, Count) == 4 && offsetof(EDIT_OPTION_LIST_DATA, Entries) == 8);
static_assert(offsetof(EDIT_OPTION_LIST_DATA, Entries) == offsetof(EDIT_OPTION_LIST, Options),
              "the control base frees the entries block as the option buffer");

// 204-211: a number's range, step and display format (kNumberFormat*). The step has the width of
// the number, so no step is cut short.
template <typename T>
struct EDIT_NUMBER_DATA {
  UINT32 Style;
  T Minimum;
  T Maximum;
  T Step;
  UINT8 Format;
};
using EDIT_NUMBER8_DATA = EDIT_NUMBER_DATA<UINT8>;    // 204, 208
using EDIT_NUMBER16_DATA = EDIT_NUMBER_DATA<UINT16>;  // 205, 209
using EDIT_NUMBER32_DATA = EDIT_NUMBER_DATA<UINT32>;  // 206, 210
using EDIT_NUMBER64_DATA = EDIT_NUMBER_DATA<UINT64>;  // 207, 211
static_assert(offsetof(EDIT_NUMBER16_DATA, Step) == 8 && offsetof(EDIT_NUMBER16_DATA, Format) == 10);
static_assert(offsetof(EDIT_NUMBER64_DATA, Minimum) == 8 && offsetof(EDIT_NUMBER64_DATA, Format) == 32);

// An order list as a widget value (kind 202): Count 16-bit entries. The entries follow the record
// in the same pool block, so the value is released as one allocation.
struct ORDER_LIST_VALUE {
  UINT32 Kind;  // EDIT_STYLE_OPTION_LIST
  UINT32 Count;
  UINT16 *Entries;
};
static_assert(sizeof(ORDER_LIST_VALUE) == 16 && offsetof(ORDER_LIST_VALUE, Entries) == 8);
