/*
 * Builds, shows and takes down the QV Mode page and its FAQ pop-up from two pairs of tables:
 * layout rows give handlers, strings, widgets and parents, attribute items give geometry and
 * colours, and a key joins them. InitQvModePage fills the readout strings and builds both trees;
 * it has to run before EnterQvMode, which refreshes the data, rebuilds the boot list and shows the
 * page. LeaveQvMode stops the page's activity, stores the boot order and the tuning profile and
 * returns to the Advanced frame. The shared state is gQvModePageRoot and gPage, which
 * ReleaseQvModePage clears.
 */
#include "gui/frontend/qv/qv_mode_page.h"

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/advanced_frame.h"
#include "gui/frontend/bar_buttons.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/fans/fan_settings.h"
#include "gui/frontend/frame_calls.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/qv/qv_panels.h"
#include "gui/frontend/setup_bridge.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/widgets/drag_list_container.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/static_text.h"
#include "protocols/post_manager.h"
#include "setup_data.h"
#include "string_ids.h"

namespace {

using namespace attribute_table;

// --- Strings (the engine's own package) ------------------------------------------------------
constexpr UINT16 kStrBoardLine = 279;
constexpr UINT16 kStrCpuName = 280;
// A caption that is read and not written: SetReadoutString puts it before the value in
// kStrCpuSpeed. kStrMemoryPrefix serves kStrMemoryLine the same way.
constexpr UINT16 kStrSpeedPrefix = 281;
constexpr UINT16 kStrCpuSpeed = 282;
constexpr UINT16 kStrMemoryPrefix = 283;
constexpr UINT16 kStrMemoryLine = 284;
constexpr UINT16 kStrFirstDramLine = 294;  // 294, 296, ... one per slot
constexpr UINT16 kStrFirstPortLine = 311;  // 311, 313, ... one per port
// Slot and port lines use every second id: slot 2 is 294 + 2 * 2 = 298, port 3 is 311 + 2 * 3 =
// 317. The same ids stand as plain numbers in the layout, so both places have to change together.
constexpr UINT16 kStrLineStep = 2;

// --- Rows whose kinds or handlers differ from a plain text -----------------------------------
constexpr UINT32 kRowRoot = 45056;
// The named ids are those that KindOfQvRow, DressQvNode or the FAQ build have to tell apart; other
// rows keep bare numbers in the layout.
constexpr UINT32 kRowClock = 45066;
constexpr UINT32 kRowLanguage = 45074;
constexpr UINT32 kRowSearch = 45078;
constexpr UINT32 kRowLighting = 45079;
constexpr UINT32 kRowTemperatureChart = 45091;
constexpr UINT32 kRowKrtp = 45113;
constexpr UINT32 kRowDFan = 45144;
constexpr UINT32 kRowSmallIcon = 45151;
constexpr UINT32 kRowBigIcon = 45155;
constexpr UINT32 kRowProfileButton = 45165;
constexpr UINT32 kRowPrevious = 45166;
constexpr UINT32 kRowNext = 45167;
constexpr UINT32 kRowSwitchAll = 45171;
constexpr UINT32 kRowBootList = 45172;
constexpr UINT32 kRowBootMenu = 45175;
constexpr UINT32 kRowDefault = 45178;
constexpr UINT32 kRowSave = 45179;
constexpr UINT32 kRowAdvanced = 45180;
constexpr UINT32 kRowFaq = 45181;
constexpr UINT32 kRowFaqRoot = 45182;
constexpr UINT32 kRowFaqCode = 45185;

constexpr UINT32 kText = DISPLAY_STYLE_TEXT;
constexpr UINT32 kOption = DISPLAY_STYLE_OPTION;
constexpr UINT32 kList = EDIT_STYLE_OPTION_LIST;

// The row handlers that the default and save buttons share with the hot keys.
void DefaultButtonHandler(ITEM_DESCRIPTOR *, void *) {
  // The function's address is tested because the declaration may be weak: where nothing defines
  // it, the address is null and the press does nothing instead of calling address zero.
  if (&OptimizedDefaultsHotKey != nullptr) OptimizedDefaultsHotKey();
}
void SaveButtonHandler(ITEM_DESCRIPTOR *, void *) {
  if (&SaveHotKey != nullptr) SaveHotKey();
}
// The Advanced button is the way out of QV Mode, so a press also stores the boot order and the
// tuning profile through LeaveQvMode.
void AdvancedButtonHandler(ITEM_DESCRIPTOR *, void *) {
  LeaveQvMode();
}
// Uses the same address test as DefaultButtonHandler: without a date and time pop-up a press on
// the clock has no effect.
void ClockButtonHandler(ITEM_DESCRIPTOR *, void *) {
  if (&OpenDateTimePopup != nullptr) OpenDateTimePopup();
}
// The bar buttons that the page shares with the Advanced frame, on the page's own tree.
void QvSearchButtonHandler(ITEM_DESCRIPTOR *, void *event) {
  // The bar functions serve more than one page, so the caller names the tree. gQvModePageRoot is
  // read at the press and not stored, since a rebuild replaces it.
  BarSearchButton(gQvModePageRoot, event);
}
void QvDFanButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  BarDFanButton(gQvModePageRoot, item, event);
}

}  // namespace

