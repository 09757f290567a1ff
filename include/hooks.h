// The hook table: the 39 numbered points at which board and front-end code changes what the
// engine does, with no registration at run time. The build links one constant table that lists,
// for every hook id, the function that fires the hook and then its overrides in the order they
// run. A firing site always passes its own default, which runs only for an id the table lacks.
#pragma once

#include <type_traits>
#include <utility>

#include "uefi/base.h"

// ---------------------------------------------------------------------------------------------
// Hook ids. A marker is 0xFFFF00nn: bits 16-31 all ones, the hook number in the low bits. Ids are
// compared as full 64-bit values, so the bare number (0x02) names no hook.
inline constexpr UINT64 kHookMarkerBits = 0xFFFF0000ULL;
inline constexpr UINT64 kHookTableEndMarker = 0xFFFF0000ULL;

constexpr UINT64 HookId(UINT16 number) {
  return kHookMarkerBits | number;
}
constexpr bool IsHookMarker(UINT64 value) {
  return (value & kHookMarkerBits) == kHookMarkerBits;
}

inline constexpr UINT64 HOOK_DRAW_POST_LOGO = HookId(0x01);
inline constexpr UINT64 HOOK_CHECK_POST_PASSWORD = HookId(0x02);
inline constexpr UINT64 HOOK_CHECK_SETUP_PASSWORD = HookId(0x03);
inline constexpr UINT64 HOOK_BEFORE_BOOT = HookId(0x04);
inline constexpr UINT64 HOOK_ENTRY_COMPLETE = HookId(0x05);
inline constexpr UINT64 HOOK_POST_FLOW_START = HookId(0x06);
inline constexpr UINT64 HOOK_MAP_KEY_TO_ACTION = HookId(0x07);
inline constexpr UINT64 HOOK_PROCESS_POST_KEYS = HookId(0x08);
inline constexpr UINT64 HOOK_BEFORE_LEGACY_BOOT = HookId(0x09);
inline constexpr UINT64 HOOK_AFTER_LEGACY_BOOT = HookId(0x0A);
inline constexpr UINT64 HOOK_BEFORE_EFI_BOOT = HookId(0x0B);
inline constexpr UINT64 HOOK_AFTER_EFI_BOOT = HookId(0x0C);
inline constexpr UINT64 HOOK_SAVE_CHANGES = HookId(0x0D);
inline constexpr UINT64 HOOK_LOAD_DEFAULTS = HookId(0x0E);
inline constexpr UINT64 HOOK_POST_WAIT_LOOP = HookId(0x0F);
inline constexpr UINT64 HOOK_RESERVED_10 = HookId(0x10);
inline constexpr UINT64 HOOK_RESERVED_11 = HookId(0x11);
inline constexpr UINT64 HOOK_RESERVED_12 = HookId(0x12);
inline constexpr UINT64 HOOK_RESERVED_13 = HookId(0x13);
inline constexpr UINT64 HOOK_ENCODE_PASSWORD = HookId(0x14);
inline constexpr UINT64 HOOK_GET_COLOR_SCHEME = HookId(0x15);
inline constexpr UINT64 HOOK_INVALID_KEY = HookId(0x16);
inline constexpr UINT64 HOOK_DEFAULTS_IMAGE_APPLIED = HookId(0x17);
inline constexpr UINT64 HOOK_DEFAULT_BOOT_ORDER = HookId(0x18);
inline constexpr UINT64 HOOK_DISCARD_CHANGES = HookId(0x19);
inline constexpr UINT64 HOOK_VARIABLE_CHANGED = HookId(0x1A);
inline constexpr UINT64 HOOK_BOOT_MENU_POPUP = HookId(0x1B);
inline constexpr UINT64 HOOK_BOOT_MENU_SELECTION = HookId(0x1C);
inline constexpr UINT64 HOOK_LOAD_DEFAULTS_REQUEST = HookId(0x1D);
inline constexpr UINT64 HOOK_BEFORE_SETUP_RESET = HookId(0x1E);
inline constexpr UINT64 HOOK_MAP_MOUSE_TO_ACTION = HookId(0x1F);
inline constexpr UINT64 HOOK_BEFORE_BOOT_MENU_ITEM = HookId(0x20);
inline constexpr UINT64 HOOK_POST_SCREEN_READY = HookId(0x21);
inline constexpr UINT64 HOOK_SETUP_DATA_READY = HookId(0x22);
inline constexpr UINT64 HOOK_POST_SCREEN_REFRESH = HookId(0x23);
inline constexpr UINT64 HOOK_RESERVED_24 = HookId(0x24);
inline constexpr UINT64 HOOK_LOGO_DROPPED = HookId(0x25);
inline constexpr UINT64 HOOK_SETUP_START = HookId(0x26);
inline constexpr UINT64 HOOK_RESERVED_27 = HookId(0x27);

