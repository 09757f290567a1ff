// The check box, the toggle switch and the icon button.
#include "gui/toolkit/widgets/check_box.h"

#include <cstring>

#include "data/art/gui_images.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/widgets/switch_texts.h"
#include "gui/toolkit/widgets/value_support.h"

namespace {

using Look = CCheckBox::Look;

// The looks of each run of ten attribute ids, in id order (checked, then unchecked, per look).
constexpr Look kImageLooks[5] = {Look::kNormal, Look::kDisabled, Look::kHovered, Look::kFocused, Look::kHoveredFocused};
constexpr Look kSetLooks[5] = {Look::kNormal, Look::kDisabled, Look::kHovered, Look::kHoveredFocused, Look::kFocused};
constexpr Look kIdLooks[5] = {Look::kNormal, Look::kDisabled, Look::kHoveredFocused, Look::kHovered, Look::kFocused};
constexpr UINT32 kPicturesPerRun = 10;

// An on/off half's word in the display language when the front-end can name it, else in English.
PoolPtr<CHAR16> SwitchText(bool on, bool capitals) {
  if (&SwitchSideText != nullptr) {
    if (CHAR16 *text = SwitchSideText(on, capitals); text != nullptr) return PoolPtr<CHAR16>(text);
  }
  if (on) return CopyWholeText(capitals ? u"ON" : u"On");
  return CopyWholeText(capitals ? u"OFF" : u"Off");
}

}  // namespace

// --- CCheckBox ------------------------------------------------------------------------------------

CCheckBox::CCheckBox(CElement *parent) : CControl(parent) {
  // The knob comes first, so the texts are drawn over the switch picture.
  knob_ = CElement::Create(content_);
  knob_->SetVisible(true);
  auto makeLabel = [this] {
    Ref<CTextLabel> label = Ref<CTextLabel>::Adopt(new CTextLabel(content_));
    label->fontSize = widgets::ScaledY(kDesignFontSize);
    CElement *element = label->GetElement();
    element->SetForeColour(kLabelColour);
    element->SetAutoSize(true);
    return label;
  };
  left_ = makeLabel();
  right_ = makeLabel();
  for (auto &look : pictures_) {
    for (Picture &picture : look) picture.set = gGuiImageSetGuid;
  }
  relay_ = CClickRelay::Make(this, ReportToggle);
}

CCheckBox::~CCheckBox() {
  relay_->Detach();
  if (left_) left_->SetText(nullptr, 0);
  if (right_) right_->SetText(nullptr, 0);
}

void CCheckBox::ReportToggle(CControl *owner, UINT32 newValue) {
  widgets::ReportItemEventWord(*owner, widgets::kNeedFocusable, widgets::kEventActivate, newValue);
}

void CCheckBox::OnClick(int32_t x, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  // Only the half that shows the other state switches.
  const INT32 half = GetElement()->GetWidth() / 2;
  if ((checked_ && x > half) || (!checked_ && x < half)) {
    widgets::KeepAlive keep(*this);
    Activate();
  }
}

void CCheckBox::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  widgets::KeepAlive keep(*this);
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
  widgets::ReportItemEventWord(*this, widgets::kNeedItem | widgets::kNeedFocusable, widgets::kEventPointerEnter, 0);
}

void CCheckBox::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  widgets::KeepAlive keep(*this);
  CControl::OnPointerLeave(x, y, flags, hit);
  UpdateStateVisuals();
  widgets::ReportItemEventWord(*this, widgets::kNeedItem | widgets::kNeedFocusable, widgets::kEventPointerLeave, 1);
}

bool CCheckBox::OnKey(UINT32 action) {
  if (action != ACTION_SELECT) return CControl::OnKey(action);
  widgets::KeepAlive keep(*this);
  Activate();
  return true;
}

void CCheckBox::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CCheckBox::OnBlur() {
  CControl::OnBlur();
  UpdateStateVisuals();
}

