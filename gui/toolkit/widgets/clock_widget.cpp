// The clock widget.
#include "gui/toolkit/widgets/clock_widget.h"

#include <cstring>
#include <optional>
#include <span>

#include "gui/toolkit/text_layout.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/button.h"
#include "gui/toolkit/widgets/clock_texts.h"
#include "gui/toolkit/widgets/static_text.h"
#include "gui/toolkit/widgets/value_support.h"
#include "runtime/services.h"

namespace {

constexpr const CHAR16 *kWeekdays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                        u"Thursday", u"Friday", u"Saturday"};
// The date label's text until the first tick fixes its first layout.
constexpr const CHAR16 kDateTemplate[] = u"20130101";
// Icon attributes whose picture, when complete, the button shows (the last complete one wins): the
// sets and ids of the normal, focused and disabled icons.
constexpr UINT32 kButtonImageIds[] = {ATTR_ICON_SET_FIRST, ATTR_ICON_SET_FIRST + 1, ATTR_ICON_SET_LAST,
                                      ATTR_ICON_ID_FIRST,  ATTR_ICON_ID_FIRST + 1,  ATTR_ICON_ID_LAST};

// The weekday in the display language when the front-end can name it, else in English.
PoolPtr<CHAR16> WeekdayText(UINT8 day) {
  if (&ClockWeekdayText != nullptr) {
    if (CHAR16 *text = ClockWeekdayText(day); text != nullptr) return PoolPtr<CHAR16>(text);
  }
  return CopyWholeText(kWeekdays[day]);
}

// The clock's own face carries Latin letters only: a name in another script takes the setup's text font.
const EFI_GUID *WeekdayFont(const CHAR16 *text, const std::optional<EFI_GUID> &clockFont) {
  constexpr CHAR16 kFirstNonAscii = 0x80;
  for (const CHAR16 *c = text; c != nullptr && *c != 0; ++c) {
    if (*c >= kFirstNonAscii) return nullptr;
  }
  return clockFont ? &*clockFont : nullptr;
}

// A weekday longer than its row (some languages' names are) gets a smaller size rather than a second line,
// which would run into the frame, or a clipped end.
void FitOnOneLine(CTextLabel &label) {
  constexpr INT32 kSmallestSize = 9;
  const CHAR16 *text = label.Text();
  if (text == nullptr) return;
  const INT32 smallest = widgets::ScaledY(static_cast<float>(kSmallestSize));
  const INT32 width = label.GetElement()->GetWidth();
  const CHAR16 *end = text + label.TextLength();
  bool shrunk = false;
  while (label.fontSize > smallest && MeasureTextWidth(text, end, label.TextPaint()) > width) {
    --label.fontSize;
    shrunk = true;
  }
  if (shrunk) label.SetText(text, label.TextLength());
}

// Whether the label shows this text from its slot already: then setting it again would only lay out and
// repaint the same pixels.
bool AlreadyShown(CTextLabel &label, const PoolPtr<CHAR16> &slot, const CHAR16 *text) {
  const UINTN length = TextChars(text);
  return slot && label.Text() == slot.get() && static_cast<UINTN>(label.TextLength()) == length &&
         std::memcmp(slot.get(), text, length * sizeof(CHAR16)) == 0;
}

bool ReadClock(EFI_TIME *time) {
  if (gRT == nullptr) return false;
  return !EFI_ERROR(gRT->GetTime(time, nullptr));
}

// A clock that came back from the firmware with an impossible date is no date to show.
bool Plausible(const EFI_TIME &time) {
  return time.Month >= 1 && time.Month <= 12 && time.Day >= 1 && time.Day <= 31 && time.Hour < 24 && time.Minute < 60;
}

}  // namespace

UINT8 DayOfWeek(UINT16 year, UINT8 month, UINT8 day) {
  static constexpr UINT8 kMonthOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  UINT32 y = year;
  if (month < 3) y -= 1;
  return static_cast<UINT8>((y + y / 4 - y / 100 + y / 400 + kMonthOffsets[month - 1] + day) % 7);
}

