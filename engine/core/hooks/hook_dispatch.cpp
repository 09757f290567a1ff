// The hook dispatcher: finds a hook's overrides in the table and runs them in table order, or
// runs the firing site's default when the table lacks the id.
#include "hooks.h"

namespace {

// Calls rows first..last of the table with the given arguments; the last call's result.
UINTN RunRows(UINT64 first, UINT64 last, const UINTN *args, UINTN count) {
  UINTN result = 0;
  for (UINT64 i = first; i <= last; ++i) result = HOOK_TABLE[i].Function(args, count);
  return result;
}

struct HookNameEntry {
  UINT64 Id;
  const char *Name;
};

constexpr HookNameEntry kHookNames[] = {
    {HOOK_DRAW_POST_LOGO, "HOOK_DRAW_POST_LOGO"},
    {HOOK_CHECK_POST_PASSWORD, "HOOK_CHECK_POST_PASSWORD"},
    {HOOK_CHECK_SETUP_PASSWORD, "HOOK_CHECK_SETUP_PASSWORD"},
    {HOOK_BEFORE_BOOT, "HOOK_BEFORE_BOOT"},
    {HOOK_ENTRY_COMPLETE, "HOOK_ENTRY_COMPLETE"},
    {HOOK_POST_FLOW_START, "HOOK_POST_FLOW_START"},
    {HOOK_MAP_KEY_TO_ACTION, "HOOK_MAP_KEY_TO_ACTION"},
    {HOOK_PROCESS_POST_KEYS, "HOOK_PROCESS_POST_KEYS"},
    {HOOK_BEFORE_LEGACY_BOOT, "HOOK_BEFORE_LEGACY_BOOT"},
    {HOOK_AFTER_LEGACY_BOOT, "HOOK_AFTER_LEGACY_BOOT"},
    {HOOK_BEFORE_EFI_BOOT, "HOOK_BEFORE_EFI_BOOT"},
    {HOOK_AFTER_EFI_BOOT, "HOOK_AFTER_EFI_BOOT"},
    {HOOK_SAVE_CHANGES, "HOOK_SAVE_CHANGES"},
    {HOOK_LOAD_DEFAULTS, "HOOK_LOAD_DEFAULTS"},
    {HOOK_POST_WAIT_LOOP, "HOOK_POST_WAIT_LOOP"},
    {HOOK_RESERVED_10, "HOOK_RESERVED_10"},
    {HOOK_RESERVED_11, "HOOK_RESERVED_11"},
    {HOOK_RESERVED_12, "HOOK_RESERVED_12"},
    {HOOK_RESERVED_13, "HOOK_RESERVED_13"},
    {HOOK_ENCODE_PASSWORD, "HOOK_ENCODE_PASSWORD"},
    {HOOK_GET_COLOR_SCHEME, "HOOK_GET_COLOR_SCHEME"},
    {HOOK_INVALID_KEY, "HOOK_INVALID_KEY"},
    {HOOK_DEFAULTS_IMAGE_APPLIED, "HOOK_DEFAULTS_IMAGE_APPLIED"},
    {HOOK_DEFAULT_BOOT_ORDER, "HOOK_DEFAULT_BOOT_ORDER"},
    {HOOK_DISCARD_CHANGES, "HOOK_DISCARD_CHANGES"},
    {HOOK_VARIABLE_CHANGED, "HOOK_VARIABLE_CHANGED"},
    {HOOK_BOOT_MENU_POPUP, "HOOK_BOOT_MENU_POPUP"},
    {HOOK_BOOT_MENU_SELECTION, "HOOK_BOOT_MENU_SELECTION"},
    {HOOK_LOAD_DEFAULTS_REQUEST, "HOOK_LOAD_DEFAULTS_REQUEST"},
    {HOOK_BEFORE_SETUP_RESET, "HOOK_BEFORE_SETUP_RESET"},
    {HOOK_MAP_MOUSE_TO_ACTION, "HOOK_MAP_MOUSE_TO_ACTION"},
    {HOOK_BEFORE_BOOT_MENU_ITEM, "HOOK_BEFORE_BOOT_MENU_ITEM"},
    {HOOK_POST_SCREEN_READY, "HOOK_POST_SCREEN_READY"},
    {HOOK_SETUP_DATA_READY, "HOOK_SETUP_DATA_READY"},
    {HOOK_POST_SCREEN_REFRESH, "HOOK_POST_SCREEN_REFRESH"},
    {HOOK_RESERVED_24, "HOOK_RESERVED_24"},
    {HOOK_LOGO_DROPPED, "HOOK_LOGO_DROPPED"},
    {HOOK_SETUP_START, "HOOK_SETUP_START"},
    {HOOK_RESERVED_27, "HOOK_RESERVED_27"},
};
static_assert(sizeof(kHookNames) / sizeof(kHookNames[0]) == kHookCount);

}  // namespace

const char *HookName(UINT64 hookId) {
  for (const HookNameEntry &entry : kHookNames) {
    if (entry.Id == hookId) return entry.Name;
  }
  return nullptr;
}

UINT64 FindHookEntries(UINT64 hookId, UINT64 *first, UINT64 *last) {
  if (first != nullptr) *first = 0;
  // Only marker rows name hooks: an override row's 0 and a bare number never match.
  if (!IsHookMarker(hookId)) return 0;
  UINT64 i = 0;
  for (; HOOK_TABLE[i].Function != nullptr; ++i) {
    if (HOOK_TABLE[i].Marker == hookId) break;
  }
  if (HOOK_TABLE[i].Function == nullptr) return 0;
  const UINT64 start = i + 1;  // the head row holds the marker and the entry function
  UINT64 end = start;
  while (HOOK_TABLE[end].Function != nullptr && !IsHookMarker(HOOK_TABLE[end].Marker)) ++end;
  if (first != nullptr) *first = start;
  if (last != nullptr) *last = end - 1;
  return start;
}

void RunHook(UINT64 hookId, void (*defaultFn)()) {
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(hookId, &first, &last) == 0) {
    if (defaultFn != nullptr) defaultFn();
    return;
  }
  RunRows(first, last, nullptr, 0);
}

UINTN RunHookWithArg(UINT64 hookId, UINTN (*defaultFn)(UINTN), UINTN arg) {
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(hookId, &first, &last) == 0) return defaultFn != nullptr ? defaultFn(arg) : 0;
  const UINTN args[] = {arg};
  return RunRows(first, last, args, 1);
}

UINTN RunHookWithTwoArgs(UINT64 hookId, UINTN (*defaultFn)(UINTN, UINTN), UINTN arg1, UINTN arg2) {
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(hookId, &first, &last) == 0) return defaultFn != nullptr ? defaultFn(arg1, arg2) : 0;
  const UINTN args[] = {arg1, arg2};
  return RunRows(first, last, args, 2);
}

void HookEmpty() {}

UINTN HookReturnZero(UINTN) {
  return 0;
}
