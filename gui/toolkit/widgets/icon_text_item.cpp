// The icon-and-text item: its looks by state, its layout and its two activations.
#include "gui/toolkit/widgets/icon_text_item.h"

#include "frontend.h"
#include "gfx/color.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "uefi/console.h"

namespace {

// The action icon's hover area, from the content's right edge and around its middle.
constexpr INT32 kHoverLeft = 15;
constexpr INT32 kHoverRight = 5;
constexpr INT32 kHoverAbove = 5;
constexpr INT32 kHoverBelow = 10;

}  // namespace

CIconTextItem::CIconTextItem(CElement *parent) : CControl(parent) {
  background_ = new CElement(content_);
  icon_ = new CElement(content_);
  actionIcon_ = new CElement(content_);
  label_ = new CTextLabel(background_);
  label_->Release();  // its element holds it
  label_->fontSize = Scaled(kDesignFontSize, gScaleY);
  label_->horizontalAlignment = kAlignCenter;
  CElement *text = label_->GetElement();
  text->SetForeColour(kLabelColour);
  text->SetAutoSize(true);
  text->SetAutoHeight(true);
  backgroundAlpha_ = background_->GetAlpha();
  GetElement()->SetFocusable(true);
}

// --- Attributes, value and state -----------------------------------------------------------------

void CIconTextItem::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *text = label_->GetElement();
  CElement *main = GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const UINT32 number = AttributeNumber(*node);
    const auto value = static_cast<INT32>(number);
    switch (node->Id) {
      case ATTR_CLASS_VALUE:
        text->SetHorizontalAlignment(static_cast<UINT8>(number));
        break;
      case ATTR_ITEM_LABEL_VERTICAL_ALIGNMENT:
        text->SetVerticalAlignment(static_cast<UINT8>(number));
        break;
      case ATTR_AUTO_HEIGHT:
        text->SetAutoHeight(AttributeFlag(*node));
        break;
      case ATTR_AUTO_SIZE:
        text->SetAutoSize(AttributeFlag(*node));
        break;
      case ATTR_ITEM_LABEL_X:
        text->SetX(value);
        break;
      case ATTR_BACKGROUND_AUTO_SIZE:
        background_->SetAutoSize(AttributeFlag(*node));
        break;
      case ATTR_ICON_SIZE:
        icon_->SetWidth(value);
        icon_->SetHeight(value);
        break;
      case ATTR_ITEM_WIDTH:
        itemWidth_ = value;
        main->SetWidth(value);
        break;
      case ATTR_ICON_LAYOUT:
        layoutMode_ = static_cast<UINT8>(number);
        break;
      case ATTR_ITEM_BYTE_392:
        byte392_ = static_cast<UINT8>(number);
        break;
      case ATTR_FOCUSED_LABEL_FILL:
        focusedLabelFill_ = number;
        break;
      case ATTR_ROW_ACTION_ICON:
        actionIconId_ = static_cast<UINT16>(number);
        break;
      case ATTR_ROW_ACTION_ICON_HOVERED:
        actionIconHoveredId_ = static_cast<UINT16>(number);
        actionIcon_->SetWidth(kActionIconSize);
        actionIcon_->SetHeight(kActionIconSize);
        break;
      default:
        break;
    }
  }
  hasActionIcon_ = actionIconId_ != 0 && actionIconHoveredId_ != 0;
  NoteLookPictures();
  GiveLabelFont(*label_);
  if (mainFill == 0) mainFill = main->GetFillColour();
  if (labelFill_ == 0) labelFill_ = text->GetFillColour();
  backgroundAlpha_ = background_->GetAlpha();
  text->SetWidth(main->GetWidth());
  text->SetHeight(main->GetHeight());
}

