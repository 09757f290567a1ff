// The Date and time pop-up.
#include "gui/frontend/popups_date_time.h"

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_look.h"
#include "gui/frontend/popup_tree.h"
#include "gui/toolkit/value_text.h"
#include "runtime/services.h"
#include "string_ids.h"

using namespace attribute_table;

ITEM_NODE *gDateTimePopupRoot = nullptr;

namespace {

constexpr UINT32 kKindPopupRoot = 0x10100;
// A 16-bit number record: the fields' ranges.
constexpr UINT32 kEditStyleNumber16 = 205;

enum Row : UINT32 {
  kRowRoot = 40960,
  kRowPanel = 40961,
  kRowAccent = 40962,
  kRowTitle = 40963,
  kRowHelp = 40964,
  kRowDate = 40965,
  kRowYearLabel = 40966,
  kRowYear = 40967,
  kRowMonthLabel = 40969,
  kRowMonth = 40970,
  kRowDateSeparator1 = 40971,
  kRowDayLabel = 40972,
  kRowDay = 40973,
  kRowDateSeparator2 = 40974,
  kRowTime = 40975,
  kRowHourLabel = 40976,
  kRowHour = 40977,
  kRowTimeSeparator1 = 40978,
  kRowMinuteLabel = 40979,
  kRowMinute = 40980,
  kRowTimeSeparator2 = 40981,
  kRowSecondLabel = 40982,
  kRowSecond = 40983,
  kRowButtons = 40984,
  kRowSave = 40985,
  kRowCancel = 40986,
};

enum Key : UINT32 {
  kKeyRoot = 40987,
  kKeyPanel = 40988,
  kKeyAccent = 40989,
  kKeyTitle = 40990,
  kKeyHelp = 40991,
  kKeyDate = 40992,
  kKeyYearLabel = 40993,
  kKeyYear = 40994,
  kKeyMonthLabel = 40996,
  kKeyMonth = 40997,
  kKeyDateSeparator1 = 40998,
  kKeyDayLabel = 40999,
  kKeyDay = 41000,
  kKeyDateSeparator2 = 41001,
  kKeyTime = 41002,
  kKeyHourLabel = 41003,
  kKeyHour = 41004,
  kKeyTimeSeparator1 = 41005,
  kKeyMinuteLabel = 41006,
  kKeyMinute = 41007,
  kKeyTimeSeparator2 = 41008,
  kKeySecondLabel = 41009,
  kKeySecond = 41010,
  kKeyButtons = 41011,
  kKeySave = 41012,
  kKeyCancel = 41013,
};

constexpr UINT32 kText = kWidgetStaticText;
constexpr UINT32 kField = kWidgetEditBox;
constexpr UINT32 kStyle = DISPLAY_STYLE_TEXT;
constexpr UINT32 kNumber = DISPLAY_STYLE_INT16;

constexpr LAYOUT_ROW kDateTimeLayout[] = {
    {DateTimePopupTick, 0, 0, kWidgetPopupContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowPanel, kKeyPanel},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowAccent, kKeyAccent},
    {nullptr, STR_DATE_TIME_TITLE, kStyle, kText, kRowRoot, kRowTitle, kKeyTitle},
    {nullptr, STR_DATE_TIME_HELP, kStyle, kText, kRowRoot, kRowHelp, kKeyHelp},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowDate, kKeyDate},
    {nullptr, STR_DATE_TIME_MONTH, kStyle, kText, kRowDate, kRowMonthLabel, kKeyMonthLabel},
    {DateTimeFieldHandler, 0, kNumber, kField, kRowDate, kRowMonth, kKeyMonth},
    {nullptr, STR_DATE_SEPARATOR, kStyle, kText, kRowDate, kRowDateSeparator1, kKeyDateSeparator1},
    {nullptr, STR_DATE_TIME_DAY, kStyle, kText, kRowDate, kRowDayLabel, kKeyDayLabel},
    {DateTimeFieldHandler, 0, kNumber, kField, kRowDate, kRowDay, kKeyDay},
    {nullptr, STR_DATE_SEPARATOR, kStyle, kText, kRowDate, kRowDateSeparator2, kKeyDateSeparator2},
    {nullptr, STR_DATE_TIME_YEAR, kStyle, kText, kRowDate, kRowYearLabel, kKeyYearLabel},
    {DateTimeFieldHandler, 0, kNumber, kField, kRowDate, kRowYear, kKeyYear},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowTime, kKeyTime},
    {nullptr, STR_DATE_TIME_HOUR, kStyle, kText, kRowTime, kRowHourLabel, kKeyHourLabel},
    {DateTimeFieldHandler, 0, kNumber, kField, kRowTime, kRowHour, kKeyHour},
    {nullptr, STR_TIME_SEPARATOR, kStyle, kText, kRowTime, kRowTimeSeparator1, kKeyTimeSeparator1},
    {nullptr, STR_DATE_TIME_MINUTE, kStyle, kText, kRowTime, kRowMinuteLabel, kKeyMinuteLabel},
    {DateTimeFieldHandler, 0, kNumber, kField, kRowTime, kRowMinute, kKeyMinute},
    {nullptr, STR_TIME_SEPARATOR, kStyle, kText, kRowTime, kRowTimeSeparator2, kKeyTimeSeparator2},
    {nullptr, STR_DATE_TIME_SECOND, kStyle, kText, kRowTime, kRowSecondLabel, kKeySecondLabel},
    {DateTimeFieldHandler, 0, kNumber, kField, kRowTime, kRowSecond, kKeySecond},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowButtons, kKeyButtons},
    {SaveDateTimePopup, STR_DATE_TIME_SAVE, kStyle, kWidgetButton, kRowButtons, kRowSave, kKeySave},
    {CloseDateTimePopup, STR_DATE_TIME_CANCEL, kStyle, kWidgetButton, kRowButtons, kRowCancel, kKeyCancel},
};

