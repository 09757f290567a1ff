// The DFan page: its layout, the per-fan buttons and charts, and the handlers that carry the user's
// choices into the fan settings.
#include "gui/frontend/fans/dfan_page.h"

#include <cstring>

#include "data/art/gui_images.h"
#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "gui/frontend/fans/fan_settings.h"
#include "engine/core/base/pool.h"
#include "gui/frontend/board_info.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/frontend/qv_fan_chart_calls.h"
#include "gui/frontend/screens_calls.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/gui_manager.h"
#include "gui/toolkit/text_label.h"
#include "gui/toolkit/value_text.h"
#include "gui/toolkit/widgets/check_box.h"
#include "gui/toolkit/widgets/fan_curve_chart.h"
#include "gui/toolkit/widgets/line_chart.h"
#include "gui/toolkit/widgets/page_container.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"

using namespace attribute_table;

// Builds the fan page's control tree, keeps one view per fan and carries choices between the
// charts and the fan settings. Opening loads the settings, builds the tree from the layout and
// adds a button and a chart per fan; the handlers then act on the fan in gPage.Current. Curves
// exist in two units, degrees and duty in the live records and plot pixels in the charts, and
// cross over only through the conversion functions. The tree and gPage go together: releasing the
// tree must also reset gPage, whose views point into it.
ITEM_NODE *gDFanPageRoot = nullptr;

namespace {

// --- Layout ------------------------------------------------------------------------------------------

enum Row : UINT32 {
  kRowRoot = 0xA000,
  kRowBackground = 0xA001,  // both background images carry this id
  kRowHighlightA = 0xA003,
  kRowHighlightB = 0xA004,
  kRowLeftPanel = 0xA005,
  kRowFanList = 0xA006,
  kRowOptimizeAll = 0xA007,
  kRowSeparator = 0xA008,
  kRowDivider = 0xA00A,
  kRowModeRow = 0xA00B,
  kRowModeCheckBox = 0xA00C,
  kRowChartArea = 0xA00D,
  kRowRightPanel = 0xA00E,
  kRowProfiles = 0xA00F,
  kRowProfileTrack = 0xA010,
  kRowStandard = 0xA011,
  kRowSilent = 0xA012,
  kRowTurbo = 0xA013,
  kRowFullSpeed = 0xA014,
  kRowManual = 0xA015,
  kRowFanOffSwitch = 0xA016,
  kRowFanOffLabel = 0xA017,
  kRowButtons = 0xA018,
  kRowUndo = 0xA019,
  kRowApply = 0xA01A,
  kRowExit = 0xA01C,
  kRowTitle = 0xA01D,
  kRowHelp = 0xA01E,
};

// Keys choose a node's run in kDFanTable and are what Node looks up. They are separate from the
// row ids because two rows may share an id, as the two background images do, while their keys
// differ.
enum Key : UINT32 {
  kKeyRoot = 0xA800,
  kKeyBackground = 0xA801,
  kKeyPanelBackground = 0xA802,
  kKeyHighlightA = 0xA803,
  kKeyHighlightB = 0xA804,
  kKeyLeftPanel = 0xA805,
  kKeyFanList = 0xA806,
  kKeyOptimizeAll = 0xA807,
  kKeySeparator = 0xA808,
  kKeyFanButton = 0xA809,
  kKeyDivider = 0xA80A,
  kKeyModeRow = 0xA80B,
  kKeyModeCheckBox = 0xA80C,
  kKeyChartArea = 0xA80D,
  kKeyRightPanel = 0xA80E,
  kKeyProfiles = 0xA80F,
  kKeyProfileTrack = 0xA810,
  kKeyStandard = 0xA811,
  kKeySilent = 0xA812,
  kKeyTurbo = 0xA813,
  kKeyFullSpeed = 0xA814,
  kKeyManual = 0xA815,
  kKeyFanOffSwitch = 0xA816,
  kKeyFanOffLabel = 0xA817,
  kKeyButtons = 0xA818,
  kKeyUndo = 0xA819,
  kKeyApply = 0xA848,
  kKeyExit = 0xA84A,
  kKeyTitle = 0xA84B,
  kKeyHelp = 0xA84C,
  kKeyChart = 0xE000,
  kKeyFirstPoint = 0xE001,  // 0xE001..0xE005
  // Our own: the plot's grid behind the charts, the axes' ticks (0..100 in steps of 20, across then
  // up) and their captions.
  kKeyGrid = 0xE010,
  kKeyTickAcross = 0xE020,  // 0xE020..0xE025
  kKeyTickUp = 0xE028,      // 0xE028..0xE02D
  kKeyCaptionAcross = 0xE030,
  kKeyCaptionUp = 0xE031,
};

enum StringId : UINT32 {
  kStrExit = 190,
  kStrTitle = 234,
  kStrHelp = 235,
  kStrStandard = 236,
  kStrSilent = 237,
  kStrTurbo = 238,
  kStrFullSpeed = 239,
  kStrManual = 240,
  kStrUndo = 241,
  kStrOptimizeAll = 243,
  kStrApply = 244,
  kStrFanOff = 245,
  kStrButtonTip = 522,
  kStrCaptionAcross = 1351,
  kStrCaptionUp = 1352,
  kStrFirstTick = 1353,  // "0", "20" ... "100"
};

constexpr UINT32 kStyle = DISPLAY_STYLE_TEXT;
constexpr UINT32 kCheckStyle = 107;
constexpr UINT32 kNoKind = ITEM_KIND_NO_VALUE;

// Each row gives its handler, string, display style, control type, parent row, own row and key.
// Rows name their parent by row id, with 0 for the root, and stand after that parent's row. The
// fan buttons, charts, grid and ticks are not listed: BuildDFanPage adds them, since the number of
// fans depends on the board.
constexpr LAYOUT_ROW kDFanLayout[] = {
    {nullptr, 0, 0, kWidgetPageContainer, 0, kRowRoot, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowBackground, kKeyBackground},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowBackground, kKeyPanelBackground},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowHighlightA, kKeyHighlightA},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowHighlightB, kKeyHighlightB},
    {nullptr, kStrTitle, kStyle, kWidgetStaticText, kRowRoot, kRowTitle, kKeyTitle},
    {nullptr, kStrHelp, kStyle, kWidgetStaticText, kRowRoot, kRowHelp, kKeyHelp},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowLeftPanel, kKeyLeftPanel},
    {OptimizeAll, kStrOptimizeAll, kStyle, kWidgetButton, kRowLeftPanel, kRowOptimizeAll, kKeyOptimizeAll},
    {nullptr, 0, 0, kWidgetSeparator, kRowLeftPanel, kRowSeparator, kKeySeparator},
    {nullptr, 0, 0, kWidgetImage, kRowRoot, kRowDivider, kKeyDivider},
    {nullptr, 0, 0, kWidgetVerticalList, kRowLeftPanel, kRowFanList, kKeyFanList},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowModeRow, kKeyModeRow},
    {FanModeChanged, 0, kCheckStyle, kWidgetCheckBox, kRowModeRow, kRowModeCheckBox, kKeyModeCheckBox},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowChartArea, kKeyChartArea},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRoot, kRowRightPanel, kKeyRightPanel},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRightPanel, kRowProfiles, kKeyProfiles},
    {nullptr, 0, 0, kWidgetImage, kRowProfiles, kRowProfileTrack, kKeyProfileTrack},
    {ProfileChosen, kStrStandard, kStyle, kWidgetButton, kRowProfiles, kRowStandard, kKeyStandard},
    {ProfileChosen, kStrSilent, kStyle, kWidgetButton, kRowProfiles, kRowSilent, kKeySilent},
    {ProfileChosen, kStrTurbo, kStyle, kWidgetButton, kRowProfiles, kRowTurbo, kKeyTurbo},
    {ProfileChosen, kStrFullSpeed, kStyle, kWidgetButton, kRowProfiles, kRowFullSpeed, kKeyFullSpeed},
    {ProfileChosen, kStrManual, kStyle, kWidgetButton, kRowProfiles, kRowManual, kKeyManual},
    {FanOffToggled, 0, 0, kWidgetToggleSwitch, kRowProfiles, kRowFanOffSwitch, kKeyFanOffSwitch},
    {nullptr, kStrFanOff, kStyle, kWidgetStaticText, kRowProfiles, kRowFanOffLabel, kKeyFanOffLabel},
    {nullptr, 0, 0, kWidgetPageContainer, kRowRightPanel, kRowButtons, kKeyButtons},
    {UndoFanChanges, kStrUndo, kStyle, kWidgetButton, kRowButtons, kRowUndo, kKeyUndo},
    {ApplyFanChanges, kStrApply, kStyle, kWidgetButton, kRowButtons, kRowApply, kKeyApply},
    {ExitDFanPage, kStrExit, kStyle, kWidgetButton, kRowButtons, kRowExit, kKeyExit},
};
constexpr UINTN kDFanLayoutRows = sizeof(kDFanLayout) / sizeof(kDFanLayout[0]);
// Adding or removing a row means changing this number as well, so a row lost by accident stops the
// build.
static_assert(kDFanLayoutRows == 29);

