// CIconTextItem (control type 1022): a row with a background, an optional icon before or after its
// text, and an action icon at the right end shown while the pointer is over the row. The My
// Favorite list is made of them: the third button, F4 or Activate open the row (result word 3), a
// click on the action area or Delete is the row's action (result word 0).
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/text_label.h"
#include "runtime/memory.h"
#include "uefi/base.h"

inline constexpr UINT32 ATTR_ITEM_LABEL_VERTICAL_ALIGNMENT = ATTR_VERTICAL_ALIGNMENT;
inline constexpr UINT32 ATTR_ITEM_LABEL_X = 333;
inline constexpr UINT32 ATTR_BACKGROUND_AUTO_SIZE = 349;
inline constexpr UINT32 ATTR_ICON_SIZE = 350;
inline constexpr UINT32 ATTR_ITEM_WIDTH = 351;
inline constexpr UINT32 ATTR_ICON_LAYOUT = 352;
inline constexpr UINT32 ATTR_ITEM_BYTE_392 = 392;
inline constexpr UINT32 ATTR_FOCUSED_LABEL_FILL = 397;
inline constexpr UINT32 ATTR_ROW_ACTION_ICON = 604;
inline constexpr UINT32 ATTR_ROW_ACTION_ICON_HOVERED = 605;

// Icon layouts (attribute 352).
inline constexpr UINT8 kIconBeforeText = 1;
inline constexpr UINT8 kIconAfterText = 2;

// The looks the item chooses among, in order of precedence.
enum class ItemLook { kDisabled, kHoveredFocused, kHovered, kFocused, kMarked, kNormal };

class CIconTextItem : public CControl {
 public:
  static constexpr INT32 kDesignFontSize = 20;
  static constexpr UINT32 kLabelColour = kUndressedText;
  static constexpr INT32 kDefaultItemWidth = 200;
  static constexpr INT32 kActionIconSize = 10;
  static constexpr INT32 kIconGap = 5;
  static constexpr INT32 kIconMargin = 2;
  static constexpr INT32 kActionZone = 23;  // a click this far from the right is the action
  static constexpr UINT8 kMarkedBackgroundAlpha = 100;
  static constexpr UINT32 kMarkedFillAlpha = 0x14;

  explicit CIconTextItem(CElement *parent);

  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnThirdButton(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void SyncMarked() override;
  void Activate() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return background_; }
  void UpdateStateVisuals() override;

  ItemLook Look();
  CTextLabel *Label() const { return label_; }
  const CHAR16 *Text() const { return text_.get(); }
  CElement *Background() const { return background_; }
  CElement *Icon() const { return icon_; }
  CElement *ActionIcon() const { return actionIcon_; }
  bool HasActionIcon() const { return hasActionIcon_; }
  bool PointerOverActionIcon() const { return overActionIcon_; }

 private:
  bool InHoverArea(int32_t x, int32_t y) const;
  bool InClickArea(int32_t x, int32_t y) const;
  bool Inactive() { return GetState() != kControlNormal; }
  void ShowIcon(int slot);
  void PlaceActionIcon();

  PoolPtr<CHAR16> text_;
  CTextLabel *label_ = nullptr;     // its element is the background's child
  CElement *background_ = nullptr;  // under the content element
  CElement *icon_ = nullptr;
  CElement *actionIcon_ = nullptr;
  UINT8 layoutMode_ = 0;
  INT32 itemWidth_ = kDefaultItemWidth;
  UINT8 byte392_ = 0;
  UINT32 focusedLabelFill_ = 0;
  UINT32 labelFill_ = 0;
  UINT8 backgroundAlpha_ = 255;
  UINT16 actionIconId_ = 0;
  UINT16 actionIconHoveredId_ = 0;
  bool hasActionIcon_ = false;
  bool overActionIcon_ = false;
};