// Grouped by parent: decorations, the top bar, the four columns and the bottom bar.
const LAYOUT_ROW gQvModePageLayout[kQvModeRowCount] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kQvKeyRoot},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, 45057, kQvKeyBody},
    {nullptr, 0, 0, kWidgetImage, 45057, 45058, kQvKeyBackground},
    {nullptr, 0, 0, kWidgetImage, 45057, 45059, kQvKeyBackgroundLines},
    {nullptr, 0, 0, kWidgetImage, 45057, kQvRowLogo, kQvKeyLogo},
    {nullptr, STR_QV_TITLE, kText, kWidgetStaticText, 45057, 45061, kQvKeyTitleStrip},
    // Top bar.
    {nullptr, 0, 0, kWidgetPageContainer, 45057, 45064, kQvKeyTopBar},
    {nullptr, 0, 0, kWidgetPageContainer, 45064, 45065, kQvKeyClockHolder},
    {ClockButtonHandler, 0, 0, kWidgetClock, 45065, kRowClock, kQvKeyClock},
    {nullptr, 0, 0, kWidgetImage, 45064, 45067, kQvKeyTopAccent},
    {nullptr, 0, 0, kWidgetImage, 45064, 45068, kQvKeyTopStrip},
    {nullptr, 0, 0, kWidgetHorizontalList, 45064, 45069, kQvKeyTopButtons},
    {QvLanguageButtonHandler, 199, kText, kWidgetButton, 45069, kRowLanguage, kQvKeyLanguageButton},
    {QvSearchButtonHandler, 195, kText, kWidgetButton, 45069, kRowSearch, kQvKeySearchButton},
    {QvLightingButtonHandler, 549, kText, kWidgetButton, 45069, kRowLighting, kQvKeyLightingButton},
    // Information column.
    {nullptr, 0, 0, kWidgetPageContainer, 45057, 45082, kQvKeyInfoColumn},
    {nullptr, 0, 0, kWidgetFlowContainer, 45082, 45083, kQvKeyInfoGroup},
    {nullptr, 278, kText, kWidgetStaticText, 45083, 45084, kQvKeyInfoTitle},
    {nullptr, kStrBoardLine, kText, kWidgetStaticText, 45083, 45085, kQvKeyBoardLine},
    {nullptr, kStrCpuName, kText, kWidgetStaticText, 45083, 45086, kQvKeyCpuName},
    {nullptr, kStrCpuSpeed, kText, kWidgetStaticText, 45083, 45087, kQvKeyCpuSpeed},
    {nullptr, kStrMemoryLine, kText, kWidgetStaticText, 45083, 45088, kQvKeyMemoryLine},
    {nullptr, 0, 0, kWidgetFlowContainer, 45082, 45089, kQvKeyTemperatureRow},
    {nullptr, 285, kText, kWidgetStaticText, 45089, 45090, kQvKeyTemperatureTitle},
    {RefreshQvSensorsHandler, 0, 0, kWidgetLineChart, 45089, kRowTemperatureChart, kQvKeyTemperatureChart},
    {nullptr, 286, kText, kWidgetStaticText, kRowTemperatureChart, 45092, kQvKeyTemperatureValue},
    {nullptr, 0, 0, kWidgetFlowContainer, 45082, 45093, kQvKeyVoltageRow},
    {nullptr, 288, kText, kWidgetStaticText, 45093, 45095, kQvKeyVoltageLabel},
    {nullptr, 289, kText, kWidgetStaticText, 45093, 45096, kQvKeyVoltageValue},
    {nullptr, 290, kText, kWidgetStaticText, 45093, 45097, kQvKeyBoardTempLabel},
    {nullptr, 291, kText, kWidgetStaticText, 45093, 45098, kQvKeyBoardTempValue},
    // Status column: DRAM, SATA and the memory profile.
    {nullptr, 0, 0, kWidgetPageContainer, 45057, 45099, kQvKeyStatusColumn},
    {nullptr, 0, 0, kWidgetFlowContainer, 45099, 45100, kQvKeyDramGroup},
    {nullptr, 292, kText, kWidgetStaticText, 45100, 45101, kQvKeyDramTitle},
    {nullptr, 294, kText, kWidgetStaticText, 45100, 45102, kQvKeyDramLine},
    {nullptr, 296, kText, kWidgetStaticText, 45100, 45103, kQvKeyDramLine},
    {nullptr, 298, kText, kWidgetStaticText, 45100, 45104, kQvKeyDramLine},
    {nullptr, 300, kText, kWidgetStaticText, 45100, 45105, kQvKeyDramLine},
    {nullptr, 302, kText, kWidgetStaticText, 45100, 45106, kQvKeyDramLine},
    {nullptr, 304, kText, kWidgetStaticText, 45100, 45107, kQvKeyDramLine},
    {nullptr, 306, kText, kWidgetStaticText, 45100, 45108, kQvKeyDramLine},
    {nullptr, 308, kText, kWidgetStaticText, 45100, 45109, kQvKeyDramLine},
    {nullptr, 0, 0, kWidgetFlowContainer, 45099, 45115, kQvKeySataGroup},
    {nullptr, 309, kText, kWidgetStaticText, 45115, 45117, kQvKeySataTitle},
    {nullptr, 0, 0, kWidgetVerticalList, 45115, kQvRowPortList, kQvKeyPortList},
    {nullptr, 311, kText, kWidgetStaticText, kQvRowPortList, 45118, kQvKeyPortLine},
    {nullptr, 313, kText, kWidgetStaticText, kQvRowPortList, 45119, kQvKeyPortLine},
    {nullptr, 315, kText, kWidgetStaticText, kQvRowPortList, 45120, kQvKeyPortLine},
    {nullptr, 317, kText, kWidgetStaticText, kQvRowPortList, 45121, kQvKeyPortLine},
    {nullptr, 319, kText, kWidgetStaticText, kQvRowPortList, 45122, kQvKeyPortLine},
    {nullptr, 321, kText, kWidgetStaticText, kQvRowPortList, 45123, kQvKeyPortLine},
    {nullptr, 323, kText, kWidgetStaticText, kQvRowPortList, 45124, kQvKeyPortLine},
    {nullptr, 325, kText, kWidgetStaticText, kQvRowPortList, 45125, kQvKeyPortLine},
    {nullptr, 0, 0, kWidgetFlowContainer, 45099, 45111, kQvKeyKrtpGroup},
    {nullptr, 407, kText, kWidgetStaticText, 45111, 45112, kQvKeyKrtpTitle},
    {QvKrtpChosenHandler, 0, kOption, kWidgetDropDown, 45111, kRowKrtp, kQvKeyKrtpDropDown},
    {nullptr, 335, kText, kWidgetStaticText, 45111, 45114, kQvKeyKrtpStatus},
    // Fan column.
    {nullptr, 0, 0, kWidgetPageContainer, 45057, 45133, kQvKeyFanColumn},
    {nullptr, 338, kText, kWidgetStaticText, 45133, 45134, kQvKeyFanTitle},
    {nullptr, 0, 0, kWidgetVerticalList, 45133, 45135, kQvKeyFanList},
    {nullptr, 0, 0, kWidgetFlowContainer, 45135, 45136, kQvKeyFanRows},
    {nullptr, 361, kText, kWidgetStaticText, 45133, 45141, kQvKeyFanChartTitle},
    {nullptr, 0, 0, kWidgetImage, 45133, 45142, kQvKeyFanChartFrame},
    {nullptr, 0, 0, kWidgetLineChart, 45133, 45143, kQvKeyFanChart},
    {QvDFanButtonHandler, 362, kText, kWidgetButton, 45133, kRowDFan, kQvKeyDFanButton},
    // Lower area: the tuning profiles over the boot priority.
    {nullptr, 0, 0, kWidgetPageContainer, 45057, 45146, kQvKeyLowerArea},
    {nullptr, 0, 0, kWidgetPageContainer, 45146, 45148, kQvKeyTuningArea},
    {QvNextProfileHandler, 0, 0, kWidgetIconButton, 45148, kRowBigIcon, kQvKeyTuningIconBig},
    {QvNextProfileHandler, 0, 0, kWidgetIconButton, 45148, kRowSmallIcon, kQvKeyTuningIconSmall},
    {nullptr, 364, kText, kWidgetStaticText, 45148, 45149, kQvKeyTuningTitle},
    {nullptr, 365, kText, kWidgetStaticText, 45148, 45150, kQvKeyTuningHint},
    {nullptr, 367, kText, kWidgetStaticText, 45148, 45160, kQvKeyQuietLabel},
    {nullptr, 368, kText, kWidgetStaticText, 45148, 45162, kQvKeyPerformanceLabel},
    {nullptr, 369, kText, kWidgetStaticText, 45148, 45164, kQvKeyEnergyLabel},
    {QvNextProfileHandler, 374, kText, kWidgetButton, 45148, kRowProfileButton, kQvKeyProfileButton},
    {QvPreviousProfileHandler, 0, 0, kWidgetButton, 45148, kRowPrevious, kQvKeyPreviousProfile},
    {QvNextProfileHandler, 0, 0, kWidgetButton, 45148, kRowNext, kQvKeyNextProfile},
    {nullptr, 0, 0, kWidgetPageContainer, 45146, 45168, kQvKeyBootArea},
    {nullptr, 375, kText, kWidgetStaticText, 45168, 45169, kQvKeyBootTitle},
    {nullptr, 376, kText, kWidgetStaticText, 45168, 45170, kQvKeyBootHint},
    {QvSwitchAllHandler, 377, kText, kWidgetButton, 45168, kRowSwitchAll, kQvKeySwitchAll},
    {QvBootListHandler, 0, kList, kWidgetDragList, 45168, kRowBootList, kQvKeyBootList},
    {nullptr, 0, 0, kWidgetPageContainer, 45146, 45173, kQvKeyBootMenuRow},
    {nullptr, 0, 0, kWidgetImage, 45173, 45174, kQvKeyBootMenuIcon},
    {QvBootMenuHandler, 403, kText, kWidgetButton, 45173, kRowBootMenu, kQvKeyBootMenuButton},
    // Bottom bar, laid out from the right.
    {nullptr, 0, 0, kWidgetFlowContainer, 45057, 45176, kQvKeyBottomBar},
    {DefaultButtonHandler, 404, kText, kWidgetButton, 45176, kRowDefault, kQvKeyDefaultButton},
    {nullptr, 0, 0, kWidgetImage, 45176, 45177, kQvKeyBottomDivider},
    {SaveButtonHandler, 405, kText, kWidgetButton, 45176, kRowSave, kQvKeySaveButton},
    {nullptr, 0, 0, kWidgetImage, 45176, 45177, kQvKeyBottomDivider},
    {AdvancedButtonHandler, 406, kText, kWidgetButton, 45176, kRowAdvanced, kQvKeyAdvancedButton},
    {nullptr, 0, 0, kWidgetImage, 45176, 45177, kQvKeyBottomDivider},
    {QvFaqButtonHandler, 529, kText, kWidgetButton, 45176, kRowFaq, kQvKeyFaqButton},
};

