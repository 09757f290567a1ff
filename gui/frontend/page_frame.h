// The frame the full-screen tool pages share (the update tool's page and the user profile page): a
// title with an accent mark on the left, an accent rule under it, and a framed surface below that
// fills the rest of the screen inside the page margin.
#pragma once

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "uefi/base.h"

namespace page_frame {

inline constexpr INT32 kMargin = theme::kPageMargin;
inline constexpr INT32 kInnerX = kMargin + theme::Space(5);
inline constexpr INT32 kInnerWidth = theme::kDesignWidth - 2 * kInnerX;
inline constexpr INT32 kTitleY = theme::Space(4);
inline constexpr INT32 kRuleY = theme::Space(16);
inline constexpr INT32 kFrameY = kRuleY + theme::Space(3);
inline constexpr INT32 kFrameHeight = theme::kDesignHeight - kFrameY - kMargin;

template <typename K>
constexpr auto RootRun(K key) {
  using namespace attribute_table;
  return Item(key, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight));
}

template <typename K>
constexpr auto BackgroundRun(K key) {
  using namespace attribute_table;
  return Item(key, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), Fill(theme::Background),
              ShowFill(true));
}

// The accent mark left of the title.
template <typename K>
constexpr auto TitleMarkRun(K key) {
  using namespace attribute_table;
  return Item(key, X(kMargin), Y(kTitleY + theme::Space(1)), Width(theme::Space(1)), Height(theme::Space(7)),
              Fill(theme::Accent), ShowFill(true));
}

template <typename K>
constexpr auto FrameRun(K key) {
  using namespace attribute_table;
  return Item(key, X(kMargin), Y(kFrameY), Width(theme::kDesignWidth - 2 * kMargin), Height(kFrameHeight),
              Fill(theme::Surface), ShowFill(true), Border(theme::Border), ShowBorder(true));
}

template <typename K>
constexpr auto RuleRun(K key) {
  using namespace attribute_table;
  return Item(key, X(kMargin), Y(kRuleY), Width(theme::kDesignWidth - 2 * kMargin), Height(1), Fill(theme::Accent),
              ShowFill(true));
}

}  // namespace page_frame
