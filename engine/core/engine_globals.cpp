// The one definition of every shared engine global, and the reset that puts them back as loaded.
#include "engine/core/engine_globals.h"

#include "protocols/post_manager.h"

EFI_HII_HANDLE gEngineHiiHandle = nullptr;
EFI_HANDLE gEngineHandle = nullptr;
UINT32 gConsolePresentMask = 0;
PROGRESS_BAR_INFO *gProgressBar = nullptr;
BOOLEAN gPostGraphicsStarted = FALSE;

UINT64 gPostStatus = POST_STATUS_STARTING;
BOOLEAN gPostScreenActive = TRUE;
POPUP_PROVIDER_PROTOCOL *gPopupProvider = nullptr;
VOID *gBootLogoTable = nullptr;
UINTN gBootLogoTableKey = 0;
const UINT8 *gBootPasswordPolicy = nullptr;
UINT16 gPopupProviderWord = 0;

UINT64 gPostFlowNesting = 0;
BOOLEAN gSetupRequested = FALSE;
UINT32 gPendingBootFlow = 0;
BOOLEAN gBootFlowHolds = FALSE;
BOOLEAN gInSetup = FALSE;
UINT64 gKeyBootOption = kNoKeyBootOption;
EFI_EVENT gBootWaitTimer = nullptr;
UINT32 gSetupStartPage = kNoStartPage;

UINT8 gLoginLevel = kLoginNone;

BOOLEAN gSetupModified = FALSE;
BOOLEAN gSetupSaved = FALSE;
BOOLEAN gResetRequired = FALSE;
BOOLEAN gResetLeftToCaller = FALSE;

UINT16 gBootDisabledMarker = 0xFFFF;
UINT16 gDriverDisabledMarker = 0xFFFF;

EFI_GRAPHICS_OUTPUT_PROTOCOL *gGraphicsOutput = nullptr;
EFI_CONSOLE_CONTROL_PROTOCOL *gConsoleControl = nullptr;
POST_MESSAGE_AREA gPostMessageArea = {0, kMaxTextRows, 0, kMaxTextColumns, 0, 0, 0, 0};
namespace {
// The native-mode flag is set at load: a boot graphics table may be published until the logo
// drawer decides otherwise.
LOGO_STATE InitialLogoState() {
  LOGO_STATE state = {};
  state.NativeMode = TRUE;
  return state;
}
}  // namespace

LOGO_STATE gLogoState = InitialLogoState();

void ResetEngineGlobals() {
  gEngineHiiHandle = nullptr;
  gEngineHandle = nullptr;
  gConsolePresentMask = 0;
  gProgressBar = nullptr;
  gPostGraphicsStarted = FALSE;
  gPostStatus = POST_STATUS_STARTING;
  gPostScreenActive = TRUE;
  gPopupProvider = nullptr;
  gBootLogoTable = nullptr;
  gBootLogoTableKey = 0;
  gBootPasswordPolicy = nullptr;
  gPopupProviderWord = 0;
  gPostFlowNesting = 0;
  gSetupRequested = FALSE;
  gPendingBootFlow = 0;
  gBootFlowHolds = FALSE;
  gInSetup = FALSE;
  gKeyBootOption = kNoKeyBootOption;
  gBootWaitTimer = nullptr;
  gSetupStartPage = kNoStartPage;
  gLoginLevel = kLoginNone;
  gSetupModified = FALSE;
  gSetupSaved = FALSE;
  gResetRequired = FALSE;
  gResetLeftToCaller = FALSE;
  gBootDisabledMarker = 0xFFFF;
  gDriverDisabledMarker = 0xFFFF;
  gGraphicsOutput = nullptr;
  gConsoleControl = nullptr;
  gPostMessageArea = {0, kMaxTextRows, 0, kMaxTextColumns, 0, 0, 0, 0};
  gLogoState = InitialLogoState();
  SetTextSize(kMaxTextRows, kMaxTextColumns);
}
