/*
 * Builds the screen of the advanced mode as a tree of item nodes, fills its tab bar and hardware
 * monitor panel, and handles its bar buttons. InitAdvancedMode runs the build: the fixed rows of
 * kFrameLayout become a tree first, then tabs and monitor cells are hung under nodes looked up in
 * it by key, then a set of pages is built ahead of use. The tree's root is in gAdvancedFrameRoot
 * and the rest of the state in gFrame; ReleaseAdvancedMode frees the trees it owns and resets
 * both, so a later run starts clean. While the frame lives, a periodic tick renews one monitor
 * reading at a time. Functions that a build may lack are called only after their address is tested
 * against null.
 */
#include "gui/frontend/advanced_frame.h"

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/setup_data_lists.h"
#include "gui/frontend/advanced_pages.h"
#include "gui/frontend/bar_buttons.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/fans/dfan_page.h"
#include "gui/frontend/frame_calls.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/item_questions.h"
#include "gui/frontend/setup_run.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/edit_data.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/page_container.h"
#include "gui/toolkit/widgets/static_text.h"
#include "protocols/image_set.h"
#include "protocols/pointer_input.h"
#include "protocols/post_manager.h"
#include "string_ids.h"

// The binding's refresh, referred to weakly so that the frame builds in a build without it.
void ProcessNodeStates(ITEM_NODE *node) __attribute__((weak));
// A weak function without a definition has a null address. RefreshHardwareMonitor therefore tests
// the address of both functions before calling them; a direct call would jump to null in a build
// without the binding.
void RefreshNodeStrings(ITEM_NODE *node) __attribute__((weak));

namespace {

using namespace attribute_table;

// --- Strings of the frame (the engine's own package) -------------------------------------------
constexpr UINT32 kStrVersionLine = 4;
constexpr UINT32 kStrSearch = 195;
constexpr UINT32 kStrLanguage = 199;
constexpr UINT32 kStrMyFavorite = 200;
constexpr UINT32 kStrHotKeys = 203;
constexpr UINT32 kStrDFan = 204;
constexpr UINT32 kStrHardwareMonitor = 206;
constexpr UINT32 kStrLastModified = 275;
constexpr UINT32 kStrQvMode = 276;
// The two tips are not texts of layout rows: the button handlers pass them to BarButtonHover,
// while the buttons' own captions come from the table.
constexpr UINT32 kStrHotKeysTip = 520;
constexpr UINT32 kStrFavoriteTip = 521;
constexpr UINT32 kStrFaq = 529;
constexpr UINT32 kStrFaqText = 530;
constexpr UINT32 kStrLighting = 549;

// --- Pictures (image set of the GUI) ----------------------------------------------------------
constexpr UINT16 kPicBackground = gui_images::kFrameBackground;
constexpr UINT16 kPicFrameLines = gui_images::kFrameLines;
constexpr UINT16 kPicLogo = gui_images::kFrameLogo;
constexpr UINT16 kPicHelp = gui_images::kFrameHelp;
constexpr UINT16 kPicTopAccent = gui_images::kFrameTopAccent;
constexpr UINT16 kPicTopStrip = gui_images::kFrameTopStrip;
constexpr UINT16 kPicMonitorIcon = gui_images::kMonitorIcon;
constexpr UINT16 kPicBarDivider = gui_images::kBarDivider;
constexpr UINT16 kPicMonitorDivider = gui_images::kMonitorDivider;
constexpr UINT16 kPicFaqPanel = gui_images::kFaqPanel;
constexpr UINT16 kPicFaqCode = gui_images::kFaqCode;

// --- Rows -------------------------------------------------------------------------------------
constexpr UINT32 kRowRoot = 28672;
// A row's id has two uses: child rows name it as their parent in kFrameLayout, and KindOfFrameRow
// picks the item kind by it. Changing a number here moves both together, but the table also holds
// bare ids such as 28679 and 28712, which have to be changed by hand in the parent and in its
// children.
constexpr UINT32 kRowPageArea = 28695;
constexpr UINT32 kRowTabBar = 28696;
constexpr UINT32 kRowPageContainer = 28698;
constexpr UINT32 kRowClock = 28681;
constexpr UINT32 kRowHotKeys = 28685;
constexpr UINT32 kRowSearch = 28686;
constexpr UINT32 kRowFavorite = 28687;
constexpr UINT32 kRowLanguage = 28690;
constexpr UINT32 kRowDFan = 28691;
constexpr UINT32 kRowLighting = 28694;
constexpr UINT32 kRowMonitorHolder = 28704;
constexpr UINT32 kRowLastModified = 28715;
constexpr UINT32 kRowQvMode = 28717;
constexpr UINT32 kRowFaq = 28718;
constexpr UINT32 kRowMonitorBody = 28705;

constexpr UINT32 kText = DISPLAY_STYLE_TEXT;
constexpr UINT32 kPlain = EDIT_STYLE_PLAIN;

// The frame: 36 rows. Handlers that the item kinds put in the data records are set in DressFrameNode.
constexpr UINTN kFrameRowCount = 36;
// The columns are handler, string, display style, widget, parent id, own id and attribute key.
// Parents stand above their children, and the root is the one row with parent 0. The three bottom
// dividers share id 28716 and one key, which works because no row names 28716 as its parent and
// they look alike. Tabs and monitor readings are absent here, since their number is known only at
// run time.
const LAYOUT_ROW kFrameLayout[kFrameRowCount] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyFrameRoot},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, 28673, kKeyFullScreen},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, 28674, kKeyBackground},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, 28675, kKeyBackgroundOverlay},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowLogo, kKeyLogo},
    {nullptr, STR_FRAME_TITLE, kText, kWidgetStaticText, kRowRoot, 28677, kKeyTitleStrip},
    {nullptr, kStrVersionLine, kText, kWidgetStaticText, kRowRoot, 28678, kKeyVersionLine},
    {nullptr, 0, 0, kWidgetSetupPageContainer, kRowRoot, kRowPageArea, kKeyPageArea},
    {nullptr, 0, 0, kWidgetHorizontalList, kRowPageArea, kRowTabBar, kKeyTabBar},
    {nullptr, 0, 0, kWidgetPageContainer, kRowPageArea, kRowPageContainer, kKeyPageContainer},
    {nullptr, 0, 0, kWidgetImage, kRowPageArea, 28702, kKeyHelpIcon},
    {nullptr, 0, kText, kWidgetStaticText, kRowPageArea, 28703, kKeyHelpPanel},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, 28679, kKeyTopBar},
    {nullptr, 0, 0, kWidgetPageContainer, 28679, 28680, kKeyClockHolder},
    {ClockHandler, 0, 0, kWidgetClock, 28680, kRowClock, kKeyClock},
    {nullptr, 0, 0, kWidgetImage, 28679, 28682, kKeyTopAccent},
    {nullptr, 0, 0, kWidgetImage, 28679, 28683, kKeyTopStrip},
    {nullptr, 0, 0, kWidgetHorizontalList, 28679, 28684, kKeyTopButtons},
    {LanguageButtonHandler, kStrLanguage, kText, kWidgetButton, 28684, kRowLanguage, kKeyLanguageButton},
    {FavoriteButtonHandler, kStrMyFavorite, kText, kWidgetButton, 28684, kRowFavorite, kKeyFavoriteButton},
    {DFanButtonHandler, kStrDFan, kText, kWidgetButton, 28684, kRowDFan, kKeyDFanButton},
    {SearchButtonHandler, kStrSearch, kText, kWidgetButton, 28684, kRowSearch, kKeySearchButton},
    {LightingButtonHandler, kStrLighting, kText, kWidgetButton, 28684, kRowLighting, kKeyLightingButton},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowRoot, 28712, kKeyBottomBar},
    {LastModifiedButtonHandler, kStrLastModified, kText, kWidgetButton, 28712, kRowLastModified,
     kKeyLastModifiedButton},
    {nullptr, 0, 0, kWidgetImage, 28712, 28716, kKeyBottomDivider},
    {QvModeButtonHandler, kStrQvMode, kText, kWidgetButton, 28712, kRowQvMode, kKeyQvModeButton},
    {nullptr, 0, 0, kWidgetImage, 28712, 28716, kKeyBottomDivider},
    {HotKeysButtonHandler, kStrHotKeys, kText, kWidgetButton, 28712, kRowHotKeys, kKeyHotKeysButton},
    {nullptr, 0, 0, kWidgetImage, 28712, 28716, kKeyBottomDivider},
    {FaqButtonHandler, kStrFaq, kText, kWidgetButton, 28712, kRowFaq, kKeyFaqButton},
    {HardwareMonitorTick, 0, 0, kWidgetPageContainer, kRowRoot, kRowMonitorHolder, kKeyMonitorHolder},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowMonitorHolder, kRowMonitorBody, kKeyMonitorBody},
    {nullptr, 0, 0, kWidgetFlowContainer, kRowMonitorBody, 28706, kKeyMonitorTitleRow},
    {nullptr, 0, 0, kWidgetImage, 28706, 28707, kKeyMonitorTitleIcon},
    {nullptr, kStrHardwareMonitor, kText, kWidgetStaticText, 28706, 28708, kKeyMonitorTitle},
};

