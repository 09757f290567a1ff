// QV Mode: the one-page simple mode of the graphical setup, and the screen most users see first.
// System information, the CPU temperature with its history, voltages, DRAM and SATA status, the
// memory-profile selector, fan speeds with a preview of the CPU fan's curve, the system-tuning
// profiles and the boot priority, on one 1024 x 768 page built once per run from a layout table.
// F7 and the page's buttons switch between it and the Advanced-mode frame; the live parts of the
// page are qv_panels.h's.
#pragma once

#include "gui/frontend/item_tree.h"
#include "uefi/base.h"

// --- Item keys of the page (the attribute table's codes) -------------------------------------
inline constexpr UINT32 kQvKeyRoot = 47104;
inline constexpr UINT32 kQvKeyBody = 47105;
inline constexpr UINT32 kQvKeyBackground = 47106;
inline constexpr UINT32 kQvKeyBackgroundLines = 47107;
inline constexpr UINT32 kQvKeyLogo = 47108;
inline constexpr UINT32 kQvKeyTitleStrip = 47109;
inline constexpr UINT32 kQvKeyTopBar = 47112;
inline constexpr UINT32 kQvKeyClockHolder = 47113;
inline constexpr UINT32 kQvKeyClock = 47114;
inline constexpr UINT32 kQvKeyTopAccent = 47115;
inline constexpr UINT32 kQvKeyTopStrip = 47116;
inline constexpr UINT32 kQvKeyTopButtons = 47117;
inline constexpr UINT32 kQvKeyLanguageButton = 47122;
inline constexpr UINT32 kQvKeySearchButton = 47126;
inline constexpr UINT32 kQvKeyLightingButton = 47127;
inline constexpr UINT32 kQvKeyInfoColumn = 47130;
inline constexpr UINT32 kQvKeyInfoGroup = 47131;
inline constexpr UINT32 kQvKeyInfoTitle = 47132;
inline constexpr UINT32 kQvKeyBoardLine = 47133;
inline constexpr UINT32 kQvKeyCpuName = 47134;
inline constexpr UINT32 kQvKeyCpuSpeed = 47135;
inline constexpr UINT32 kQvKeyMemoryLine = 47136;
inline constexpr UINT32 kQvKeyTemperatureRow = 47137;
inline constexpr UINT32 kQvKeyTemperatureTitle = 47138;
inline constexpr UINT32 kQvKeyTemperatureChart = 47139;
inline constexpr UINT32 kQvKeyTemperatureValue = 47140;
inline constexpr UINT32 kQvKeyVoltageRow = 47141;
inline constexpr UINT32 kQvKeyVoltageLabel = 47143;
inline constexpr UINT32 kQvKeyVoltageValue = 47144;
inline constexpr UINT32 kQvKeyBoardTempLabel = 47145;
inline constexpr UINT32 kQvKeyBoardTempValue = 47146;
inline constexpr UINT32 kQvKeyStatusColumn = 47147;
inline constexpr UINT32 kQvKeyDramGroup = 47148;
inline constexpr UINT32 kQvKeyDramTitle = 47149;
inline constexpr UINT32 kQvKeyDramLine = 47150;
inline constexpr UINT32 kQvKeyKrtpTitle = 47160;
inline constexpr UINT32 kQvKeyKrtpGroup = 47161;
inline constexpr UINT32 kQvKeyKrtpDropDown = 47162;
inline constexpr UINT32 kQvKeyKrtpStatus = 47163;
inline constexpr UINT32 kQvKeySataGroup = 47164;
inline constexpr UINT32 kQvKeyPortList = 47165;
inline constexpr UINT32 kQvKeySataTitle = 47166;
inline constexpr UINT32 kQvKeyPortLine = 47167;
inline constexpr UINT32 kQvKeyFanColumn = 47177;
inline constexpr UINT32 kQvKeyFanTitle = 47178;
inline constexpr UINT32 kQvKeyFanList = 47179;
inline constexpr UINT32 kQvKeyFanRows = 47180;
inline constexpr UINT32 kQvKeyFanRow = 47181;
inline constexpr UINT32 kQvKeyFanIcon = 47182;
inline constexpr UINT32 kQvKeyFanName = 47183;
inline constexpr UINT32 kQvKeyFanSpeed = 47184;
inline constexpr UINT32 kQvKeyFanChartTitle = 47185;
inline constexpr UINT32 kQvKeyFanChartFrame = 47186;
inline constexpr UINT32 kQvKeyFanChart = 47187;
inline constexpr UINT32 kQvKeyDFanButton = 47188;
inline constexpr UINT32 kQvKeyLowerArea = 47190;
inline constexpr UINT32 kQvKeyTuningArea = 47192;
inline constexpr UINT32 kQvKeyTuningTitle = 47193;
inline constexpr UINT32 kQvKeyTuningHint = 47194;
inline constexpr UINT32 kQvKeyTuningIconSmall = 47195;
inline constexpr UINT32 kQvKeyTuningIconBig = 47199;
inline constexpr UINT32 kQvKeyQuietLabel = 47204;
inline constexpr UINT32 kQvKeyPerformanceLabel = 47206;
inline constexpr UINT32 kQvKeyEnergyLabel = 47208;
inline constexpr UINT32 kQvKeyProfileButton = 47209;
inline constexpr UINT32 kQvKeyPreviousProfile = 47210;
inline constexpr UINT32 kQvKeyNextProfile = 47211;
inline constexpr UINT32 kQvKeyBootArea = 47212;
inline constexpr UINT32 kQvKeyBootTitle = 47213;
inline constexpr UINT32 kQvKeyBootHint = 47214;
inline constexpr UINT32 kQvKeySwitchAll = 47215;
inline constexpr UINT32 kQvKeyBootList = 47216;
inline constexpr UINT32 kQvKeyBootMenuRow = 47217;
inline constexpr UINT32 kQvKeyBootMenuIcon = 47218;
inline constexpr UINT32 kQvKeyBootMenuButton = 47219;
// A boot priority row's key is this plus the option's device class.
inline constexpr UINT32 kQvKeyBootRowBase = 47228;
inline constexpr UINT32 kQvKeyBottomBar = 47238;
inline constexpr UINT32 kQvKeyBottomDivider = 47239;
inline constexpr UINT32 kQvKeyDefaultButton = 47240;
inline constexpr UINT32 kQvKeySaveButton = 47241;
inline constexpr UINT32 kQvKeyAdvancedButton = 47242;
inline constexpr UINT32 kQvKeyFaqButton = 47243;
inline constexpr UINT32 kQvKeyFaqRoot = 47244;
inline constexpr UINT32 kQvKeyFaqPicture = 47245;
inline constexpr UINT32 kQvKeyFaqBody = 47246;
inline constexpr UINT32 kQvKeyFaqCode = 47247;
inline constexpr UINT32 kQvKeyFaqText = 47248;