// Profiles by number, and the button that stands for each.
constexpr UINT32 kProfileManual = 3;
constexpr UINT32 kProfileFullSpeed = 4;
constexpr UINT32 kProfileCount = 5;
// Indexed by profile number, which differs from the order on screen: manual is 3 and full speed 4,
// yet the full speed button stands to the left of the manual one. The two must be swapped here and
// in ProfileOfRow together.
constexpr UINT32 kProfileButtonKey[kProfileCount] = {kKeyStandard, kKeySilent, kKeyTurbo, kKeyManual, kKeyFullSpeed};

// The default covers the full speed row, so a row that is no profile would also read as full
// speed; callers have to ask IsProfileRow first.
UINT32 ProfileOfRow(UINT32 rowId) {
  switch (rowId) {
    case kRowStandard:
      return 0;
    case kRowSilent:
      return 1;
    case kRowTurbo:
      return 2;
    case kRowManual:
      return kProfileManual;
    default:
      return kProfileFullSpeed;
  }
}
// Works because the five profile rows have consecutive ids, 0xA011 to 0xA015; another row must not
// be given a number between them.
bool IsProfileRow(UINT32 rowId) {
  return rowId >= kRowStandard && rowId <= kRowManual;
}

// A button's record: the action record, then the profile it chooses (profile buttons) or the fan it
// shows (fan buttons, the chart).
struct PROFILE_ITEM_DATA {
  // The action record has to stay first: the node is created with that record alone and grown in
  // place, so its fields must keep their offsets.
  ACTION_ITEM_DATA Action;
  UINT32 Profile;
};
// Shared by a fan's button and its chart. ViewOfDescriptor reads FanId from it to get from a
// handler's descriptor back to the view.
struct FAN_ITEM_DATA {
  ACTION_ITEM_DATA Action;
  UINT32 FanId;
  UINT32 FanOffCapable;
};

// The kind decides what record a handler finds. The fan-off switch is a plain button here, so
// FanOffToggled must flip it by itself, while the check box is a toggle whose Value FanModeChanged
// reads.
UINT32 DFanKind(const LAYOUT_ROW &row) {
  switch (row.ControlType) {
    case kWidgetButton:
    case kWidgetToggleSwitch:
      return ITEM_KIND_BUTTON;
    case kWidgetCheckBox:
      return ITEM_KIND_TOGGLE;
    case kWidgetStaticText:
      return ITEM_KIND_TEXT;
    default:
      return row.Id == kRowRoot ? ITEM_KIND_POPUP_ROOT : kNoKind;
  }
}

// Finishes a node after the layout has made it: the root becomes interactive and the five profile
// buttons get their profile number. Other rows are left alone.
void DressDFanNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kRowRoot) node->Interactive = 1;
  if (!IsProfileRow(row.Id)) return;
  // The number is written only after the record has grown, because it lies just past the end of
  // the action record.
  if (GrowNodeRecord(node, sizeof(ACTION_ITEM_DATA), sizeof(PROFILE_ITEM_DATA))) {
    NodeData<PROFILE_ITEM_DATA>(node)->Profile = ProfileOfRow(row.Id);
  }
}

// The fans the page offers (the first fan-count entries): id, name and whether it may be switched off.
struct FanEntry {
  UINT32 FanId;
  UINT16 NameId;
  UINT8 FanOffCapable;
};
// The order is that of the list on screen, and a board with fewer fans uses the front of it. Fan
// 14 is the one entry that cannot be switched off.
constexpr FanEntry kPageFans[kFanPageFanCount] = {{14, 267, 0}, {15, 268, 1}, {16, 269, 1}, {17, 270, 1}};

// --- Geometry and look -------------------------------------------------------------------------------

constexpr INT32 kChartWidth = 515;
// With the inset of 10 on each side, the 515 by 266 chart leaves a plot of 495 by 246 pixels; the
// tick functions below use those two numbers directly and have to follow any change of size.
constexpr INT32 kChartHeight = 266;
constexpr INT32 kPlotInset = 10;
constexpr INT32 kPointSize = 21;
constexpr INT32 kProfileButtonWidth = 80;
constexpr INT32 kProfileButtonHeight = 47;
constexpr INT32 kProfileFont = 14;
constexpr INT32 kActionButtonWidth = 130;
constexpr INT32 kActionButtonHeight = 35;
constexpr INT32 kFanButtonWidth = 128;
constexpr INT32 kFanButtonHeight = 29;
constexpr UINT32 kAttrVerticalAlignment = 328;
// The mode switch: PWM on its left half (set, mode 0), DC on its right; its pictures per look,
// checked then unchecked, with the set's GUID for each.
constexpr UINT32 kCheckStylePwmDc = 2;
constexpr INT32 kModeSwitchWidth = 100;
constexpr INT32 kModeSwitchHeight = 30;

// The axes: ticks every 20 (degC across, % up) beside the plot, which lies 10 pixels inside the chart.
constexpr INT32 kChartAreaX = 325;
constexpr INT32 kChartAreaY = 244;
constexpr UINT32 kTickCount = 6;
constexpr INT32 kTickStep = 20;
constexpr INT32 kTickWidth = 32;
constexpr INT32 kTickHeight = 16;
constexpr INT32 kAlignRight = 2;
constexpr INT32 kAlignMiddle = 1;
// Gives the left edge of a tick's box so that its middle falls on the tick. The ticks hang from
// the page root, so the chart area's origin is added. Tick 1, at 20 degrees: 325 + 10 + 99 - 16 =
// 418.
constexpr INT32 TickAcrossX(UINT32 i) {
  return kChartAreaX + kPlotInset + static_cast<INT32>(i) * kTickStep * 495 / 100 - kTickWidth / 2;
}
// The percentage is turned round because Y grows downwards. Tick 0 gives 244 + 10 + 246 - 8 = 492,
// at the foot of the plot, and tick 5 gives 244 + 10 + 0 - 8 = 246, at its top.
constexpr INT32 TickUpY(UINT32 i) {
  return kChartAreaY + kPlotInset + (100 - static_cast<INT32>(i) * kTickStep) * 246 / 100 - kTickHeight / 2;
}
// The box is centred on the tick by the caller's coordinates, and the text is placed inside it by
// the alignment. The upward ticks sit at X 299 and are right-aligned, so they end at 331, four
// pixels left of the plot's edge at 335.
template <typename K>
constexpr auto TickRun(K key, INT32 x, INT32 y, INT32 align) {
  return Item(key, X(x), Y(y), Width(kTickWidth), Height(kTickHeight), FontSize(12), TextColor(theme::TextMuted),
              Attribute(ATTR_CLASS_VALUE, static_cast<UINT32>(align)), Attribute(kAttrVerticalAlignment, 1));
}