void CCheckBox::OnXChanged() {
  knob_->SetX(0);
  if (checkStyle_ == kCheckStyleNone) return;
  const INT32 w = knob_->GetWidth();
  left_->GetElement()->SetX(w / 4 - left_->GetElement()->GetWidth() / 2);
  right_->GetElement()->SetX(3 * w / 4 - right_->GetElement()->GetWidth() / 2);
}

void CCheckBox::OnYChanged() {
  knob_->SetY(0);
  if (checkStyle_ == kCheckStyleNone) return;
  const INT32 h = knob_->GetHeight();
  left_->GetElement()->SetY(h / 2 - left_->GetElement()->GetHeight() / 2);
  right_->GetElement()->SetY(h / 2 - right_->GetElement()->GetHeight() / 2);
}

void CCheckBox::OnWidthChanged() {
  CControl::OnWidthChanged();
  knob_->SetWidth(content_->GetWidth());
  if (checkStyle_ == kCheckStyleNone) return;
  left_->GetElement()->SetWidth(knob_->GetWidth() / 2);
  right_->GetElement()->SetWidth(knob_->GetWidth() / 2);
}

void CCheckBox::OnHeightChanged() {
  CControl::OnHeightChanged();
  knob_->SetHeight(content_->GetHeight());
}

// The relay carries the new value; the check box waits for SetValue to show it.
void CCheckBox::Activate() {
  Ref<CClickRelay> relay = relay_;
  relay->Notify(checked_ ? 0 : 1);
}

void CCheckBox::ApplyOwn(const ATTRIBUTE_NODE &node) {
  const UINT32 id = node.Id;
  if (id == ATTR_CHECK_STYLE) {
    checkStyle_ = widgets::AttributeNumber(node) & 0xFF;
    return;
  }
  if (id >= ATTR_CHECK_IMAGE_FIRST && id < ATTR_CHECK_IMAGE_FIRST + kPicturesPerRun) {
    const UINT32 at = id - ATTR_CHECK_IMAGE_FIRST;
    pictures_[kImageLooks[at / 2]][at % 2].image = widgets::AttributeGuid(node);
  } else if (id >= ATTR_CHECK_SET_FIRST && id < ATTR_CHECK_SET_FIRST + kPicturesPerRun) {
    const UINT32 at = id - ATTR_CHECK_SET_FIRST;
    if (auto guid = widgets::AttributeGuid(node)) pictures_[kSetLooks[at / 2]][at % 2].set = *guid;
  } else if (id >= ATTR_CHECK_ID_FIRST && id < ATTR_CHECK_ID_FIRST + kPicturesPerRun) {
    const UINT32 at = id - ATTR_CHECK_ID_FIRST;
    pictures_[kIdLooks[at / 2]][at % 2].id = static_cast<UINT16>(widgets::AttributeNumber(node));
  } else {
    return;
  }
  auto present = [this](Look look, int side) {
    const Picture &picture = pictures_[look][side];
    return picture.image.has_value() || picture.id != 0;
  };
  if (present(kHovered, 0) && present(kHovered, 1)) hasHoverPictures_ = true;
  if (present(kDisabled, 0) && present(kDisabled, 1)) hasDisabledPictures_ = true;
}

void CCheckBox::UseThemePicturesIfNone() {
  for (const auto &look : pictures_) {
    for (const Picture &picture : look) {
      if (picture.image.has_value() || picture.id != 0) return;
    }
  }
  struct ThemePair {
    Look look;
    UINT16 checked, unchecked;
  };
  constexpr ThemePair kTheme[] = {
      {kNormal, gui_images::kCheckOnNormal, gui_images::kCheckOffNormal},
      {kFocused, gui_images::kCheckOnFocused, gui_images::kCheckOffFocused},
      {kHovered, gui_images::kCheckOnHovered, gui_images::kCheckOffHovered},
      {kHoveredFocused, gui_images::kCheckOnHoveredFocused, gui_images::kCheckOffHoveredFocused},
      {kDisabled, gui_images::kCheckOnDisabled, gui_images::kCheckOffDisabled},
  };
  for (const ThemePair &pair : kTheme) {
    pictures_[pair.look][0] = {std::nullopt, gGuiImageSetGuid, pair.checked};
    pictures_[pair.look][1] = {std::nullopt, gGuiImageSetGuid, pair.unchecked};
  }
  hasHoverPictures_ = true;
  hasDisabledPictures_ = true;
}

