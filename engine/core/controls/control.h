// The text-mode control model: every control, popup, frame, page and the text-mode application is
// a record that starts with a pointer to its class's table of operations. A derived class's
// Create runs its base class's Create on the same pointer and then stores its own table; a slot
// that wants the base behaviour calls the base table's slot. Tables are writable data, since the
// front-end replaces slots of some classes at run time.
//
// What every control shares is written here once: the header, the focus rule, the change
// callback with its static records, and the registry through which a frame turns a question
// record into a live control.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"

struct CONTROL_OBJECT;
struct ACTION_OBJECT;

// Callback(Container, Object, Cookie). The list box passes a pointer to its choice in place of
// the cookie.
typedef void (*CONTROL_CALLBACK)(VOID *Container, VOID *Object, VOID *Cookie);

typedef EFI_STATUS (*CONTROL_CREATE)(CONTROL_OBJECT **Object);
typedef EFI_STATUS (*CONTROL_DESTROY)(CONTROL_OBJECT *Object, BOOLEAN FreeObject);
typedef EFI_STATUS (*CONTROL_INITIALIZE)(CONTROL_OBJECT *Object, VOID *Data);
typedef EFI_STATUS (*CONTROL_DRAW)(CONTROL_OBJECT *Object);
typedef EFI_STATUS (*CONTROL_HANDLE_ACTION)(CONTROL_OBJECT *Object, ACTION_OBJECT *Action);
typedef EFI_STATUS (*CONTROL_SET_CALLBACK)(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback,
                                           VOID *Cookie);
typedef EFI_STATUS (*CONTROL_SET_FOCUS)(CONTROL_OBJECT *Object, BOOLEAN Focus);
typedef EFI_STATUS (*CONTROL_SET_POSITION)(CONTROL_OBJECT *Object, UINT16 Left, UINT16 Top);
typedef EFI_STATUS (*CONTROL_SET_DIMENSIONS)(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height);
typedef EFI_STATUS (*CONTROL_SET_ATTRIBUTES)(CONTROL_OBJECT *Object, UINT8 Foreground, UINT8 Background);
typedef EFI_STATUS (*CONTROL_GET_HEIGHT)(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height);
// The class-specific slots 11 and 12 take one word: a flag, a type, a pointer to a request or a
// string, as the class defines.
typedef EFI_STATUS (*CONTROL_EXTRA)(CONTROL_OBJECT *Object, UINTN Argument);

// One table per class, slots in this order. A class with fewer operations leaves the rest NULL;
// callers go through the Call* helpers below, which answer EFI_UNSUPPORTED for an empty slot.
struct CONTROL_METHODS {
  CONTROL_CREATE Create;                 // 0
  CONTROL_DESTROY Destroy;               // 1
  CONTROL_INITIALIZE Initialize;         // 2
  CONTROL_DRAW Draw;                     // 3
  CONTROL_HANDLE_ACTION HandleAction;    // 4
  CONTROL_SET_CALLBACK SetCallback;      // 5
  CONTROL_SET_FOCUS SetFocus;            // 6
  CONTROL_SET_POSITION SetPosition;      // 7
  CONTROL_SET_DIMENSIONS SetDimensions;  // 8
  CONTROL_SET_ATTRIBUTES SetAttributes;  // 9
  CONTROL_GET_HEIGHT GetControlHeight;   // 10
  CONTROL_EXTRA Extra;                   // 11
  CONTROL_EXTRA Extra2;                  // 12
};
static_assert(sizeof(CONTROL_METHODS) == 13 * sizeof(VOID *));

// The header of every object that has a table, controls or not.
struct ROOT_OBJECT {
  CONTROL_METHODS *Methods;
  CONTROL_CALLBACK Callback;
  VOID *Container;  // handed back as the callback's first argument
  VOID *Cookie;     // the callback's data record
};
static_assert(sizeof(ROOT_OBJECT) == 32);

// The header of every control. Derived classes append their fields after it.
struct CONTROL_OBJECT : ROOT_OBJECT {
  CONTROL_INFO ControlInfo;  // copy of the question record's 64-byte header
  UINT16 Left;
  UINT16 Top;
  UINT16 Width;
  UINT16 Height;
  UINT8 Foreground;
  UINT8 Background;  // already in the high nibble (0x10 is blue)
  UINT8 HasFocus;
  UINT8 Editing;     // typed but not yet committed; the page loop looks at it
  UINT32 FrameKind;  // kind of the frame that holds the control
};
static_assert(sizeof(CONTROL_OBJECT) == 112);

// The shared slot stubs.
EFI_STATUS ReturnSuccess();
EFI_STATUS ReturnUnsupported();

