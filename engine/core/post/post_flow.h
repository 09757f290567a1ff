// The POST flow and the boot flows: what the platform's boot manager starts through slot 0 of the
// post manager, the build-time table of unusual starts that a hot key or "BootFlow" selects, the
// POST hot keys, and the shift-state matcher every hot-key table of the driver uses.
#pragma once

#include "hooks.h"
#include "protocols/post_manager.h"
#include "uefi/base.h"

inline constexpr EFI_GUID gBootFlowVariableGuid = EfiGuid("EF152FB4-7B2F-427D-BDB4-7E0A05826E64");
inline constexpr EFI_GUID gTpmBootFlowVariableGuid = EfiGuid("B6460A49-0AC1-484F-AE58-F16EB239DB3D");
inline constexpr EFI_GUID gKeyCodeInputProtocolGuid = EfiGuid("0ADFB62D-FF74-484C-8944-F85C4BEA87A8");

// Boot flows with a meaning of their own.
inline constexpr UINT32 kBootFlowNone = 0;
inline constexpr UINT32 kBootFlowSetupPage = 4;  // the OS asked for the firmware UI
inline constexpr UINT32 kBootFlowNoWait = 5;
inline constexpr UINT32 kBootFlowBootMenu = 6;
inline constexpr UINT32 kBootFlowFast = 7;
inline constexpr UINT32 kBootFlowKeyOption = 0x0A;
inline constexpr UINT32 kBootFlowImage = 0x0B;
inline constexpr UINT32 kBootFlowBoardKey = 0x1005;
inline constexpr UINT32 kBootFlowQvUpdate = 0xA001;
inline constexpr UINT32 kBootFlowTableEnd = 0xFFFFFFFF;

// The stored "BootFlow"; kBootFlowNone when it is absent or not four bytes long.
UINT32 ReadBootFlowVariable();

struct BOOT_FLOW_ENTRY;
typedef EFI_STATUS (*BOOT_FLOW_CALLBACK)(const BOOT_FLOW_ENTRY *entry);

// One build-time boot flow.
struct BOOT_FLOW_ENTRY {
  UINT32 FlowId;  // the "BootFlow" value; kBootFlowTableEnd ends the table
  UINT16 PageClass;
  UINT16 PageSubClass;
  UINT16 PageFormId;
  UINT16 MessageToken;    // engine string shown while the flow runs; 0 none
  UINT16 MessageTimeout;  // seconds; 0 keeps the message
  UINT8 OpenPage;
  UINT8 ContinueBoot;  // 0: the flow refuses the normal boot
  UINT8 RetryOnFailure;
  UINT8 LaunchDefaultLoaders;
  UINT8 SkipWait;
  BOOT_FLOW_CALLBACK Callback;
};

// The table; the board-key row's callback is filled at run time.
extern BOOT_FLOW_ENTRY gBootFlowTable[];

// A board check of a POST key: TRUE with a handler when the board claims the key.
typedef BOOLEAN (*BOARD_HOT_KEY_CHECK)(CHAR16 unicodeChar, UINT16 scanCode, UINT32 shiftState,
                                       BOOT_FLOW_CALLBACK *handler);
// NULL-terminated; empty in this build.
extern const BOARD_HOT_KEY_CHECK gBoardHotKeyChecks[];

EFI_STATUS RunPostFlow();
// Gives the flow up: no pending flow, one nesting level less, "BootFlow" 0. The SetVariable status.
EFI_STATUS AbandonPostFlow();
// Timer notify: sets *flag.
void EFIAPI SetFlagOnTimeout(EFI_EVENT event, VOID *flag);

// The current flow: "TPMBootFlow" when it is set and not 0, else "BootFlow" (0 when absent).
UINT32 CurrentBootFlow();
EFI_STATUS RunBootFlow();
EFI_STATUS RunBootFlowFallback();
void SelectBootFlowPage(const BOOT_FLOW_ENTRY *entry);
void EFIAPI BootFlowMessageTimeout(EFI_EVENT event, VOID *context);
BOOLEAN MatchBoardHotKey(const KEY_RECORD *key);
BOOLEAN MatchKeyShiftState(UINT32 keyShift, UINT32 wanted);

EFI_STATUS RequestSetupFromHotKey(const BOOT_FLOW_ENTRY *entry);
EFI_STATUS BootKeyOptionFlow(const BOOT_FLOW_ENTRY *entry);
EFI_STATUS FastBootFlowCallback(const BOOT_FLOW_ENTRY *entry);
EFI_STATUS ShowBootFlowImage(const BOOT_FLOW_ENTRY *entry);

// Writes "BootFlow" (4 bytes, boot-service access).
EFI_STATUS WriteBootFlow(UINT32 flow);

// Post manager operations the engine also calls directly.
EFI_STATUS EFIAPI DrawLogoString(CHAR16 *text, UINTN x, UINTN y, UINTN placement, UINT32 foreground, UINT32 background);
void UninstallPostHotKeyProtocol();

// Drive security: freezes the drives' security settings (the third POST hot-key slot).
__attribute__((weak)) EFI_STATUS FreezeDriveSecurity();
// The POST key timers' notify: fires HOOK_PROCESS_POST_KEYS with (event, context).
void EFIAPI PostKeyTimerNotify(EFI_EVENT event, VOID *context);