inline constexpr UINT16 kFirstHookNumber = 0x01;
inline constexpr UINT16 kLastHookNumber = 0x27;
inline constexpr UINTN kHookCount = kLastHookNumber - kFirstHookNumber + 1;
static_assert(kHookCount == 39);

// The name of a hook id as this header spells it ("HOOK_SETUP_START"); NULL for no hook.
const char *HookName(UINT64 hookId);

// ---------------------------------------------------------------------------------------------
// Action codes: what the key and pointer maps turn input into, and what every text-mode control
// and every widget's key operation take.
inline constexpr UINT32 ACTION_NONE = 0;
inline constexpr UINT32 ACTION_LEFT = 1;
inline constexpr UINT32 ACTION_RIGHT = 2;
inline constexpr UINT32 ACTION_UP = 3;
inline constexpr UINT32 ACTION_DOWN = 4;
inline constexpr UINT32 ACTION_PAGE_UP = 5;
inline constexpr UINT32 ACTION_PAGE_DOWN = 6;
inline constexpr UINT32 ACTION_NEXT = 7;
inline constexpr UINT32 ACTION_PREVIOUS = 8;
inline constexpr UINT32 ACTION_SELECT = 9;
inline constexpr UINT32 ACTION_PLUS = 10;
inline constexpr UINT32 ACTION_MINUS = 11;
inline constexpr UINT32 ACTION_BACKSPACE = 12;
inline constexpr UINT32 ACTION_ABORT = 13;
inline constexpr UINT32 ACTION_ALPHA = 14;
inline constexpr UINT32 ACTION_NUMERIC = 15;
inline constexpr UINT32 ACTION_HELP_UP = 16;
inline constexpr UINT32 ACTION_HELP_DOWN = 17;
inline constexpr UINT32 ACTION_HOME = 18;
inline constexpr UINT32 ACTION_END = 19;
inline constexpr UINT32 ACTION_POINTER_20 = 20;
inline constexpr UINT32 ACTION_POINTER_21 = 21;
inline constexpr UINT32 ACTION_POINTER_22 = 22;
inline constexpr UINT32 ACTION_SPACE = 24;

// The 20-byte key record of the key-code input protocol: the UEFI key data, then the physical
// key code that only some readers look at.
#pragma pack(push, 1)
struct KEY_RECORD {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 KeyShiftState;
  UINT8 KeyToggleState;
  UINT8 Reserved[3];
  UINT8 KeyCode[8];  // the physical key, as the key-code protocol reports it
};
#pragma pack(pop)
static_assert(sizeof(KEY_RECORD) == 20);
static_assert(offsetof(KEY_RECORD, KeyShiftState) == 4 && offsetof(KEY_RECORD, KeyToggleState) == 8);
static_assert(offsetof(KEY_RECORD, KeyCode) == 12);

// The pointer event record the mouse map reads: a 64-bit field, then the event kind.
struct POINTER_ACTION_EVENT {
  UINT64 Reserved;
  UINT32 Kind;
};
static_assert(offsetof(POINTER_ACTION_EVENT, Kind) == 8);

// ---------------------------------------------------------------------------------------------
// The table. Every function in it takes the firing site's arguments as machine words and gives
// back one word; `HookCall<F>` adapts an ordinary function of any such signature, so each owner
// writes its override with its natural arguments.
typedef UINTN (*HOOK_FUNCTION)(const UINTN *args, UINTN count);

// One row. A hook's head row holds its marker and its entry function (the function that fires the
// hook with its default; the dispatcher never calls it); the rows after it, with Marker 0, are the
// overrides in run order. The table ends with the row {kHookTableEndMarker, the empty function}
// and then an all-zero row.
struct HOOK_TABLE_ENTRY {
  UINT64 Marker;
  HOOK_FUNCTION Function;
};