UINT32 FieldKind(UINT32 rowId) {
  switch (rowId) {
    case kRowYear:
      return ITEM_KIND_YEAR;
    case kRowMonth:
      return ITEM_KIND_MONTH;
    case kRowDay:
      return ITEM_KIND_DAY;
    case kRowHour:
      return ITEM_KIND_HOUR;
    case kRowMinute:
      return ITEM_KIND_MINUTE;
    case kRowSecond:
      return ITEM_KIND_SECOND;
    default:
      return 0;
  }
}

UINT32 DateTimeKind(const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) return kKindPopupRoot;
  if (const UINT32 field = FieldKind(row.Id); field != 0) return field;
  if (row.Id == kRowSave || row.Id == kRowCancel) return ITEM_KIND_BUTTON;
  return ITEM_KIND_TEXT;
}

void DressDateTimeNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) node->Interactive = 1;
  if (FieldKind(row.Id) != 0) node->EditStyle = kEditStyleNumber16;
}

// A centred panel; each row holds its labels above its fields, the separators between the fields.
constexpr INT32 kPanelWidth = 640;
constexpr INT32 kPanelHeight = 344;
constexpr INT32 kPanelX = (theme::kDesignWidth - kPanelWidth) / 2;
constexpr INT32 kPanelY = (theme::kDesignHeight - kPanelHeight) / 2;
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kInnerWidth = kPanelWidth - 2 * kInset;
constexpr INT32 kFieldWidth = 120;
constexpr INT32 kYearWidth = 152;
constexpr INT32 kFieldHeight = theme::Space(8);
constexpr INT32 kLabelHeight = theme::Space(6);
constexpr INT32 kSeparatorWidth = theme::Space(6);
constexpr INT32 kRowHeight = kLabelHeight + theme::Space(1) + kFieldHeight;
constexpr INT32 kRowWidth = 2 * kFieldWidth + kYearWidth + 2 * kSeparatorWidth;
constexpr INT32 kRowX = kPanelX + (kPanelWidth - kRowWidth) / 2;
constexpr INT32 kDateY = kPanelY + theme::Space(25);
constexpr INT32 kTimeY = kDateY + kRowHeight + theme::Space(4);
using popup_look::kButtonHeight;
using popup_look::kButtonWidth;