namespace {

// The FAQ pop-up: 5 rows.
constexpr UINTN kFaqRowCount = 5;
// The pop-up is a tree of its own: its root has parent 0, and its keys are looked up in
// kQvFaqAttributes, not in the page's table. kFaqRowCount fixes the array's length, so a sixth row
// needs the count raised too.
const LAYOUT_ROW kFaqLayout[kFaqRowCount] = {
    {nullptr, 0, 0, kWidgetPopupContainer, 0, kRowFaqRoot, kQvKeyFaqRoot},
    {nullptr, 0, 0, kWidgetImage, kRowFaqRoot, 45183, kQvKeyFaqPicture},
    {nullptr, 0, 0, kWidgetPageContainer, kRowFaqRoot, 45184, kQvKeyFaqBody},
    {nullptr, 0, 0, kWidgetImage, 45184, kRowFaqCode, kQvKeyFaqCode},
    {nullptr, 530, kText, kWidgetStaticText, 45184, 45186, kQvKeyFaqText},
};

// --- Geometry of the 1024 x 768 design ---------------------------------------------------------
// The bars as on the Advanced frame; between them four columns on one grid.
constexpr INT32 kScreenW = theme::kDesignWidth;
constexpr INT32 kScreenH = theme::kDesignHeight;
// Top edge of the four columns. The top bar's height in kQvAttributes is this value less one grid
// step, so the two cannot overlap.
constexpr INT32 kColumnTop = 84;
constexpr INT32 kBottomBarY = 728;
// On the 768-pixel design the bar is 768 - 728 = 40 high.
constexpr INT32 kBottomBarH = kScreenH - kBottomBarY;
// Columns end one grid step above the bottom bar. The groups inside them are placed by fixed
// numbers, so the last one has to end within this height: the status column's runs from 440 to
// 630.
constexpr INT32 kColumnH = kBottomBarY - kColumnTop - theme::Space(1);
constexpr INT32 kGap = theme::Space(2);
// The columns chain from left to right: each x is the previous x plus its width and a gap. With a
// gap of 8 they start at 8, 256, 512 and 764, and the lower area takes what is left, 1024 - 764 -
// 8 = 252. Widening one column therefore narrows the last.
constexpr INT32 kInfoX = kGap, kInfoW = 240;
constexpr INT32 kStatusX = kInfoX + kInfoW + kGap, kStatusW = 248;
constexpr INT32 kFanX = kStatusX + kStatusW + kGap, kFanW = 244;
constexpr INT32 kLowerX = kFanX + kFanW + kGap, kLowerW = kScreenW - kLowerX - kGap;
// Free space at both sides inside a column: texts take the column's width less twice this value.
constexpr INT32 kInset = theme::Space(3);
constexpr INT32 kLineH = 20;
constexpr INT32 kTitleH = 26;
// A vertical list keeps a lane at its right for its scroll bar.
constexpr INT32 kListLane = 12;
// The clock as on the Advanced frame.
constexpr INT32 kClockW = 176;
constexpr INT32 kClockH = 40;
// Placed from the right edge: with a margin of 8 this is 1024 - 176 - 8 = 840.
constexpr INT32 kClockX = kScreenW - kClockW - theme::Space(2);
constexpr EFI_GUID kNarrowFace = EfiGuid("5C617E2E-B148-41C2-A6BA-886BC6A09420");
// The tuning and boot areas of the lower column, in the normal layout (the expanded one is the
// panels'); the boot menu row sits below both.
constexpr INT32 kTuningH = 228;
// Counted from the top of the lower area. Tuning ends at 228, the boot area runs from 230 to 230 +
// 311 = 541, and the boot menu row begins at 549, so a taller area needs those below it moved as
// well.
constexpr INT32 kBootAreaY = 230;
constexpr INT32 kBootAreaH = 311;
constexpr INT32 kBootListH = 245;
// Counted inside the boot area: the list runs from 60 to 60 + 245 = 305 and so stays within the
// area's 311.
constexpr INT32 kBootListY = 60;
constexpr INT32 kBootMenuRowY = 549;
// The fan preview's plot.
constexpr INT32 kFanChartW = 236;
constexpr INT32 kFanChartH = 143;
// The plot ends at 262 + 143 = 405, and the DFan button is placed from that sum, so it follows a
// change here. The chart's title does not: it is fixed from 236 to 258.
constexpr INT32 kFanChartY = 262;
// The temperature chart: one pixel of width per second of history.
constexpr INT32 kTemperatureChartW = 216;
// The title's 26 and these 92 have to fit into the temperature group's 140 together with its
// spacing.
constexpr INT32 kTemperatureChartH = 92;
constexpr INT32 kProfileIconBig = 64;
constexpr INT32 kProfileIconSmall = 24;

// Set to 1 on the controls that have to hear the pointer over them: the bar buttons and the DFan
// button.
constexpr UINT32 ATTR_REPORT_POINTER = 401;
// In these tables the bottom bar alone sets it.
constexpr UINT32 ATTR_FLOW_MODE = 407;

// Picture numbers count within an image set, so each item with a picture names this set as well.
// The two tuning icons and the temperature chart name the set without a picture number.
constexpr Attr GuiSet() {
  return PictureSet(gGuiImageSetGuid);
}
// Passes the text alignment as the class value. The three labels under the profile button take 0,
// 1 and 2 from left to right.
constexpr Attr Align(UINT32 how) {
  return Attribute(ATTR_CLASS_VALUE, how);
}
// VORN_QV_LINE uses it for its texts, some of which are 36 or 40 pixels high with room for more
// than one line: a short text then starts at the top and not in the middle.
constexpr Attr TopAligned() {
  return Attribute(ATTR_TEXT_VERTICAL_ALIGN, 0);
}

// A bar button: text only, the accent when focused or hovered.
#define VORN_QV_BAR_BUTTON(key, width)                                                                             \
  Item(key, Width(width), Height(26), FontSize(theme::kFontSmall), TextColor(theme::Text),                         \
       FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Accent), Fill(0x00000000),                   \
       FocusedFill(theme::Accent), HoveredFill(theme::SurfaceRaised), Attribute(ATTR_REPORT_POINTER, 1), Align(1), \
       Focusable(true))