// The FAQ pop-up: 5 rows.
constexpr UINTN kFaqRowCount = 5;
// This tree has its own root, 28719, and is built apart from the frame, so its ids need only agree
// with the checks in BuildAdvancedFaqPopup. The code picture and its text hang under the body,
// 28721, and are placed relative to it.
const LAYOUT_ROW kFaqLayout[kFaqRowCount] = {
    {nullptr, 0, 0, kWidgetPopupContainer, 0, 28719, kKeyFaqRoot},
    {nullptr, 0, 0, kWidgetImage, 28719, 28720, kKeyFaqPicture},
    {nullptr, 0, 0, kWidgetPageContainer, 28719, 28721, kKeyFaqBody},
    {nullptr, 0, 0, kWidgetImage, 28721, 28722, kKeyFaqCode},
    {nullptr, kStrFaqText, kText, kWidgetStaticText, 28721, 28723, kKeyFaqText},
};

// --- Geometry of the 1024 x 768 design ---------------------------------------------------------
// The page area takes the left, the monitor the right column; bars run across the top and bottom.
constexpr INT32 kScreenW = theme::kDesignWidth;
constexpr INT32 kScreenH = theme::kDesignHeight;
constexpr INT32 kContentTop = 80;
constexpr INT32 kColumnGap = theme::Space(2);
constexpr INT32 kMonitorW = 260;
constexpr INT32 kMonitorX = kScreenW - kMonitorW - theme::Space(2);
// The width is what remains left of the monitor after one column gap. The page area itself starts
// Space(2) from the left edge, the same amount as kColumnGap, so it ends exactly where the monitor
// begins.
constexpr INT32 kPageAreaW = kMonitorX - kColumnGap;
constexpr INT32 kTabBarH = theme::kTabHeight;
constexpr INT32 kPageTop = kTabBarH + theme::Space(1);
// The page takes most of the column; the help panel below it holds five lines of small text.
constexpr INT32 kHelpTop = 620;
// Between the content top at 80 and the help text at 620 there are 540 units. The tab bar with the
// gap below it, and one more gap above the help, come off that, so moving kHelpTop resizes the
// page without touching anything else.
constexpr INT32 kPageH = kHelpTop - kContentTop - kPageTop - theme::Space(2);
constexpr INT32 kBottomBarY = 728;
constexpr INT32 kBottomBarH = kScreenH - kBottomBarY;
// Two cells share a line of the panel: 260 less three gaps (left edge, middle, right edge),
// halved. The wide cell gives up just the two edge gaps, so it spans both columns and the gap
// between them.
constexpr INT32 kCellW = (kMonitorW - 3 * theme::Space(3)) / 2;
constexpr INT32 kWideCellW = kMonitorW - 2 * theme::Space(3);
constexpr INT32 kCellH = 40;
// The clock's own layout: the date and weekday beside a large time and its button.
constexpr INT32 kClockW = 176;
constexpr INT32 kClockH = 40;
constexpr INT32 kClockX = kScreenW - kClockW - theme::Space(2);
constexpr INT32 kTabW = 92;
constexpr INT32 kTitleFontSize = 16;
// The narrow face of the GUI's fonts: the clock's large time needs it to fit its field.
constexpr EFI_GUID kNarrowFace = EfiGuid("5C617E2E-B148-41C2-A6BA-886BC6A09420");