// The two base classes and their slots, for derived classes to call.
extern CONTROL_METHODS gRootMethods;
extern CONTROL_METHODS gControlMethods;

EFI_STATUS RootCreate(CONTROL_OBJECT **Object);
// A class made on the root alone: allocates a zero-filled object of `size` bytes when *Object is
// NULL, lets the root fill its header and points it at `methods`. A failure frees what it allocated.
EFI_STATUS CreateOnRoot(CONTROL_OBJECT **Object, UINTN size, CONTROL_METHODS *methods);
EFI_STATUS RootDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject);
EFI_STATUS RootSetCallback(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback, VOID *Cookie);

EFI_STATUS ControlCreate(CONTROL_OBJECT **Object);
EFI_STATUS ControlDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject);
EFI_STATUS ControlInitialize(CONTROL_OBJECT *Object, VOID *Data);
EFI_STATUS ControlSetPosition(CONTROL_OBJECT *Object, UINT16 Left, UINT16 Top);
EFI_STATUS ControlSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height);
EFI_STATUS ControlSetAttributes(CONTROL_OBJECT *Object, UINT8 Foreground, UINT8 Background);
// The focus rule of focusable controls: refused (EFI_UNSUPPORTED) while the control's condition
// is anything but visible; otherwise the focus byte follows Focus.
EFI_STATUS ControlSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus);
// The header's focus byte follows Focus, whatever the condition (popups).
EFI_STATUS ControlTakeFocus(CONTROL_OBJECT *Object, BOOLEAN Focus);

// Allocates a zero-filled object of `size` bytes into *Object when it is NULL. EFI_OUT_OF_RESOURCES
// leaves *Object NULL.
EFI_STATUS AllocateObject(CONTROL_OBJECT **Object, UINTN size);

// A derived class's create: allocates `size` bytes when *Object is NULL, lets the base class's
// create fill what it owns, then points the object at `methods`.
EFI_STATUS CreateDerived(CONTROL_OBJECT **Object, UINTN size, EFI_STATUS (*baseCreate)(CONTROL_OBJECT **),
                         CONTROL_METHODS *methods);

// Calls through a table; EFI_UNSUPPORTED for a NULL object or an empty slot.
EFI_STATUS CallDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject);
EFI_STATUS CallInitialize(CONTROL_OBJECT *Object, VOID *Data);
EFI_STATUS CallDraw(CONTROL_OBJECT *Object);
EFI_STATUS CallHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action);
EFI_STATUS CallSetCallback(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback, VOID *Cookie);
EFI_STATUS CallSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus);
EFI_STATUS CallSetPosition(CONTROL_OBJECT *Object, UINT16 Left, UINT16 Top);
EFI_STATUS CallSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height);
EFI_STATUS CallSetAttributes(CONTROL_OBJECT *Object, UINT8 Foreground, UINT8 Background);
EFI_STATUS CallGetControlHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height);
EFI_STATUS CallExtra(CONTROL_OBJECT *Object, UINTN Argument);
// Destroys with FreeObject TRUE and clears the pointer.
void DestroyControl(CONTROL_OBJECT **Object);

// The condition result of a control that is drawn grayed; anything else but 0 hides it.
inline constexpr EFI_STATUS kConditionGrayed = 3;
inline constexpr EFI_STATUS kConditionSuppressed = 1;
// The compared value of a special question that the graphical pages repeat once per position.
inline constexpr UINT16 kPerPositionValue = 0xFFFF;
// The control's condition result now (0 visible, 3 grayed, else hidden). Without the forms layer
// every control is visible.
UINTN ControlConditionResult(CONTROL_OBJECT *Object);

// ---------------------------------------------------------------------------------------------
// Change callbacks. One static record per kind, shared by every control that reports that kind
// and filled just before the callback runs. Sizes are the record sizes as callers expect them.
inline constexpr UINT32 kCallbackGoToPage = 1;
inline constexpr UINT32 kCallbackValueChanged = 2;
inline constexpr UINT32 kCallbackMessageBoxResult = 3;
inline constexpr UINT32 kCallbackPasswordChanged = 7;
inline constexpr UINT32 kCallbackSwitchTab = 8;

struct CALLBACK_DATA {
  UINT32 Kind;
  UINT32 Size;
};

struct CALLBACK_PAGE_DATA : CALLBACK_DATA {
  UINT32 PageIndex;
};
static_assert(sizeof(CALLBACK_PAGE_DATA) == 12);