// A panel button: a raised field with the accent when focused.
#define VORN_QV_PANEL_BUTTON(key, x, y, width, height)                                                     \
  Item(key, X(x), Y(y), Width(width), Height(height), FontSize(theme::kFontSmall), TextColor(theme::Text), \
       FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Accent), Fill(theme::SurfaceRaised), \
       FocusedFill(theme::Accent), HoveredFill(theme::BorderStrong), ShowFill(true), Align(1),             \
       Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1), Focusable(true))
// A column: a panel of the surface colour.
#define VORN_QV_COLUMN(key, x, width) \
  Item(key, X(x), Y(kColumnTop), Width(width), Height(kColumnH), Fill(theme::Surface), ShowFill(true))
// A group of texts stacked in one column.
#define VORN_QV_GROUP(key, y, width, height)                                                                       \
  Item(key, X(0), Y(y), Width(width), Height(height), Layout(2, kInset), Layout(3, theme::Space(2)), Layout(4, 0), \
       Layout(5, theme::Space(1)))
// Neither this macro nor VORN_QV_LINE sets X or Y: the texts are children of flow containers or
// lists, which place them one after the other.
#define VORN_QV_TITLE(key, width) \
  Item(key, Width(width), Height(kTitleH), FontSize(theme::kFontBody), TextColor(theme::Accent))
#define VORN_QV_LINE(key, width, height, colour) \
  Item(key, Width(width), Height(height), FontSize(theme::kFontSmall), TextColor(colour), TopAligned())