constexpr Attr ImageOf(UINT16 id) {
  return Picture(id);
}
// Picture ids are numbers within one image set, so each image item in the tables below names this
// set next to its picture.
constexpr Attr GuiSet() {
  return PictureSet(gGuiImageSetGuid);
}
// Horizontal text alignment of a static text: 0 left, 1 centre, 2 right.
constexpr Attr Align(UINT32 how) {
  return Attribute(ATTR_CLASS_VALUE, how);
}
constexpr UINT32 kNavigationFrame = 8;
constexpr UINT32 kMonitorTickPeriod = 10;  // page-timer ticks of 100 ms
constexpr UINT32 ATTR_REPORT_POINTER = 401;
constexpr UINT32 ATTR_ACTIVATE_ON_FOCUS = 392;
constexpr UINT32 ATTR_FLOW_MODE = 407;

// A bar button: text only, the accent when focused or hovered.
#define VORN_BAR_BUTTON(key, width)                                                                                \
  Item(key, Width(width), Height(26), FontSize(theme::kFontSmall), TextColor(theme::Text),                         \
       FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Accent), Fill(0x00000000),                   \
       FocusedFill(theme::Accent), HoveredFill(theme::SurfaceRaised), Attribute(ATTR_REPORT_POINTER, 1), Align(1), \
       Focusable(true))

// A tab of the bar: its page's title, centred; the accent when focused.
#define VORN_TAB(width)                                                                                        \
  Item(kKeyTab, Width(width), Height(kTabBarH), FontSize(theme::kFontBody), TextColor(theme::TextMuted),       \
       FocusedTextColor(theme::TextOnAccent), SelectedTextColor(theme::Accent), HoveredTextColor(theme::Text), \
       Fill(theme::Surface), FocusedFill(theme::Accent), HoveredFill(theme::SurfaceRaised),                    \
       Attribute(ATTR_ACTIVATE_ON_FOCUS, 1), Align(1), Focusable(true))

// Setup's own pages make a full bar of short titles. A driver's SendForm brings a few pages of its
// own, whose titles are longer than a tab of the full bar holds: a bar of so few tabs gives each
// of them a third of the bar.
constexpr UINT32 kWideTabLimit = 3;
constexpr INT32 kWideTabW = 240;
// With the values above this asks for 3 * 240 = 720 units of bar. Raising either constant past the
// page area's width stops the build instead of letting tabs run out of the bar.
static_assert(kWideTabLimit * kWideTabW <= kPageAreaW, "the wide tabs fit the bar");
// A table with a single item, for the tab key. BuildAdvancedTabBar binds it to the tabs after the
// frame's own table, so its width replaces kTabW when the tabs are few.
constexpr auto kWideTabAttributes = AttributeTable(VORN_TAB(kWideTabW));

// Items are matched to nodes by key, so one entry serves every node with that key: the three
// bottom dividers, each tab, and the monitor cells made at run time. Positions count from the
// parent node, which is why places given in screen units subtract kContentTop inside the page
// area: the help icon at 620 + 10 on the screen is at 550 there. The version line starts at 486,
// where the title strip ends (126 + 360), and stops Space(3) short of the clock.
constexpr auto kFrameAttributes = AttributeTable(
    Item(kKeyFrameRoot, X(0), Y(0), Width(kScreenW), Height(kScreenH),
         Attribute(ATTR_NAVIGATION_MODE, kNavigationFrame)),
    Item(kKeyFullScreen, X(0), Y(0), Width(kScreenW), Height(kScreenH)),
    Item(kKeyBackground, X(0), Y(0), Width(kScreenW), Height(kScreenH), GuiSet(), ImageOf(kPicBackground)),
    Item(kKeyBackgroundOverlay, X(0), Y(0), Width(kScreenW), Height(kScreenH), GuiSet(), ImageOf(kPicFrameLines)),
    Item(kKeyLogo, X(22), Y(7), Width(89), Height(35), GuiSet(), ImageOf(kPicLogo)),
    // The mode line in the face of every language, level with the version line beside it.
    Item(kKeyTitleStrip, X(126), Y(16), Width(360), Height(24), FontSize(kTitleFontSize), TextColor(theme::Text)),
    Item(kKeyVersionLine, X(486), Y(17), Width(kClockX - 486 - theme::Space(3)), Height(22),
         FontSize(theme::kFontSmall), TextColor(theme::TextMuted), Align(2)),
    Item(kKeyPageArea, X(theme::Space(2)), Y(kContentTop), Width(kPageAreaW), Height(kBottomBarY - kContentTop),
         Attribute(ATTR_NAVIGATION_MODE, kNavigatePassOn)),
    // The tab that last had the focus stays marked while the focus is on its page.
    Item(kKeyTabBar, X(0), Y(0), Width(kPageAreaW), Height(kTabBarH), Layout(0, 0), Layout(1, 0),
         Layout(2, theme::Space(1)), MarkLinkedEnd(true)),
    Item(kKeyPageContainer, X(0), Y(kPageTop), Width(kPageAreaW), Height(kPageH), Fill(theme::Surface), ShowFill(true)),
    Item(kKeyHelpIcon, X(11), Y(kHelpTop + 10 - kContentTop), Width(26), Height(26), GuiSet(), ImageOf(kPicHelp)),
    Item(kKeyHelpPanel, X(44), Y(kHelpTop - kContentTop + theme::Space(2)), Width(kPageAreaW - 44 - theme::Space(2)),
         Height(kBottomBarY - kHelpTop - theme::Space(4)), FontSize(theme::kFontSmall), TextColor(theme::TextMuted),
         Attribute(ATTR_TEXT_VERTICAL_ALIGN, 0)),
    Item(kKeyTopBar, X(0), Y(0), Width(kScreenW), Height(kContentTop - theme::Space(1)),
         Attribute(ATTR_NAVIGATION_MODE, kNavigatePassOn)),
    Item(kKeyClockHolder, X(kClockX), Y(0), Width(kClockW), Height(kClockH)),
    Item(kKeyClock, X(0), Y(0), Width(kClockW), Height(kClockH), FontGuid(kNarrowFace), Focusable(true)),
    Item(kKeyTopAccent, X(198), Y(45), Width(3), Height(24), GuiSet(), ImageOf(kPicTopAccent)),
    Item(kKeyTopStrip, X(202), Y(41), Width(828), Height(30), GuiSet(), ImageOf(kPicTopStrip)),
    Item(kKeyTopButtons, X(210), Y(43), Width(kScreenW - 210 - theme::Space(2)), Height(26), Layout(0, 0), Layout(1, 0),
         Layout(2, theme::Space(2))),
    VORN_BAR_BUTTON(kKeyLanguageButton, 104), VORN_BAR_BUTTON(kKeyFavoriteButton, 140),
    VORN_BAR_BUTTON(kKeyDFanButton, 150), VORN_BAR_BUTTON(kKeySearchButton, 112),
    VORN_BAR_BUTTON(kKeyLightingButton, 150), VORN_TAB(kTabW),
    Item(kKeyBottomBar, X(0), Y(kBottomBarY), Width(kScreenW), Height(kBottomBarH), Fill(theme::Background),
         ShowFill(true), Attribute(ATTR_FLOW_MODE, 3), Layout(3, theme::Space(2)), Layout(4, theme::Space(2))),
    VORN_BAR_BUTTON(kKeyLastModifiedButton, 124), VORN_BAR_BUTTON(kKeyQvModeButton, 112),
    VORN_BAR_BUTTON(kKeyHotKeysButton, 96), VORN_BAR_BUTTON(kKeyFaqButton, 124),
    Item(kKeyBottomDivider, Width(2), Height(20), GuiSet(), ImageOf(kPicBarDivider)),
    Item(kKeyMonitorHolder, X(kMonitorX), Y(kContentTop), Width(kMonitorW), Height(kBottomBarY - kContentTop - 8),
         Fill(theme::Surface), ShowFill(true), Attribute(ATTR_PAGE_TIMER, kMonitorTickPeriod)),
    Item(kKeyMonitorBody, X(0), Y(0), Width(kMonitorW), Height(kBottomBarY - kContentTop - 8),
         Layout(2, theme::Space(3)), Layout(3, theme::Space(2)), Layout(4, theme::Space(3)),
         Layout(5, theme::Space(2))),
    Item(kKeyMonitorTitleRow, Width(kWideCellW), Height(32), Layout(4, theme::Space(2))),
    Item(kKeyMonitorTitleIcon, Width(24), Height(24), GuiSet(), ImageOf(kPicMonitorIcon)),
    Item(kKeyMonitorTitle, Width(kWideCellW - 32), Height(28), FontSize(theme::kFontTitle), TextColor(theme::Text)),
    Item(kKeyMonitorGroupTitle, Width(kWideCellW), Height(22), FontSize(theme::kFontBody), TextColor(theme::Accent)),
    Item(kKeyMonitorCell, Width(kCellW), Height(kCellH)), Item(kKeyMonitorCellWide, Width(kWideCellW), Height(kCellH)),
    Item(kKeyMonitorLabel, Width(kCellW), Height(18), FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kKeyMonitorLabelWide, Width(kWideCellW), Height(18), FontSize(theme::kFontSmall), TextColor(theme::TextMuted)),
    Item(kKeyMonitorValue, Width(kCellW), Height(20), FontSize(theme::kFontBody), TextColor(theme::Text)),
    Item(kKeyMonitorValueWide, Width(kWideCellW), Height(20), FontSize(theme::kFontBody), TextColor(theme::Text)),
    Item(kKeyMonitorDivider, Width(kWideCellW), Height(1), GuiSet(), ImageOf(kPicMonitorDivider)));

