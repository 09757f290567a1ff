// The push button.
#include "gui/toolkit/widgets/button.h"

#include <cstring>
#include <span>

#include "frontend.h"
#include "gfx/color.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/control_events.h"
#include "gui/toolkit/widgets/widget_support.h"
#include "hooks.h"

namespace {

constexpr UINT32 kAttrLabelHorizontalAlignment = 312;
constexpr UINT32 kAttrLabelVerticalAlignment = ATTR_VERTICAL_ALIGNMENT;
constexpr UINT32 kAttrFitToText = 330;
constexpr UINT32 kAttrLabelWraps = 332;
constexpr UINT32 kAttrLabelX = 333;
constexpr UINT32 kAttrPictureWraps = 349;
constexpr UINT32 kAttrIconSize = 350;
constexpr UINT32 kAttrTextWidth = 351;
constexpr UINT32 kAttrIconMode = 352;
constexpr UINT32 kAttrActivateOnFocus = 392;
constexpr UINT32 kAttrLabelBackground = 396;
constexpr UINT32 kAttrLabelBackgroundFocused = 397;
constexpr UINT32 kAttrActivateUnfocusable = 399;
constexpr UINT32 kAttrReportPointer = 401;
constexpr UINT32 kAttrFitLabel = 406;
constexpr UINT32 kAttrLabelTabStop = ATTR_BUTTON_TAB_STOP;

}  // namespace

CButton::CButton(CElement *parent) : CControl(parent), relay_(CClickRelay::Make(this, &CButton::Relayed)) {
  picture_ = CElement::Create(content_);
  icon_ = CElement::Create(content_);
  label_ = new CTextLabel(picture_);
  label_->Release();  // the creator's reference; the label's element holds the other
  label_->fontSize = Scaled(kDesignFontSize, gScaleY);
  CElement *labelElement = label_->GetElement();
  labelElement->SetForeColour(kDefaultTextColour);
  labelElement->SetAutoSize(true);
  labelElement->SetAutoHeight(true);
  pictureAlpha = picture_->GetAlpha();
  GetElement()->SetFocusable(true);
}

// The main element destroys its children, the label among them, before it lets go of this view.
CButton::~CButton() {
  relay_->Detach();
}

void CButton::Relayed(CControl *owner, UINT32) {
  static_cast<CButton *>(owner)->Fire();
}

// --- Item events ------------------------------------------------------------------------------------

bool CButton::Report(UINT32 code, UINT32 value, bool withValue) {
  if (eventHandler == nullptr || !HasItem()) return !IsDetached(*this);
  UINT32 word = value;
  return ReportItemEvent(*this, code, withValue ? &word : nullptr);
}

void CButton::Fire() {
  const bool focusable = GetElement()->GetFocusable();
  if (reportPointerAndFocus && focusable && !Report(kItemEventPointerLeft, 1, true)) return;
  if (!focusable && !activateWhenNotFocusable) return;
  Report(kItemEventActivate, 0, false);
}

void CButton::Activate() {
  Ref<CView> hold = Ref<CView>::Share(this);
  Ref<CClickRelay> relay = relay_;
  relay->Notify(0);
  if (!IsDetached(*this)) UpdateStateVisuals();
}

void CButton::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive() || activateOnFocus) return;
  Activate();
}

bool CButton::OnKey(UINT32 action) {
  if (action == ACTION_SELECT) {
    Activate();
    return true;
  }
  return CControl::OnKey(action);
}

void CButton::OnFocus() {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnFocus();
  if (IsDetached(*this)) return;
  const bool enabled = !IsInactive();
  if (activateOnFocus) {
    if (enabled) Activate();
  } else if (GetElement()->GetFocusable()) {
    if (!Report(kItemEventFocusGained, 1, true)) return;
  }
  if (!IsDetached(*this)) UpdateStateVisuals();
}

void CButton::OnBlur() {
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnBlur();
  if (IsDetached(*this)) return;
  hover_ = false;
  if (GetElement()->GetFocusable()) {
    if (reportPointerAndFocus && !Report(kItemEventPointerLeft, 1, true)) return;
    if (!Report(kItemEventFocusLost, 0, true)) return;
  }
  UpdateStateVisuals();
}