extern const HOOK_TABLE_ENTRY HOOK_TABLE[];

namespace hook_detail {
template <typename T>
T FromWord(UINTN word) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(word);
  } else {
    return static_cast<T>(word);
  }
}

template <typename R, typename... A, UINTN... I>
UINTN InvokeIndexed(R (*fn)(A...), const UINTN *args, UINTN count, std::integer_sequence<UINTN, I...>) {
  if constexpr (std::is_void_v<R>) {
    fn(FromWord<A>(I < count ? args[I] : 0)...);
    return 0;
  } else if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<UINTN>(fn(FromWord<A>(I < count ? args[I] : 0)...));
  } else {
    return static_cast<UINTN>(fn(FromWord<A>(I < count ? args[I] : 0)...));
  }
}

template <typename R, typename... A>
UINTN Invoke(R (*fn)(A...), const UINTN *args, UINTN count) {
  return InvokeIndexed(fn, args, count, std::make_integer_sequence<UINTN, sizeof...(A)>{});
}
}  // namespace hook_detail

// Adapts `Fn` to the table's calling form. Missing arguments read as 0; an override that is
// declared weak and not linked into this build is passed over (it runs nothing, returns 0).
template <auto Fn>
UINTN HookCall(const UINTN *args, UINTN count) {
  auto fn = Fn;  // a copy, so that the test of a weak symbol is not folded away
  if (fn == nullptr) return 0;
  return hook_detail::Invoke(fn, args, count);
}

// ---------------------------------------------------------------------------------------------
// The dispatcher.

// Index of the first override of hookId, 0 when the table lacks the id. *first gets the same
// index (0 when absent) and *last the index of the last override; an id without overrides gives
// *last = *first - 1.
UINT64 FindHookEntries(UINT64 hookId, UINT64 *first, UINT64 *last);

// Runs the overrides of hookId with no arguments; for an id the table lacks, defaultFn instead.
void RunHook(UINT64 hookId, void (*defaultFn)());
// Each override, or the default, gets (arg); the last call's result, 0 for an id without overrides.
UINTN RunHookWithArg(UINT64 hookId, UINTN (*defaultFn)(UINTN), UINTN arg);
// Each override, or the default, gets (arg1, arg2); the last call's result.
UINTN RunHookWithTwoArgs(UINT64 hookId, UINTN (*defaultFn)(UINTN, UINTN), UINTN arg1, UINTN arg2);

// Typed entry functions that engine code uses in place of the generic forms.

// Runs the overrides of HOOK_CHECK_POST_PASSWORD and ORs the low bytes of their results. TRUE
// means that a prompt took over the screen.
BOOLEAN HookCheckPostPassword();
// Each override gets its own copy of the caller's key record; the last result is the action.
UINT32 HookMapKeyToAction(const KEY_RECORD *key);
// HOOK_PROCESS_POST_KEYS; also the notify function of the POST key timers, which pass
// (event, context).
UINTN HookProcessPostKeys(UINTN arg1, UINTN arg2);
// The 15 scheme bytes; any pointer may be NULL.
EFI_STATUS HookGetColorScheme(UINT8 *c1, UINT8 *c2, UINT8 *c3, UINT8 *c4, UINT8 *c5, UINT8 *c6, UINT8 *c7, UINT8 *c8,
                              UINT8 *c9, UINT8 *c10, UINT8 *c11, UINT8 *c12, UINT8 *c13, UINT8 *c14, UINT8 *c15);
// The last override's action, 0 when the id is present without overrides.
UINT32 HookMapMouseToAction(const POINTER_ACTION_EVENT *event);
// HOOK_LOAD_DEFAULTS_REQUEST with a defaults cache and an optional confirmation template.
UINTN HookLoadDefaultsRequest(UINTN defaultsCache, UINTN confirmationTemplate);
// HOOK_ENCODE_PASSWORD over a password buffer and its size in bytes.
UINTN HookEncodePassword(UINTN buffer, UINTN size);

// The function that does nothing: the default of most hooks and the table's end row.
void HookEmpty();
// The default of the reserved one-argument hooks.
UINTN HookReturnZero(UINTN arg);
