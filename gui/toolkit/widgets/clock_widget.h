// CClock: the date, the day of the week and the time, read from the real-time clock at every timer
// tick, in a corner of the QV Mode page and of the Advanced Mode frame. Activating it (Enter, its
// button, a click) asks its row's handler to open the date and time pop-up; it edits nothing itself.
#pragma once

#include "gui/toolkit/control.h"
#include "gui/toolkit/ref.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/timer_service.h"
#include "runtime/memory.h"
#include "uefi/base.h"

class CButton;

inline constexpr UINT32 CONTROL_TYPE_CLOCK = 1015;

// Day of the week of a Gregorian date, 0 Sunday.
UINT8 DayOfWeek(UINT16 year, UINT8 month, UINT8 day);

class CClock final : public CControl, private CTimerCallback {
 public:
  static constexpr INT32 kButtonSize = 18;
  static constexpr INT32 kButtonX = 152;
  static constexpr INT32 kDateWidth = 70, kTimeWidth = 82, kTimeX = 70;
  // Until the attributes come the labels take smaller sizes.
  static constexpr INT32 kFirstDateFontSize = 12, kFirstTimeFontSize = 32;
  static constexpr INT32 kDateFontSize = 15, kTimeFontSize = 36;
  static constexpr UINT32 kTextColour = 0xFFFFFFFF;

  explicit CClock(CElement *parent);
  ~CClock() override;

  void OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  void OnClick(int32_t x, int32_t y, UINT32 flags, CElement *hit) override;
  void Activate() override;
  void ApplyAttributes(const ATTRIBUTE_NODE *list) override;
  void SetState(UINT32 state) override;
  CElement *GetInnerElement() override;
  void UpdateStateVisuals() override;

  // One tick: reads the clock and shows it. A failed read keeps the texts shown.
  void Tick();

  CTextLabel *DateLabel() const { return date_.Get(); }
  CTextLabel *TimeLabel() const { return time_.Get(); }
  CTextLabel *WeekdayLabel() const { return weekday_.Get(); }
  CButton *Button() const { return button_.Get(); }
  UINT32 TimerId() const { return timerId_; }

 private:
  void OnTimerCallback() override { Tick(); }
  static void OnButtonEvent(void *userData, void *eventRecord, void *value);
  void Show(Ref<CTextLabel> &label, PoolPtr<CHAR16> &slot, PoolPtr<CHAR16> text);
  void Place();

  Ref<CButton> button_;
  Ref<CTextLabel> date_, time_, weekday_;
  PoolPtr<CHAR16> dateText_, timeText_, weekdayText_;
  UINT32 timerId_ = kNoTimer;
  UINT8 weekdayIndex_ = 0;
};