// One look for the profile and action buttons: the normal, hovered, focused and disabled colours
// are set together so that SetEnabled and the focus changes need no colours of their own.
template <typename K>
constexpr auto ButtonRun(K key, INT32 x, INT32 y, INT32 width, INT32 height, INT32 font) {
  return Item(key, X(x), Y(y), Width(width), Height(height), FontSize(font), TextColor(theme::Text),
              FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Accent),
              DisabledTextColor(theme::TextDisabled), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),
              HoveredBoxFill(theme::BorderStrong), DisabledBoxFill(theme::Surface), Border(theme::BorderStrong),
              FocusedBorder(theme::Accent), HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true),
              Attribute(ATTR_CLASS_VALUE, 1), Attribute(kAttrVerticalAlignment, 1), Focusable(true));
}
template <typename K>
constexpr auto FillRun(K key, INT32 x, INT32 y, INT32 width, INT32 height, UINT32 colour) {
  return Item(key, X(x), Y(y), Width(width), Height(height), Fill(colour), ShowFill(true));
}
// A box is a container without a look. It passes navigation on, so the arrow keys can leave it for
// the controls beside it.
template <typename K>
constexpr auto BoxRun(K key, INT32 x, INT32 y, INT32 width, INT32 height) {
  return Item(key, X(x), Y(y), Width(width), Height(height), Attribute(ATTR_NAVIGATION_MODE, kNavigatePassOn));
}

// Positions are relative to the parent: the chart at 0, 0 fills the chart area, while the ticks
// and captions, being children of the root, use page coordinates. The fan button run has no
// position because all the fan buttons share it. The mode switch stands at 496 - 100 = 396, flush
// with the right edge of its row. The thin profile track runs at the half height of the profile
// buttons, from the middle of the first to the middle of the last.
constexpr auto kDFanTable = AttributeTable(
    Item(kKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight),
         Attribute(ATTR_NAVIGATION_MODE, kNavigateWrapAll)),
    Item(kKeyBackground, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight),
         PictureSet(gGuiImageSetGuid), Picture(gui_images::kFrameBackground)),
    // The page's surface covers the whole screen: no strip of the frame's background above or below it.
    FillRun(kKeyPanelBackground, 0, 0, theme::kDesignWidth, theme::kDesignHeight, theme::Surface),
    FillRun(kKeyHighlightA, 304, 233, 546, 289, theme::SurfaceRaised),
    FillRun(kKeyHighlightB, 304, 233, 546, 289, theme::Surface),
    Item(kKeyTitle, X(130), Y(100), Width(400), Height(24), FontSize(18), TextColor(theme::Text)),
    Item(kKeyHelp, X(130), Y(125), Width(761), Height(44), FontSize(16), TextColor(theme::TextMuted),
         Attribute(ATTR_VERTICAL_ALIGNMENT, 0)),
    BoxRun(kKeyLeftPanel, 133, 239, 128, 377), ButtonRun(kKeyOptimizeAll, 0, 0, 128, 30, theme::kFontSmall),
    Item(kKeySeparator, X(0), Y(35), Width(128), Height(10), TextColor(theme::Border)),
    FillRun(kKeyDivider, 269, 230, 2, 390, theme::Border), BoxRun(kKeyFanList, 0, 45, 128, 332),
    Item(kKeyFanButton, Width(kFanButtonWidth), Height(kFanButtonHeight), FontSize(theme::kFontSmall),
         TextColor(theme::Text), FocusedTextColor(theme::TextOnAccent), HoveredTextColor(theme::Accent),
         BoxFill(theme::Surface), FocusedBoxFill(theme::Accent), HoveredBoxFill(theme::SurfaceRaised), ShowFill(true),
         Attribute(ATTR_CLASS_VALUE, 1), Attribute(kAttrVerticalAlignment, 1), Focusable(true)),
    BoxRun(kKeyModeRow, 331, 197, 496, 37),
    Item(kKeyModeCheckBox, X(496 - kModeSwitchWidth), Y(4), Width(kModeSwitchWidth), Height(kModeSwitchHeight),
         FontSize(theme::kFontSmall), TextColor(theme::Text), Number(ATTR_CHECK_STYLE, kCheckStylePwmDc),
         Guid(ATTR_CHECK_SET_FIRST + 0, gGuiImageSetGuid), Guid(ATTR_CHECK_SET_FIRST + 1, gGuiImageSetGuid),
         Guid(ATTR_CHECK_SET_FIRST + 2, gGuiImageSetGuid), Guid(ATTR_CHECK_SET_FIRST + 3, gGuiImageSetGuid),
         Guid(ATTR_CHECK_SET_FIRST + 4, gGuiImageSetGuid), Guid(ATTR_CHECK_SET_FIRST + 5, gGuiImageSetGuid),
         Guid(ATTR_CHECK_SET_FIRST + 6, gGuiImageSetGuid), Guid(ATTR_CHECK_SET_FIRST + 7, gGuiImageSetGuid),
         Guid(ATTR_CHECK_SET_FIRST + 8, gGuiImageSetGuid), Guid(ATTR_CHECK_SET_FIRST + 9, gGuiImageSetGuid),
         Number(ATTR_CHECK_ID_FIRST + 0, gui_images::kCheckOnNormal),
         Number(ATTR_CHECK_ID_FIRST + 1, gui_images::kCheckOffNormal),
         Number(ATTR_CHECK_ID_FIRST + 2, gui_images::kCheckOnDisabled),
         Number(ATTR_CHECK_ID_FIRST + 3, gui_images::kCheckOffDisabled),
         Number(ATTR_CHECK_ID_FIRST + 4, gui_images::kCheckOnHoveredFocused),
         Number(ATTR_CHECK_ID_FIRST + 5, gui_images::kCheckOffHoveredFocused),
         Number(ATTR_CHECK_ID_FIRST + 6, gui_images::kCheckOnHovered),
         Number(ATTR_CHECK_ID_FIRST + 7, gui_images::kCheckOffHovered),
         Number(ATTR_CHECK_ID_FIRST + 8, gui_images::kCheckOnFocused),
         Number(ATTR_CHECK_ID_FIRST + 9, gui_images::kCheckOffFocused), Focusable(true)),
    BoxRun(kKeyChartArea, kChartAreaX, kChartAreaY, kChartWidth, kChartHeight),
    Item(kKeyGrid, X(0), Y(0), Width(kChartWidth), Height(kChartHeight), PictureSet(gGuiImageSetGuid),
         Picture(gui_images::kDFanGrid)),
    TickRun(kKeyTickAcross + 0, TickAcrossX(0), 512, kAlignMiddle),
    TickRun(kKeyTickAcross + 1, TickAcrossX(1), 512, kAlignMiddle),
    TickRun(kKeyTickAcross + 2, TickAcrossX(2), 512, kAlignMiddle),
    TickRun(kKeyTickAcross + 3, TickAcrossX(3), 512, kAlignMiddle),
    TickRun(kKeyTickAcross + 4, TickAcrossX(4), 512, kAlignMiddle),
    TickRun(kKeyTickAcross + 5, TickAcrossX(5), 512, kAlignMiddle),
    TickRun(kKeyTickUp + 0, 299, TickUpY(0), kAlignRight), TickRun(kKeyTickUp + 1, 299, TickUpY(1), kAlignRight),
    TickRun(kKeyTickUp + 2, 299, TickUpY(2), kAlignRight), TickRun(kKeyTickUp + 3, 299, TickUpY(3), kAlignRight),
    TickRun(kKeyTickUp + 4, 299, TickUpY(4), kAlignRight), TickRun(kKeyTickUp + 5, 299, TickUpY(5), kAlignRight),
    Item(kKeyCaptionAcross, X(kChartAreaX + kChartWidth - 240), Y(530), Width(240), Height(18), FontSize(13),
         TextColor(theme::TextMuted), Attribute(ATTR_CLASS_VALUE, kAlignRight)),
    Item(kKeyCaptionUp, X(kChartAreaX + kPlotInset), Y(212), Width(240), Height(18), FontSize(13),
         TextColor(theme::TextMuted)),
    Item(kKeyChart, X(0), Y(0), Width(kChartWidth), Height(kChartHeight), Number(ATTR_PLOT_OFFSET_X, kPlotInset),
         Number(ATTR_PLOT_OFFSET_Y, kPlotInset)),
    Item(kKeyFirstPoint, Width(kPointSize), Height(kPointSize), PictureSet(gGuiImageSetGuid),
         Picture(gui_images::kFanPoint)),
    BoxRun(kKeyRightPanel, 285, 555, 739, 149), BoxRun(kKeyProfiles, 4, 4, 700, 85),
    FillRun(kKeyProfileTrack, 39, 34, 341, 2, theme::Border),
    ButtonRun(kKeyStandard, 0, 11, kProfileButtonWidth, kProfileButtonHeight, kProfileFont),
    ButtonRun(kKeySilent, 83, 11, kProfileButtonWidth, kProfileButtonHeight, kProfileFont),
    ButtonRun(kKeyTurbo, 168, 11, kProfileButtonWidth, kProfileButtonHeight, kProfileFont),
    ButtonRun(kKeyFullSpeed, 253, 11, kProfileButtonWidth, kProfileButtonHeight, kProfileFont),
    ButtonRun(kKeyManual, 338, 11, kProfileButtonWidth, kProfileButtonHeight, kProfileFont),
    Item(kKeyFanOffSwitch, X(476), Y(23), Width(48), Height(24), PictureSet(gGuiImageSetGuid),
         Number(ATTR_IMAGE_ID_FOCUSED, gui_images::kToggleRing), Number(ATTR_IMAGE_ID_HOVERED, gui_images::kToggleOn),
         Number(ATTR_IMAGE_ID_HOVERED_FOCUSED, gui_images::kToggleOnHovered), Picture(gui_images::kToggleOff),
         Focusable(true)),
    Item(kKeyFanOffLabel, X(532), Y(26), Width(150), Height(18), FontSize(theme::kFontSmall), TextColor(theme::Text),
         DisabledTextColor(theme::TextDisabled)),
    BoxRun(kKeyButtons, 4, 85, 711, 64),
    ButtonRun(kKeyUndo, 14, 19, kActionButtonWidth, kActionButtonHeight, theme::kFontBody),
    ButtonRun(kKeyApply, 338, 19, kActionButtonWidth, kActionButtonHeight, theme::kFontBody),
    ButtonRun(kKeyExit, 476, 19, kActionButtonWidth, kActionButtonHeight, theme::kFontBody));