// One item per key and not per row: kQvKeyDramLine serves eight rows and kQvKeyBottomDivider
// three, so a change shows on all of them. The table also has keys that no layout row uses, such
// as kQvKeyFanRow and the boot rows, whose nodes are built separately. Positions count from the
// parent: the clock stands at 0, 0 inside its holder, and the holder at kClockX.
constexpr auto kQvAttributes = AttributeTable(
    Item(kQvKeyRoot, X(0), Y(0), Width(kScreenW), Height(kScreenH), Attribute(ATTR_NAVIGATION_MODE, kNavigateWrapAll)),
    Item(kQvKeyBody, X(0), Y(0), Width(kScreenW), Height(kScreenH)),
    Item(kQvKeyBackground, X(0), Y(0), Width(kScreenW), Height(kScreenH), GuiSet(),
         Picture(gui_images::kFrameBackground)),
    Item(kQvKeyBackgroundLines, X(0), Y(0), Width(kScreenW), Height(kScreenH), GuiSet(), Picture(gui_images::kQvLines)),
    Item(kQvKeyLogo, X(22), Y(7), Width(89), Height(35), GuiSet(), Picture(gui_images::kFrameLogo)),
    // The mode line as on the Advanced frame: the face of every language.
    Item(kQvKeyTitleStrip, X(126), Y(16), Width(360), Height(24), FontSize(16), TextColor(theme::Text)),
    // Top bar.
    Item(kQvKeyTopBar, X(0), Y(0), Width(kScreenW), Height(kColumnTop - theme::Space(1)),
         Attribute(ATTR_NAVIGATION_MODE, kNavigatePassOn)),
    Item(kQvKeyClockHolder, X(kClockX), Y(0), Width(kClockW), Height(kClockH)),
    Item(kQvKeyClock, X(0), Y(0), Width(kClockW), Height(kClockH), FontGuid(kNarrowFace), Focusable(true)),
    Item(kQvKeyTopAccent, X(198), Y(45), Width(3), Height(24), GuiSet(), Picture(gui_images::kFrameTopAccent)),
    Item(kQvKeyTopStrip, X(202), Y(41), Width(828), Height(30), GuiSet(), Picture(gui_images::kFrameTopStrip)),
    Item(kQvKeyTopButtons, X(210), Y(43), Width(kScreenW - 210 - theme::Space(2)), Height(26), Layout(0, 0),
         Layout(1, 0), Layout(2, theme::Space(2))),
    VORN_QV_BAR_BUTTON(kQvKeyLanguageButton, 104), VORN_QV_BAR_BUTTON(kQvKeySearchButton, 112),
    VORN_QV_BAR_BUTTON(kQvKeyLightingButton, 150),
    // Information column: the board, the CPU temperature with its history, two readings.
    VORN_QV_COLUMN(kQvKeyInfoColumn, kInfoX, kInfoW), VORN_QV_GROUP(kQvKeyInfoGroup, 0, kInfoW, 204),
    VORN_QV_TITLE(kQvKeyInfoTitle, kInfoW - 2 * kInset),
    VORN_QV_LINE(kQvKeyBoardLine, kInfoW - 2 * kInset, 36, theme::TextMuted),
    VORN_QV_LINE(kQvKeyCpuName, kInfoW - 2 * kInset, 36, theme::Text),
    VORN_QV_LINE(kQvKeyCpuSpeed, kInfoW - 2 * kInset, kLineH, theme::Text),
    VORN_QV_LINE(kQvKeyMemoryLine, kInfoW - 2 * kInset, 36, theme::Text),
    VORN_QV_GROUP(kQvKeyTemperatureRow, 208, kInfoW, 140), VORN_QV_TITLE(kQvKeyTemperatureTitle, kInfoW - 2 * kInset),
    Item(kQvKeyTemperatureChart, Width(kTemperatureChartW), Height(kTemperatureChartH), Fill(theme::SurfaceRaised),
         ShowFill(true), GuiSet()),
    Item(kQvKeyTemperatureValue, X(theme::Space(2)), Y(theme::Space(1)), Width(120), Height(28),
         FontSize(theme::kFontTitle), TextColor(theme::Text)),
    VORN_QV_GROUP(kQvKeyVoltageRow, 352, kInfoW, 180),
    VORN_QV_LINE(kQvKeyVoltageLabel, kInfoW - 2 * kInset, kLineH, theme::TextMuted),
    Item(kQvKeyVoltageValue, Width(kInfoW - 2 * kInset), Height(28), FontSize(theme::kFontTitle),
         TextColor(theme::Text)),
    VORN_QV_LINE(kQvKeyBoardTempLabel, kInfoW - 2 * kInset, kLineH, theme::TextMuted),
    Item(kQvKeyBoardTempValue, Width(kInfoW - 2 * kInset), Height(28), FontSize(theme::kFontTitle),
         TextColor(theme::Text)),
    // Status column.
    VORN_QV_COLUMN(kQvKeyStatusColumn, kStatusX, kStatusW), VORN_QV_GROUP(kQvKeyDramGroup, 0, kStatusW, 212),
    VORN_QV_TITLE(kQvKeyDramTitle, kStatusW - 2 * kInset),
    VORN_QV_LINE(kQvKeyDramLine, kStatusW - 2 * kInset, kLineH, theme::Text),
    VORN_QV_GROUP(kQvKeySataGroup, 212, kStatusW, 228), VORN_QV_TITLE(kQvKeySataTitle, kStatusW - 2 * kInset),
    Item(kQvKeyPortList, Width(kStatusW - 2 * kInset), Height(8 * kLineH), ListSpacing(0)),
    VORN_QV_LINE(kQvKeyPortLine, kStatusW - 2 * kInset - kListLane, kLineH, theme::Text),
    VORN_QV_GROUP(kQvKeyKrtpGroup, 440, kStatusW, 190), VORN_QV_TITLE(kQvKeyKrtpTitle, kStatusW - 2 * kInset),
    // The drop-down keeps its box's fill in every look: the focus shows in its text and border.
    Item(kQvKeyKrtpDropDown, Width(kStatusW - 2 * kInset), Height(32), FontSize(theme::kFontSmall),
         TextColor(theme::Text), FocusedTextColor(theme::Accent), Fill(theme::SurfaceRaised),
         BoxFill(theme::SurfaceRaised), Border(theme::Border), FocusedBorder(theme::Accent), LabelX(theme::Space(2)),
         Focusable(true)),
    VORN_QV_LINE(kQvKeyKrtpStatus, kStatusW - 2 * kInset, 40, theme::TextMuted),
    // Fan column.
    VORN_QV_COLUMN(kQvKeyFanColumn, kFanX, kFanW),
    Item(kQvKeyFanTitle, X(kInset), Y(theme::Space(2)), Width(kFanW - 2 * kInset), Height(kTitleH),
         FontSize(theme::kFontBody), TextColor(theme::Accent)),
    Item(kQvKeyFanList, X(kInset), Y(44), Width(kFanW - 2 * kInset), Height(5 * 36)),
    Item(kQvKeyFanRows, X(0), Y(0), Width(kFanW - 2 * kInset), Height(5 * 36), Layout(5, theme::Space(1))),
    Item(kQvKeyFanRow, Width(kFanW - 2 * kInset), Height(32), Layout(4, theme::Space(2))),
    Item(kQvKeyFanIcon, Width(28), Height(28), GuiSet(), Picture(gui_images::kFanStopped)),
    Item(kQvKeyFanName, Width(96), Height(28), FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kQvKeyFanSpeed, Width(kFanW - 2 * kInset - 28 - 96 - 2 * theme::Space(2) - kListLane), Height(28),
         FontSize(theme::kFontBody), TextColor(theme::Text), Align(2)),
    Item(kQvKeyFanChartTitle, X(kInset), Y(236), Width(kFanW - 2 * kInset), Height(22), FontSize(theme::kFontSmall),
         TextColor(theme::TextMuted)),
    Item(kQvKeyFanChartFrame, X((kFanW - kFanChartW) / 2), Y(kFanChartY), Width(kFanChartW), Height(kFanChartH),
         GuiSet(), Picture(gui_images::kQvChartGrid)),
    Item(kQvKeyFanChart, X((kFanW - kFanChartW) / 2), Y(kFanChartY), Width(kFanChartW), Height(kFanChartH),
         Attribute(ATTR_LINE_COLOUR, theme::Accent)),
    // The DFan button hears the pointer for its tooltip, as the Advanced frame's does.
    Item(kQvKeyDFanButton, X(kInset), Y(kFanChartY + kFanChartH + theme::Space(4)), Width(kFanW - 2 * kInset),
         Height(32), FontSize(theme::kFontSmall), TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent),
         HoveredTextColor(theme::Accent), Fill(theme::SurfaceRaised), FocusedFill(theme::Accent),
         HoveredFill(theme::BorderStrong), ShowFill(true), Align(1), Focusable(true),
         Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1), Attribute(ATTR_REPORT_POINTER, 1)),
    // Lower column: tuning profiles over the boot priority.
    VORN_QV_COLUMN(kQvKeyLowerArea, kLowerX, kLowerW),
    Item(kQvKeyTuningArea, X(0), Y(0), Width(kLowerW), Height(kTuningH)),
    Item(kQvKeyTuningTitle, X(kInset), Y(theme::Space(2)), Width(kLowerW - 2 * kInset), Height(kTitleH),
         FontSize(theme::kFontBody), TextColor(theme::Accent)),
    Item(kQvKeyTuningHint, X(kInset), Y(36), Width(kLowerW - 2 * kInset), Height(52), FontSize(12),
         TextColor(theme::TextMuted), TopAligned()),
    Item(kQvKeyTuningIconBig, X((kLowerW - kProfileIconBig) / 2), Y(90), Width(kProfileIconBig),
         Height(kProfileIconBig), GuiSet(), Focusable(true)),
    Item(kQvKeyTuningIconSmall, X(kInset), Y(164), Width(kProfileIconSmall), Height(kProfileIconSmall), GuiSet(),
         Focusable(true)),
    Item(kQvKeyPreviousProfile, X(kInset), Y(102), Width(32), Height(40), GuiSet(), Picture(gui_images::kQvPrevious),
         Fill(0x00000000), FocusedFill(theme::BorderStrong), HoveredFill(theme::SurfaceRaised), ShowFill(true),
         Focusable(true)),
    Item(kQvKeyNextProfile, X(kLowerW - kInset - 32), Y(102), Width(32), Height(40), GuiSet(),
         Picture(gui_images::kQvNext), Fill(0x00000000), FocusedFill(theme::BorderStrong),
         HoveredFill(theme::SurfaceRaised), ShowFill(true), Focusable(true)),
    // The profile's colour fills the button in every state (the panels set it): dark text on it.
    Item(kQvKeyProfileButton, X(kInset + kProfileIconSmall + theme::Space(2)), Y(160),
         Width(kLowerW - 2 * kInset - kProfileIconSmall - theme::Space(2)), Height(30), FontSize(theme::kFontBody),
         TextColor(theme::TextOnAccent), FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::TextOnAccent),
         Fill(theme::Text), ShowFill(true), Border(theme::Surface), FocusedBorder(theme::Accent), ShowBorder(true),
         Align(1), Focusable(true), Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1)),
    Item(kQvKeyQuietLabel, X(theme::Space(2)), Y(200), Width(64), Height(18), FontSize(12), TextColor(theme::TextMuted),
         Align(0)),
    Item(kQvKeyPerformanceLabel, X(72), Y(200), Width(96), Height(18), FontSize(12), TextColor(theme::TextMuted),
         Align(1)),
    Item(kQvKeyEnergyLabel, X(168), Y(200), Width(kLowerW - 168 - theme::Space(2)), Height(18), FontSize(12),
         TextColor(theme::TextMuted), Align(2)),
    Item(kQvKeyBootArea, X(0), Y(kBootAreaY), Width(kLowerW), Height(kBootAreaH)),
    Item(kQvKeyBootTitle, X(kInset), Y(theme::Space(2)), Width(136), Height(kTitleH), FontSize(theme::kFontBody),
         TextColor(theme::Accent)),
    VORN_QV_PANEL_BUTTON(kQvKeySwitchAll, kLowerW - kInset - 88, theme::Space(2), 88, 24),
    Item(kQvKeyBootHint, X(kInset), Y(36), Width(kLowerW - 2 * kInset), Height(20), FontSize(12),
         TextColor(theme::TextMuted)),
    Item(kQvKeyBootList, X(kInset), Y(kBootListY), Width(kLowerW - 2 * kInset), Height(kBootListH),
         DragListAxis(static_cast<INT32>(CDragListContainer::kAxisVertical)), ListSpacing(theme::Space(1)),
         Focusable(true)),
    Item(kQvKeyBootMenuRow, X(0), Y(kBootMenuRowY), Width(kLowerW), Height(48)),
    Item(kQvKeyBootMenuIcon, X(kInset), Y(12), Width(24), Height(24), GuiSet(), Picture(gui_images::kQvBootIcon)),
    VORN_QV_PANEL_BUTTON(kQvKeyBootMenuButton, kInset + 24 + theme::Space(2), 8,
                         kLowerW - 2 * kInset - 24 - theme::Space(2), 32),
    // Bottom bar.
    Item(kQvKeyBottomBar, X(0), Y(kBottomBarY), Width(kScreenW), Height(kBottomBarH), Fill(theme::Background),
         ShowFill(true), Attribute(ATTR_FLOW_MODE, 3), Layout(3, theme::Space(2)), Layout(4, theme::Space(2))),
    VORN_QV_BAR_BUTTON(kQvKeyDefaultButton, 112), VORN_QV_BAR_BUTTON(kQvKeySaveButton, 132),
    VORN_QV_BAR_BUTTON(kQvKeyAdvancedButton, 150), VORN_QV_BAR_BUTTON(kQvKeyFaqButton, 124),
    Item(kQvKeyBottomDivider, Width(2), Height(20), GuiSet(), Picture(gui_images::kBarDivider)),
    // The boot priority rows, one key per device class.
    VORN_QV_PANEL_BUTTON(kQvKeyBootRowBase + 1, 0, 0, kLowerW - 2 * kInset, 32),
    VORN_QV_PANEL_BUTTON(kQvKeyBootRowBase + 2, 0, 0, kLowerW - 2 * kInset, 32),
    VORN_QV_PANEL_BUTTON(kQvKeyBootRowBase + 3, 0, 0, kLowerW - 2 * kInset, 32),
    VORN_QV_PANEL_BUTTON(kQvKeyBootRowBase + 5, 0, 0, kLowerW - 2 * kInset, 32));