struct CALLBACK_VALUE_DATA : CALLBACK_DATA {
  UINT32 VarIndex;
  UINT32 Offset;
  UINT32 Width;
  VOID *Value;  // the new value bytes; the typed text for a password
};
static_assert(sizeof(CALLBACK_VALUE_DATA) == 32);

// The password record has the value record's fields and a reserved tail.
struct CALLBACK_PASSWORD_DATA : CALLBACK_VALUE_DATA {
  UINT64 Reserved;
};
static_assert(sizeof(CALLBACK_PASSWORD_DATA) == 40);

// A message box's result: the chosen button.
struct CALLBACK_RESULT_DATA : CALLBACK_DATA {
  UINT8 Value;
  UINT8 Reserved[7];
};
static_assert(sizeof(CALLBACK_RESULT_DATA) == 16);

inline constexpr UINT32 kCallbackPageSize = 12;
inline constexpr UINT32 kCallbackValueSize = 32;
inline constexpr UINT32 kCallbackPasswordSize = 40;
inline constexpr UINT32 kCallbackResultSize = 16;

extern CALLBACK_PAGE_DATA gGoToPageData;
extern CALLBACK_PAGE_DATA gSwitchTabData;
extern CALLBACK_VALUE_DATA gValueChangedData;
extern CALLBACK_PASSWORD_DATA gPasswordChangedData;

// The change-callback protocol of every control that writes a value: fills the record from the
// control's variable index and the given storage offset and width, lets the driver keep the old
// bytes, runs the control's callback, and for an interactive question the driver's CHANGING
// callback. The result is that driver callback's status (EFI_SUCCESS when there is none). A
// control that still needs itself afterwards looks itself up again (the callback may rebuild the
// page).
EFI_STATUS CommitControlValue(CONTROL_OBJECT *Object, CALLBACK_VALUE_DATA *Record, UINT32 Offset, UINT32 Width,
                              VOID *Value);

// ---------------------------------------------------------------------------------------------
// The control types under the names the text-mode classes know them by (the question records'
// types of the setup data).
inline constexpr UINT16 CONTROL_TYPE_SUBMENU = kControlTypeRef;
inline constexpr UINT16 CONTROL_TYPE_LABEL = kControlTypeLabel;
inline constexpr UINT16 CONTROL_TYPE_TEXT = kControlTypeText;
inline constexpr UINT16 CONTROL_TYPE_DATE = kControlTypeDate;
inline constexpr UINT16 CONTROL_TYPE_TIME = kControlTypeTime;
inline constexpr UINT16 CONTROL_TYPE_POPUPSEL = kControlTypeOneOf;
inline constexpr UINT16 CONTROL_TYPE_MEMO = kControlTypeSubtitle;
inline constexpr UINT16 CONTROL_TYPE_INCONSISTENT = kControlTypeInconsistentIf;
inline constexpr UINT16 CONTROL_TYPE_CHECKBOX = kControlTypeCheckbox;
inline constexpr UINT16 CONTROL_TYPE_NUMERIC = kControlTypeNumeric;
inline constexpr UINT16 CONTROL_TYPE_PASSWORD = kControlTypePassword;
inline constexpr UINT16 CONTROL_TYPE_MENU = kControlTypeMenuBar;
inline constexpr UINT16 CONTROL_TYPE_ORDERED_LIST = kControlTypeOrderedList;
inline constexpr UINT16 CONTROL_TYPE_STRING = kControlTypeString;
inline constexpr UINT16 CONTROL_TYPE_NOSUBMIT = kControlTypeNoSubmitIf;
inline constexpr UINT16 CONTROL_TYPE_ACTION = kControlTypeAction;
inline constexpr UINT16 CONTROL_TYPE_RESET = kControlTypeResetButton;

// The control-type registry: one row per control type; ControlType 0 ends the table.
struct CONTROL_CLASS_ENTRY {
  UINT64 ControlType;
  CONTROL_METHODS *Methods;  // NULL: the class is not part of this build
  UINT64 UseCallback;        // 1: install the callback below
  CONTROL_CALLBACK Callback;
  CALLBACK_DATA *Data;
};
static_assert(sizeof(CONTROL_CLASS_ENTRY) == 40);

inline constexpr UINTN kControlClassRows = 15;
extern CONTROL_CLASS_ENTRY gControlClassTable[kControlClassRows + 1];

// Walks every row of the record's control type: Create, and with UseCallback the row's callback
// with Container as its container. *Control gets the last control made. EFI_UNSUPPORTED for a
// type without a row (or whose class this build lacks); a Create failure is returned.
EFI_STATUS CreateRegisteredControl(const CONTROL_INFO *Info, VOID *Container, CONTROL_OBJECT **Control);
