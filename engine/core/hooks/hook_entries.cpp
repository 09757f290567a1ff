// The typed entry functions through which engine code fires the hooks that take arguments or
// give a result.
#include "engine/core/hooks/hook_overrides.h"
#include "hooks.h"

namespace {

UINTN ProcessPostHotKeysWords(UINTN arg1, UINTN arg2) {
  return ProcessPostHotKeys(arg1, arg2);
}
UINTN LoadDefaultsRequestWords(UINTN cache, UINTN confirmation) {
  return LoadDefaultsRequestDefault(cache, confirmation);
}
UINTN EncodePasswordWords(UINTN buffer, UINTN size) {
  auto fn = &EncodePasswordDefault;
  if (fn == nullptr) return EFI_UNSUPPORTED;
  return fn(reinterpret_cast<CHAR16 *>(buffer), size);
}

}  // namespace

BOOLEAN HookCheckPostPassword() {
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(HOOK_CHECK_POST_PASSWORD, &first, &last) == 0) return CheckPostPasswordDefault();
  UINT8 taken = 0;
  for (UINT64 i = first; i <= last; ++i) taken |= static_cast<UINT8>(HOOK_TABLE[i].Function(nullptr, 0));
  return taken != 0 ? TRUE : FALSE;
}

UINT32 HookMapKeyToAction(const KEY_RECORD *key) {
  const KEY_RECORD original = key != nullptr ? *key : KEY_RECORD{};
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(HOOK_MAP_KEY_TO_ACTION, &first, &last) == 0) {
    KEY_RECORD copy = original;
    return MapKeyToActionDefault(&copy);
  }
  UINT32 action = ACTION_NONE;
  for (UINT64 i = first; i <= last; ++i) {
    // A fresh copy for each override, so that one cannot change what the next one sees.
    KEY_RECORD copy = original;
    const UINTN args[] = {reinterpret_cast<UINTN>(&copy)};
    action = static_cast<UINT32>(HOOK_TABLE[i].Function(args, 1));
  }
  return action;
}

UINTN HookProcessPostKeys(UINTN arg1, UINTN arg2) {
  return RunHookWithTwoArgs(HOOK_PROCESS_POST_KEYS, ProcessPostHotKeysWords, arg1, arg2);
}

EFI_STATUS HookGetColorScheme(UINT8 *c1, UINT8 *c2, UINT8 *c3, UINT8 *c4, UINT8 *c5, UINT8 *c6, UINT8 *c7, UINT8 *c8,
                              UINT8 *c9, UINT8 *c10, UINT8 *c11, UINT8 *c12, UINT8 *c13, UINT8 *c14, UINT8 *c15) {
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(HOOK_GET_COLOR_SCHEME, &first, &last) == 0) {
    return GetColorSchemeDefault(c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15);
  }
  UINT8 *const pointers[] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15};
  UINTN args[15];
  for (UINTN i = 0; i < 15; ++i) args[i] = reinterpret_cast<UINTN>(pointers[i]);
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT64 i = first; i <= last; ++i) status = HOOK_TABLE[i].Function(args, 15);
  return status;
}

UINT32 HookMapMouseToAction(const POINTER_ACTION_EVENT *event) {
  UINT64 first = 0;
  UINT64 last = 0;
  if (FindHookEntries(HOOK_MAP_MOUSE_TO_ACTION, &first, &last) == 0) return MapMouseToActionDefault(event);
  UINT32 action = ACTION_NONE;
  const UINTN args[] = {reinterpret_cast<UINTN>(event)};
  for (UINT64 i = first; i <= last; ++i) action = static_cast<UINT32>(HOOK_TABLE[i].Function(args, 1));
  return action;
}

UINTN HookLoadDefaultsRequest(UINTN defaultsCache, UINTN confirmationTemplate) {
  return RunHookWithTwoArgs(HOOK_LOAD_DEFAULTS_REQUEST, LoadDefaultsRequestWords, defaultsCache, confirmationTemplate);
}

UINTN HookEncodePassword(UINTN buffer, UINTN size) {
  return RunHookWithTwoArgs(HOOK_ENCODE_PASSWORD, EncodePasswordWords, buffer, size);
}
