// The hook table of this build. A hook's head row carries its id and its entry function; the rows
// below it are the overrides in the order they run. An id with no rows below it runs nothing.
#include "engine/core/hooks/hook_overrides.h"
#include "frontend.h"
#include "hooks.h"
#include "protocols/post_manager.h"

namespace {

// Entry functions: what fires each hook with the engine's default, so that code holding only
// the table can fire one.
template <UINT64 Id>
UINTN FireEmpty(const UINTN *, UINTN) {
  RunHook(Id, HookEmpty);
  return 0;
}
template <UINT64 Id>
UINTN FireReturnZero(const UINTN *args, UINTN count) {
  return RunHookWithArg(Id, HookReturnZero, count > 0 ? args[0] : 0);
}
UINTN TwoArgsEmpty(UINTN, UINTN) {
  return 0;
}
template <UINT64 Id>
UINTN FireTwoArgsEmpty(const UINTN *args, UINTN count) {
  return RunHookWithTwoArgs(Id, TwoArgsEmpty, count > 0 ? args[0] : 0, count > 1 ? args[1] : 0);
}
template <UINT64 Id, void (*Default)()>
UINTN FireWith(const UINTN *, UINTN) {
  RunHook(Id, Default);
  return 0;
}
void DrawPostLogoDefaultVoid() {
  DrawPostLogoDefault();
}
void EntryCompleteDefaultVoid() {
  EntryCompleteDefault();
}
void BootSelectedMenuItemIfLinked() {
  auto fn = &BootSelectedMenuItem;
  if (fn != nullptr) fn();
}
UINTN FireCheckPostPassword(const UINTN *, UINTN) {
  return HookCheckPostPassword();
}
UINTN FireMapKey(const UINTN *args, UINTN count) {
  return HookMapKeyToAction(count > 0 ? reinterpret_cast<const KEY_RECORD *>(args[0]) : nullptr);
}
UINTN FireProcessPostKeys(const UINTN *args, UINTN count) {
  return HookProcessPostKeys(count > 0 ? args[0] : 0, count > 1 ? args[1] : 0);
}
UINTN FireEncodePassword(const UINTN *args, UINTN count) {
  return HookEncodePassword(count > 0 ? args[0] : 0, count > 1 ? args[1] : 0);
}
UINTN FireColorScheme(const UINTN *args, UINTN count) {
  UINT8 *p[15] = {};
  for (UINTN i = 0; i < 15 && i < count; ++i) p[i] = reinterpret_cast<UINT8 *>(args[i]);
  return HookGetColorScheme(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
                            p[14]);
}
UINTN FireLoadDefaultsRequest(const UINTN *args, UINTN count) {
  return HookLoadDefaultsRequest(count > 0 ? args[0] : 0, count > 1 ? args[1] : 0);
}
UINTN FireMapMouse(const UINTN *args, UINTN count) {
  return HookMapMouseToAction(count > 0 ? reinterpret_cast<const POINTER_ACTION_EVENT *>(args[0]) : nullptr);
}

constexpr HOOK_TABLE_ENTRY Head(UINT64 id, HOOK_FUNCTION entry) {
  return {id, entry};
}
template <auto Fn>
constexpr HOOK_TABLE_ENTRY Override() {
  return {0, &HookCall<Fn>};
}
constexpr HOOK_TABLE_ENTRY kEmpty = {0, &HookCall<HookEmpty>};

}  // namespace