// Size of both the pop-up and its picture. With grid steps of 4 the pop-up starts at x = 1024 -
// 296 - 8 = 720 and y = 728 - 156 - 4 = 568, and so ends one step above the bottom bar.
constexpr INT32 kFaqW = 296;
constexpr INT32 kFaqH = 156;
// The text begins at 104, which is 8 to the right of the 96-pixel code picture, and takes what is
// left of the body: 296 - 24 - 104 = 168.
constexpr auto kQvFaqAttributes = AttributeTable(
    Item(kQvKeyFaqRoot, X(kScreenW - kFaqW - theme::Space(2)), Y(kBottomBarY - kFaqH - theme::Space(1)), Width(kFaqW),
         Height(kFaqH), Focusable(true)),
    Item(kQvKeyFaqPicture, X(0), Y(0), Width(kFaqW), Height(kFaqH), GuiSet(), Picture(gui_images::kFaqPanel)),
    Item(kQvKeyFaqBody, X(theme::Space(3)), Y(theme::Space(3)), Width(kFaqW - theme::Space(6)),
         Height(kFaqH - theme::Space(6))),
    Item(kQvKeyFaqCode, X(0), Y(0), Width(96), Height(96), GuiSet(), Picture(gui_images::kFaqCode)),
    Item(kQvKeyFaqText, X(104), Y(0), Width(kFaqW - theme::Space(6) - 104), Height(96), FontSize(theme::kFontSmall),
         TextColor(theme::Text), Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1)));

#undef VORN_QV_BAR_BUTTON
#undef VORN_QV_PANEL_BUTTON
#undef VORN_QV_COLUMN
#undef VORN_QV_GROUP
#undef VORN_QV_TITLE
#undef VORN_QV_LINE

// The temperature chart's setup: history mode, full scale 100 degC.
constexpr LINE_CHART_SETUP kTemperatureChartSetup = {0, {}, 100, {}};

// --- Module state, reset in ReleaseQvModePage ---------------------------------------------------
struct PageState {
  // An editable copy of the layout: the board's settings remove rows here, while the const table
  // keeps the full set for the next build.
  LAYOUT_ROW Rows[kQvModeRowCount] = {};
  // Number of rows in use at the front of Rows; RemoveLayoutRows gets its address together with
  // the array.
  UINT64 RowCount = 0;
  // Root of the second tree, which is not linked into the page's tree and so has to be freed on
  // its own.
  ITEM_NODE *FaqRoot = nullptr;
  // Tells EnterQvMode that the boot list holds rows from the last visit, which have to be freed
  // before new ones are built.
  bool EnteredBefore = false;
  // The Advanced item focused when QV Mode was entered, given back when it is left.
  ITEM_DESCRIPTOR *ReturnFocus = nullptr;
};
// Release assigns a fresh PageState, so a new member is reset by its default value and needs a
// line of its own there only when it owns something.
PageState gPage;

// Chooses the record kind; containers, images and plain texts share the default. The kind also
// settles the type of the data record, on which DressQvNode relies for its casts, so a row cannot
// change its group here without a look at that function.
UINT32 KindOfQvRow(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return ITEM_KIND_TICK_2;
    case kRowClock:
    case kRowSmallIcon:
    case kRowProfileButton:
    case kRowSwitchAll:
    case kRowBootMenu:
    case kRowDefault:
    case kRowSave:
    case kRowAdvanced:
      return ITEM_KIND_BUTTON;
    case kRowLanguage:
    case kRowSearch:
    case kRowLighting:
    case kRowDFan:
    case kRowFaq:
      return ITEM_KIND_HOVER_BUTTON;
    case kRowTemperatureChart:
      return ITEM_KIND_TICK;
    case kRowKrtp:
      // The record behind this kind is a CHOICE_ITEM_DATA, which DressQvNode has filled by
      // FillKrtpRecord.
      return ITEM_KIND_CHOICE;
    // The arrows are buttons that take the focus: a never-focused button hears no click either.
    case kRowPrevious:
    case kRowNext:
      return ITEM_KIND_BUTTON;
    case kRowBootList:
      return ITEM_KIND_BOOT_ORDER_LIST;
    case kRowBigIcon:
      return 0;  // a plain record whose handler the activation of other kinds runs
    default:
      return ITEM_KIND_TEXT;
  }
}

// Every action record names the main formset; focusability follows the kinds table. The chart
// takes no focus, but reports its ticks.
void DressQvNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  // A node without a descriptor is left as built, and the lines below can read kind and data
  // without testing for it again.
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor == nullptr) return;
  // The kind guards the cast: kRowKrtp, for example, has a CHOICE_ITEM_DATA here, and a GUID
  // written through the wrong type would land in unrelated fields.
  if (descriptor->Data != nullptr && IsActionKind(descriptor->Kind)) {
    static_cast<ACTION_ITEM_DATA *>(descriptor->Data)->FormSetGuid = kMainSetupFormSetGuid;
  }
  switch (row.Id) {
    // The root has no handler, so the default case would leave it non-interactive.
    case kRowRoot:
    case kRowBigIcon:
    case kRowTemperatureChart:
      node->Interactive = 1;
      break;
    case kRowKrtp:
      node->Interactive = 1;
      node->EditStyle = EDIT_STYLE_OPTION_LIST;
      FillKrtpRecord(static_cast<CHOICE_ITEM_DATA *>(descriptor->Data));
      // Returns before the last line, which would set the style back to 0 because the row has no
      // string id. kRowBootList returns early for the same reason.
      return;
    case kRowBootList:
      node->Interactive = 1;
      node->EditStyle = EDIT_STYLE_OPTION_LIST;
      return;
    default:
      // A handler makes a row interactive: the save button is, the dividers beside it are not.
      node->Interactive = row.Handler != nullptr ? 1 : 0;
      break;
  }
  // A row with a string id gets the plain style; images and containers get 0.
  node->EditStyle = row.StringId != 0 ? EDIT_STYLE_PLAIN : 0;
}

// The SATA lines are left out when the board hides them.
bool SataLinesHidden() {
  // Looks at one byte of the Setup variable. When the variable cannot be found or is too short the
  // answer is no, so the lines are shown.
  UINT8 *setup = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(BridgeFindVariable(u"Setup", &kSetupVariableGuid, reinterpret_cast<VOID **>(&setup), &size))) {
    return false;
  }
  // The size test has to come before the byte is read: a variable of exactly
  // kSetupHideSataLinesOffset bytes ends just before it.
  return setup != nullptr && size > kSetupHideSataLinesOffset &&
         setup[kSetupHideSataLinesOffset] == kSetupHideSataLines;
}