constexpr INT32 kFaqW = 296;
constexpr INT32 kFaqH = 156;
constexpr INT32 kFaqCodeSize = 96;  // the code picture and the text beside it, centred in the panel
// The panel is placed from the right edge and from the top of the bottom bar, so it opens just
// above that bar. Its body is centred by height, (156 - 96) / 2 = 30 from the top, and the text
// begins at 104, 8 units past the 96-wide code picture.
constexpr auto kFaqAttributes = AttributeTable(
    Item(kKeyFaqRoot, X(kScreenW - kFaqW - theme::Space(2)), Y(kBottomBarY - kFaqH - theme::Space(1)), Width(kFaqW),
         Height(kFaqH), Focusable(true)),
    Item(kKeyFaqPicture, X(0), Y(0), Width(kFaqW), Height(kFaqH), GuiSet(), ImageOf(kPicFaqPanel)),
    Item(kKeyFaqBody, X(theme::Space(3)), Y((kFaqH - kFaqCodeSize) / 2), Width(kFaqW - theme::Space(6)),
         Height(kFaqCodeSize)),
    Item(kKeyFaqCode, X(0), Y(0), Width(kFaqCodeSize), Height(kFaqCodeSize), GuiSet(), ImageOf(kPicFaqCode)),
    Item(kKeyFaqText, X(104), Y(0), Width(kFaqW - theme::Space(6) - 104), Height(kFaqCodeSize),
         FontSize(theme::kFontSmall), TextColor(theme::Text), Attribute(ATTR_TEXT_VERTICAL_ALIGN, 1)));

#undef VORN_BAR_BUTTON

// --- The hardware monitor's tables ---------------------------------------------------------------
struct MonitorRow {
  // Both are string ids in the engine's package. The value id is stated rather than derived,
  // because it is not always the label plus one: 221 goes with 223.
  UINT16 LabelId;
  UINT16 ValueId;
};
struct MonitorGroup {
  UINT16 TitleId;
  const MonitorRow *Rows;
  // The number of rows in the table, not the number shown. BuildHardwareMonitorPanel caps the
  // provider's count with it, which keeps AddMonitorGroup inside Rows.
  UINTN RowCount;
};
// The order matters, because a board showing fewer rows gets the first ones. With 4 CPU rows the
// pair 214/215 is the one left out; with all 5 it is the odd last row and takes a whole line.
constexpr MonitorRow kCpuRows[] = {{208, 209}, {210, 211}, {212, 213}, {216, 217}, {214, 215}};
constexpr MonitorRow kMemoryRows[] = {{219, 220}, {221, 223}, {225, 226}};
constexpr MonitorRow kVoltageRows[] = {{228, 229}, {230, 231}, {232, 233}};

