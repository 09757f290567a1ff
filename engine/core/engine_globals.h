// The engine's shared state: the POST status word, the POST-flow requests, the login level and
// the setup-state flags, each written by one module (named beside it) and read by many. Every
// global here is defined once, in engine_globals.cpp, and reset only by its owner.
#pragma once

#include "protocols/post_manager.h"
#include "uefi/base.h"
#include "uefi/console_control.h"
#include "uefi/graphics_output.h"
#include "uefi/hii.h"

// --- Driver entry (engine/core/start) --------------------------------------------------------
// The engine's own string package; the handle value -1 stands for it everywhere.
extern EFI_HII_HANDLE gEngineHiiHandle;
// The handle that carries the post manager, form browser 2 and screen-information protocols.
extern EFI_HANDLE gEngineHandle;
// The consoles that have arrived, one bit each (kConsole* below).
extern UINT32 gConsolePresentMask;
// The post manager's progress bar, allocated by the entry; NULL when that failed.
extern PROGRESS_BAR_INFO *gProgressBar;
// InitPostGraphics has run.
extern BOOLEAN gPostGraphicsStarted;

inline constexpr UINT32 kConsoleGraphicsOutput = 0x01;
inline constexpr UINT32 kConsoleControl = 0x02;
inline constexpr UINT32 kConsoleTextInput = 0x04;
inline constexpr UINT32 kConsoleTextOutput = 0x08;
inline constexpr UINT32 kConsolePointer = 0x10;

// --- Post manager (engine/core/post) --------------------------------------------------------
// POST_STATUS_* of protocols/post_manager.h. Writers: the entry (0), the POST screen (1, 2), the
// POST flow (3, 4, 7), the graphical setup (5), boot flow 6 (6), the launcher (7, restored).
extern UINT64 gPostStatus;
// FALSE while the POST flow is in setup: POST messages are then refused.
extern BOOLEAN gPostScreenActive;
// The popup provider of another driver, once found.
extern POPUP_PROVIDER_PROTOCOL *gPopupProvider;
// The boot graphics table and its key at the ACPI table protocol; NULL/0 without one.
extern VOID *gBootLogoTable;
extern UINTN gBootLogoTableKey;
// The boot-password policy of another driver (at least 70 bytes), located once; NULL when absent.
extern const UINT8 *gBootPasswordPolicy;
// The 16-bit value kept for the popup provider; no engine code reads it.
extern UINT16 gPopupProviderWord;

// --- POST flow (engine/core/post) ------------------------------------------------------------
// How many RunPostFlow calls are active.
extern UINT64 gPostFlowNesting;
// A hot key, a boot flow, the boot menu or another module asked for setup.
extern BOOLEAN gSetupRequested;
// A boot flow chosen during POST; 0 none.
extern UINT32 gPendingBootFlow;
// The boot flow refused the normal boot: the flow keeps returning to setup.
extern BOOLEAN gBootFlowHolds;
// The engine is in setup (read by SendForm and by EnterGraphicalSetup).
extern BOOLEAN gInSetup;
// The Boot#### number that a Key#### hot key chose; kNoKeyBootOption when none.
extern UINT64 gKeyBootOption;
inline constexpr UINT64 kNoKeyBootOption = ~0ULL;
// The engine's reserved boot-wait timer; no code of this system opens it, the boot path and the
// setup entry close it when it is.
extern EFI_EVENT gBootWaitTimer;
// The page that setup opens at, chosen by a boot flow (engine page index); kNoStartPage: none.
extern UINT32 gSetupStartPage;
inline constexpr UINT32 kNoStartPage = 0xFFFFFFFF;

// --- Passwords (engine/core/password) -------------------------------------------------------
// 0 no login yet, 1 user password, 2 administrator password or none set.
extern UINT8 gLoginLevel;
inline constexpr UINT8 kLoginNone = 0;
inline constexpr UINT8 kLoginUser = 1;
inline constexpr UINT8 kLoginAdministrator = 2;

// --- Forms layer (engine/forms) ----------------------------------------------------------------
// A question value changed in the working cache (variable cache).
extern BOOLEAN gSetupModified;
// Setup saved / a reset is due when the graphical setup ends (save and discard).
extern BOOLEAN gSetupSaved;
extern BOOLEAN gResetRequired;
// Set while setup runs for a driver's SendForm: a reset that a save makes due is not carried out
// when setup ends but handed to that caller as its action request, so that the caller gets its return.
extern BOOLEAN gResetLeftToCaller;

// --- Boot options (engine/core/boot) -------------------------------------------------------
// Order values that stand for a disabled position in the cached orders.
extern UINT16 gBootDisabledMarker;
extern UINT16 gDriverDisabledMarker;

// --- Text screen (engine/core/screen) -----------------------------------------------------------
// The engine's current text size: 31 rows and 100 columns at start, lowered to the console's.
// The screen-information protocol reports them.
inline constexpr UINT64 kMaxTextRows = 31;
inline constexpr UINT64 kMaxTextColumns = 100;
UINT64 TextRows();
UINT64 TextColumns();
void SetTextSize(UINT64 rows, UINT64 columns);

// --- POST screen and graphics (engine/core/screen) --------------------------------------------
// The graphics output the engine draws on; refreshed by the graphics-output notifications.
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *gGraphicsOutput;
// The console control protocol, taken into use by InitPostScreen; NULL before (the POST screen
// is then not up).
extern EFI_CONSOLE_CONTROL_PROTOCOL *gConsoleControl;

// The POST message area. Rows top to bottom are both included, columns left to right - 1.
struct POST_MESSAGE_AREA {
  UINT64 TopRow;
  UINT64 BottomRow;
  UINT64 LeftColumn;
  UINT64 RightColumn;
  UINT64 CursorRow;  // where the next POST message starts
  UINT64 CursorColumn;
  UINT8 Attribute;  // 0: cells keep their attributes
  UINT8 SetUp;      // the area has been laid out once
};
extern POST_MESSAGE_AREA gPostMessageArea;

// The quiet-boot logo. The popup provider may write it too (its head byte is hand-over item 6).
struct LOGO_STATE {
  BOOLEAN QuietBoot;  // the logo screen is up
  BOOLEAN OnceFlag;
  BOOLEAN OverrideArea;
  UINT8 LogoCounter;  // 0: off
  UINT16 OverrideLeft;
  UINT16 OverrideTop;
  UINT16 OverrideRight;
  UINT16 OverrideBottom;
  UINT64 ScreenWidth;
  UINT64 ScreenHeight;
  UINT64 UnionLeft;
  UINT64 UnionTop;
  UINT64 UnionRight;
  UINT64 UnionBottom;
  BOOLEAN NativeMode;  // the logo drawer picked the monitor's native mode
};
extern LOGO_STATE gLogoState;

// Puts every global of this header back to its load-time value (tests, and a driver that starts
// again).
void ResetEngineGlobals();
