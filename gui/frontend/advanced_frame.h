// The Advanced-mode frame: the one screen of the graphical setup's Advanced mode. A 1024 x 768
// surface with a top bar (clock, language, My Favorite, DFan, search and lighting buttons), a tab
// bar with one tab per top-level setup page, the page area that shows the pages of
// advanced_pages.h, a help panel, a hardware monitor that refreshes one reading per second, and a
// bottom bar (Last Modified, QvMode, Hot Keys, Search on FAQ). Built once per run of the setup,
// from a layout table and an attribute table, and shown through the item binding.
#pragma once

#include "gui/frontend/bar_buttons.h"
#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// --- Item keys of the frame (the attribute table's codes) ------------------------------------
inline constexpr UINT32 kKeyFrameRoot = 30720;
inline constexpr UINT32 kKeyFullScreen = 30721;
inline constexpr UINT32 kKeyBackground = 30722;
inline constexpr UINT32 kKeyBackgroundOverlay = 30723;
inline constexpr UINT32 kKeyLogo = 30724;
inline constexpr UINT32 kKeyTitleStrip = 30725;
inline constexpr UINT32 kKeyVersionLine = 30726;
inline constexpr UINT32 kKeyTopBar = 30727;
inline constexpr UINT32 kKeyClockHolder = 30728;
inline constexpr UINT32 kKeyClock = 30729;
inline constexpr UINT32 kKeyTopAccent = 30730;
inline constexpr UINT32 kKeyTopStrip = 30731;
inline constexpr UINT32 kKeyTopButtons = 30732;
inline constexpr UINT32 kKeyHotKeysButton = 30733;
inline constexpr UINT32 kKeySearchButton = 30734;
inline constexpr UINT32 kKeyFavoriteButton = 30735;
inline constexpr UINT32 kKeyLanguageButton = 30738;
inline constexpr UINT32 kKeyDFanButton = 30739;
inline constexpr UINT32 kKeyLightingButton = 30742;
inline constexpr UINT32 kKeyPageArea = 30743;
inline constexpr UINT32 kKeyTabBar = 30744;
inline constexpr UINT32 kKeyTab = 30745;
inline constexpr UINT32 kKeyPageContainer = 30747;
inline constexpr UINT32 kKeyHelpIcon = 30752;
inline constexpr UINT32 kKeyHelpPanel = 30753;
inline constexpr UINT32 kKeyMonitorHolder = 30754;
inline constexpr UINT32 kKeyMonitorBody = 30755;
inline constexpr UINT32 kKeyMonitorTitleRow = 30756;
inline constexpr UINT32 kKeyMonitorTitleIcon = 30757;
inline constexpr UINT32 kKeyMonitorTitle = 30758;
inline constexpr UINT32 kKeyMonitorGroupTitle = 30759;
inline constexpr UINT32 kKeyMonitorCell = 30760;  // narrow; +1 the wide one
inline constexpr UINT32 kKeyMonitorCellWide = 30761;
inline constexpr UINT32 kKeyMonitorLabel = 30762;
inline constexpr UINT32 kKeyMonitorLabelWide = 30763;
inline constexpr UINT32 kKeyMonitorValue = 30764;
inline constexpr UINT32 kKeyMonitorValueWide = 30765;
inline constexpr UINT32 kKeyMonitorDivider = 30766;
inline constexpr UINT32 kKeyBottomBar = 30767;
inline constexpr UINT32 kKeyLastModifiedButton = 30770;
inline constexpr UINT32 kKeyBottomDivider = 30771;
inline constexpr UINT32 kKeyQvModeButton = 30772;
inline constexpr UINT32 kKeyFaqButton = 30773;
inline constexpr UINT32 kKeyFaqRoot = 30774;
inline constexpr UINT32 kKeyFaqPicture = 30775;
inline constexpr UINT32 kKeyFaqBody = 30776;
inline constexpr UINT32 kKeyFaqCode = 30777;
inline constexpr UINT32 kKeyFaqText = 30778;

// Row ids the frame's code looks for.
inline constexpr UINT32 kRowLogo = 28676;
inline constexpr UINT32 kRowTab = 28697;

// FormIds with a fixed role.
inline constexpr UINT16 kFormMain = 10001;  // never shown; its page index marks the top level
inline constexpr UINT16 kFormFavorites = 10003;
inline constexpr UINT16 kFormFirstPage = 10004;
inline constexpr UINT16 kFormTuning = 10009;
inline constexpr UINT16 kFormMonitor = 10013;

// The refresh list of the hardware monitor runs over this many readings, then repaints.
inline constexpr UINT32 kMonitorReadings = 11;

// Builds the frame, its tab bar, the FAQ pop-up and the monitor panel, then the first pages.
// Once per run; ReleaseAdvancedMode ends it.
void InitAdvancedMode();
// Frees every tree of the frame and resets its state, so that a second run starts afresh.
void ReleaseAdvancedMode();
void BuildAdvancedFrame();
void BuildAdvancedTabBar();
void BuildHardwareMonitorPanel();
void BuildAdvancedFaqPopup();

// The frame's root node; NULL before InitAdvancedMode.
extern ITEM_NODE *gAdvancedFrameRoot;
ITEM_NODE *AdvancedFrameRoot();
// The FAQ pop-up's root node; NULL before InitAdvancedMode.
ITEM_NODE *AdvancedFaqPopupRoot();
// The page index of the main form (FormId 10001), found by the tab bar; 0 when none.
UINT16 AdvancedMainPageIndex();
// The tab nodes, in tab-bar order.
ITEM_NODE *FirstAdvancedTab();
// The page node the first tab shows; NULL without tabs.
ITEM_NODE *FirstAdvancedTabPage();

// One step of the monitor's refresh, on each tick of the one-second page timer of its holder.
void RefreshHardwareMonitor();
// The holder's row handler: the same step.
void HardwareMonitorTick(ITEM_DESCRIPTOR *holder, void *value);
// The position of the monitor's refresh, 0..11.
UINT32 HardwareMonitorPosition();

// The F7 hot key: QV Mode from the frame and back.
void ToggleQvMode();

// Handlers of the bar buttons. Called with no value when the item is activated, else with the
// pointer event (kPointerEntered, kPointerLeft of bar_buttons.h).
void HotKeysButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void SearchButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void FavoriteButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void LanguageButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void DFanButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void LightingButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void FaqButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void LastModifiedButtonHandler(ITEM_DESCRIPTOR *item, void *value);
void QvModeButtonHandler(ITEM_DESCRIPTOR *item, void *value);
void ClockHandler(ITEM_DESCRIPTOR *item, void *value);