// Ties a readout to the strings of its row. The value id must be the same as in the panel's
// tables, or the reading would be written to a string that another row shows.
struct RefreshEntry {
  UINT32 Readout;
  UINT16 LabelId;
  UINT16 ValueId;
};
// Eleven entries cover the 5 + 3 + 3 rows of the three tables above, in an order of their own:
// 214/215 comes before 216/217 here but after it in kCpuRows. The whole list is read even when the
// board shows fewer rows, so a hidden row's string is renewed too.
constexpr RefreshEntry kRefreshList[kMonitorReadings] = {
    {kReadoutCpuClock, 208, 209},      {kReadoutCpuTemp, 210, 211},
    {kReadoutApuClock, 212, 213},      {kReadoutCoreVoltage, 214, 215},
    {kReadoutCpuRatio, 216, 217},      {kReadoutMemoryClock, 219, 220},
    {kReadoutMemoryVoltage, 221, 223}, {kReadoutMemorySize, 225, 226},
    {kReadout12V, 228, 229},           {kReadout5V, 230, 231},
    {kReadout3V3, 232, 233},
};

// The FormIds built with the frame, in build order.
constexpr UINT16 kPrebuiltForms[] = {kFormFirstPage, 10009, 10010, kFormFavorites, kFormMonitor, 10015, 10017, 10018};

// --- Module state, reset in ReleaseAdvancedMode ---------------------------------------------------
struct FrameState {
  // Built by BuildAdvancedFaqPopup and owned here; ReleaseAdvancedMode frees it.
  ITEM_NODE *FaqRoot = nullptr;
  // A working copy of kFrameLayout, needed because RemoveLayoutRows changes the rows in place
  // while the constant table has to stay whole for the next run.
  LAYOUT_ROW Rows[kFrameRowCount] = {};
  UINT64 RowCount = 0;
  // Page id of the main form, set while the tab bar is filled. It stays 0 when no page has that
  // form.
  UINT16 MainPageIndex = 0;
  // Index in kRefreshList of the next reading to take. It can equal kMonitorReadings between two
  // ticks, which tells the next tick to redraw the panel before it starts over.
  UINT32 MonitorPosition = 0;
  // The item that had the focus when QV Mode was entered from this frame; ToggleQvMode gives the
  // focus back to it on the way out. It is borrowed, not owned.
  ITEM_DESCRIPTOR *QvSwitchFocus = nullptr;
  // Borrowed from the save review, which frees it. It is kept so that ReleaseAdvancedMode can
  // clear the widget pointers in that tree.
  ITEM_NODE *LastModifiedRoot = nullptr;
};
FrameState gFrame;

// Called through LAYOUT_BUILD for the rows of the frame. The split between the two button kinds
// matches the handlers: those of the hover buttons look at the event they are given, while those
// of the clock, "last modified" and QV Mode ignore it and act at once. A row that moves from one
// group to the other needs a handler of the matching sort. Rows not listed, images and plain
// containers among them, count as text.
UINT32 KindOfFrameRow(const LAYOUT_ROW &row) {
  switch (row.Id) {
    case kRowRoot:
      return ITEM_KIND_FRAME_ROOT;
    case kRowClock:
    case kRowLastModified:
    case kRowQvMode:
      return ITEM_KIND_BUTTON;
    case kRowHotKeys:
    case kRowSearch:
    case kRowFavorite:
    case kRowLanguage:
    case kRowDFan:
    case kRowLighting:
    case kRowFaq:
      return ITEM_KIND_HOVER_BUTTON;
    case kRowPageArea:
    case kRowPageContainer:
      return ITEM_KIND_PAGE;
    case kRowTabBar:
      return 0x1000F;
    case kRowMonitorHolder:
      return ITEM_KIND_TICK;
    default:
      return ITEM_KIND_TEXT;
  }
}

// Every frame record names the main formset; focusability follows the table.
void DressFrameNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  ITEM_DESCRIPTOR *descriptor = NodeDescriptor(node);
  if (descriptor == nullptr) return;
  // The kind decides what Data points to, so the cast holds only after IsActionKind has confirmed
  // it.
  if (descriptor->Data != nullptr && IsActionKind(descriptor->Kind)) {
    static_cast<ACTION_ITEM_DATA *>(descriptor->Data)->FormSetGuid = kMainSetupFormSetGuid;
  }
  switch (descriptor->Kind) {
    case ITEM_KIND_FRAME_ROOT:
    case ITEM_KIND_HOVER_BUTTON:
      node->Interactive = 1;
      break;
    case ITEM_KIND_PAGE:
      // Of the two page rows only the outer area takes part in interaction; the container inside
      // it does not.
      node->Interactive = row.Id == kRowPageArea ? 1 : 0;
      break;
    default:
      // For the remaining kinds a handler is the test: the clock and the monitor holder have one
      // and become interactive, while pictures and texts do not.
      node->Interactive = row.Handler != nullptr ? 1 : 0;
      break;
  }
  node->EditStyle = row.StringId != 0 ? kPlain : 0;
}

// A front-end node of the monitor panel: a text of the engine's package, or a container.
ITEM_NODE *NewPanelNode(ITEM_NODE *parent, UINT32 controlType, UINT32 key, UINT16 stringId) {
  // The node and its text record are allocated together, and the descriptor is made only when both
  // exist. If any of the three fails, what was allocated is given back and the parent is left
  // untouched, because the node is linked in as the very last step.
  auto *node = AllocateItemRecord<ITEM_NODE>();
  auto *record = AllocateItemRecord<TEXT_ITEM_DATA>();
  ITEM_DESCRIPTOR *descriptor =
      node != nullptr && record != nullptr ? NewItemDescriptor(ITEM_ORIGIN_FRONTEND, ITEM_KIND_TEXT, record) : nullptr;
  if (descriptor == nullptr) {
    FreeItemRecord(node);
    FreeItemRecord(record);
    return nullptr;
  }
  record->StringId = stringId;
  node->Descriptor = descriptor;
  node->ControlType = controlType;
  node->ItemKey = key;
  node->State = kNodeStateEditData;
  // A string id of 0 stands for a container or a picture, which gets no text style.
  if (stringId != 0) {
    node->DisplayStyle = kText;
    node->EditStyle = kPlain;
  }
  AppendChildNode(parent, node);
  return node;
}

UINTN ProviderRows(UINTN group) {
  // The order here has to be that of the groups array in BuildHardwareMonitorPanel: CPU, memory,
  // voltage. The index is not checked, so a fourth group needs an entry in both places.
  const UINT64 rows[] = {gBoardInfoProvider.CpuRows, gBoardInfoProvider.MemoryRows, gBoardInfoProvider.VoltageRows};
  return static_cast<UINTN>(rows[group]);
}