// A missing provider text leaves the string as it was ("N/A"). Each language's line starts with that
// language's own prefix ("Speed: ", "Takt: "), so a language chosen later reads whole.
void SetReadoutString(UINT16 stringId, UINT32 item, UINT16 prefixId) {
  // Starts as null, so a provider that writes nothing is recognised by the pointer alone.
  CHAR16 *text = nullptr;
  GetReadoutText(item, &text, nullptr);
  if (text == nullptr) return;
  // Prefix 0 means that the readout is the whole line, as for the board line and the CPU name;
  // clock and memory pass a caption id.
  if (prefixId == 0) {
    FormatStringInAllLanguages(kEngineHiiHandleValue, stringId, u"%s", text);
  } else {
    SetPrefixedStringInAllLanguages(kEngineHiiHandleValue, stringId, prefixId, text);
  }
  // The readout text belongs to this function and is freed once it is stored, unlike the port
  // texts in FillBoardStrings.
  FreePoolAndNull(&text);
}

// Writes the board's readouts into the string package, from which the rows take them by id.
// InitQvModePage calls it before it builds the trees; a page already on screen would need
// RefreshNodeStrings as well.
void FillBoardStrings() {
  SetReadoutString(kStrBoardLine, kReadoutBoardLine, 0);
  SetReadoutString(kStrCpuName, kReadoutCpuName, 0);
  SetReadoutString(kStrCpuSpeed, kReadoutCpuClock, kStrSpeedPrefix);
  SetReadoutString(kStrMemoryLine, kReadoutMemorySummary, kStrMemoryPrefix);
  // At most four slots are filled, which write the ids 294, 296, 298 and 300; a larger count stops
  // there.
  const UINT64 slots = gBoardInfoProvider.DimmSlotCount < 4 ? gBoardInfoProvider.DimmSlotCount : 4;
  // The function pointer is tested in the loop condition, so a board without a provider runs the
  // loop zero times.
  for (UINT64 slot = 0; slot < slots && gBoardInfoProvider.GetDimmText != nullptr; ++slot) {
    CHAR16 *text = nullptr;
    gBoardInfoProvider.GetDimmText(static_cast<UINT8>(slot), &text);
    // A slot without a text keeps its line as it was, and the next slot is still read.
    if (text == nullptr) continue;
    FormatStringInAllLanguages(kEngineHiiHandleValue, static_cast<UINT16>(kStrFirstDramLine + kStrLineStep * slot),
                               u"%s", text);
    FreePoolAndNull(&text);
  }
  // Eight is the number of port rows in the layout: port 7 writes 311 + 2 * 7 = 325, the last of
  // them. A larger count would run on into the ids after it.
  const UINT64 ports = gBoardInfoProvider.StoragePortCount < 8 ? gBoardInfoProvider.StoragePortCount : 8;
  for (UINT64 port = 0; port < ports && gBoardInfoProvider.GetStoragePortText != nullptr; ++port) {
    // The port line lies in the readouts' own table: it is read, never freed.
    CHAR16 *text = nullptr;
    if (EFI_ERROR(gBoardInfoProvider.GetStoragePortText(static_cast<UINT8>(port), &text)) || text == nullptr) continue;
    FormatStringInAllLanguages(kEngineHiiHandleValue, static_cast<UINT16>(kStrFirstPortLine + kStrLineStep * port),
                               u"%s", text);
  }
}

// Points the temperature chart at its setup record; the node's attribute list was just bound.
void PointChartAt(ITEM_NODE *root, UINT32 key, const void *setup) {
  // Does nothing without a tree or when no node has the key, so the caller needs no test of its
  // own.
  ITEM_NODE *chart = root != nullptr ? FindNodeByKey(root, key) : nullptr;
  if (chart == nullptr) return;
  // The attribute holds the record's address and not its contents, so the record must live as long
  // as the tree; kTemperatureChartSetup has static storage. The address goes in as 64 bits, which
  // keeps the attribute's size independent of the pointer's.
  const UINT64 address = reinterpret_cast<UINTN>(setup);
  AppendAttributeRecord(&chart->Attributes, ATTR_CHART_SETUP, sizeof(address), &address);
}

void FocusRootItem() {
  // With no page built the focus becomes null. The assignment shows nothing by itself: EnterQvMode
  // hands gFocusItem to ShowItemTree.
  ITEM_DESCRIPTOR *root = gQvModePageRoot != nullptr ? NodeDescriptor(gQvModePageRoot) : nullptr;
  gFocusItem = root;
}

}  // namespace

// NULL while no page is built, which is what InitQvModePage and EnterQvMode test. BuildQvModePage
// sets it and ReleaseQvModePage clears it; it does not tell whether the page is on screen.
ITEM_NODE *gQvModePageRoot = nullptr;

// Gives out the page's attribute table, which also has the items for the fan and boot rows that
// are not in the layout.
const ATTRIBUTE_ROW *QvModeAttributes() {
  return kQvAttributes.data();
}

// ---------------------------------------------------------------------------------------------
// Building.

void BuildQvModePage() {
  // Each build starts from the full table, so rows removed for an earlier build come back when the
  // board's settings no longer hide them.
  for (UINTN i = 0; i < kQvModeRowCount; ++i) gPage.Rows[i] = gQvModePageLayout[i];
  gPage.RowCount = kQvModeRowCount;
  // A board without its own logo drops the picture.
  if (gBoardItemFlag != 0) {
    const UINT32 drop[] = {kQvRowLogo};
    RemoveLayoutRows(gPage.Rows, &gPage.RowCount, drop, 1);
  }
  // Rows under the port list go when the board hides the SATA lines: the panel keeps its title.
  if (SataLinesHidden()) {
    // The ids are collected first and removed afterwards, because the removal changes the rows and
    // the count that the loop walks. The bound of 8 matches both the array and the port rows in
    // the layout.
    UINT32 ports[8] = {};
    UINTN count = 0;
    for (UINTN i = 0; i < gPage.RowCount; ++i) {
      if (gPage.Rows[i].ParentId == kQvRowPortList && count < 8) ports[count++] = gPage.Rows[i].Id;
    }
    RemoveLayoutRows(gPage.Rows, &gPage.RowCount, ports, count);
  }
  LAYOUT_BUILD build = {};
  build.Rows = gPage.Rows;
  build.RowCount = static_cast<UINTN>(gPage.RowCount);
  build.Attributes = kQvAttributes.data();
  build.KindOfRow = KindOfQvRow;
  build.DressNode = DressQvNode;
  gQvModePageRoot = BuildLayoutTree(build);
  // After a failed build the remaining steps would have no nodes to work on. The root stays NULL,
  // and EnterQvMode then returns at once.
  if (gQvModePageRoot == nullptr) return;
  // Binding comes before the chart setup: PointChartAt appends its record to the attribute list
  // that is bound here.
  BindNodeAttributes(gQvModePageRoot, kQvAttributes.data());
  PointChartAt(gQvModePageRoot, kQvKeyTemperatureChart, &kTemperatureChartSetup);
  SetQvFanChartAttributes();
}

void BuildQvFaqPopup() {
  // Built in the same way as the page, but no board setting removes a row, so the const table is
  // used directly without an editable copy.
  LAYOUT_BUILD build = {};
  build.Rows = kFaqLayout;
  build.RowCount = kFaqRowCount;
  build.Attributes = kQvFaqAttributes.data();
  build.KindOfRow = [](const LAYOUT_ROW &row) -> UINT32 {
    if (row.Id == kRowFaqRoot) return ITEM_KIND_POPUP_ROOT_3;
    // Kind and widget are separate choices: the code picture is an image widget with a button's
    // kind.
    return row.Id == kRowFaqCode ? ITEM_KIND_BUTTON : ITEM_KIND_TEXT;
  };
  build.DressNode = [](ITEM_NODE *node, const LAYOUT_ROW &row) {
    // The root alone is interactive and takes the focus for the pop-up as a whole.
    node->Interactive = row.Id == kRowFaqRoot ? 1 : 0;
    node->EditStyle = row.StringId != 0 ? EDIT_STYLE_PLAIN : 0;
  };
  gPage.FaqRoot = BuildLayoutTree(build);
}

