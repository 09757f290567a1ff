// A typed way to write the build-time attribute tables: each attribute is a call that names it and
// checks its value's kind, an item's run is Item(key, attributes...), and a table is
// AttributeTable(runs...). Everything is constexpr, so the tables stay constant data:
//
//   constexpr auto kTab = Item(ItemKey::Tab, Height(theme::kTabHeight), FontSize(theme::kFontBody),
//                              TextColor(theme::Text), FocusedFill(theme::Accent), Focusable(true));
//   constexpr auto kTable = AttributeTable(kTab, kSave);
//
// Widget classes write their own ids with Attribute(id, value) beside their code.
#pragma once

#include <array>
#include <cstddef>

#include "gui/toolkit/attributes.h"
#include "uefi/base.h"

namespace attribute_table {

// One attribute: its id and value bytes as the row stores them.
struct Attr {
  UINT32 id = 0;
  UINT8 value[16] = {};
};

constexpr Attr Number(UINT32 id, UINT32 value) {
  Attr a;
  a.id = id;
  for (int i = 0; i < 4; ++i) a.value[i] = static_cast<UINT8>(value >> (8 * i));
  return a;
}

// A GUID in its stored byte order.
constexpr Attr Guid(UINT32 id, const EFI_GUID &guid) {
  Attr a;
  a.id = id;
  for (int i = 0; i < 4; ++i) a.value[i] = static_cast<UINT8>(guid.Data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) a.value[4 + i] = static_cast<UINT8>(guid.Data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) a.value[6 + i] = static_cast<UINT8>(guid.Data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) a.value[8 + i] = guid.Data4[i];
  return a;
}

constexpr Attr Attribute(UINT32 id, UINT32 value) {
  return Number(id, value);
}

// --- The control base's attributes -------------------------------------------------------------
constexpr Attr X(INT32 v) {
  return Number(ATTR_X, static_cast<UINT32>(v));
}
constexpr Attr Y(INT32 v) {
  return Number(ATTR_Y, static_cast<UINT32>(v));
}
constexpr Attr Width(INT32 v) {
  return Number(ATTR_WIDTH, static_cast<UINT32>(v));
}
constexpr Attr Height(INT32 v) {
  return Number(ATTR_HEIGHT, static_cast<UINT32>(v));
}
constexpr Attr TextColor(UINT32 argb) {
  return Number(ATTR_TEXT_COLOR, argb);
}
constexpr Attr FocusedTextColor(UINT32 argb) {
  return Number(ATTR_TEXT_COLOR_FOCUSED, argb);
}
constexpr Attr DisabledTextColor(UINT32 argb) {
  return Number(ATTR_TEXT_COLOR_DISABLED, argb);
}
constexpr Attr HoveredTextColor(UINT32 argb) {
  return Number(ATTR_TEXT_COLOR_HOVERED, argb);
}
// The x of a widget's text label inside its box (edit box, drop-down, date and time editors, button).
constexpr Attr LabelX(INT32 v) {
  return Number(333, static_cast<UINT32>(v));
}
// Where the part of a button's text after a tab starts, from the text's left (a second column).
constexpr Attr LabelTabStop(INT32 v) {
  return Number(410, static_cast<UINT32>(v));
}
constexpr Attr HoveredFocusedTextColor(UINT32 argb) {
  return Number(ATTR_TEXT_COLOR_HOVERED_FOCUSED, argb);
}
constexpr Attr HoveredFocusedFill(UINT32 argb) {
  return Number(ATTR_FILL_COLOR_HOVERED_FOCUSED, argb);
}
constexpr Attr SelectedTextColor(UINT32 argb) {
  return Number(ATTR_TEXT_COLOR_SELECTED, argb);
}
constexpr Attr Fill(UINT32 argb) {
  return Number(ATTR_FILL_COLOR, argb);
}
constexpr Attr FocusedFill(UINT32 argb) {
  return Number(ATTR_FILL_COLOR_FOCUSED, argb);
}
constexpr Attr HoveredFill(UINT32 argb) {
  return Number(ATTR_FILL_COLOR_HOVERED, argb);
}
constexpr Attr DisabledFill(UINT32 argb) {
  return Number(ATTR_FILL_COLOR_DISABLED, argb);
}
constexpr Attr FontGuid(const EFI_GUID &guid) {
  return Guid(ATTR_FONT_GUID, guid);
}
constexpr Attr FontSize(INT32 v) {
  return Number(ATTR_FONT_SIZE, static_cast<UINT32>(v));
}
constexpr Attr HorizontalInset(INT32 v) {
  return Number(ATTR_HORIZONTAL_INSET, static_cast<UINT32>(v));
}
constexpr Attr VerticalInset(INT32 v) {
  return Number(ATTR_VERTICAL_INSET, static_cast<UINT32>(v));
}
constexpr Attr Alpha(UINT8 v) {
  return Number(ATTR_ALPHA, v);
}
constexpr Attr AutoHeight(bool on) {
  return Number(ATTR_AUTO_HEIGHT, on);
}
constexpr Attr AutoWidth(bool on) {
  return Number(ATTR_AUTO_WIDTH, on);
}
constexpr Attr AutoSize(bool on) {
  return Number(ATTR_AUTO_SIZE, on);
}
constexpr Attr Focusable(bool on) {
  return Number(ATTR_FOCUSABLE, on);
}
constexpr Attr MarkLinkedEnd(bool on) {
  return Number(ATTR_MARK_LINKED_END, on);
}
constexpr Attr ShowFill(bool on) {
  return Number(ATTR_FILL_FLAG, on);
}
constexpr Attr ShowBorder(bool on) {
  return Number(ATTR_BORDER_FLAG, on);
}
constexpr Attr ShowShadow(bool on) {
  return Number(ATTR_SHADOW_FLAG, on);
}
constexpr Attr PassKeys(bool on) {
  return Number(ATTR_PASS_KEYS, on);
}
constexpr Attr Layout(int index, INT32 v) {
  return Number(ATTR_LAYOUT_FIRST + index, static_cast<UINT32>(v));
}
// The layout values that the list containers (vertical, horizontal and drag lists) read: the drag
// list's axis, where the first item starts and the gap between items.
constexpr Attr DragListAxis(INT32 axis) {
  return Layout(0, axis);
}
constexpr Attr ListStart(INT32 offset) {
  return Layout(6, offset);
}
constexpr Attr ListSpacing(INT32 gap) {
  return Layout(7, gap);
}
// Box colours by look: normal, focused, disabled, hovered, hovered and focused.
constexpr Attr Border(UINT32 argb) {
  return Number(ATTR_BORDER_NORMAL, argb);
}
constexpr Attr FocusedBorder(UINT32 argb) {
  return Number(ATTR_BORDER_FOCUSED, argb);
}
constexpr Attr DisabledBorder(UINT32 argb) {
  return Number(ATTR_BORDER_DISABLED, argb);
}
constexpr Attr HoveredBorder(UINT32 argb) {
  return Number(ATTR_BORDER_HOVERED, argb);
}
constexpr Attr BoxFill(UINT32 argb) {
  return Number(ATTR_FILL_NORMAL, argb);
}
constexpr Attr FocusedBoxFill(UINT32 argb) {
  return Number(ATTR_FILL_FOCUSED, argb);
}
constexpr Attr DisabledBoxFill(UINT32 argb) {
  return Number(ATTR_FILL_DISABLED, argb);
}
constexpr Attr HoveredBoxFill(UINT32 argb) {
  return Number(ATTR_FILL_HOVERED, argb);
}
constexpr Attr HoveredFocusedBoxFill(UINT32 argb) {
  return Number(ATTR_FILL_HOVERED_FOCUSED, argb);
}
// A picture of the normal look from a set: the id row comes last, so the picture shows at once.
constexpr Attr PictureSet(const EFI_GUID &set) {
  return Guid(ATTR_IMAGE_SET_NORMAL, set);
}
constexpr Attr Picture(UINT16 id) {
  return Number(ATTR_IMAGE_ID_NORMAL, id);
}

// One item's run: its rows and the row that ends it.
template <size_t N>
struct AttributeRun {
  std::array<ATTRIBUTE_ROW, N + 1> rows{};
};

// Every run opens with the look under a resting pointer while the item has the focus: a widget keeps
// the colours it shows when that look gives none, so a focus arriving under the pointer would put
// the hovered text colour on the focused fill (light text on the accent). Unless the run gives them
// itself (its own rows come later and win), they are the focused text colour and fill, or 0 (none).
inline constexpr size_t kLookDefaultRows = 2;

constexpr UINT32 NumberIn(const Attr &a) {
  return static_cast<UINT32>(a.value[0]) | static_cast<UINT32>(a.value[1]) << 8 |
         static_cast<UINT32>(a.value[2]) << 16 | static_cast<UINT32>(a.value[3]) << 24;
}

template <size_t N>
constexpr std::array<Attr, kLookDefaultRows> LookDefaults(const Attr (&list)[N]) {
  UINT32 text = 0, fill = 0;
  for (const Attr &a : list) {
    if (a.id == ATTR_TEXT_COLOR_FOCUSED) text = NumberIn(a);
    if (a.id == ATTR_FILL_COLOR_FOCUSED) fill = NumberIn(a);
  }
  return {Number(ATTR_TEXT_COLOR_HOVERED_FOCUSED, text), Number(ATTR_FILL_COLOR_HOVERED_FOCUSED, fill)};
}

template <typename Key, typename... Attrs>
constexpr AttributeRun<kLookDefaultRows + sizeof...(Attrs)> Item(Key key, Attrs... attrs) {
  AttributeRun<kLookDefaultRows + sizeof...(Attrs)> run;
  const Attr given[] = {attrs..., Attr{}};
  const std::array<Attr, kLookDefaultRows> defaults = LookDefaults(given);
  size_t at = 0;
  auto put = [&](const Attr &a) {
    run.rows[at].ItemCode = static_cast<UINT32>(key);
    run.rows[at].AttributeId = a.id;
    for (int b = 0; b < 16; ++b) run.rows[at].Value[b] = a.value[b];
    ++at;
  };
  for (const Attr &a : defaults) put(a);
  for (size_t i = 0; i < sizeof...(Attrs); ++i) put(given[i]);
  run.rows[at].ItemCode = static_cast<UINT32>(key);
  run.rows[at].AttributeId = kAttributeEnd;
  return run;
}

// The runs one after the other, then the row with item code 0 that ends the table.
template <size_t... N>
constexpr std::array<ATTRIBUTE_ROW, ((N + 1) + ... + 1)> AttributeTable(const AttributeRun<N> &...runs) {
  std::array<ATTRIBUTE_ROW, ((N + 1) + ... + 1)> table{};
  size_t at = 0;
  auto append = [&](const auto &run) {
    for (const ATTRIBUTE_ROW &row : run.rows) table[at++] = row;
  };
  (append(runs), ...);
  return table;
}

}  // namespace attribute_table