CClock::CClock(CElement *parent) : CControl(parent) {
  button_ = Ref<CButton>::Adopt(new CButton(content_));
  CElement *button = button_->GetElement();
  button->SetWidth(widgets::ScaledX(kButtonSize));
  button->SetHeight(widgets::ScaledY(kButtonSize));
  button->SetX(widgets::ScaledX(kButtonX));
  button->SetY(0);
  button_->SetUserData(this);
  button_->SetEventHandler(OnButtonEvent);
  auto makeLabel = [this](float size) {
    Ref<CTextLabel> label = Ref<CTextLabel>::Adopt(new CTextLabel(content_));
    label->fontSize = widgets::ScaledY(size);
    label->GetElement()->SetForeColour(kTextColour);
    // Every label sizes its height to its text, so none wraps under another.
    label->GetElement()->SetAutoHeight(true);
    return label;
  };
  date_ = makeLabel(kFirstDateFontSize);
  time_ = makeLabel(kFirstTimeFontSize);
  weekday_ = makeLabel(kFirstDateFontSize);
  GetElement()->SetFocusable(true);
  textColour = kTextColour;
  timerId_ = CTimerService::Instance().AddCallbackTimer(this, 1);
}

CClock::~CClock() {
  if (timerId_ != kNoTimer) {
    const UINT32 index = timerId_ & ~kCallbackTimerIdBit;
    CTimerService &timers = CTimerService::Instance();
    if (index < static_cast<UINT32>(CTimerService::kCallbackTimers) && timers.callbackTimers[index].object == this) {
      timers.callbackTimers[index].active = false;
      timers.callbackTimers[index].object = nullptr;
    }
  }
  for (CTextLabel *label : {date_.Get(), time_.Get(), weekday_.Get()}) {
    if (label != nullptr) label->SetText(nullptr, 0);
  }
  if (button_) button_->SetEventHandler(nullptr);
}

void CClock::OnPointerHover(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive() || IsHovered()) return;
  CControl::OnPointerHover(x, y, flags, hit);
  UpdateStateVisuals();
  if (CElement *parent = GetElement()->GetParent()) parent->PointerHover(x, y, flags, hit);
}

void CClock::OnPointerLeave(int32_t x, int32_t y, UINT32 flags, CElement *hit) {
  if (IsInactive()) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  UpdateStateVisuals();
  if (CElement *parent = GetElement()->GetParent()) parent->PointerLeave(x, y, flags, hit);
}

bool CClock::OnKey(UINT32 action) {
  if (action != ACTION_SELECT) return CControl::OnKey(action);
  widgets::KeepAlive keep(*this);
  Activate();
  return true;
}

void CClock::OnFocus() {
  CControl::OnFocus();
  UpdateStateVisuals();
}

void CClock::OnBlur() {
  CControl::OnBlur();
  UpdateStateVisuals();
}

void CClock::OnClick(int32_t, int32_t, UINT32, CElement *) {
  if (IsInactive()) return;
  widgets::KeepAlive keep(*this);
  Activate();
}

void CClock::Activate() {
  widgets::ReportItemEvent(*this, widgets::kNeedItem | widgets::kNeedFocusable, widgets::kEventActivate);
}

void CClock::OnButtonEvent(void *userData, void *eventRecord, void *) {
  if (userData == nullptr || eventRecord == nullptr) return;
  const UINT32 code = ItemEventCode(eventRecord);
  if (code == widgets::kEventPointerEnter || code == widgets::kEventPointerLeave) return;
  auto *self = static_cast<CClock *>(userData);
  widgets::KeepAlive keep(*self);
  self->Activate();
}

// The timer ticks ten times a second and the texts change once a minute: the same text leaves the
// label alone, so the clock brings no repaint and no screen transfer between changes.
void CClock::Show(Ref<CTextLabel> &label, PoolPtr<CHAR16> &slot, PoolPtr<CHAR16> text) {
  if (!text || AlreadyShown(*label.Get(), slot, text.get())) return;
  label->SetText(text.get(), static_cast<INT32>(TextChars(text.get())));
  slot = static_cast<PoolPtr<CHAR16> &&>(text);
}

// Sizes are design pixels: widths and x scale horizontally, font sizes and y vertically.
void CClock::Place() {
  const INT32 h = GetElement()->GetHeight();
  struct Row {
    CTextLabel *label;
    INT32 width, fontSize, x;
  };
  const Row rows[] = {{date_.Get(), kDateWidth, kDateFontSize, 0},
                      {time_.Get(), kTimeWidth, kTimeFontSize, kTimeX},
                      {weekday_.Get(), kDateWidth, kDateFontSize, 0}};
  for (const Row &row : rows) {
    row.label->fontSize = widgets::ScaledY(static_cast<float>(row.fontSize));
    CElement *element = row.label->GetElement();
    element->SetWidth(widgets::ScaledX(static_cast<float>(row.width)));
    element->SetX(widgets::ScaledX(static_cast<float>(row.x)));
    row.label->SetText(row.label->Text(), row.label->TextLength());
  }
  FitOnOneLine(*weekday_.Get());
  const INT32 dateH = date_->GetElement()->GetHeight();
  const INT32 timeH = time_->GetElement()->GetHeight();
  const INT32 dayH = weekday_->GetElement()->GetHeight();
  date_->GetElement()->SetY(h / 4 - dateH / 2 + widgets::ScaledY(4));
  time_->GetElement()->SetY(h / 2 - timeH / 2 - widgets::ScaledY(2));
  weekday_->GetElement()->SetY(h / 4 + h / 2 - dayH / 2);
}