void CButton::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || hover_) return;
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnPointerHover(x, y, flags, hit);
  if (IsDetached(*this)) return;
  hover_ = true;
  UpdateStateVisuals();
  if (CElement *parent = GetElement()->GetParent()) parent->PointerHover(x, y, flags, hit);
  if (IsDetached(*this)) return;
  if (reportPointerAndFocus && GetElement()->GetFocusable()) Report(kItemEventPointerEntered, 0, true);
}

void CButton::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  Ref<CView> hold = Ref<CView>::Share(this);
  CControl::OnPointerLeave(x, y, flags, hit);
  if (IsDetached(*this)) return;
  hover_ = false;
  UpdateStateVisuals();
  if (CElement *parent = GetElement()->GetParent()) parent->PointerLeave(x, y, flags, hit);
  if (IsDetached(*this)) return;
  if (reportPointerAndFocus && GetElement()->GetFocusable()) Report(kItemEventPointerLeft, 1, true);
}

// --- Geometry and state -------------------------------------------------------------------------------

void CButton::OnWidthChanged() {
  CControl::OnWidthChanged();
  picture_->SetWidth(content_->GetWidth());
}

void CButton::OnHeightChanged() {
  CControl::OnHeightChanged();
  picture_->SetHeight(content_->GetHeight());
}

void CButton::SyncMarked() {
  CControl::SyncMarked();
  UpdateStateVisuals();
}

void CButton::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state != kControlHidden) UpdateStateVisuals();
}

void CButton::SetHoverImage(UINTN length, const void *source, UINT16 id) {
  CControl::SetHoverImage(length, source, id);
  imagePresent[2] = HasLookPicture(kLookHovered);
}

void CButton::SetFocusImage(UINTN length, const void *source, UINT16 id) {
  CControl::SetFocusImage(length, source, id);
  imagePresent[0] = HasLookPicture(kLookFocused);
}

// --- Attributes -----------------------------------------------------------------------------------------

void CButton::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *main = GetElement();
  CElement *labelElement = label_->GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    const INT32 value = AttributeInt(*node);
    const bool flag = AttributeFlag(*node);
    switch (node->Id) {
      case kAttrLabelHorizontalAlignment:
        labelElement->SetHorizontalAlignment(value);
        break;
      case kAttrLabelVerticalAlignment:
        labelElement->SetVerticalAlignment(value);
        break;
      case kAttrFitToText:
        labelElement->SetAutoSize(false);
        picture_->SetAutoHeight(true);
        break;
      case kAttrLabelWraps:
        labelElement->SetAutoSize(flag);
        break;
      case kAttrLabelX:
        labelElement->SetX(value);
        break;
      case kAttrPictureWraps:
        picture_->SetAutoSize(flag);
        break;
      case kAttrIconSize:
        icon_->SetWidth(value);
        icon_->SetHeight(value);
        break;
      case kAttrTextWidth:
        main->SetWidth(value);
        textWidth = value;
        break;
      case kAttrIconMode:
        iconMode = static_cast<UINT32>(value);
        break;
      case kAttrActivateOnFocus:
        activateOnFocus = flag;
        break;
      case kAttrLabelBackground:
        labelBackgroundNormal = static_cast<UINT32>(value);
        break;
      case kAttrLabelBackgroundFocused:
        labelBackgroundFocused = static_cast<UINT32>(value);
        break;
      case kAttrActivateUnfocusable:
        activateWhenNotFocusable = flag;
        break;
      case kAttrReportPointer:
        reportPointerAndFocus = flag;
        break;
      case kAttrFitLabel:
        labelElement->SetAutoSize(false);
        labelElement->SetAutoHeight(true);
        break;
      case kAttrLabelTabStop:
        label_->tabStop = value;
        break;
      default:
        break;
    }
  }
  NoteLookPictures();
  if (GiveLabelFont(*label_)) labelElement->MarkDirty();
  if (mainFill == 0) mainFill = main->GetFillColour();
  if (labelBackgroundNormal == 0) labelBackgroundNormal = labelElement->GetFillColour();
  pictureAlpha = picture_->GetAlpha();
  labelElement->SetHeight(main->GetHeight());
  labelElement->SetWidth(main->GetWidth() - labelElement->GetX());
}