// One group: its title, then its rows two to a line; an odd last row takes the whole line.
bool AddMonitorGroup(ITEM_NODE *body, const MonitorGroup &group, UINTN shown) {
  // The group's title row uses the same key as the panel's own title row and so gets its size from
  // the same attributes.
  ITEM_NODE *titleRow = NewPanelNode(body, kWidgetFlowContainer, kKeyMonitorTitleRow, 0);
  if (titleRow == nullptr ||
      NewPanelNode(titleRow, kWidgetStaticText, kKeyMonitorGroupTitle, group.TitleId) == nullptr) {
    return false;
  }
  for (UINTN i = 0; i < shown; ++i) {
    // With 5 rows shown, cells 0 to 3 pair up on two lines and cell 4 is wide; with 4 none is
    // wide; a single row is wide by itself. The choice carries through to the keys of the label
    // and the value, so that both are as wide as their cell.
    const bool wide = shown % 2 == 1 && i + 1 == shown;
    ITEM_NODE *cell = NewPanelNode(body, kWidgetFlowContainer, wide ? kKeyMonitorCellWide : kKeyMonitorCell, 0);
    if (cell == nullptr ||
        NewPanelNode(cell, kWidgetStaticText, wide ? kKeyMonitorLabelWide : kKeyMonitorLabel, group.Rows[i].LabelId) ==
            nullptr ||
        NewPanelNode(cell, kWidgetStaticText, wide ? kKeyMonitorValueWide : kKeyMonitorValue, group.Rows[i].ValueId) ==
            nullptr) {
      // Nodes added so far stay linked under the body and are freed with it. The caller takes
      // false as a sign to add no further groups.
      return false;
    }
  }
  return true;
}

// The pointer protocol's 20th entry says the pointer is busy (a drag, a press held).
bool PointerBusy() {
  CPointerEventSource *source = CGuiManager::Instance().pointerSource;
  const POINTER_INPUT_PROTOCOL *pointer = source != nullptr ? source->Input : nullptr;
  // With no pointer source, no protocol or no such entry the answer is "not busy", so a machine
  // without a pointer still gets its readings.
  return pointer != nullptr && pointer->IsBusy != nullptr && pointer->IsBusy(source);
}

// A readout that gives no text leaves its value string as it was.
void StoreReading(const RefreshEntry &entry) {
  CHAR16 *text = nullptr;
  // The text handed out through the pointer is a pool allocation that becomes this function's to
  // free. It is copied into the value string for all languages, so a language switch shows the
  // same reading.
  GetReadoutText(entry.Readout, &text, nullptr);
  if (text != nullptr) {
    FormatStringInAllLanguages(kEngineHiiHandleValue, entry.ValueId, u"%s", text);
    FreePoolAndNull(&text);
  }
}

}  // namespace

ITEM_NODE *gAdvancedFrameRoot = nullptr;

// ---------------------------------------------------------------------------------------------
// Building.

void BuildAdvancedFrame() {
  // The advanced and other modes share one title string, so its text is set for this mode before
  // the title row is built from it.
  SetModeTitleInAllLanguages(STR_FRAME_TITLE, STR_TITLE_ADVANCED_MODE);
  for (UINTN i = 0; i < kFrameRowCount; ++i) gFrame.Rows[i] = kFrameLayout[i];
  gFrame.RowCount = kFrameRowCount;
  // A board without its own logo drops the picture; the later rows move up.
  if (gBoardItemFlag != 0) {
    const UINT32 drop[] = {kRowLogo};
    RemoveLayoutRows(gFrame.Rows, &gFrame.RowCount, drop, 1);
  }
  LAYOUT_BUILD build = {};
  // The builder gets the working copy and its reduced count, not kFrameLayout: 35 rows instead of
  // 36 once the logo has been dropped.
  build.Rows = gFrame.Rows;
  build.RowCount = static_cast<UINTN>(gFrame.RowCount);
  build.Attributes = kFrameAttributes.data();
  build.KindOfRow = KindOfFrameRow;
  build.DressNode = DressFrameNode;
  // The root may be null after a failed build. The functions that look up nodes in the frame test
  // for that first, so the tab bar and monitor steps then do nothing.
  gAdvancedFrameRoot = BuildLayoutTree(build);
}

// Adds a tab for each page directly below the main form, in page order. The main form gets no tab
// itself; its page id is noted on the way and decides which later pages count as top level. It
// therefore has to come before its children in the page list: until it is met the index is 0, and
// a page whose parent is any other number is passed over.
void BuildAdvancedTabBar() {
  ITEM_NODE *bar = gAdvancedFrameRoot != nullptr ? FindNodeByKey(gAdvancedFrameRoot, kKeyTabBar) : nullptr;
  if (bar == nullptr) return;
  const UINT32 count = GetPageCount();
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_INFO *page = nullptr;
    if (EFI_ERROR(GetPageInfo(i, &page)) || page == nullptr || page->HiiHandle == nullptr) continue;
    if (page->FormId == kFormMain) {
      gFrame.MainPageIndex = page->PageId;
      continue;
    }
    const bool topLevel = page->ParentPage == gFrame.MainPageIndex || page->ParentPage == 0;
    if (!topLevel || (page->Flags & kPageFlagNotTopLevel) != 0 || IsRemovedPageHandle(page->HiiHandle)) continue;
    // A failed append ends the loop but keeps the tabs already made.
    if (!AppendAdvancedTab(bar, page)) break;
  }
  // Tabs are not layout rows, so BuildLayoutTree did not see them; their attributes are bound
  // here, once they hang under the bar.
  BindNodeAttributes(bar, kFrameAttributes.data());
  UINT32 tabs = 0;
  for (const ITEM_NODE *tab = bar->FirstChild; tab != nullptr; tab = tab->Next) tabs += tab->ItemKey == kKeyTab;
  // With 1 to 3 tabs the wide table is bound over the first one, giving 240 units each; from 4
  // tabs on they keep kTabW, 92. This has to follow the binding above, which would otherwise set
  // the narrow width again.
  if (tabs == 0 || tabs > kWideTabLimit) return;
  for (ITEM_NODE *tab = bar->FirstChild; tab != nullptr; tab = tab->Next)
    BindNodeAttributes(tab, kWideTabAttributes.data());
}