// A call on a built page releases the old trees first, so none is lost. Strings and tuning profile
// are read before the trees are built, and BuildQvFanRows comes last because its rows go under
// kQvKeyFanRows of the page's tree.
void InitQvModePage() {
  if (gQvModePageRoot != nullptr || gPage.FaqRoot != nullptr) ReleaseQvModePage();
  FillBoardStrings();
  SetModeTitleInAllLanguages(STR_QV_TITLE, STR_TITLE_QV_MODE);
  CheckOcProfile();
  ReadTuningProfile();
  BuildQvModePage();
  BuildQvFaqPopup();
  BuildQvFanRows();
}

// The widgets go with the run's desktop: the trees only forget them.
void ReleaseQvModePage() {
  // Runs over both trees before anything is freed, so that freeing a node does not reach a widget
  // that belongs to the desktop. Either root may be NULL.
  for (ITEM_NODE *root : {gQvModePageRoot, gPage.FaqRoot}) {
    if (root != nullptr) ClearNodeWidgetPointers(root);
  }
  if (gPage.FaqRoot != nullptr) FreeBuiltLayoutTree(gPage.FaqRoot);
  if (gQvModePageRoot != nullptr) {
    // The fan rows and boot rows are not layout rows: they go first, with their records.
    ITEM_NODE *fans = FindNodeByKey(gQvModePageRoot, kQvKeyFanRows);
    // Takes the first child until none is left. A row is unlinked before it is freed, or the
    // parent would still point at freed memory when the loop reads FirstChild again.
    while (fans != nullptr && fans->FirstChild != nullptr) {
      ITEM_NODE *row = fans->FirstChild;
      RemoveChildNode(fans, row);
      FreeBuiltLayoutTree(row);
    }
    // The lookup needs the page's tree, so this comes before the tree itself is freed.
    FreeBootPriorityItems(FindNodeByKey(gQvModePageRoot, kQvKeyBootList));
    FreeBuiltLayoutTree(gQvModePageRoot);
  }
  // From here the page counts as not built: EnterQvMode returns at once until InitQvModePage has
  // run again.
  gQvModePageRoot = nullptr;
  // FaqRoot was freed above, so dropping the pointer loses nothing. EnteredBefore goes back to
  // false, which fits the next tree, whose boot list starts empty.
  gPage = PageState();
  ReleaseQvPanels();
  ResetQvPanels();
}

ITEM_NODE *QvModePageRoot() {
  return gQvModePageRoot;
}

// NULL before InitQvModePage and after ReleaseQvModePage; the tree stays owned by this page.
ITEM_NODE *QvFaqPopupRoot() {
  return gPage.FaqRoot;
}

// ---------------------------------------------------------------------------------------------
// Entering and leaving.

void EnterQvMode() {
  // Without a tree there is nothing to show, and the current page and its focus stay as they are.
  if (gQvModePageRoot == nullptr) return;
  // The focus on the frame when the switch was asked for is where the way back leads.
  if (&gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && gActiveItemTree == gAdvancedFrameRoot &&
      gFocusItem != nullptr) {
    // Reached only while the Advanced frame is the active tree and has a focus. Otherwise
    // ReturnFocus keeps its value, for example one stored by SaveQvSwitchFocus.
    gPage.ReturnFocus = gFocusItem;
  }
  ITEM_NODE *list = FindNodeByKey(gQvModePageRoot, kQvKeyBootList);
  // On the first entry the list is still empty. Later it holds the rows of the last visit, which
  // have to go before BuildBootPriorityList adds new ones, or a device could stand there twice.
  if (gPage.EnteredBefore) FreeBootPriorityItems(list);
  BuildBootPriorityList();
  RefreshKrtpDropDown(false);
  // Read again although InitQvModePage has done so: the settings may have changed on the Advanced
  // frame in between.
  CheckOcProfile();
  ReadTuningProfile();
  // The texts are refreshed before the tree is shown, so the page appears with its current
  // strings.
  RefreshNodeStrings(gQvModePageRoot);
  RaiseNodeState(gQvModePageRoot, kNodeStateEditData);
  FocusRootItem();
  // Comes before the panel calls below, from AttachQvPanelWidgets to ShowTuningProfile, which work
  // on the page's widgets.
  ShowItemTree(gQvModePageRoot, gFocusItem);
  AttachQvPanelWidgets();
  LoadFanSettings();
  RefreshQvFanChart();
  RefreshAllQvSensors();
  // The counterpart is the call with false at the start of LeaveQvMode; the two belong together.
  UpdateFanAnimations(true);
  ShowTuningProfile();
  gPageRootNode = gQvModePageRoot;
  // Set once the boot rows exist, so that the next entry frees them.
  gPage.EnteredBefore = true;
  // Done a second time, since showing the tree and filling the panels may have moved the focus
  // away from the root.
  FocusRootItem();
}

void LeaveQvMode() {
  // Animations and timers stop first, so nothing updates the page's widgets while the settings are
  // stored and another tree takes the screen.
  UpdateFanAnimations(false);
  StopQvPanelTimers();
  // Stored before the test for a frame, so the boot order and the tuning profile are kept even
  // where there is no Advanced frame to return to.
  WriteBootOrderToCache();
  CommitTuningProfile();
  // Covers two cases: the variable may not be linked in, which its address tells, or it may hold
  // no frame.
  ITEM_NODE *frame = &gAdvancedFrameRoot != nullptr ? gAdvancedFrameRoot : nullptr;
  if (frame == nullptr) return;
  ITEM_DESCRIPTOR *focus = gPage.ReturnFocus != nullptr ? gPage.ReturnFocus : NodeDescriptor(frame);
  // The remembered item may no longer be part of the frame, so it is first used as a search key in
  // the frame's tree. When it is not found, the frame's root takes the focus.
  if (FindNodeByDescriptor(focus, frame) == nullptr) focus = NodeDescriptor(frame);
  gFocusItem = focus;
  ShowItemTree(frame, focus);
  // The Advanced page can show values that were changed in QV Mode, so it is refreshed once its
  // tree is back, and its pending node states are handled after that.
  RefreshCurrentPage();
  if (gCurrentPageNode != nullptr) ProcessNodeStates(gCurrentPageNode);
  gPageRootNode = frame;
}

// For a caller that knows the item to come back to. EnterQvMode overwrites it when the focus is
// still on the Advanced frame, and LeaveQvMode checks it against the frame's tree, so a null or
// outdated item leads to the frame's root.
void SaveQvSwitchFocus(ITEM_DESCRIPTOR *focusItem) {
  gPage.ReturnFocus = focusItem;
}

// ---------------------------------------------------------------------------------------------
// Bar buttons.

void QvLanguageButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  // The tree is passed along so that the shared bar code acts on this page and not on the Advanced
  // frame.
  BarLanguageButton(gQvModePageRoot, item, event);
}

void QvLightingButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  BarLightingButton(gQvModePageRoot, item, event);
}

// Passes the pop-up's tree as well, since it is built once by InitQvModePage and used again at
// each press.
void QvFaqButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  BarFaqButton(gQvModePageRoot, gPage.FaqRoot, item, event);
}