// --- Text and layout ---------------------------------------------------------------------------------

void CButton::ShowLabelText(const CHAR16 *text) {
  label_->SetText(text, ShortTextChars(text));
  label_->GetElement()->MarkDirty();
}

// Icon beside the text: the picture takes the label's width, the icon the gap on its side, and
// both are centred vertically.
void CButton::PlaceBesideIcon() {
  CElement *main = GetElement();
  CElement *labelElement = label_->GetElement();
  if (WrapsText()) main->SetWidth(icon_->GetWidth() + labelElement->GetWidth() + kWrappedSlack);
  PlaceIconBesideText(*main, *icon_, *picture_, *labelElement, iconMode == kButtonIconLeft, kIconEdge, kIconGap);
}

void CButton::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  if (Value() == nullptr) return;
  PoolPtr<CHAR16> text =
      ValueTextFormatter(std::span<const UINT8>(static_cast<const UINT8 *>(Value()), ValueSize()), displayStyle, 0);
  if (!text) return;
  // The label lets go of the old text before it is freed.
  ShowLabelText(text.get());
  valueText_ = static_cast<PoolPtr<CHAR16> &&>(text);
  const CHAR16 *shown = valueText_.get();
  CElement *main = GetElement();
  CElement *labelElement = label_->GetElement();
  switch (iconMode) {
    case kButtonIconLeft:
    case kButtonIconRight:
      if (WrapsText()) {
        labelElement->SetWidth(textWidth);
        ShowLabelText(shown);
      } else {
        const INT32 width = main->GetWidth() - icon_->GetWidth() - kIconGap;
        picture_->SetWidth(width);
        labelElement->SetWidth(width);
        ShowLabelText(shown);
      }
      if (!HasIconIds()) {
        main->SetWidth(labelElement->GetWidth());
        return;
      }
      PlaceBesideIcon();
      return;
    case kButtonIconAbove:
      ShowLabelText(shown);
      if (!HasIconIds()) return;
      main->SetWidth(textWidth);
      main->SetHeight(icon_->GetHeight() + labelElement->GetHeight());
      icon_->SetX((textWidth - icon_->GetWidth()) / 2);
      icon_->SetY(0);
      picture_->SetX(0);
      picture_->SetY(icon_->GetHeight());
      picture_->SetWidth(textWidth);
      picture_->SetHeight(labelElement->GetHeight());
      labelElement->SetX((textWidth - labelElement->GetWidth()) / 2);
      labelElement->SetY(0);
      return;
    default:
      ShowLabelText(shown);
      if (WrapsText()) {
        main->SetWidth(labelElement->GetWidth());
      } else if (main->GetAutoHeight() && main->GetHeight() < labelElement->GetHeight()) {
        picture_->SetHeight(labelElement->GetHeight() + kFittedSlack);
        main->SetHeight(labelElement->GetHeight() + kFittedSlack);
      }
      return;
  }
}

void CButton::SetText(const CHAR16 *text) {
  if (text == nullptr) return;
  const bool wraps = WrapsText();
  const bool besideIcon = iconMode == kButtonIconLeft || iconMode == kButtonIconRight;
  if (besideIcon && !wraps) return;
  const UINT16 length = ShortTextChars(text);
  PoolPtr<CHAR16> copy = AllocateZeroed<CHAR16>((static_cast<size_t>(length) + 1) * sizeof(CHAR16));
  if (!copy) return;  // the button keeps its text
  std::memcpy(copy.get(), text, length * sizeof(CHAR16));
  CElement *labelElement = label_->GetElement();
  if (wraps) labelElement->SetWidth(textWidth);
  ShowLabelText(copy.get());
  fixedText_ = static_cast<PoolPtr<CHAR16> &&>(copy);
  if (!wraps) return;
  if (besideIcon && HasIconIds()) {
    PlaceBesideIcon();
    return;
  }
  GetElement()->SetWidth(labelElement->GetWidth());
}