void CCheckBox::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  // The base pass shows slot pictures on the main element; the knob shows the switch instead.
  GetElement()->SetShowImage(false);
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) ApplyOwn(*node);
  UseThemePicturesIfNone();
  if (checkStyle_ == kCheckStyleNone) {
    left_->GetElement()->SetVisible(false);
    right_->GetElement()->SetVisible(false);
    return;
  }
  MakeTexts(false);
  UpdateStateVisuals();
  OnXChanged();
  OnYChanged();
  OnWidthChanged();
  OnHeightChanged();
  PlaceLabels();
}

// The spelling is the first call's. The on/off words are looked up again at every call, since a value comes
// with every refresh of the page: a language chosen meanwhile then renames the halves at once.
void CCheckBox::MakeTexts(bool upperCase) {
  if (!leftText_) capitals_ = upperCase;
  const bool onOff = checkStyle_ == kCheckStyleOnOff;
  if (onOff || !leftText_) {
    // The labels keep the pointers: the new texts go in before the old ones are freed.
    PoolPtr<CHAR16> left = onOff ? SwitchText(true, capitals_) : CopyWholeText(u"PWM");
    PoolPtr<CHAR16> right = onOff ? SwitchText(false, capitals_) : CopyWholeText(u"DC");
    left_->SetText(left.get(), static_cast<INT32>(TextChars(left.get())));
    right_->SetText(right.get(), static_cast<INT32>(TextChars(right.get())));
    leftText_ = std::move(left);
    rightText_ = std::move(right);
  }
  left_->GetElement()->SetVisible(true);
  right_->GetElement()->SetVisible(true);
}

// Labels size themselves to their texts; each is then centred on its half of the knob.
void CCheckBox::PlaceLabels() {
  OnXChanged();
  OnYChanged();
}

void CCheckBox::SetValue(void *value, UINTN size) {
  CControl::SetValue(value, size);
  checked_ = Value() != nullptr && ValueSize() >= 1 && *static_cast<const UINT8 *>(Value()) != 0;
  if (checkStyle_ != kCheckStyleNone) {
    MakeTexts(true);
    PlaceLabels();
  }
}

void CCheckBox::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state == kControlHidden) {
    knob_->SetVisible(false);
    return;
  }
  knob_->SetVisible(true);
  UpdateStateVisuals();
}

void CCheckBox::ShowImage(const EFI_GUID &guid, UINT16 id) {
  knob_->SetShowImage(true);
  knob_->SetImageById(guid, id);
}

bool CCheckBox::ShowPair(Look look) {
  const Picture &checked = pictures_[look][0];
  const Picture &unchecked = pictures_[look][1];
  const Picture &shown = checked_ ? checked : unchecked;
  if (checked.image && unchecked.image) {
    ShowImage(*shown.image, 0);
    return true;
  }
  if (checked.id != 0 && unchecked.id != 0) {
    ShowImage(shown.set, shown.id);
    return true;
  }
  return false;
}

void CCheckBox::SetLabelColour(UINT32 colour) {
  if (colour == 0) return;
  for (CTextLabel *label : {left_.Get(), right_.Get()}) {
    CElement *element = label->GetElement();
    if (element != nullptr && element->GetForeColour() != colour) {
      element->SetForeColour(colour);
      element->MarkDirty();
    }
  }
}

