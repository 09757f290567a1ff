// The theme's text contrast and the typed attribute-table notation.
#include "data/theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "data/attribute_table.h"

namespace {

double Channel(UINT32 c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(UINT32 argb) {
  return 0.2126 * Channel((argb >> 16) & 0xFF) + 0.7152 * Channel((argb >> 8) & 0xFF) + 0.0722 * Channel(argb & 0xFF);
}

double Contrast(UINT32 a, UINT32 b) {
  const double la = Luminance(a) + 0.05;
  const double lb = Luminance(b) + 0.05;
  return la > lb ? la / lb : lb / la;
}

TEST(Theme, TextKeepsItsContrastOnEverySurface) {
  const UINT32 texts[] = {theme::Text,    theme::TextMuted, theme::TextDisabled, theme::Accent,
                          theme::Warning, theme::Error,     theme::Success};
  const UINT32 surfaces[] = {theme::Background, theme::Surface, theme::SurfaceRaised};
  for (UINT32 text : texts) {
    for (UINT32 surface : surfaces) {
      EXPECT_GE(Contrast(text, surface), 4.5) << std::hex << text << " on " << surface;
    }
  }
  EXPECT_GE(Contrast(theme::TextOnAccent, theme::Accent), 4.5);
  EXPECT_EQ(theme::Accent, 0xFF1CECFEu);
  EXPECT_EQ(theme::kRowHeight % theme::kGrid, 0);
}

enum class ItemKey : UINT32 { Tab = 0x20001, Save = 0x20002 };
constexpr EFI_GUID kSet = EfiGuid("CC5840D2-D8EA-459E-BAF4-349AC710EBBE");

TEST(AttributeTable, RunsAndTablesAreTheStoredRows) {
  using namespace attribute_table;
  constexpr auto kTab = Item(ItemKey::Tab, Height(theme::kTabHeight), TextColor(theme::Accent), Focusable(true));
  constexpr auto kSave = Item(ItemKey::Save, PictureSet(kSet), Picture(2560));
  constexpr auto kTable = AttributeTable(kTab, kSave);
  constexpr size_t kOwn = kLookDefaultRows;  // each run opens with its hovered-and-focused look
  static_assert(kTable.size() == (kOwn + 4) + (kOwn + 3) + 1);
  EXPECT_EQ(kTable[kOwn].ItemCode, 0x20001u);
  EXPECT_EQ(kTable[kOwn].AttributeId, ATTR_HEIGHT);
  EXPECT_EQ(kTable[kOwn].Value[0], 32);
  // Colours are stored little-endian: FE EC 1C FF is the accent.
  EXPECT_EQ(kTable[kOwn + 1].Value[0], 0xFE);
  EXPECT_EQ(kTable[kOwn + 1].Value[3], 0xFF);
  EXPECT_EQ(kTable[kOwn + 3].AttributeId, kAttributeEnd);
  const size_t save = kOwn + 4;
  EXPECT_EQ(kTable[save].ItemCode, 0x20002u);
  EXPECT_EQ(std::memcmp(kTable[save + kOwn].Value, &kSet, sizeof(kSet)), 0);
  EXPECT_EQ(kTable[save + kOwn + 1].Value[0], 0x00);
  EXPECT_EQ(kTable[save + kOwn + 1].Value[1], 0x0A);
  EXPECT_EQ(kTable[kTable.size() - 1].ItemCode, 0u);
}

UINT32 Word(const ATTRIBUTE_ROW &row) {
  UINT32 word = 0;
  std::memcpy(&word, row.Value, sizeof(word));
  return word;
}

// The focused look also holds under a resting pointer: a focus that arrives while the pointer is over
// the item shows the focused colours, not the pointer's text on the focused fill. A run that names
// its own hovered-and-focused look keeps it (its row comes later), and a run without a focus look
// opens with colours of 0, which widgets read as none.
TEST(AttributeTable, HoveredAndFocusedLookDefaultsToTheFocusedLook) {
  using namespace attribute_table;
  constexpr auto kLink = Item(ItemKey::Tab, FocusedTextColor(theme::TextOnAccent), FocusedFill(theme::Accent),
                              HoveredTextColor(theme::Accent));
  EXPECT_EQ(kLink.rows[0].AttributeId, ATTR_TEXT_COLOR_HOVERED_FOCUSED);
  EXPECT_EQ(Word(kLink.rows[0]), theme::TextOnAccent);
  EXPECT_EQ(kLink.rows[1].AttributeId, ATTR_FILL_COLOR_HOVERED_FOCUSED);
  EXPECT_EQ(Word(kLink.rows[1]), theme::Accent);
  EXPECT_GE(Contrast(Word(kLink.rows[0]), Word(kLink.rows[1])), 4.5);

  constexpr auto kOwnLook = Item(ItemKey::Tab, FocusedFill(theme::Accent), HoveredFocusedFill(theme::AccentDim));
  EXPECT_EQ(Word(kOwnLook.rows[1]), theme::Accent);
  EXPECT_EQ(kOwnLook.rows[3].AttributeId, ATTR_FILL_COLOR_HOVERED_FOCUSED);
  EXPECT_EQ(Word(kOwnLook.rows[3]), theme::AccentDim);

  constexpr auto kPlain = Item(ItemKey::Save, TextColor(theme::Text));
  EXPECT_EQ(Word(kPlain.rows[0]), 0u);
  EXPECT_EQ(Word(kPlain.rows[1]), 0u);
}

}  // namespace
