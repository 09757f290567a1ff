// The runs the centred pop-ups share: the scrim that dims the page, the raised panel with its
// accent line along the top edge, and the push buttons of the panel's bottom row.
#pragma once

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "uefi/base.h"

namespace popup_look {

inline constexpr INT32 kButtonWidth = 130;
inline constexpr INT32 kButtonHeight = 35;
inline constexpr INT32 kAccentHeight = 2;

template <typename K>
constexpr auto ScrimRun(K key) {
  using namespace attribute_table;
  return Item(key, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), Fill(theme::Scrim),
              ShowFill(true));
}

template <typename K>
constexpr auto PanelRun(K key, INT32 x, INT32 y, INT32 width, INT32 height) {
  using namespace attribute_table;
  return Item(key, X(x), Y(y), Width(width), Height(height), Fill(theme::SurfaceRaised), ShowFill(true));
}

template <typename K>
constexpr auto AccentRun(K key, INT32 x, INT32 y, INT32 width) {
  using namespace attribute_table;
  return Item(key, X(x), Y(y), Width(width), Height(kAccentHeight), Fill(theme::Accent), ShowFill(true));
}

// Raised at rest, the accent under the focus, the strong border under the pointer.
template <typename K>
constexpr auto ButtonRun(K key, INT32 x, INT32 y) {
  using namespace attribute_table;
  return Item(key, X(x), Y(y), Width(kButtonWidth), Height(kButtonHeight), FontSize(theme::kFontBody),
              TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), BoxFill(theme::SurfaceRaised),
              FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong),
              FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true),
              Attribute(ATTR_CLASS_VALUE, 1), Attribute(ATTR_VERTICAL_ALIGNMENT, 1));
}

}  // namespace popup_look