void CCheckBox::UpdateStateVisuals() {
  if (GetState() == kControlDisabled || lookOverride) {
    if (hasDisabledPictures_) ShowPair(kDisabled);
    SetLabelColour(textColours[1]);
    return;
  }
  if (IsHovered()) {
    if (!(IsFocused() && ShowPair(kHoveredFocused)) && hasHoverPictures_) ShowPair(kHovered);
    SetLabelColour(IsFocused() ? textColours[3] : textColours[2]);
    return;
  }
  if (IsFocused()) {
    ShowPair(kFocused);
    SetLabelColour(textColours[0]);
    return;
  }
  // The normal look: a box without its own checked picture shows the unchecked one.
  const Picture &checked = pictures_[kNormal][0];
  const Picture &unchecked = pictures_[kNormal][1];
  if (checked_ && checked.image) {
    ShowImage(*checked.image, 0);
  } else if (unchecked.image) {
    ShowImage(*unchecked.image, 0);
  } else if (checked_ && checked.id != 0) {
    ShowImage(checked.set, checked.id);
  } else if (!checked_ && unchecked.id != 0) {
    ShowImage(unchecked.set, unchecked.id);
  }
  SetLabelColour(textColour);
}

// --- CToggleSwitch --------------------------------------------------------------------------------

CToggleSwitch::CToggleSwitch(CElement *parent) : CImage(parent) {
  relay_ = CClickRelay::Make(this, ReportActivation);
}

CToggleSwitch::~CToggleSwitch() {
  relay_->Detach();
}

void CToggleSwitch::ReportActivation(CControl *owner, UINT32) {
  widgets::ReportItemEvent(*owner, widgets::kNeedItem | widgets::kNeedFocusable, widgets::kEventActivate);
}

void CToggleSwitch::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  widgets::KeepAlive keep(*this);
  Activate();
}

bool CToggleSwitch::OnKey(UINT32 action) {
  if (action != ACTION_SELECT) return CControl::OnKey(action);
  widgets::KeepAlive keep(*this);
  Activate();
  return true;
}

void CToggleSwitch::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CToggleSwitch::OnBlur() {
  CControl::OnBlur();
  UpdateStateVisuals();
}

void CToggleSwitch::Activate() {
  Ref<CClickRelay> relay = relay_;
  relay->Notify(0);
  UpdateStateVisuals();
}

void CToggleSwitch::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  ApplyImageAttributes(list);
}

void CToggleSwitch::ShowFirst(UINT16 id) {
  if (id == 0) return;
  picture_->SetShowImage(true);
  picture_->SetImageById(imageSlots[0].set, id);
}

// The lit picture (373) is drawn over the resting one: it is the ring that marks hover and focus,
// so the switch's own state stays visible under it.
void CToggleSwitch::UpdateStateVisuals() {
  const UINT16 off = imageSlots[0].id;        // 372
  const UINT16 offLit = imageSlots[1].id;     // 373: off hovered or focused; the focus overlay when on
  const UINT16 onNormal = imageSlots[3].id;   // 375
  const UINT16 onHovered = imageSlots[4].id;  // 376
  const bool disabled = GetState() == kControlDisabled || lookOverride;
  if (!disabled && IsHovered() && !hasHoverPicture_) return;
  const bool hovered = !disabled && IsHovered();
  const bool focused = !disabled && !hovered && IsFocused();
  ShowFirst(on_ ? (hovered ? onHovered : onNormal) : off);
  const bool overlay = (hovered && !on_) || focused;
  if (overlay && offLit != 0) {
    hover_->SetAlpha(255);
    hover_->SetShowImage(true);
    hover_->SetImageById(imageSlots[0].set, offLit);
  } else if (hover_->GetShowImage()) {
    hover_->SetShowImage(false);
    hover_->MarkDirty();
  }
}

// --- CIconButton ----------------------------------------------------------------------------------

CIconButton::CIconButton(CElement *parent) : CControl(parent) {
  icon_ = CElement::Create(content_);
  previous_ = CElement::Create(content_);
}