// --- Looks ------------------------------------------------------------------------------------------

void CButton::ShowIcon(int slot) {
  if (iconMode < kButtonIconLeft || iconMode > kButtonIconAbove || imageSlots[slot].id == 0) return;
  icon_->SetShowImage(true);
  icon_->SetImageById(imageSlots[slot].set, imageSlots[slot].id);
}

// A colour of 0 keeps the one shown.
void CButton::SetFill(UINT32 colour) {
  CElement *main = GetElement();
  if (colour != 0 && colour != main->GetFillColour()) main->SetFillColour(colour);
}

void CButton::SetTextColour(UINT32 colour) {
  CElement *labelElement = label_->GetElement();
  if (colour != 0 && colour != labelElement->GetForeColour()) labelElement->SetForeColour(colour);
}

void CButton::SetLabelBackground(UINT32 colour) {
  CElement *labelElement = label_->GetElement();
  if (colour != 0 && colour != labelElement->GetFillColour()) labelElement->SetFillColour(colour);
}

// Whether the fill shown is one a look of this button put there, not one its owner set.
bool CButton::ShowsLookFill() {
  const UINT32 shown = GetElement()->GetFillColour();
  if (shown == 0) return false;
  for (UINT32 fill : mainFills) {
    if (fill == shown) return true;
  }
  return mainFills[0] != 0 && shown == gfx::WithAlpha(mainFills[0], kSelectedAlpha);
}

void CButton::UpdateStateVisuals() {
  CControl::UpdateStateVisuals();
  const bool focused = IsFocused();
  if (GetState() == kControlDisabled || lookOverride) {
    if (!(imagePresent[1] && ShowLookPicture(*picture_, kLookDisabled))) SetFill(mainFills[1]);
    picture_->SetAlpha(pictureAlpha);
    SetTextColour(textColours[1]);
    ShowIcon(kIconSlotDisabled);
  } else if (hover_ && !focused) {
    if (!(imagePresent[2] && ShowLookPicture(*picture_, kLookHovered))) SetFill(mainFills[2]);
    picture_->SetAlpha(pictureAlpha);
    SetTextColour(textColours[2]);
    SetLabelBackground(labelBackgroundNormal);
    ShowIcon(kIconSlotHovered);
  } else if (hover_ && focused) {
    if (!(imagePresent[3] && ShowLookPicture(*picture_, kLookHoveredFocused))) SetFill(mainFills[3]);
    picture_->SetAlpha(pictureAlpha);
    SetTextColour(textColours[3]);
    SetLabelBackground(labelBackgroundFocused);
    ShowIcon(kIconSlotHoveredFocused);
  } else if (focused || IsMarked()) {
    if (!(imagePresent[0] && ShowLookPicture(*picture_, kLookFocused))) {
      // A selected tab that has not the focus shows a faint wash of the focus colour.
      if (focused) {
        SetFill(mainFills[0]);
      } else if (mainFills[0] != 0) {
        SetFill(gfx::WithAlpha(mainFills[0], kSelectedAlpha));
      }
    }
    SetTextColour(focused ? textColours[0] : selectedTextColour);
    SetLabelBackground(labelBackgroundFocused);
    ShowIcon(kIconSlotFocused);
  } else {
    if (!ShowLookPicture(*picture_, kLookNormal)) {
      picture_->SetShowImage(false);
      // The normal fill comes back even when it is none: a button drawn plain on its page (a link
      // row) loses the fill of its last look instead of keeping it as the colour shown.
      if (mainFill != 0) {
        SetFill(mainFill);
      } else if (ShowsLookFill()) {
        GetElement()->SetFillColour(0);
      }
    }
    picture_->SetAlpha(pictureAlpha);
    SetTextColour(textColour);
    SetLabelBackground(labelBackgroundNormal);
    ShowIcon(kIconSlotNormal);
  }
}