// clang-format off
const HOOK_TABLE_ENTRY HOOK_TABLE[] = {
  Head(HOOK_DRAW_POST_LOGO, FireWith<HOOK_DRAW_POST_LOGO, DrawPostLogoDefaultVoid>),
    Override<DrawPostLogoDefault>(), Override<BlankLogoHintLine>(), Override<ServicePendingReset>(),
    Override<Draw4kLogoOverride>(), Override<SignalConsoleInReady>(), Override<DrawBlack4kLogo>(),
  Head(HOOK_CHECK_POST_PASSWORD, FireCheckPostPassword),
    Override<CheckUserPasswordPolicy>(), Override<RegisterDriveSecurityNotify>(),
  Head(HOOK_CHECK_SETUP_PASSWORD, FireWith<HOOK_CHECK_SETUP_PASSWORD, CheckSetupPassword>),
    Override<CheckSetupPassword>(), Override<DecorateBootOptionDriveNames>(), Override<OsLoaderFolderSetupHook>(),
  Head(HOOK_BEFORE_BOOT, FireEmpty<HOOK_BEFORE_BOOT>), kEmpty,
  Head(HOOK_ENTRY_COMPLETE, FireWith<HOOK_ENTRY_COMPLETE, EntryCompleteDefaultVoid>),
    Override<EntryCompleteDefault>(), Override<InstallPostHotKeyProtocol>(),
  Head(HOOK_POST_FLOW_START, FireEmpty<HOOK_POST_FLOW_START>), kEmpty,
  Head(HOOK_MAP_KEY_TO_ACTION, FireMapKey), Override<MapKeyToActionDefault>(),
  Head(HOOK_PROCESS_POST_KEYS, FireProcessPostKeys), Override<ProcessPostHotKeys>(), Override<BoardPostKeyHook>(),
  Head(HOOK_BEFORE_LEGACY_BOOT, FireEmpty<HOOK_BEFORE_LEGACY_BOOT>),
    kEmpty, Override<SelectNativeDisplayMode>(), Override<ClearLegacyCopyRegion>(),
  Head(HOOK_AFTER_LEGACY_BOOT, FireEmpty<HOOK_AFTER_LEGACY_BOOT>), kEmpty, Override<RetryLegacyGroup>(),
  Head(HOOK_BEFORE_EFI_BOOT, FireWith<HOOK_BEFORE_EFI_BOOT, BeforeEfiBootDefault>),
    Override<BeforeEfiBootDefault>(), Override<SelectNativeDisplayMode>(), Override<BeforeEfiBootTables>(),
    Override<BoardBeforeBootService>(), Override<LaunchOsLoaderFromFolder>(),
  Head(HOOK_AFTER_EFI_BOOT, FireEmpty<HOOK_AFTER_EFI_BOOT>), kEmpty, Override<BoardAfterBootService>(),
  Head(HOOK_SAVE_CHANGES, FireEmpty<HOOK_SAVE_CHANGES>), kEmpty, Override<CountSettingsUpdate>(),
  Head(HOOK_LOAD_DEFAULTS, FireEmpty<HOOK_LOAD_DEFAULTS>),
    kEmpty, Override<UpdateSecureBootStatus>(), Override<LoadTpmDefaults>(),
  Head(HOOK_POST_WAIT_LOOP, FireEmpty<HOOK_POST_WAIT_LOOP>), kEmpty,
  Head(HOOK_RESERVED_10, FireReturnZero<HOOK_RESERVED_10>), Override<HookReturnZero>(),
  Head(HOOK_RESERVED_11, FireReturnZero<HOOK_RESERVED_11>), Override<HookReturnZero>(),
  Head(HOOK_RESERVED_12, FireReturnZero<HOOK_RESERVED_12>), Override<HookReturnZero>(),
  Head(HOOK_RESERVED_13, FireReturnZero<HOOK_RESERVED_13>), Override<HookReturnZero>(),
  Head(HOOK_ENCODE_PASSWORD, FireEncodePassword), Override<EncodePasswordDefault>(),
  Head(HOOK_GET_COLOR_SCHEME, FireColorScheme), Override<GetColorSchemeDefault>(),
  Head(HOOK_INVALID_KEY, FireEmpty<HOOK_INVALID_KEY>), kEmpty,
  Head(HOOK_DEFAULTS_IMAGE_APPLIED, FireEmpty<HOOK_DEFAULTS_IMAGE_APPLIED>), kEmpty,
  Head(HOOK_DEFAULT_BOOT_ORDER, FireEmpty<HOOK_DEFAULT_BOOT_ORDER>), kEmpty,
  Head(HOOK_DISCARD_CHANGES, FireEmpty<HOOK_DISCARD_CHANGES>), kEmpty, Override<UpdateSecureBootStatus>(),
  Head(HOOK_VARIABLE_CHANGED, FireEmpty<HOOK_VARIABLE_CHANGED>), kEmpty,
  Head(HOOK_BOOT_MENU_POPUP, FireEmpty<HOOK_BOOT_MENU_POPUP>), Override<OptionsListBootMenuPopup>(),
  Head(HOOK_BOOT_MENU_SELECTION, FireWith<HOOK_BOOT_MENU_SELECTION, BootSelectedMenuItemIfLinked>),
    Override<MarkBootMenuPopupAndBoot>(),
  Head(HOOK_LOAD_DEFAULTS_REQUEST, FireLoadDefaultsRequest), Override<LoadDefaultsRequestDefault>(),
  Head(HOOK_BEFORE_SETUP_RESET, FireEmpty<HOOK_BEFORE_SETUP_RESET>),
    Override<ClearBoardCmosBit>(), kEmpty, kEmpty, kEmpty, Override<DisableSataSoftwareSettingsPreservation>(),
  Head(HOOK_MAP_MOUSE_TO_ACTION, FireMapMouse), Override<MapMouseToActionDefault>(),
  Head(HOOK_BEFORE_BOOT_MENU_ITEM, FireEmpty<HOOK_BEFORE_BOOT_MENU_ITEM>), kEmpty,
  Head(HOOK_POST_SCREEN_READY, FireEmpty<HOOK_POST_SCREEN_READY>), kEmpty,
  Head(HOOK_SETUP_DATA_READY, FireWith<HOOK_SETUP_DATA_READY, ApplyPageVisibilityRules>),
    Override<ApplyPageVisibilityRules>(), Override<InstallDateTimeEditing>(),
    Override<KeepFamily17Model0Settings>(), Override<KeepFamily17Model1Settings>(),
  Head(HOOK_POST_SCREEN_REFRESH, FireEmpty<HOOK_POST_SCREEN_REFRESH>), kEmpty, Override<SignalConsoleInReady>(),
  Head(HOOK_RESERVED_24, FireTwoArgsEmpty<HOOK_RESERVED_24>), kEmpty,
  Head(HOOK_LOGO_DROPPED, FireEmpty<HOOK_LOGO_DROPPED>), kEmpty,
  Head(HOOK_SETUP_START, FireEmpty<HOOK_SETUP_START>),
    kEmpty, kEmpty, Override<CsmSetupStartHook>(), Override<InstallSetupBridge>(),
  Head(HOOK_RESERVED_27, FireEmpty<HOOK_RESERVED_27>),
  Head(kHookTableEndMarker, &HookCall<HookEmpty>),
  {0, nullptr},
};
// clang-format on