CIconButton::~CIconButton() {
  reveal_.Stop();
}

void CIconButton::Paint(gfx::Canvas &canvas) {
  CControl::Paint(canvas);
}

void CIconButton::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  widgets::ReportItemEvent(*this, widgets::kNeedItem, widgets::kEventActivate);
}

void CIconButton::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
}

void CIconButton::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  UpdateStateVisuals();
}

void CIconButton::OnWidthChanged() {
  CControl::OnWidthChanged();
  icon_->SetWidth(content_->GetWidth());
  previous_->SetWidth(content_->GetWidth());
}

void CIconButton::OnHeightChanged() {
  CControl::OnHeightChanged();
  icon_->SetHeight(content_->GetHeight());
  previous_->SetHeight(content_->GetHeight());
}

void CIconButton::ShowIcon() {
  if (imageSlots[0].id == 0) return;
  icon_->SetShowImage(true);
  icon_->SetImageById(imageSlots[0].set, imageSlots[0].id);
}

void CIconButton::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  GetElement()->SetShowImage(false);
  ShowIcon();
  if (imageSlots[0].id != 0) {
    previous_->SetImageById(imageSlots[0].set, imageSlots[0].id);
    previous_->SetShowImage(false);
  }
}

void CIconButton::SetState(UINT32 state) {
  CControl::SetState(state);
  if (state == kControlHidden) {
    GetElement()->SetVisible(false);
    return;
  }
  UpdateStateVisuals();
}

void CIconButton::UpdateStateVisuals() {
  if (GetState() != kControlDisabled && !IsHovered() && imageSlots[0].id != 0) ShowIcon();
}

void CIconButton::SetImageId(UINT16 id) {
  imageSlots[0].id = id;
  if (id != 0) icon_->SetImageById(imageSlots[0].set, id);
}

void CIconButton::StartRevealAnimation() {
  if (revealing_) {
    reveal_.Stop();
    Finished(kRevealCookie);
  }
  icon_->SetShowImage(true);
  previous_->SetShowImage(true);
  revealing_ = true;
  startAlpha_ = 0;
  endAlpha_ = 255;
  if (growMode == 0) {
    homeX_ = endX_ = icon_->GetX();
    homeY_ = endY_ = icon_->GetY();
    startX_ = homeX_ + icon_->GetWidth();
    startY_ = homeY_;
  } else {
    fullWidth_ = icon_->GetWidth();
    fullHeight_ = icon_->GetHeight();
  }
  reveal_.Start();
}

void CIconButton::Started(UINT32 cookie) {
  if (cookie != kRevealCookie) CControl::Started(cookie);
}

void CIconButton::Step(UINT32 cookie, double t) {
  if (cookie != kRevealCookie) {
    CControl::Step(cookie, t);
    return;
  }
  double a = startAlpha_ + (endAlpha_ - startAlpha_) * t;
  if (a > 255) a = 255;
  if (a < 0) a = 0;
  icon_->SetAlpha(255);
  previous_->SetAlpha(static_cast<UINT8>(255 - static_cast<INT32>(a)));
  if (growMode == 0) {
    icon_->SetX(static_cast<INT32>(startX_ + (endX_ - startX_) * t));
    icon_->SetY(static_cast<INT32>(startY_ + (endY_ - startY_) * t));
  } else {
    previous_->SetAlpha(0);
    icon_->SetWidth(static_cast<INT32>(fullWidth_ * t));
  }
}

void CIconButton::Finished(UINT32 cookie) {
  if (cookie != kRevealCookie) {
    CControl::Finished(cookie);
    return;
  }
  icon_->SetAlpha(255);
  previous_->SetAlpha(0);
  revealing_ = false;
  ShowIcon();
  previous_->SetShowImage(false);
  previous_->MarkDirty();
  if (growMode == 0) {
    icon_->SetX(homeX_);
    icon_->SetY(homeY_);
  } else {
    icon_->SetWidth(fullWidth_);
  }
}