// --- Page state --------------------------------------------------------------------------------------

// One fan of the page: its button and chart, and the chart's table (a record in chart pixels, which
// the chart copies when it is handed over).
struct FanView {
  UINT32 FanId = 0;
  UINT16 NameId = 0;
  UINT8 FanOffCapable = 0;
  // Button and Chart are borrowed from the page's tree and become invalid when the tree is
  // released.
  ITEM_NODE *Button = nullptr;
  ITEM_NODE *Chart = nullptr;
  // The chart's attribute holds the address of this table, so a view has to stay where it is for
  // as long as the tree exists.
  FAN_RECORD Table = {};
};
// ManualPointsChanged reads the chart's raw table back as a FAN_RECORD, which needs the two sizes
// to agree.
static_assert(sizeof(FAN_RECORD) == kFanTableBytes, "the chart's table is a fan record");

struct PageState {
  FanView Fans[kFanPageFanCount];
  // Counts the views that were built completely; entries from this index on may be half filled and
  // must not be used.
  UINTN FanCount = 0;
  // Points into Fans, or is null when no chart is shown. Most handlers reach it through
  // CurrentChart and stop when that returns null.
  FanView *Current = nullptr;
};
PageState gPage;
// The DFan buttons' tooltip text, read into one buffer kept for the run.
CHAR16 *gTipText = nullptr;
// Belongs to the tooltip buffer and must be cleared whenever the buffer is freed, or the next read
// would trust a size with no memory behind it.
UINTN gTipTextSize = 0;

// Null before the page is built and for a key not in the tree. The helpers below accept null
// nodes, so their callers pass this result on without testing it.
ITEM_NODE *Node(UINT32 key) {
  return gDFanPageRoot != nullptr ? FindNodeByKey(gDFanPageRoot, key) : nullptr;
}
CElement *ElementOf(ITEM_NODE *node) {
  return node != nullptr ? NodeElement(node) : nullptr;
}
// The control type is checked before the cast, so a view whose node carries another control yields
// null and not a wrongly typed pointer.
CFanCurveChart *ChartOf(const FanView *view) {
  if (view == nullptr || view->Chart == nullptr || view->Chart->ControlType != kWidgetFanCurveChart) return nullptr;
  return static_cast<CFanCurveChart *>(view->Chart->Widget);
}
CFanCurveChart *CurrentChart() {
  return ChartOf(gPage.Current);
}

void SetVisible(ITEM_NODE *node, bool on) {
  if (CElement *element = ElementOf(node)) element->SetVisible(on);
}
// A chart shown is the one in front of its siblings.
void ShowInFront(ITEM_NODE *node) {
  if (CElement *element = ElementOf(node)) {
    element->SetVisible(true);
    element->Raise();
  }
}
// Sets the widget's state and asks for a redraw. A node without a widget is skipped, so the call
// has no effect on it and is not remembered for later.
void SetEnabled(ITEM_NODE *node, bool on) {
  if (node == nullptr || node->Widget == nullptr) return;
  node->Widget->SetState(on ? kControlNormal : kControlDisabled);
  node->Widget->GetElement()->MarkDirty();
}
void SetKeyEnabled(UINT32 key, bool on) {
  SetEnabled(Node(key), on);
}
void Invalidate(ITEM_NODE *node) {
  if (CElement *element = ElementOf(node)) element->MarkDirty();
}
void InvalidateChart() {
  if (gPage.Current != nullptr) Invalidate(gPage.Current->Chart);
}
void Focus(ITEM_NODE *node) {
  if (CElement *element = ElementOf(node)) CGuiManager::Instance().SetFocus(element);
}

// Declared ahead because FocusProfileButton, defined next, needs it; the body stands with the
// other controls that follow the chart.
void SetFanListFocusState(bool listFocused);

// The profile buttons take no focus while the fan list holds it: they are enabled first, as the
// focus is leaving the list.
void MarkProfileButton(UINT32 profile);

// Returns the page to the state in which the list does not hold the focus. It enables Undo and
// Apply on the way, so callers that want them off must call SetUndoApply(false) afterwards. A
// number outside the five profiles puts the focus on the first button.
void FocusProfileButton(UINT32 profile) {
  SetFanListFocusState(false);
  MarkProfileButton(profile);
  Focus(Node(kProfileButtonKey[profile < kProfileCount ? profile : 0]));
}
void SetUndoApply(bool on) {
  SetKeyEnabled(kKeyUndo, on);
  SetKeyEnabled(kKeyApply, on);
}

// The record's ten words of a curve as pixels of the page's plot.
void StoreCurvePixels(FAN_CURVE *curve) {
  // The curve is overwritten in place: Temperature then holds X and Duty holds Y measured from the
  // top. It must be done once per copy, since a second pass would scale pixels as if they were
  // degrees.
  const FAN_CHART_POINTS points = CurveToChartPixels(*curve, kDFanPlotWidth, kDFanPlotHeight);
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    curve->Temperature[i] = static_cast<UINT32>(points.X[i]);
    curve->Duty[i] = static_cast<UINT32>(points.Y[i]);
  }
}
// Changes the type and not the unit: the curve passed in must already hold pixels, as the ones in
// a view's Table do.
FAN_CHART_POINTS CurvePoints(const FAN_CURVE &pixels) {
  FAN_CHART_POINTS points = {};
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    points.X[i] = static_cast<INT32>(pixels.Temperature[i]);
    points.Y[i] = static_cast<INT32>(pixels.Duty[i]);
  }
  return points;
}

// Hands the view's table to its chart (the chart takes a copy of the record and its snapshot words).
void GiveChartTable(FanView *view) {
  CFanCurveChart *chart = ChartOf(view);
  if (chart == nullptr) return;
  // The chart takes its table through the same attribute that AddFan puts in the node's list, with
  // the address as a 64-bit value. Here a single record on the stack is applied directly, without
  // touching that list.
  ATTRIBUTE_NODE node = {};
  node.Id = ATTR_FAN_TABLE;
  node.Length = sizeof(UINT64);
  const auto address = static_cast<UINT64>(reinterpret_cast<UINTN>(&view->Table));
  std::memcpy(node.Value, &address, sizeof(address));
  chart->ApplyAttributes(&node);
}