// Fills the monitor body with the groups that the board's provider reports. A group with 0 rows is
// skipped along with its divider: counts of 5, 0 and 3 give the CPU group, one divider and the
// voltage group. Counts above the table's size are cut to it.
void BuildHardwareMonitorPanel() {
  ITEM_NODE *body = gAdvancedFrameRoot != nullptr ? FindNodeByKey(gAdvancedFrameRoot, kKeyMonitorBody) : nullptr;
  if (body == nullptr) return;
  const MonitorGroup groups[] = {{207, kCpuRows, sizeof(kCpuRows) / sizeof(kCpuRows[0])},
                                 {218, kMemoryRows, sizeof(kMemoryRows) / sizeof(kMemoryRows[0])},
                                 {227, kVoltageRows, sizeof(kVoltageRows) / sizeof(kVoltageRows[0])}};
  bool previous = false;
  for (UINTN g = 0; g < 3; ++g) {
    UINTN shown = ProviderRows(g);
    if (shown > groups[g].RowCount) shown = groups[g].RowCount;
    if (shown == 0) continue;
    // The divider goes in only once an earlier group has been added, so the panel neither starts
    // nor ends its groups with a line unless building stops halfway.
    if (previous && NewPanelNode(body, kWidgetImage, kKeyMonitorDivider, 0) == nullptr) break;
    if (!AddMonitorGroup(body, groups[g], shown)) break;
    previous = true;
  }
  BindNodeAttributes(body, kFrameAttributes.data());
  // The panel shows readings from its first picture on: the one-a-second refresh would leave the
  // values "N/A" for the first eleven seconds.
  for (const RefreshEntry &entry : kRefreshList) StoreReading(entry);
}

void BuildAdvancedFaqPopup() {
  LAYOUT_BUILD build = {};
  build.Rows = kFaqLayout;
  build.RowCount = kFaqRowCount;
  build.Attributes = kFaqAttributes.data();
  // The code picture gets the button kind but is not interactive: the DressNode callback below
  // makes the root alone interactive, so the pop-up answers as one piece.
  build.KindOfRow = [](const LAYOUT_ROW &row) -> UINT32 {
    if (row.Id == 28719) return ITEM_KIND_POPUP_ROOT_3;
    return row.Id == 28722 ? ITEM_KIND_BUTTON : ITEM_KIND_TEXT;
  };
  build.DressNode = [](ITEM_NODE *node, const LAYOUT_ROW &row) {
    node->Interactive = row.Id == 28719 ? 1 : 0;
    node->EditStyle = row.StringId != 0 ? kPlain : 0;
  };
  gFrame.FaqRoot = BuildLayoutTree(build);
}

// The order of the steps counts. The tab bar and the monitor panel look up their holders in the
// frame's tree, so the frame comes first; the tab bar also records the main page's id.
void InitAdvancedMode() {
  // A second run of the setup in one boot (SendForm) starts from fresh trees.
  if (gAdvancedFrameRoot != nullptr || gFrame.FaqRoot != nullptr) ReleaseAdvancedMode();
  ResetAdvancedNavigation();
  BuildAdvancedFrame();
  BuildAdvancedTabBar();
  BuildAdvancedFaqPopup();
  BuildHardwareMonitorPanel();
  // The main form builds nothing but tells the page builder where the top level is.
  PAGE_INFO *main = FindAdvancedFormPage(kFormMain);
  // The two arguments are a range whose end is not included, so this covers the one page.
  if (main != nullptr) BuildAdvancedPageItems(main->PageId, main->PageId + 1u);
  for (UINT16 formId : kPrebuiltForms) {
    PAGE_INFO *page = FindAdvancedFormPage(formId);
    // A form the setup does not have is skipped, and so is a page that already has a node, which
    // keeps an earlier step's page from being built twice.
    if (page != nullptr && FindAdvancedPageNode(page->PageId) == nullptr) {
      BuildAdvancedPageItems(page->PageId, page->PageId + 1u);
    }
  }
  ResetAdvancedNavigationCounters();
}

// The widgets go with the run's desktop: the trees only forget them, and no widget is called here.
void ReleaseAdvancedMode() {
  // Widget pointers are cleared in all three trees before anything is freed, so that freeing a
  // node cannot lead to a widget that is already gone. The "last modified" tree is cleared as
  // well, although it is not freed here.
  for (ITEM_NODE *root : {gAdvancedFrameRoot, gFrame.FaqRoot, gFrame.LastModifiedRoot}) {
    if (root != nullptr) ClearNodeWidgetPointers(root);
  }
  ReleaseAdvancedPages();
  // The "last modified" tree is the save review's, which frees it at the run's end.
  if (gFrame.FaqRoot != nullptr) FreeBuiltLayoutTree(gFrame.FaqRoot);
  if (gAdvancedFrameRoot != nullptr) {
    ITEM_NODE *bar = FindNodeByKey(gAdvancedFrameRoot, kKeyTabBar);
    ITEM_NODE *body = FindNodeByKey(gAdvancedFrameRoot, kKeyMonitorBody);
    // Tabs and monitor rows are not layout rows: they go first, with their records.
    for (ITEM_NODE *holder : {bar, body}) {
      // Each child is unlinked before it is freed, so the holder does not keep a pointer to freed
      // memory when the frame's own tree is freed afterwards. The loop takes the first child until
      // none is left, which in the monitor body includes its title row.
      while (holder != nullptr && holder->FirstChild != nullptr) {
        ITEM_NODE *child = holder->FirstChild;
        RemoveChildNode(holder, child);
        FreeBuiltLayoutTree(child);
      }
    }
    FreeBuiltLayoutTree(gAdvancedFrameRoot);
  }
  // Resets the working rows, the monitor position and the remembered focus along with the roots.
  // InitAdvancedMode depends on both roots being null here to tell a fresh start from a second
  // run.
  gFrame = FrameState();
  gAdvancedFrameRoot = nullptr;
}

ITEM_NODE *AdvancedFrameRoot() {
  return gAdvancedFrameRoot;
}

ITEM_NODE *AdvancedFaqPopupRoot() {
  return gFrame.FaqRoot;
}

UINT16 AdvancedMainPageIndex() {
  return gFrame.MainPageIndex;
}

ITEM_NODE *FirstAdvancedTab() {
  ITEM_NODE *bar = gAdvancedFrameRoot != nullptr ? FindNodeByKey(gAdvancedFrameRoot, kKeyTabBar) : nullptr;
  return bar != nullptr ? bar->FirstChild : nullptr;
}