// A field shows its value whole: the first digit typed replaces it, as in a clock's field.
constexpr UINT32 kAttrLiveEdit = 355;

template <typename K>
constexpr auto LabelRun(K key, INT32 x, INT32 width) {
  return Item(key, X(x), Y(0), Width(width), Height(kLabelHeight), FontSize(theme::kFontSmall),
              TextColor(theme::TextMuted), Attribute(ATTR_CLASS_VALUE, 1));
}
template <typename K>
constexpr auto FieldRun(K key, INT32 x, INT32 width) {
  return Item(key, X(x), Y(kLabelHeight + theme::Space(1)), Width(width), Height(kFieldHeight),
              FontSize(theme::kFontTitle), TextColor(theme::Text), BoxFill(theme::Background),
              FocusedBoxFill(theme::Background), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
              HoveredBorder(theme::Accent), ShowBorder(true), Attribute(ATTR_CLASS_VALUE, 1),
              Attribute(ATTR_VERTICAL_ALIGNMENT, 1), Attribute(kAttrLiveEdit, 1));
}
template <typename K>
constexpr auto SeparatorRun(K key, INT32 x) {
  return Item(key, X(x), Y(kLabelHeight + theme::Space(1)), Width(kSeparatorWidth), Height(kFieldHeight),
              FontSize(theme::kFontTitle), TextColor(theme::TextMuted), Attribute(ATTR_CLASS_VALUE, 1));
}
template <typename K>
constexpr auto ButtonRun(K key, INT32 x) {
  return popup_look::ButtonRun(key, x, 0);
}

constexpr INT32 kSecondX = kFieldWidth + kSeparatorWidth;
constexpr INT32 kThirdX = 2 * (kFieldWidth + kSeparatorWidth);

constexpr auto kDateTimeTable = AttributeTable(
    popup_look::ScrimRun(kKeyRoot), popup_look::PanelRun(kKeyPanel, kPanelX, kPanelY, kPanelWidth, kPanelHeight),
    popup_look::AccentRun(kKeyAccent, kPanelX, kPanelY, kPanelWidth),
    Item(kKeyTitle, X(kPanelX + kInset), Y(kPanelY + theme::Space(4)), Width(kInnerWidth), Height(28),
         FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeyHelp, X(kPanelX + kInset), Y(kPanelY + theme::Space(12)), Width(kInnerWidth), Height(theme::Space(10)),
         FontSize(theme::kFontSmall), TextColor(theme::TextMuted), Attribute(ATTR_VERTICAL_ALIGNMENT, 0)),
    Item(kKeyDate, X(kRowX), Y(kDateY), Width(kRowWidth), Height(kRowHeight)), LabelRun(kKeyMonthLabel, 0, kFieldWidth),
    FieldRun(kKeyMonth, 0, kFieldWidth), SeparatorRun(kKeyDateSeparator1, kFieldWidth),
    LabelRun(kKeyDayLabel, kSecondX, kFieldWidth), FieldRun(kKeyDay, kSecondX, kFieldWidth),
    SeparatorRun(kKeyDateSeparator2, kSecondX + kFieldWidth), LabelRun(kKeyYearLabel, kThirdX, kYearWidth),
    FieldRun(kKeyYear, kThirdX, kYearWidth), Item(kKeyTime, X(kRowX), Y(kTimeY), Width(kRowWidth), Height(kRowHeight)),
    LabelRun(kKeyHourLabel, 0, kFieldWidth), FieldRun(kKeyHour, 0, kFieldWidth),
    SeparatorRun(kKeyTimeSeparator1, kFieldWidth), LabelRun(kKeyMinuteLabel, kSecondX, kFieldWidth),
    FieldRun(kKeyMinute, kSecondX, kFieldWidth), SeparatorRun(kKeyTimeSeparator2, kSecondX + kFieldWidth),
    LabelRun(kKeySecondLabel, kThirdX, kYearWidth), FieldRun(kKeySecond, kThirdX, kYearWidth),
    Item(kKeyButtons, X(kPanelX + kInset), Y(kPanelY + kPanelHeight - kInset - kButtonHeight), Width(kInnerWidth),
         Height(kButtonHeight)),
    ButtonRun(kKeySave, kInnerWidth - 2 * kButtonWidth - theme::Space(4)),
    ButtonRun(kKeyCancel, kInnerWidth - kButtonWidth));