// A copy of the live record with its manual curve raised to the start temperature and the minimum
// duty, as chart pixels.
FAN_RECORD RaisedRecordPixels(UINT32 fanId) {
  // Works on a copy, so the limits affect what the chart shows and leave the live record alone. A
  // fan without a record gives an all-zero one.
  const FAN_RECORD *live = FanRecord(fanId);
  if (live == nullptr) return FAN_RECORD{};
  FAN_RECORD copy = *live;
  // The limits are in degrees and duty, so they have to be applied before the conversion to
  // pixels. With a start temperature of 30, a point at 20 moves to 30 and one at 45 stays.
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    if (copy.Manual.Temperature[i] < copy.StartTemperature) copy.Manual.Temperature[i] = copy.StartTemperature;
    if (copy.Manual.Duty[i] < copy.MinimumDuty) copy.Manual.Duty[i] = copy.MinimumDuty;
  }
  // The last point is set to full duty whatever the record says, so the manual curve ends at the
  // top of the plot.
  copy.Manual.Duty[kFanCurvePoints - 1] = kFullDuty;
  return RecordToChartPixels(copy);
}

// Searches the finished views only; a fan whose building failed is not found, and a press on its
// leftover button does nothing.
FanView *ViewOfFan(UINT32 fanId) {
  for (UINTN i = 0; i < gPage.FanCount; ++i) {
    if (gPage.Fans[i].FanId == fanId) return &gPage.Fans[i];
  }
  return nullptr;
}
// The descriptor must carry a FAN_ITEM_DATA record; the cast cannot tell it from a profile
// button's record.
FanView *ViewOfDescriptor(ITEM_DESCRIPTOR *descriptor) {
  if (descriptor == nullptr || descriptor->Data == nullptr) return nullptr;
  return ViewOfFan(static_cast<FAN_ITEM_DATA *>(descriptor->Data)->FanId);
}

// --- Controls that follow the chart -----------------------------------------------------------------

void ShowModeRow(const CFanCurveChart &chart) {
  // Shows the switch for fans in mode 0 or 1 and hides the whole row for mode 2.
  ITEM_NODE *row = Node(kKeyModeRow);
  ITEM_NODE *box = Node(kKeyModeCheckBox);
  // Mode 2 marks a fan whose mode cannot be switched here.
  constexpr INT32 kFixedMode = 2;
  if (chart.fanMode == kFixedMode) {
    SetVisible(row, false);
    return;
  }
  ShowInFront(row);
  // Mode 0 is the checked state, so the value is the reverse of the mode: mode 0 gives 1 and mode
  // 1 gives 0. FanModeChanged does the opposite step.
  if (auto *toggle = NodeData<TOGGLE_ITEM_DATA>(box)) toggle->Value = chart.fanMode == 0 ? 1 : 0;
  if (box != nullptr) {
    // Writing the record does not change the picture by itself; raising the edit-data state and
    // processing it at once carries the new value to the check box.
    RaiseNodeState(box, kNodeStateEditData);
    ProcessNodeStates(box);
  }
}

void SetFanOffSwitch(bool on) {
  ITEM_NODE *node = Node(kKeyFanOffSwitch);
  if (node == nullptr || node->Widget == nullptr || node->ControlType != kWidgetToggleSwitch) return;
  static_cast<CToggleSwitch *>(node->Widget)->SetOn(on);
}
// A missing switch reads as off.
bool FanOffSwitchOn() {
  ITEM_NODE *node = Node(kKeyFanOffSwitch);
  if (node == nullptr || node->Widget == nullptr || node->ControlType != kWidgetToggleSwitch) return false;
  return static_cast<CToggleSwitch *>(node->Widget)->IsOn();
}

// The switch and its label change together. A fan that cannot be switched off has them hidden;
// otherwise they are usable in the manual profile and greyed in the others. It must follow
// SetFanListFocusState, which enables them without looking at the profile.
void UpdateFanOffControls(bool available, UINT32 profile) {
  ITEM_NODE *toggle = Node(kKeyFanOffSwitch);
  ITEM_NODE *label = Node(kKeyFanOffLabel);
  for (ITEM_NODE *node : {toggle, label}) {
    if (node == nullptr || node->Widget == nullptr) continue;
    if (!available) {
      node->Widget->SetState(kControlHidden);
    } else {
      node->Widget->SetState(profile == kProfileManual ? kControlNormal : kControlDisabled);
    }
    Invalidate(node);
    // The parent is redrawn as well, so that the area behind a control that has just been hidden
    // is painted again.
    if (node->Parent != nullptr) Invalidate(node->Parent);
  }
}

// The three inner points take no input while the fan list has the focus.
void SetInnerPointsEnabled(bool on) {
  FanView *view = gPage.Current;
  if (view == nullptr || view->Chart == nullptr) return;
  for (ITEM_NODE *point = view->Chart->FirstChild; point != nullptr; point = point->Next) {
    // The index is recovered from the key that AppendChartPoints gave the point. With five points,
    // 1 to 3 pass the test, and the end points 0 and 4 keep their state.
    const UINT32 index = point->ItemKey - kKeyFirstPoint;
    if (index >= 1 && index + 1 < kFanCurvePoints) SetEnabled(point, on);
  }
}

// The page has two focus states, and this switches all that depends on them: which highlight
// shows, and whether the mode switch, Undo, Apply, the profile buttons and the fan-off pair can be
// used. It knows nothing of unapplied changes, so callers correct Undo and Apply after it.
void SetFanListFocusState(bool listFocused) {
  SetVisible(Node(kKeyHighlightB), listFocused);
  SetVisible(Node(kKeyHighlightA), !listFocused);
  CFanCurveChart *chart = CurrentChart();
  // In the fixed profiles the points are left as they are; without this test they would become
  // movable there when the focus leaves the list.
  if (chart != nullptr && chart->mode == static_cast<INT32>(kProfileManual)) SetInnerPointsEnabled(!listFocused);
  SetKeyEnabled(kKeyModeCheckBox, !listFocused);
  SetUndoApply(!listFocused);
  for (UINT32 key : kProfileButtonKey) SetKeyEnabled(key, !listFocused);
  if (gPage.Current != nullptr && gPage.Current->FanOffCapable) {
    SetKeyEnabled(kKeyFanOffSwitch, !listFocused);
    SetKeyEnabled(kKeyFanOffLabel, !listFocused);
  }
}

// A button's normal text colour; its other looks keep theirs.
void SetButtonTextColour(ITEM_NODE *button, UINT32 argb) {
  if (button == nullptr || button->Widget == nullptr) return;
  // The colour is just stored here; UpdateStateVisuals has to follow so that the current look
  // picks it up before the redraw.
  button->Widget->textColour = argb;
  button->Widget->UpdateStateVisuals();
  button->Widget->GetElement()->MarkDirty();
}

// The fan shown is marked in the list by the accent.
void MarkFanButton(FanView *view, bool current) {
  if (view->Button != nullptr && view->Button->ControlType == kWidgetButton) {
    SetButtonTextColour(view->Button, current ? theme::Accent : theme::Text);
  }
}

// The profile the chart shows is marked by the accent among the profile buttons.
void MarkProfileButton(UINT32 profile) {
  for (UINT32 p = 0; p < kProfileCount; ++p) {
    SetButtonTextColour(Node(kProfileButtonKey[p]), p == profile ? theme::Accent : theme::Text);
  }
}

// Hides all the charts before it shows one, so that at most one is visible. Passing null leaves
// them all hidden and clears Current, which makes the chart handlers do nothing.
void ShowOnlyChart(FanView *view) {
  for (UINTN i = 0; i < gPage.FanCount; ++i) {
    SetVisible(gPage.Fans[i].Chart, false);
    MarkFanButton(&gPage.Fans[i], &gPage.Fans[i] == view);
  }
  gPage.Current = view;
  if (view != nullptr) ShowInFront(view->Chart);
}

// Compares whole degrees and duty values and not pixels, so a move too small to change the setting
// does not count. On a plot 495 pixels wide, X 248 and X 249 both read as 50 degrees.
bool ManualPointsChanged() {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr) return false;
  const FAN_RECORD *table = reinterpret_cast<const FAN_RECORD *>(chart->FanTable());
  // The stored side goes through the same conversion as the moved side; comparing with the live
  // record instead would report rounding differences as changes.
  const FAN_CURVE stored = ChartPixelsToCurve(CurvePoints(table->Manual));
  INT32 words[2 * kFanCurvePoints];
  chart->GetPoints(words);
  FAN_CHART_POINTS now = {};
  // GetPoints fills the X values first and the Y values after them, one word for each point.
  std::memcpy(now.X, words, sizeof(now.X));
  std::memcpy(now.Y, words + kFanCurvePoints, sizeof(now.Y));
  const FAN_CURVE moved = ChartPixelsToCurve(now);
  return std::memcmp(&stored, &moved, sizeof(stored)) != 0;
}