// Gives the page behind the first tab, building it on demand when it was not among the prebuilt
// ones. The second lookup may still find nothing if the build failed, so callers have to expect
// null.
ITEM_NODE *FirstAdvancedTabPage() {
  ITEM_NODE *tab = FirstAdvancedTab();
  ITEM_DESCRIPTOR *descriptor = tab != nullptr ? NodeDescriptor(tab) : nullptr;
  if (descriptor == nullptr || descriptor->Data == nullptr) return nullptr;
  const auto *link = static_cast<const PAGE_LINK_DATA *>(descriptor->Data);
  ITEM_NODE *page = FindAdvancedPageNode(link->PageIndex);
  if (page == nullptr) {
    BuildAdvancedPageItems(link->PageIndex, link->PageIndex + 1u);
    page = FindAdvancedPageNode(link->PageIndex);
  }
  return page;
}

// ---------------------------------------------------------------------------------------------
// The hardware monitor.

void HardwareMonitorTick(ITEM_DESCRIPTOR *, void *) {
  RefreshHardwareMonitor();
}

// Runs once per tick of the monitor holder, 10 page-timer ticks of 100 ms, and takes one reading
// each time to keep the work per tick small. Calls 1 to 11 store entries 0 to 10; call 12
// refreshes the panel's nodes, goes back to 0 and stores entry 0. The new values therefore reach
// the panel together, once per round.
void RefreshHardwareMonitor() {
  // A busy pointer skips the tick without moving the position, so the same reading is taken on the
  // next free tick and none is left out.
  if (PointerBusy()) return;
  if (gFrame.MonitorPosition >= kMonitorReadings) {
    if (ITEM_NODE *body =
            gAdvancedFrameRoot != nullptr ? FindNodeByKey(gAdvancedFrameRoot, kKeyMonitorBody) : nullptr) {
      // The nodes fetch the new strings first, then are marked as changed, and only then are their
      // states processed, so that the pass works on the fresh texts.
      if (&RefreshNodeStrings != nullptr) RefreshNodeStrings(body);
      RaiseNodeState(body, kNodeStateEditData);
      if (&ProcessNodeStates != nullptr) ProcessNodeStates(body);
    }
    // The round starts over even when the body was not found, which keeps the index below within
    // kRefreshList.
    gFrame.MonitorPosition = 0;
  }
  StoreReading(kRefreshList[gFrame.MonitorPosition]);
  ++gFrame.MonitorPosition;
}

UINT32 HardwareMonitorPosition() {
  return gFrame.MonitorPosition;
}

// ---------------------------------------------------------------------------------------------
// Bar handlers.

// The frame's own bar buttons; the others are shared with the QV Mode page.
void HotKeysButtonHandler(ITEM_DESCRIPTOR *, void *event) {
  // A true result means the event was dealt with as a hover and the tip was all it called for;
  // only other events go on to the button's action.
  if (BarButtonHover(gAdvancedFrameRoot, event, kStrHotKeysTip, TRUE)) return;
  if (&GeneralHelpHotKey != nullptr) GeneralHelpHotKey();
}

void FavoriteButtonHandler(ITEM_DESCRIPTOR *, void *event) {
  if (BarButtonHover(gAdvancedFrameRoot, event, kStrFavoriteTip, FALSE)) return;
  if (&ShowMyFavoritePage != nullptr) ShowMyFavoritePage();
}

void SearchButtonHandler(ITEM_DESCRIPTOR *, void *event) {
  BarSearchButton(gAdvancedFrameRoot, event);
}

void LanguageButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  BarLanguageButton(gAdvancedFrameRoot, item, event);
}

void DFanButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  BarDFanButton(gAdvancedFrameRoot, item, event);
}

void LightingButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  BarLightingButton(gAdvancedFrameRoot, item, event);
}

void FaqButtonHandler(ITEM_DESCRIPTOR *item, void *event) {
  // The pop-up's root is passed along because this tree was built in advance; it is null if
  // InitAdvancedMode could not build it.
  BarFaqButton(gAdvancedFrameRoot, gFrame.FaqRoot, item, event);
}

// The save review owns the "last modified" tree: building it again frees the old one whole, its
// list lines included (freeing the tree's records here first would leave those lines behind).
void LastModifiedButtonHandler(ITEM_DESCRIPTOR *, void *) {
  // The pointer is dropped before the new build because that build frees the old tree. If it then
  // fails, or the build has no such function, ReleaseAdvancedMode finds null instead of a freed
  // tree.
  gFrame.LastModifiedRoot = nullptr;
  if (&BuildLastModifiedPopup == nullptr) return;
  gFrame.LastModifiedRoot = BuildLastModifiedPopup();
  if (gFrame.LastModifiedRoot == nullptr) return;
  // The save review's own way of showing the tree comes first; a build without it shows the tree
  // as a plain item tree.
  if (&ShowReviewPopup != nullptr) {
    ShowReviewPopup(gFrame.LastModifiedRoot, nullptr);
  } else {
    ShowItemTree(gFrame.LastModifiedRoot, nullptr);
  }
}

void QvModeButtonHandler(ITEM_DESCRIPTOR *, void *) {
  // The focus is noted before the switch, while it is still on an item of this frame.
  gFrame.QvSwitchFocus = &gFocusItem != nullptr ? gFocusItem : nullptr;
  if (&EnterQvMode != nullptr) EnterQvMode();
}

void ClockHandler(ITEM_DESCRIPTOR *, void *) {
  if (&OpenDateTimePopup != nullptr) OpenDateTimePopup();
}

// Switches both ways, going by the tree that is active now: from the frame into QV Mode, or from
// the QV Mode page back. When some other tree is active, such as an open pop-up, it does nothing.
void ToggleQvMode() {
  if (gAdvancedFrameRoot != nullptr && gActiveItemTree == gAdvancedFrameRoot) {
    gFrame.QvSwitchFocus = &gFocusItem != nullptr ? gFocusItem : nullptr;
    if (&EnterQvMode != nullptr) EnterQvMode();
    return;
  }
  if (&QvModePageRoot != nullptr && gActiveItemTree != nullptr && gActiveItemTree == QvModePageRoot()) {
    // The focus is put back before LeaveQvMode runs, so the frame's item is already the focused
    // one when the mode is left.
    if (&gFocusItem != nullptr) gFocusItem = gFrame.QvSwitchFocus;
    if (&LeaveQvMode != nullptr) LeaveQvMode();
  }
}