void CClock::ApplyAttributes(const ATTRIBUTE_NODE *list) {
  CControl::ApplyAttributes(list);
  CElement *button = button_->GetElement();
  for (const ATTRIBUTE_NODE *node = list; node != nullptr; node = node->Next) {
    for (UINT32 id : kButtonImageIds) {
      if (node->Id != id) continue;
      const UINT32 slot =
          kIconSlotNormal + (id <= ATTR_ICON_SET_LAST ? id - ATTR_ICON_SET_FIRST : id - ATTR_ICON_ID_FIRST);
      if (imageSlots[slot].id == 0) continue;
      button->SetShowImage(true);
      button->SetImageById(imageSlots[slot].set, imageSlots[slot].id);
    }
  }
  for (CTextLabel *label : {date_.Get(), time_.Get(), weekday_.Get()})
    label->fontGuid = fontGuid ? &*fontGuid : nullptr;
  if (!dateText_) Show(date_, dateText_, CopyWholeText(kDateTemplate));
  EFI_TIME now = {};
  if (ReadClock(&now) && Plausible(now)) {
    UINT8 bytes[sizeof(EFI_TIME)];
    std::memcpy(bytes, &now, sizeof(bytes));
    Show(time_, timeText_, TimeValueToText(std::span<const UINT8>(bytes, sizeof(bytes)), DISPLAY_STYLE_TIME_HM, true));
    weekdayIndex_ = DayOfWeek(now.Year, now.Month, now.Day);
    PoolPtr<CHAR16> day = WeekdayText(weekdayIndex_);
    weekday_->fontGuid = WeekdayFont(day.get(), fontGuid);
    Show(weekday_, weekdayText_, static_cast<PoolPtr<CHAR16> &&>(day));
  }
  Place();
  UpdateStateVisuals();
}

void CClock::Tick() {
  EFI_TIME now = {};
  // A failed or impossible read keeps what is shown; no table is indexed by what came back.
  if (!ReadClock(&now) || !Plausible(now)) return;
  UINT8 bytes[sizeof(EFI_TIME)];
  std::memcpy(bytes, &now, sizeof(bytes));
  const std::span<const UINT8> value(bytes, sizeof(bytes));
  weekdayIndex_ = DayOfWeek(now.Year, now.Month, now.Day);
  Show(date_, dateText_, ValueTextFormatter(value, DISPLAY_STYLE_DATE, 0));
  Show(time_, timeText_, TimeValueToText(value, DISPLAY_STYLE_TIME_HM, true));
  PoolPtr<CHAR16> day = WeekdayText(weekdayIndex_);
  // The same name keeps the size it was fitted to; only a new one starts again from the date's size.
  if (!day || AlreadyShown(*weekday_.Get(), weekdayText_, day.get())) return;
  weekday_->fontGuid = WeekdayFont(day.get(), fontGuid);
  weekday_->fontSize = widgets::ScaledY(static_cast<float>(kDateFontSize));
  Show(weekday_, weekdayText_, static_cast<PoolPtr<CHAR16> &&>(day));
  FitOnOneLine(*weekday_.Get());
}

void CClock::SetState(UINT32 state) {
  CControl::SetState(state);
  button_->SetState(state);
  if (state == kControlHidden) GetElement()->SetVisible(false);
}

CElement *CClock::GetInnerElement() {
  return date_->GetElement();
}

void CClock::UpdateStateVisuals() {
  UINT32 colour = textColour;
  if (IsHovered()) {
    colour = textColours[2];
  } else if (IsFocused()) {
    colour = textColours[0];
  }
  if (colour != 0) {
    for (CTextLabel *label : {date_.Get(), time_.Get(), weekday_.Get()}) label->GetElement()->SetForeColour(colour);
  }
  GetElement()->MarkDirty();
}
