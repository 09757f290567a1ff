// The one input record of a text-mode loop. The page loop and every modal popup loop own one, ask
// it for the next input, hand it down the object tree through HandleAction and clear it once
// somebody consumed it. Keys from the console, ticks of a 100 ms timer and pointer events arrive
// in one shape; controls map them to action codes through the key and pointer hooks. Beside it:
// the hot-key and hot-click objects of the text-mode application.
#pragma once

#include "engine/core/controls/control.h"
#include "frontend.h"
#include "hooks.h"
#include "uefi/base.h"

inline constexpr UINT16 kActionNone = 0;
inline constexpr UINT16 kActionKey = 1;
inline constexpr UINT16 kActionTimer = 2;
inline constexpr UINT16 kActionPointer = 3;

// A pointer event in text cells, with the click kind the pointer map reads.
struct ACTION_POINTER_DATA {
  UINT32 Row;
  UINT32 Column;
  UINT32 ClickKind;
};

struct ACTION_METHODS;

struct ACTION_OBJECT {
  ACTION_METHODS *Methods;
  UINT16 ActionType;  // kAction*
  union {
    KEY_RECORD Key;
    UINT32 Ticks;  // 100 ms ticks since the last timer action
    ACTION_POINTER_DATA Pointer;
    UINT8 Bytes[sizeof(KEY_RECORD)];
  } Data;
  UINT32 TickCount;  // counted up by the timer's notify function
  EFI_EVENT TimerEvent;
};
static_assert(sizeof(ACTION_OBJECT::Data) == 20);

typedef EFI_STATUS (*ACTION_CREATE)(ACTION_OBJECT **Action);
typedef EFI_STATUS (*ACTION_DESTROY)(ACTION_OBJECT *Action, BOOLEAN FreeObject);
typedef EFI_STATUS (*ACTION_GET)(ACTION_OBJECT *Action);
typedef EFI_STATUS (*ACTION_CLEAR)(ACTION_OBJECT *Action);

struct ACTION_METHODS {
  ACTION_CREATE Create;
  ACTION_DESTROY Destroy;
  ACTION_GET GetAction;
  ACTION_CLEAR ClearAction;
};
extern ACTION_METHODS gActionMethods;

// The tick timer's period: 100 ms in 100 ns units.
inline constexpr UINT64 kActionTickPeriod = 1000000;

// Allocates when *Action is NULL and starts the tick timer. EFI_OUT_OF_RESOURCES, or the timer's
// failure, leaves nothing behind.
EFI_STATUS CreateActionObject(ACTION_OBJECT **Action);
// Closes the timer; frees the object when asked. NULL is accepted.
EFI_STATUS DestroyActionObject(ACTION_OBJECT *Action, BOOLEAN FreeObject);
// A pending action stays; else pending ticks become a timer action; else one key within 50 ms.
// EFI_UNSUPPORTED when nothing is pending afterwards.
EFI_STATUS GetAction(ACTION_OBJECT *Action);
EFI_STATUS ClearAction(ACTION_OBJECT *Action);

// The loop's shared action object: a running text-mode page owns it, a dialog opened without a
// page makes one for its own run.
extern ACTION_OBJECT *gSharedAction;

// The action code of a key action (HookMapKeyToAction on a copy of the record); 0 otherwise.
UINT32 ActionKeyCode(const ACTION_OBJECT *Action);
// The action code of a pointer action (HookMapMouseToAction); 0 otherwise.
UINT32 ActionPointerCode(const ACTION_OBJECT *Action);
// TRUE for a pointer action inside the rectangle (Left <= Column < Left + Width, likewise rows).
BOOLEAN ActionPointerInside(const ACTION_OBJECT *Action, UINT16 Left, UINT16 Top, UINT16 Width, UINT16 Height);
// Scan code, character and shift state of a key action equal the key's (shift by MatchKeyShiftState).
BOOLEAN ActionKeyMatches(const ACTION_OBJECT *Action, UINT16 ScanCode, CHAR16 Character, UINT32 ShiftState);

// The 50 ms key read of the key-code input protocol on the console-in handle; EFI_NOT_READY when
// no whole key arrives in time. Keys queued behind the one read are dropped.
EFI_STATUS ReadKeyWithTimeout(KEY_RECORD *Key);
inline constexpr UINT64 kKeyReadTimeout = 500000;  // 50 ms in 100 ns units

// TRUE when the key is one of the rows of the hot-key table.
BOOLEAN IsHotKey(const KEY_RECORD *Key);

// ---------------------------------------------------------------------------------------------
// Hot keys and hot clicks: root objects of the text-mode application.
struct HOT_KEY_OBJECT : ROOT_OBJECT {
  UINT32 Key;  // scan code and character, compared as one value
  UINT32 ShiftState;
  UINT64 Flag;
};

struct HOT_CLICK_OBJECT : ROOT_OBJECT {
  UINT32 Left;  // text cells, inclusive
  UINT32 Top;
  UINT32 Right;
  UINT32 Bottom;
  UINT32 Flag;
  ACTION_POINTER_DATA Hit;  // the pointer event that hit the region, for its handler
};

extern CONTROL_METHODS gHotKeyMethods;
extern CONTROL_METHODS gHotClickMethods;

// One row of the click-region table.
struct HOT_CLICK_ENTRY {
  UINT32 Left;
  UINT32 Top;
  UINT32 Right;
  UINT32 Bottom;
  CONTROL_CALLBACK Handler;
  UINT64 Flag;
};

inline constexpr UINTN kHotClickRows = 7;
extern const HOT_CLICK_ENTRY gHotClickTable[kHotClickRows];
// The key-help lines of the navigation-help frame, counted from its top row.
inline constexpr UINT32 kHelpLineGeneralHelp = 4;
inline constexpr UINT32 kHelpLinePreviousValues = 5;
inline constexpr UINT32 kHelpLineOptimizedDefaults = 6;
inline constexpr UINT32 kHelpLineSaveAndExit = 7;
inline constexpr UINT32 kHelpLineBack = 8;

// The click handlers of the table (Container: the application; Object: the hot click, whose Hit
// holds the event).
void ContentClickHandler(VOID *Container, VOID *Object, VOID *Cookie);
void NavigationHelpClickHandler(VOID *Container, VOID *Object, VOID *Cookie);