// Row ids the page's code looks for.
inline constexpr UINT32 kQvRowLogo = 45060;
inline constexpr UINT32 kQvRowPortList = 45116;

// The layout table: 93 rows.
inline constexpr UINTN kQvModeRowCount = 93;
extern const LAYOUT_ROW gQvModePageLayout[kQvModeRowCount];

// "Setup" bytes the page reads: the SATA lines hidden, and the start in QV Mode.
inline constexpr UINTN kSetupHideSataLinesOffset = 248;
inline constexpr UINT8 kSetupHideSataLines = 1;

// Called by the front-end start, before the Advanced frame is built: fills the board texts and
// builds the page, its FAQ pop-up and the fan rows. A second run frees the first run's trees.
void InitQvModePage();
void BuildQvModePage();
void BuildQvFaqPopup();
// Frees the page's trees and resets its state and the panels' (the end of a run, tests).
void ReleaseQvModePage();

// Shows the page (from the F7 toggle, the frame's QvMode button and the front-end start) and goes
// back to the Advanced frame (F7 again, the Advanced Mode(F7) button).
void EnterQvMode();
void LeaveQvMode();
// The item that the frame focuses when QV Mode is left; the run gives the focus of the first page.
void SaveQvSwitchFocus(ITEM_DESCRIPTOR *focusItem);

// The page's attribute table (the panels bind the rows they add with it).
const ATTRIBUTE_ROW *QvModeAttributes();

// The page's root; NULL before InitQvModePage.
extern ITEM_NODE *gQvModePageRoot;
ITEM_NODE *QvModePageRoot();
ITEM_NODE *QvFaqPopupRoot();

// Row handlers of the page's own bar buttons. Called with no value on activation, else with the
// pointer event (0 entered, 1 left).
void QvLanguageButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void QvLightingButtonHandler(ITEM_DESCRIPTOR *item, void *event);
void QvFaqButtonHandler(ITEM_DESCRIPTOR *item, void *event);