void CIconTextItem::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  if (Value() == nullptr) return;
  PoolPtr<CHAR16> text =
      ValueTextFormatter({static_cast<const UINT8 *>(Value()), ValueSize()}, displayStyle, kNumberFormatSignedDecimal);
  CElement *main = GetElement();
  CElement *labelElement = label_->GetElement();
  const bool sizesItself = background_->GetAutoSize();
  const auto show = [&] { label_->SetText(text.get(), static_cast<INT32>(TextChars(text.get()))); };
  if ((layoutMode_ == kIconBeforeText || layoutMode_ == kIconAfterText) && sizesItself) {
    labelElement->SetWidth(itemWidth_);
    show();
    if (HasIconIds()) {
      main->SetWidth(labelElement->GetWidth() + icon_->GetWidth() + 2 * kIconMargin + kIconGap);
      PlaceIconBesideText(*main, *icon_, *background_, *labelElement, layoutMode_ == kIconBeforeText, kIconMargin,
                          kIconGap);
    } else {
      main->SetWidth(labelElement->GetWidth());
    }
  } else if (sizesItself) {
    labelElement->SetWidth(itemWidth_);
    show();
    background_->SetWidth(labelElement->GetWidth());
    main->SetWidth(labelElement->GetWidth());
  } else {
    show();
  }
  text_ = static_cast<PoolPtr<CHAR16> &&>(text);  // the old text is freed once the label holds the new one
  PlaceActionIcon();
  main->MarkDirty();
}

void CIconTextItem::PlaceActionIcon() {
  actionIcon_->SetX(content_->GetWidth() - actionIcon_->GetWidth() - kIconGap);
  actionIcon_->SetY(content_->GetHeight() / 2 - actionIcon_->GetHeight() / 2);
}

void CIconTextItem::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state == kControlHidden) {
    GetElement()->SetVisible(false);
    return;
  }
  UpdateStateVisuals();
}

void CIconTextItem::OnWidthChanged() {
  CControl::OnWidthChanged();
  background_->SetWidth(content_->GetWidth());
  PlaceActionIcon();
}

void CIconTextItem::OnHeightChanged() {
  CControl::OnHeightChanged();
  background_->SetHeight(content_->GetHeight());
  PlaceActionIcon();
}

// --- Looks ---------------------------------------------------------------------------------------

ItemLook CIconTextItem::Look() {
  if (GetState() == kControlDisabled) return ItemLook::kDisabled;
  if (IsHovered() && IsFocused()) return ItemLook::kHoveredFocused;
  if (IsHovered()) return ItemLook::kHovered;
  if (IsFocused()) return ItemLook::kFocused;
  if (IsMarked()) return ItemLook::kMarked;
  return ItemLook::kNormal;
}

void CIconTextItem::ShowIcon(int slot) {
  if (layoutMode_ != kIconBeforeText && layoutMode_ != kIconAfterText) return;
  if (imageSlots[slot].id == 0) {
    icon_->SetShowImage(false);
    return;
  }
  icon_->SetShowImage(true);
  icon_->SetImageById(imageSlots[slot].set, imageSlots[slot].id);
}

void CIconTextItem::UpdateStateVisuals() {
  struct LookPlan {
    int picture;
    UINT32 fill;
    UINT32 text;
    bool setLabelFill;
    UINT32 labelFill;
    int icon;
  };
  const ItemLook look = Look();
  LookPlan plan = {};
  switch (look) {
    case ItemLook::kDisabled:
      plan = {kLookDisabled, mainFills[1], textColours[1], false, 0, kIconSlotDisabled};
      break;
    case ItemLook::kHoveredFocused:
      plan = {kLookHoveredFocused, mainFills[3], textColours[3], true, focusedLabelFill_, kIconSlotHovered};
      break;
    case ItemLook::kHovered:
      plan = {kLookHovered, mainFills[2], textColours[2], true, labelFill_, kIconSlotHovered};
      break;
    case ItemLook::kFocused:
      plan = {kLookFocused, mainFills[0], textColours[0], true, focusedLabelFill_, kIconSlotFocused};
      break;
    case ItemLook::kMarked:
      plan = {kLookFocused,      mainFills[0] != 0 ? gfx::WithAlpha(mainFills[0], kMarkedFillAlpha) : 0,
              textColours[0],    true,
              focusedLabelFill_, kIconSlotFocused};
      break;
    case ItemLook::kNormal:
      plan = {kLookNormal, mainFill, textColour, true, labelFill_, kIconSlotNormal};
      break;
  }
  CElement *main = GetElement();
  if (!ShowLookPicture(*background_, plan.picture)) {
    if (look == ItemLook::kNormal) background_->SetShowImage(false);
    if (plan.fill != 0 && plan.fill != main->GetFillColour()) main->SetFillColour(plan.fill);
  }
  CElement *text = label_->GetElement();
  if (plan.text != 0 && plan.text != text->GetForeColour()) text->SetForeColour(plan.text);
  if (plan.setLabelFill && plan.labelFill != text->GetFillColour()) text->SetFillColour(plan.labelFill);
  const UINT8 alpha = look == ItemLook::kMarked ? kMarkedBackgroundAlpha : backgroundAlpha_;
  if (background_->GetAlpha() != alpha) background_->SetAlpha(alpha);
  ShowIcon(plan.icon);
  if (look == ItemLook::kHovered || look == ItemLook::kHoveredFocused) {
    if (hasActionIcon_) {
      actionIcon_->SetShowImage(true);
      actionIcon_->SetImageById(imageSlots[kIconSlotHovered].set,
                                overActionIcon_ ? actionIconHoveredId_ : actionIconId_);
    }
  } else if (look != ItemLook::kDisabled) {
    actionIcon_->SetShowImage(false);
  }
  main->MarkDirty();
}