// The one path from the page into the settings: it takes the points, profile, mode and fan-off
// flag from the chart, not from the buttons, so handlers must update the chart before calling it.
void ApplyCurrentFan() {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr) return;
  INT32 words[2 * kFanCurvePoints];
  chart->GetPoints(words);
  InvalidateChart();
  FAN_CHART_POINTS points = {};
  std::memcpy(points.X, words, sizeof(points.X));
  std::memcpy(points.Y, words + kFanCurvePoints, sizeof(points.Y));
  const FAN_CURVE curve = ChartPixelsToCurve(points);
  ApplyFanSetting(gPage.Current->FanId, static_cast<UINT32>(chart->mode), curve, static_cast<UINT32>(chart->fanMode),
                  chart->bottomStart ? 1 : 0);
  // The other page's chart is refreshed only when that function has an address, so this page also
  // works without it.
  if (auto refresh = &RefreshQvFanChart) refresh();
}

// --- Building ----------------------------------------------------------------------------------------

ITEM_NODE *NewFanNode(const FanEntry &fan, UINT32 kind, UINT32 controlType, UINT32 key, ITEM_HANDLER handler) {
  // Makes the node for a fan's button or chart. It is not yet in the tree on return, so the caller
  // must append it for it to be released with the page.
  ITEM_NODE *node = NewFrontEndNode(kind, sizeof(FAN_ITEM_DATA), controlType, key);
  if (node == nullptr) return nullptr;
  auto *data = NodeData<FAN_ITEM_DATA>(node);
  data->Action.StringId = fan.NameId;
  data->Action.Handler = handler;
  data->FanId = fan.FanId;
  data->FanOffCapable = fan.FanOffCapable;
  node->DisplayStyle = kind == ITEM_KIND_FOCUS_BUTTON ? DISPLAY_STYLE_TEXT : 0;
  node->Interactive = 1;
  return node;
}

// The chart's five points: their positions are the manual curve in unscaled plot pixels, written
// after the table's (scaled) geometry so that the chart reads them back on its own scale.
bool AppendChartPoints(ITEM_NODE *chart, const FAN_CURVE &manualPixels) {
  for (UINT32 i = 0; i < kFanCurvePoints; ++i) {
    // Every point is dressed by the first point's run, then takes its own key.
    ITEM_NODE *point = NewFrontEndNode(kNoKind, sizeof(TEXT_ITEM_DATA), kWidgetImage, kKeyFirstPoint);
    if (point == nullptr) return false;
    AppendChildNode(chart, point);
    BindNodeAttributes(point, kDFanTable.data());
    // The key is changed after the run has been looked up under the first point's key, because the
    // table has no run for the others. SetInnerPointsEnabled later gets the index back from it.
    point->ItemKey = kKeyFirstPoint + i;
    const auto x = static_cast<INT32>(manualPixels.Temperature[i]);
    const auto y = static_cast<INT32>(manualPixels.Duty[i]);
    if (!AppendAttributeRecord(&point->Attributes, ATTR_X, sizeof(x), &x) ||
        !AppendAttributeRecord(&point->Attributes, ATTR_Y, sizeof(y), &y)) {
      return false;
    }
  }
  return true;
}

// One fan: its button under the fan list and its chart under the chart area. False when the pool
// ran out (what was made stays in the tree and is freed with it).
bool AddFan(ITEM_NODE *fanList, ITEM_NODE *chartArea, const FanEntry &fan, FanView *view) {
  // FanRecord must find the fan's settings, so LoadFanSettings has to run before the page is
  // built.
  const FAN_RECORD *live = FanRecord(fan.FanId);
  if (live == nullptr) return false;
  ITEM_NODE *button = NewFanNode(fan, ITEM_KIND_FOCUS_BUTTON, kWidgetButton, kKeyFanButton, FanButtonEvent);
  if (button == nullptr) return false;
  AppendChildNode(fanList, button);
  BindNodeAttributes(button, kDFanTable.data());
  ITEM_NODE *chart = NewFanNode(fan, ITEM_KIND_FAN_CHART, kWidgetFanCurveChart, kKeyChart, ChartPointsMoved);
  if (chart == nullptr) return false;
  AppendChildNode(chartArea, chart);
  view->FanId = fan.FanId;
  view->NameId = fan.NameId;
  view->FanOffCapable = fan.FanOffCapable;
  view->Button = button;
  view->Chart = chart;
  // The table is filled before its address goes into the attribute list, and its manual curve also
  // gives the starting positions of the five points.
  view->Table = RecordToChartPixels(*live);
  BindNodeAttributes(chart, kDFanTable.data());
  const auto address = static_cast<UINT64>(reinterpret_cast<UINTN>(&view->Table));
  // Appended after the run from kDFanTable, so the chart's size and plot offsets stand before the
  // table in its list.
  if (!AppendAttributeRecord(&chart->Attributes, ATTR_FAN_TABLE, sizeof(address), &address)) return false;
  return AppendChartPoints(chart, view->Table.Manual);
}

// The node is put in the tree before its attributes are bound; on null nothing was added.
ITEM_NODE *AddText(ITEM_NODE *parent, UINT32 key, UINT32 stringId) {
  ITEM_NODE *node = NewFrontEndNode(ITEM_KIND_TEXT, sizeof(TEXT_ITEM_DATA), kWidgetStaticText, key);
  if (node == nullptr) return nullptr;
  NodeData<TEXT_ITEM_DATA>(node)->StringId = static_cast<UINT16>(stringId);
  node->DisplayStyle = DISPLAY_STYLE_TEXT;
  AppendChildNode(parent, node);
  BindNodeAttributes(node, kDFanTable.data());
  return node;
}

// The grid lies under the charts (first in the chart area); the ticks and captions are the page's.
bool AddAxes(ITEM_NODE *chartArea) {
  ITEM_NODE *grid = NewFrontEndNode(kNoKind, sizeof(TEXT_ITEM_DATA), kWidgetImage, kKeyGrid);
  if (grid == nullptr) return false;
  AppendChildNode(chartArea, grid);
  BindNodeAttributes(grid, kDFanTable.data());
  // Both axes carry the same labels, so tick i uses one string on each: i = 3 takes string 1356
  // twice.
  for (UINT32 i = 0; i < kTickCount; ++i) {
    if (AddText(gDFanPageRoot, kKeyTickAcross + i, kStrFirstTick + i) == nullptr) return false;
    if (AddText(gDFanPageRoot, kKeyTickUp + i, kStrFirstTick + i) == nullptr) return false;
  }
  return AddText(gDFanPageRoot, kKeyCaptionAcross, kStrCaptionAcross) != nullptr &&
         AddText(gDFanPageRoot, kKeyCaptionUp, kStrCaptionUp) != nullptr;
}

// A failure part of the way leaves the root in place with fewer fans, or none; OpenDFanPage then
// shows what there is. A null root is the one case in which no page appears.
void BuildDFanPage() {
  const LAYOUT_BUILD build = {kDFanLayout, kDFanLayoutRows, kDFanTable.data(), DFanKind, 0, DressDFanNode};
  gDFanPageRoot = BuildLayoutTree(build);
  if (gDFanPageRoot == nullptr) return;
  ITEM_NODE *fanList = Node(kKeyFanList);
  ITEM_NODE *chartArea = Node(kKeyChartArea);
  if (fanList == nullptr || chartArea == nullptr) return;
  if (!AddAxes(chartArea)) return;
  UINTN count = kFanPageFanCount;
  // A count of 0 from the board means no limit, and a larger count than the page has is ignored: 0
  // and 6 both give four fans, 2 gives fans 14 and 15.
  if (gBoardInfoProvider.FanCount != 0 && gBoardInfoProvider.FanCount < count) {
    count = static_cast<UINTN>(gBoardInfoProvider.FanCount);
  }
  for (UINTN i = 0; i < count; ++i) {
    // A fan that cannot be built ends the list with the fans built so far.
    if (!AddFan(fanList, chartArea, kPageFans[i], &gPage.Fans[i])) break;
    // Raised after the fan is complete, so a fan that failed is not counted even though its view
    // may hold some pointers.
    gPage.FanCount = i + 1;
  }
}

