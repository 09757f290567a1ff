// Picture-driven switches: CCheckBox (a two-sided switch with a text on each half, the widget of a
// check-box question), CToggleSwitch (an on/off picture whose state its page owns) and CIconButton
// (a clickable picture that reveals a new picture by sliding or growing it in).
#pragma once

#include <optional>

#include "gui/toolkit/animation.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/widgets/static_text.h"
#include "runtime/memory.h"
#include "uefi/base.h"

inline constexpr UINT32 CONTROL_TYPE_CHECK_BOX = 1003;
inline constexpr UINT32 CONTROL_TYPE_ICON_BUTTON = 1020;
inline constexpr UINT32 CONTROL_TYPE_TOGGLE_SWITCH = 1021;

inline constexpr UINT32 ATTR_CHECK_STYLE = 398;
// Check-box pictures, checked then unchecked, per look: own GUIDs, set GUIDs and set ids.
inline constexpr UINT32 ATTR_CHECK_IMAGE_FIRST = 501;  // ... 510
inline constexpr UINT32 ATTR_CHECK_SET_FIRST = 539;    // ... 548
inline constexpr UINT32 ATTR_CHECK_ID_FIRST = 549;     // ... 558

// The check styles: no texts, "On"/"Off", or "PWM"/"DC" for any other value.
inline constexpr UINT32 kCheckStyleNone = 0;
inline constexpr UINT32 kCheckStyleOnOff = 1;

class CCheckBox final : public CControl {
 public:
  static constexpr float kDesignFontSize = 14.0f;
  static constexpr UINT32 kLabelColour = 0xFF1CECFE;
  // Looks in the order of the picture tables.
  enum Look { kNormal, kFocused, kDisabled, kHovered, kHoveredFocused, kLookCount };

  explicit CCheckBox(CElement *parent);
  ~CCheckBox() override;

  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void Activate() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetValue(void *value, UINTN size) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return knob_; }
  void UpdateStateVisuals() override;

  bool Checked() const { return checked_; }
  UINT32 CheckStyle() const { return checkStyle_; }
  CTextLabel *LeftLabel() const { return left_.Get(); }
  CTextLabel *RightLabel() const { return right_.Get(); }
  CElement *Knob() const { return knob_; }

 private:
  struct Picture {
    std::optional<EFI_GUID> image;  // image 0 of its own GUID
    EFI_GUID set;
    UINT16 id = 0;
  };
  static void ReportToggle(CControl *owner, UINT32 newValue);
  void ApplyOwn(const ATTRIBUTE_NODE &node);
  // A box whose attributes name no picture at all shows the theme's check pictures: without any, its
  // value could not be seen.
  void UseThemePicturesIfNone();
  void MakeTexts(bool upperCase);
  // Shows the look's picture for the checked state: by own GUIDs when both are set, else by set
  // and id when both ids are set; false when neither pair is there.
  bool ShowPair(Look look);
  void ShowImage(const EFI_GUID &guid, UINT16 id);
  void SetLabelColour(UINT32 colour);
  void PlaceLabels();

  UINT32 checkStyle_ = kCheckStyleOnOff;
  Ref<CTextLabel> left_, right_;
  PoolPtr<CHAR16> leftText_, rightText_;
  bool capitals_ = false;  // the spelling of the on/off words, fixed by the call that first made them
  CElement *knob_ = nullptr;
  Picture pictures_[kLookCount][2];  // [look][0 checked, 1 unchecked]
  bool checked_ = false;
  bool hasDisabledPictures_ = false;
  bool hasHoverPictures_ = false;
  Ref<CClickRelay> relay_;
};

class CToggleSwitch final : public CImage {
 public:
  explicit CToggleSwitch(CElement *parent);
  ~CToggleSwitch() override;

  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void Activate() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void UpdateStateVisuals() override;

  // The page owns the on flag; the switch only shows it.
  void SetOn(bool on) {
    on_ = on;
    UpdateStateVisuals();
  }
  bool IsOn() const { return on_; }

 private:
  static void ReportActivation(CControl *owner, UINT32 index);
  void ShowFirst(UINT16 id);

  Ref<CClickRelay> relay_;
  bool on_ = false;
};

class CIconButton final : public CControl {
 public:
  static constexpr UINT32 kRevealMs = 400;
  static constexpr UINT32 kRevealCookie = 1;

  explicit CIconButton(CElement *parent);
  ~CIconButton() override;

  void Paint(gfx::Canvas &canvas) override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override { return GetElement(); }
  void UpdateStateVisuals() override;

  void SetImageId(UINT16 id);
  void StartRevealAnimation();

  CElement *Icon() const { return icon_; }
  CElement *Previous() const { return previous_; }
  bool Revealing() const { return revealing_; }
  UINT32 growMode = 0;  // 1: the icon grows in width instead of sliding in

 protected:
  void Started(UINT32 cookie) override;
  void Finished(UINT32 cookie) override;
  void Step(UINT32 cookie, double t) override;

 private:
  void ShowIcon();

  CElement *icon_ = nullptr;
  CElement *previous_ = nullptr;
  CAnimation reveal_{kRevealMs, EaseLinear, this, kRevealCookie};
  UINT8 startAlpha_ = 0, endAlpha_ = 255;
  bool revealing_ = false;
  INT32 startX_ = 0, startY_ = 0, endX_ = 0, endY_ = 0, homeX_ = 0, homeY_ = 0;
  INT32 fullWidth_ = 0, fullHeight_ = 0;
};