// The pop-up's time: made at the first opening and kept for the run.
EFI_TIME *gTime = nullptr;
BOOLEAN gFollowClock = FALSE;

bool IsLeapYear(UINT16 year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

UINT8 DaysInMonth(UINT16 year, UINT8 month) {
  constexpr UINT8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void ReadClock() {
  EFI_TIME now = {};
  if (gTime != nullptr && !EFI_ERROR(gRT->GetTime(&now, nullptr))) *gTime = now;
}

void ShowFieldsAnew() {
  if (gDateTimePopupRoot == nullptr) return;
  RefreshNodeStrings(gDateTimePopupRoot);
  ProcessNodeStates(gDateTimePopupRoot);
}

void ShowPage() {
  ShowItemTree(gPageRootNode, gFocusItem);
}

}  // namespace

void BuildDateTimePopup() {
  ReleasePopupTree(&gDateTimePopupRoot);
  const LAYOUT_BUILD build = {
      kDateTimeLayout,  sizeof(kDateTimeLayout) / sizeof(kDateTimeLayout[0]), kDateTimeTable.data(), DateTimeKind, 0,
      DressDateTimeNode};
  gDateTimePopupRoot = BuildLayoutTree(build);
}

void OpenDateTimePopup(ITEM_DESCRIPTOR *, void *) {
  if (gTime == nullptr) gTime = static_cast<EFI_TIME *>(EfiLibAllocateZeroPool(sizeof(EFI_TIME)));
  if (gTime == nullptr) return;
  gDateTimePopupTime = gTime;
  gFollowClock = TRUE;
  ReadClock();
  BuildDateTimePopup();
  // The keys go to the month first: the screen underneath would otherwise keep the focus it had.
  ITEM_NODE *month = gDateTimePopupRoot != nullptr ? FindNodeByRowId(gDateTimePopupRoot, kRowMonth) : nullptr;
  ShowItemTree(gDateTimePopupRoot, month != nullptr ? NodeDescriptor(month) : nullptr);
}

void OpenDateTimePopup() {
  OpenDateTimePopup(nullptr, nullptr);
}

void DateTimePopupTick(ITEM_DESCRIPTOR *, void *) {
  if (!gFollowClock) return;
  ReadClock();
  ShowFieldsAnew();
}

void DateTimeFieldHandler(ITEM_DESCRIPTOR *, void *value) {
  if (value != nullptr) {
    gFollowClock = FALSE;
    return;
  }
  ShowFieldsAnew();
}

void SaveDateTimePopup(ITEM_DESCRIPTOR *, void *) {
  if (gTime == nullptr) return;
  // No day beyond its month reaches the clock, whichever field changed last.
  const UINT8 days = DaysInMonth(gTime->Year, gTime->Month);
  if (gTime->Day > days) gTime->Day = days;
  if (EFI_ERROR(gRT->SetTime(gTime))) {
    // The clock refused: the pop-up stays with the fields as typed, so nothing reads as saved.
    ShowFieldsAnew();
    return;
  }
  gFollowClock = FALSE;
  ShowPage();
}

void CloseDateTimePopup(ITEM_DESCRIPTOR *, void *) {
  gFollowClock = FALSE;
  ShowPage();
}

BOOLEAN DateTimePopupFollowsClock() {
  return gFollowClock;
}

void ReleaseDateTimePopup() {
  ReleasePopupTree(&gDateTimePopupRoot);
  if (gDateTimePopupTime == gTime) gDateTimePopupTime = nullptr;
  FreePoolAndNull(&gTime);
  gFollowClock = FALSE;
}