void ForgetPage() {
  if (gDFanPageRoot == nullptr) return;
  CGuiManager &manager = CGuiManager::Instance();
  // Focus and hover are cleared while the tree still exists, so that the manager does not keep
  // references to elements about to be released.
  manager.ClearFocusChains();
  manager.ResetPointerHover();
  ReleasePopupTree(&gDFanPageRoot);
  // The views point to nodes that are now gone, and Current to one of the views, so the state is
  // reset in the same step.
  gPage = PageState();
}

// The charts follow the records: profile, fan-off flag, mode and the manual curve.
void SyncChart(FanView *view, bool restorePoints) {
  CFanCurveChart *chart = ChartOf(view);
  const FAN_RECORD *live = FanRecord(view->FanId);
  if (chart == nullptr || live == nullptr) return;
  // When the page opens, the chart already has its table from AddFan and this part is skipped.
  // After a calibration the records have changed, so a new table is made and handed over.
  if (restorePoints) {
    view->Table = RaisedRecordPixels(view->FanId);
    GiveChartTable(view);
  }
  // An out-of-range profile in the record is shown as profile 0, because the number is later used
  // to choose a button.
  chart->SetMode(static_cast<INT32>(live->Profile < kProfileCount ? live->Profile : 0));
  chart->bottomStart = live->FanOff != 0;
  chart->fanMode = static_cast<INT32>(live->Mode);
  // The points go back to the snapshot last, when the chart already has its profile, fan-off flag
  // and mode.
  if (restorePoints) chart->RestoreSnapshot();
  Invalidate(view->Chart);
}

}  // namespace

// --- Conversions ---------------------------------------------------------------------------------------

// Each conversion is the scaled value plus one half, truncated, done in integers: (a * b + c / 2) / c.
FAN_CHART_POINTS CurveToChartPixels(const FAN_CURVE &curve, UINT32 width, UINT32 height) {
  constexpr UINT64 kFullScale = 100;
  FAN_CHART_POINTS points = {};
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    const UINT64 t = curve.Temperature[i];
    UINT64 percent = DutyToPercent(curve.Duty[i]);
    // The limit keeps the subtraction below from wrapping, as the values are unsigned.
    if (percent > kFullScale) percent = kFullScale;
    // On a plot 495 wide, 50 degrees gives (24750 + 50) / 100 = 248. For Y, 30 % on a height of
    // 246 gives (70 * 246 + 50) / 100 = 172, counted from the top.
    points.X[i] = static_cast<INT32>((t * width + kFullScale / 2) / kFullScale);
    points.Y[i] = static_cast<INT32>(((kFullScale - percent) * height + kFullScale / 2) / kFullScale);
  }
  return points;
}

// The way back from CurveToChartPixels, for the page's own plot size only: points of a chart with
// another size must not be passed in.
FAN_CURVE ChartPixelsToCurve(const FAN_CHART_POINTS &points) {
  constexpr UINT64 kFullScale = 100;
  constexpr auto kHeight = static_cast<INT32>(kDFanPlotHeight);
  FAN_CURVE curve = {};
  for (UINTN i = 0; i < kFanCurvePoints; ++i) {
    // A point above the plot reads as 100 %, one left of it as 0 degC: nothing wraps.
    const auto x = static_cast<UINT64>(points.X[i] < 0 ? 0 : points.X[i]);
    const INT32 y = points.Y[i] < 0 ? 0 : (points.Y[i] > kHeight ? kHeight : points.Y[i]);
    const auto rise = static_cast<UINT64>(kHeight - y);
    // Both parts of the fraction are doubled so that the added half stays exact when the plot size
    // is odd. X 248 on a width of 495 gives (49600 + 495) / 990 = 50, the value it was made from.
    curve.Temperature[i] = static_cast<UINT32>((2 * x * kFullScale + kDFanPlotWidth) / (2 * kDFanPlotWidth));
    const auto percent = static_cast<UINT32>((2 * rise * kFullScale + kDFanPlotHeight) / (2 * kDFanPlotHeight));
    curve.Duty[i] = PercentToDuty(percent);
  }
  return curve;
}

// Converts the five curves of a copy. The other fields, such as the start temperature and the
// minimum duty, keep their own units, so the result is a record in mixed units and must not be
// stored as a setting.
FAN_RECORD RecordToChartPixels(const FAN_RECORD &record) {
  FAN_RECORD pixels = record;
  for (FAN_CURVE *curve : {&pixels.Standard, &pixels.Turbo, &pixels.Silent, &pixels.FullSpeed, &pixels.Manual}) {
    StoreCurvePixels(curve);
  }
  return pixels;
}

// --- Opening and leaving -----------------------------------------------------------------------------------

void DFanHotKey() {
  // The key works only while one of two pages is the active tree. The address of each root is
  // tested before its value, so a build without that page simply never matches it.
  const bool frame =
      &gAdvancedFrameRoot != nullptr && gAdvancedFrameRoot != nullptr && gActiveItemTree == gAdvancedFrameRoot;
  const bool qv = &gQvModePageRoot != nullptr && gQvModePageRoot != nullptr && gActiveItemTree == gQvModePageRoot;
  if (frame || qv) OpenDFanPage();
}

// The order matters: the old tree goes first, the settings are loaded before the build that reads
// them, and the charts are brought up to date before their profile decides the focus and the
// fan-off controls.
void OpenDFanPage() {
  ForgetPage();
  LoadFanSettings();
  BuildDFanPage();
  if (gDFanPageRoot == nullptr) return;
  ShowItemTree(gDFanPageRoot, nullptr);
  if (gPage.FanCount != 0) Focus(gPage.Fans[0].Button);
  // Sets Current, on which the steps after it depend. With no fans it becomes null, and the
  // opening ends at the chart test below.
  ShowOnlyChart(gPage.FanCount != 0 ? &gPage.Fans[0] : nullptr);
  for (UINTN i = 0; i < gPage.FanCount; ++i) SyncChart(&gPage.Fans[i], false);
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr) return;
  FocusProfileButton(static_cast<UINT32>(chart->mode));
  ShowModeRow(*chart);
  SetFanOffSwitch(chart->bottomStart);
  UpdateFanOffControls(gPage.Current->FanOffCapable != 0, static_cast<UINT32>(chart->mode));
  // FocusProfileButton has enabled both buttons, so they are switched off after it; on a page just
  // opened there is nothing to undo or apply.
  SetUndoApply(false);
  SetVisible(Node(kKeyHighlightB), false);
  SetVisible(Node(kKeyHighlightA), true);
}

// The handler of the buttons that lead to this page. A null event is a press and opens the page;
// otherwise the event's first word tells whether the pointer came or left, and only the tooltip
// changes.
void OpenDFanPage(ITEM_DESCRIPTOR *item, void *event) {
  if (event == nullptr) return OpenDFanPage();
  UINT32 code = 0;
  std::memcpy(&code, event, sizeof(code));
  CCompositor &compositor = CCompositor::Instance();
  CElement *tip = compositor.TooltipElement();
  if (tip == nullptr) return;
  constexpr UINT32 kPointerEntered = 0;  // 1: the pointer left
  if (code != kPointerEntered) {
    tip->Lower();
    tip->MarkDirty();
    return;
  }
  constexpr INT32 kTipWidth = 115;
  constexpr INT32 kTipHeight = 25;
  constexpr INT32 kTipRoomY = 57;
  constexpr INT32 kTipDrop = 32;
  CDesktop &desktop = CDesktop::Instance();
  // The pointer as the manager read it: the cursor's picture follows only after the event is handled.
  const CGuiManager &manager = CGuiManager::Instance();
  const auto px = static_cast<INT32>(manager.pointerX);
  const auto py = static_cast<INT32>(manager.pointerY);
  // The tooltip is placed only where it fits whole; 57 is the drop of 32 below the pointer plus
  // the height of 25. On a screen 1024 wide, X 908 passes with 1023 and X 909 does not.
  if (px + kTipWidth < static_cast<INT32>(desktop.screenWidth) &&
      py + kTipRoomY < static_cast<INT32>(desktop.screenHeight)) {
    tip->SetX(px);
    tip->SetY(py + kTipDrop);
    tip->SetWidth(kTipWidth);
    tip->SetHeight(kTipHeight);
    tip->SetVisible(true);
    if (!EFI_ERROR(HiiGetStringIntoBuffer(kEngineHiiHandleValue, kStrButtonTip, &gTipTextSize, &gTipText)) &&
        desktop.tooltip != nullptr) {
      desktop.tooltip->SetText(gTipText);
    }
  }
  tip->Raise();
  (void)item;
}