void CIconTextItem::SyncMarked() {
  CControl::SyncMarked();
  UpdateStateVisuals();
}

// --- Pointer, keys and focus ---------------------------------------------------------------------

bool CIconTextItem::InHoverArea(int32_t x, int32_t y) const {
  const INT32 width = content_->GetWidth();
  const INT32 middle = content_->GetHeight() / 2;
  x -= content_->GetX();
  y -= content_->GetY();
  return x > width - kHoverLeft && x <= width - kHoverRight && y > middle - kHoverAbove && y <= middle + kHoverBelow;
}

bool CIconTextItem::InClickArea(int32_t x, int32_t y) const {
  const INT32 width = content_->GetWidth();
  x -= content_->GetX();
  y -= content_->GetY();
  return x > width - kActionZone && x <= width && y > 0 && y <= content_->GetHeight();
}

void CIconTextItem::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (Inactive()) return;
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  const bool over = InHoverArea(x, y);
  const bool changed = over != overActionIcon_;
  overActionIcon_ = over;
  if (!changed && IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
  if (Ref<CElement> up = Ref<CElement>::Share(GetElement()->GetParent())) up->PointerHover(x, y, flags, hit);
}

void CIconTextItem::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (Inactive()) return;
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CControl::OnPointerLeave(x, y, flags, hit);
  overActionIcon_ = false;
  UpdateStateVisuals();
  if (Ref<CElement> up = Ref<CElement>::Share(GetElement()->GetParent())) up->PointerLeave(x, y, flags, hit);
}

void CIconTextItem::OnClick(int32_t x, int32_t y, UINT32, CElement *) {
  if (Inactive() || !InClickArea(x, y)) return;
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  SendActivation(*this, kActivateAction);
}

void CIconTextItem::OnThirdButton(int32_t x, int32_t y, UINT32, CElement *) {
  if (Inactive()) return;
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  if (!InClickArea(x, y)) SendActivation(*this, kActivateOpen);
  UpdateStateVisuals();
}

// Enter does nothing on a row; F4 opens it and Delete is its action, reported as used either way.
bool CIconTextItem::OnKey(UINT32 action) {
  if (action == ACTION_SELECT) return true;
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  const UINT16 scan = GetLastKeyScanCode();
  if (scan == SCAN_F4) {
    SendActivation(*this, kActivateOpen);
    return true;
  }
  if (scan == SCAN_DELETE) {
    SendActivation(*this, kActivateAction);
    return true;
  }
  return CControl::OnKey(action);
}

void CIconTextItem::Activate() {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  SendActivation(*this, kActivateOpen);
  UpdateStateVisuals();
}

void CIconTextItem::OnFocus() {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CIconTextItem::OnBlur() {
  Ref<CElement> hold = Ref<CElement>::Share(GetElement());
  CControl::OnBlur();
  overActionIcon_ = false;
  UpdateStateVisuals();
}