// Shows the main page again with its strings refreshed and its former focus item. It does not
// release the fan page, whose button is still running this handler; that is left to the next
// opening or to ReleaseDFanPage.
void ExitDFanPage(ITEM_DESCRIPTOR *, void *) {
  if (gPageRootNode == nullptr) return;
  RefreshNodeStrings(gPageRootNode);
  ShowItemTree(gPageRootNode, gFocusItem);
}

// --- The page's handlers -----------------------------------------------------------------------------------

void FanButtonEvent(ITEM_DESCRIPTOR *descriptor, void *value) {
  // A value marks a focus change: 1 means the list has gained the focus, any other word that it
  // has lost it. Without a value the button was pressed, and its fan is shown.
  if (value != nullptr) {
    UINT32 word = 0;
    std::memcpy(&word, value, sizeof(word));
    if (word == 1) return SetFanListFocusState(true);
    SetKeyEnabled(kKeyApply, true);
    return SetFanListFocusState(false);
  }
  FanView *view = ViewOfDescriptor(descriptor);
  if (view == nullptr || ChartOf(view) == nullptr) return;
  // Current has to change before the calls below, since FocusProfileButton works on the chart of
  // the current fan.
  ShowOnlyChart(view);
  CFanCurveChart *chart = ChartOf(view);
  FocusProfileButton(static_cast<UINT32>(chart->mode));
  ShowModeRow(*chart);
}

// Unlike moved points or the fan-off switch, a profile takes effect at once: the last step applies
// it without waiting for Apply.
void ProfileChosen(ITEM_DESCRIPTOR *descriptor, void *) {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr || descriptor == nullptr || descriptor->Data == nullptr) return;
  const UINT32 profile = static_cast<PROFILE_ITEM_DATA *>(descriptor->Data)->Profile;
  FanView *view = gPage.Current;
  chart->SetMode(static_cast<INT32>(profile));
  if (profile == kProfileManual) {
    // Manual starts again from the stored manual curve of the fan's mode: unapplied moves are dropped.
    SetFanMode(view->FanId, static_cast<UINT32>(chart->fanMode));
    const FAN_RECORD *live = FanRecord(view->FanId);
    if (live != nullptr) {
      // The flag is saved round the handover so that the new table cannot replace the choice shown
      // on the page, and is put back before the points are restored.
      const bool fanOff = chart->bottomStart;
      view->Table = RecordToChartPixels(*live);
      GiveChartTable(view);
      chart->bottomStart = fanOff;
      chart->RestoreSnapshot();
    }
  }
  InvalidateChart();
  MarkProfileButton(profile);
  SetFanOffSwitch(chart->bottomStart);
  UpdateFanOffControls(view->FanOffCapable != 0, profile);
  SetUndoApply(profile == kProfileManual && chart->modified && ManualPointsChanged());
  ApplyCurrentFan();
}

// A change of mode is applied at once as well. The fan's curves are loaded again for the new mode,
// so moves of the points that were not applied are lost.
void FanModeChanged(ITEM_DESCRIPTOR *descriptor, void *) {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr || descriptor == nullptr) return;
  FanView *view = gPage.Current;
  const auto *toggle = static_cast<TOGGLE_ITEM_DATA *>(descriptor->Data);
  // Checked means mode 0, anything else mode 1; a descriptor without a record counts as mode 1.
  const UINT32 mode = toggle != nullptr && toggle->Value != 0 ? 0 : 1;
  // Mode 0 clears the fan-off flag, and it must do so before the flag is saved below, or the old
  // choice would be put back.
  if (mode == 0) chart->bottomStart = false;
  SetFanMode(view->FanId, mode);
  const bool fanOff = chart->bottomStart;
  view->Table = RaisedRecordPixels(view->FanId);
  GiveChartTable(view);
  chart->fanMode = static_cast<INT32>(mode);
  chart->bottomStart = fanOff;
  chart->RestoreSnapshot();
  InvalidateChart();
  const FAN_RECORD *live = FanRecord(view->FanId);
  UpdateFanOffControls(live != nullptr && live->FanOffAvailable != 0 && view->FanOffCapable != 0,
                       static_cast<UINT32>(chart->mode));
  SetFanOffSwitch(chart->bottomStart);
  // The handler ignores both arguments, so it can be called directly; it saves the snapshot in the
  // manual profile, applies the fan and switches Undo and Apply off.
  ApplyFanChanges(nullptr, nullptr);
}

// Changes the switch and the chart only. The choice reaches the settings when Apply calls
// ApplyCurrentFan, which reads bottomStart from the chart.
void FanOffToggled(ITEM_DESCRIPTOR *, void *) {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr) return;
  const bool on = !FanOffSwitchOn();
  SetFanOffSwitch(on);
  chart->bottomStart = on;
  chart->fanOffChanged = true;
  SetUndoApply(true);
  InvalidateChart();
}

// Undo and Apply follow the comparison both ways: moving a point back to where it was switches
// them off again.
void ChartPointsMoved(ITEM_DESCRIPTOR *, void *) {
  SetUndoApply(ManualPointsChanged());
}

void ApplyFanChanges(ITEM_DESCRIPTOR *, void *) {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr) return;
  // The applied points become the new snapshot, so that a later Undo returns to them and not to an
  // older curve. Other profiles leave the manual snapshot alone.
  if (chart->mode == static_cast<INT32>(kProfileManual)) chart->SaveSnapshot();
  ApplyCurrentFan();
  FocusProfileButton(static_cast<UINT32>(chart->mode));
  // Has to stay after FocusProfileButton, which enables both buttons; the same holds in
  // UndoFanChanges.
  SetUndoApply(false);
  InvalidateChart();
}

// Works on the chart alone and writes no setting, because unapplied changes exist nowhere else.
// Points go back to the snapshot in the manual profile only.
void UndoFanChanges(ITEM_DESCRIPTOR *, void *) {
  CFanCurveChart *chart = CurrentChart();
  if (chart == nullptr) return;
  if (chart->mode == static_cast<INT32>(kProfileManual)) chart->RestoreSnapshot();
  InvalidateChart();
  FocusProfileButton(static_cast<UINT32>(chart->mode));
  SetUndoApply(false);
}

void OptimizeAll(ITEM_DESCRIPTOR *, void *) {
  // The calibration driver answers the install and leaves its results in the variables.
  EFI_HANDLE handle = nullptr;
  // The handle is null on entry, so the firmware creates a new one. The protocol carries no
  // interface: its arrival is the whole message.
  gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&gFanPageReadyProtocolGuid), EFI_NATIVE_INTERFACE,
                                nullptr);
  // The records in memory are older than the calibration results, so they are read again before
  // anything is drawn from them.
  LoadFanSettings();
  if (auto attributes = &SetQvFanChartAttributes) attributes();
  if (gDFanPageRoot == nullptr) return;
  ShowItemTree(gDFanPageRoot, nullptr);
  // All the fans are synchronised, not just the one shown, because the calibration may have
  // changed each record. Unapplied moves of the points are replaced.
  for (UINTN i = 0; i < gPage.FanCount; ++i) SyncChart(&gPage.Fans[i], true);
  if (CFanCurveChart *chart = CurrentChart()) {
    FocusProfileButton(static_cast<UINT32>(chart->mode));
    SetFanOffSwitch(chart->bottomStart);
  }
}

// Returns 0 when no fan is shown; the page's own fans start at 14, so the two cannot be confused.
UINT32 DFanCurrentFan() {
  return gPage.Current != nullptr ? gPage.Current->FanId : 0;
}

// The final cleanup: besides the tree and the views it frees the tooltip text, which ForgetPage
// keeps for the next opening. It can be called when no page was ever built.
void ReleaseDFanPage() {
  if (gDFanPageRoot != nullptr) ReleasePopupTree(&gDFanPageRoot);
  gPage = PageState();
  FreePoolAndNull(&gTipText);
  gTipTextSize = 0;
}
