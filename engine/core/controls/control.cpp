// The root class, the control base class, the change-callback protocol and the registry.
#include "engine/core/controls/control.h"

#include "engine/core/base/pool.h"
#include "engine/core/controls/memo.h"
#include "engine/core/frames/frame_callbacks.h"
#include "engine/forms/dialog_calls.h"
#include "runtime/services.h"

EFI_STATUS ReturnSuccess() {
  return EFI_SUCCESS;
}

EFI_STATUS ReturnUnsupported() {
  return EFI_UNSUPPORTED;
}

EFI_STATUS AllocateObject(CONTROL_OBJECT **Object, UINTN size) {
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  if (*Object != nullptr) return EFI_SUCCESS;
  *Object = static_cast<CONTROL_OBJECT *>(EfiLibAllocateZeroPool(size));
  return *Object == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS CreateDerived(CONTROL_OBJECT **Object, UINTN size, EFI_STATUS (*baseCreate)(CONTROL_OBJECT **),
                         CONTROL_METHODS *methods) {
  EFI_STATUS status = AllocateObject(Object, size);
  if (EFI_ERROR(status)) return status;
  status = baseCreate(Object);
  if (EFI_ERROR(status)) return status;
  (*Object)->Methods = methods;
  return EFI_SUCCESS;
}

// --- Root class ------------------------------------------------------------------------------
// The root object is only the four-word header; the cast is safe because nothing past it is
// touched by the root's slots.
EFI_STATUS RootCreate(CONTROL_OBJECT **Object) {
  const EFI_STATUS status = AllocateObject(Object, sizeof(ROOT_OBJECT));
  if (EFI_ERROR(status)) return status;
  (*Object)->Methods = &gRootMethods;
  return EFI_SUCCESS;
}

EFI_STATUS RootDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object != nullptr && FreeObject) gBS->FreePool(Object);
  return EFI_SUCCESS;
}

static EFI_STATUS RootInitialize(CONTROL_OBJECT *, VOID *) {
  return EFI_SUCCESS;
}

static EFI_STATUS RootDraw(CONTROL_OBJECT *) {
  return EFI_SUCCESS;
}

static EFI_STATUS RootHandleAction(CONTROL_OBJECT *, ACTION_OBJECT *) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS RootSetCallback(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback, VOID *Cookie) {
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  Object->Container = Container;
  Object->Callback = Callback;
  Object->Cookie = Cookie;
  return EFI_SUCCESS;
}

CONTROL_METHODS gRootMethods = {
    .Create = RootCreate,
    .Destroy = RootDestroy,
    .Initialize = RootInitialize,
    .Draw = RootDraw,
    .HandleAction = RootHandleAction,
    .SetCallback = RootSetCallback,
};

EFI_STATUS CreateOnRoot(CONTROL_OBJECT **Object, UINTN size, CONTROL_METHODS *methods) {
  const bool allocated = Object != nullptr && *Object == nullptr;
  EFI_STATUS status = AllocateObject(Object, size);
  if (EFI_ERROR(status)) return status;
  status = RootCreate(Object);
  if (EFI_ERROR(status)) {
    if (allocated) FreePoolAndNull(reinterpret_cast<VOID **>(Object));
    return status;
  }
  if (Object == nullptr || *Object == nullptr) return EFI_OUT_OF_RESOURCES;
  (*Object)->Methods = methods;
  return EFI_SUCCESS;
}

// --- Control base class ----------------------------------------------------------------------
EFI_STATUS ControlCreate(CONTROL_OBJECT **Object) {
  return CreateDerived(Object, sizeof(CONTROL_OBJECT), RootCreate, &gControlMethods);
}

EFI_STATUS ControlDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  return RootDestroy(Object, FreeObject);
}

// Copies the record's header only for a record that is meant to become a control.
EFI_STATUS ControlInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  const auto *info = static_cast<const CONTROL_INFO *>(Data);
  if (Object == nullptr || info == nullptr) return EFI_UNSUPPORTED;
  RootInitialize(Object, Data);
  if (info->HiiHandle == nullptr || (info->Flags & kControlFlagCreatable) == 0) return EFI_UNSUPPORTED;
  Object->ControlInfo = *info;
  return EFI_SUCCESS;
}

EFI_STATUS ControlSetPosition(CONTROL_OBJECT *Object, UINT16 Left, UINT16 Top) {
  Object->Left = Left;
  Object->Top = Top;
  return EFI_SUCCESS;
}

EFI_STATUS ControlSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height) {
  Object->Width = Width;
  Object->Height = Height;
  return EFI_SUCCESS;
}

// A zero argument keeps that colour.
EFI_STATUS ControlSetAttributes(CONTROL_OBJECT *Object, UINT8 Foreground, UINT8 Background) {
  if (Foreground != 0) Object->Foreground = Foreground;
  if (Background != 0) Object->Background = Background;
  return EFI_SUCCESS;
}

// A question that stands for one row per position (boot priorities, the language) needs the rows the
// graphical pages make of it; shown as it is, its one template option would be written into the order.
UINTN ControlConditionResult(CONTROL_OBJECT *Object) {
  auto evaluate = &EvaluateControlCondition;
  if (evaluate == nullptr || Object->ControlInfo.ConditionOpcode == nullptr) return 0;
  SPECIAL_CONTROL_INFO *special = nullptr;
  auto specialValue = &GetSpecialControlValue;
  if (specialValue != nullptr && specialValue(&Object->ControlInfo, &special) == kPerPositionValue) {
    return kConditionSuppressed;
  }
  return evaluate(&Object->ControlInfo);
}

EFI_STATUS ControlSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  if (Focus && ControlConditionResult(Object) != 0) return EFI_UNSUPPORTED;
  Object->HasFocus = Focus ? 1 : 0;
  return EFI_SUCCESS;
}

EFI_STATUS ControlTakeFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  Object->HasFocus = Focus ? 1 : 0;
  return EFI_SUCCESS;
}

static EFI_STATUS ControlDraw(CONTROL_OBJECT *) {
  return EFI_SUCCESS;
}

static EFI_STATUS ControlSetFocusRefused(CONTROL_OBJECT *, BOOLEAN) {
  return EFI_UNSUPPORTED;
}

CONTROL_METHODS gControlMethods = {
    .Create = ControlCreate,
    .Destroy = ControlDestroy,
    .Initialize = ControlInitialize,
    .Draw = ControlDraw,
    .HandleAction = RootHandleAction,
    .SetCallback = RootSetCallback,
    .SetFocus = ControlSetFocusRefused,
    .SetPosition = ControlSetPosition,
    .SetDimensions = ControlSetDimensions,
    .SetAttributes = ControlSetAttributes,
};

// --- Calls through the table -----------------------------------------------------------------
#define VORN_CALL_SLOT(slot, ...)                                                            \
  if (Object == nullptr || Object->Methods == nullptr || Object->Methods->slot == nullptr) { \
    return EFI_UNSUPPORTED;                                                                  \
  }                                                                                          \
  return Object->Methods->slot(__VA_ARGS__)

EFI_STATUS CallDestroy(CONTROL_OBJECT *Object, BOOLEAN FreeObject) {
  if (Object == nullptr) return EFI_SUCCESS;
  VORN_CALL_SLOT(Destroy, Object, FreeObject);
}
EFI_STATUS CallInitialize(CONTROL_OBJECT *Object, VOID *Data) {
  VORN_CALL_SLOT(Initialize, Object, Data);
}
EFI_STATUS CallDraw(CONTROL_OBJECT *Object) {
  VORN_CALL_SLOT(Draw, Object);
}
EFI_STATUS CallHandleAction(CONTROL_OBJECT *Object, ACTION_OBJECT *Action) {
  VORN_CALL_SLOT(HandleAction, Object, Action);
}
EFI_STATUS CallSetCallback(CONTROL_OBJECT *Object, VOID *Container, CONTROL_CALLBACK Callback, VOID *Cookie) {
  VORN_CALL_SLOT(SetCallback, Object, Container, Callback, Cookie);
}
EFI_STATUS CallSetFocus(CONTROL_OBJECT *Object, BOOLEAN Focus) {
  VORN_CALL_SLOT(SetFocus, Object, Focus);
}
EFI_STATUS CallSetPosition(CONTROL_OBJECT *Object, UINT16 Left, UINT16 Top) {
  VORN_CALL_SLOT(SetPosition, Object, Left, Top);
}
EFI_STATUS CallSetDimensions(CONTROL_OBJECT *Object, UINT16 Width, UINT16 Height) {
  VORN_CALL_SLOT(SetDimensions, Object, Width, Height);
}
EFI_STATUS CallSetAttributes(CONTROL_OBJECT *Object, UINT8 Foreground, UINT8 Background) {
  VORN_CALL_SLOT(SetAttributes, Object, Foreground, Background);
}
EFI_STATUS CallGetControlHeight(CONTROL_OBJECT *Object, VOID *Frame, UINT16 *Height) {
  VORN_CALL_SLOT(GetControlHeight, Object, Frame, Height);
}
EFI_STATUS CallExtra(CONTROL_OBJECT *Object, UINTN Argument) {
  VORN_CALL_SLOT(Extra, Object, Argument);
}
#undef VORN_CALL_SLOT

void DestroyControl(CONTROL_OBJECT **Object) {
  if (Object == nullptr || *Object == nullptr) return;
  CallDestroy(*Object, TRUE);
  *Object = nullptr;
}

// --- Change callbacks ------------------------------------------------------------------------
CALLBACK_PAGE_DATA gGoToPageData = {{kCallbackGoToPage, kCallbackPageSize}, 0};
CALLBACK_PAGE_DATA gSwitchTabData = {{kCallbackSwitchTab, kCallbackPageSize}, 0};
CALLBACK_VALUE_DATA gValueChangedData = {{kCallbackValueChanged, kCallbackValueSize}, 0, 0, 0, nullptr};
CALLBACK_PASSWORD_DATA gPasswordChangedData = {{{kCallbackPasswordChanged, kCallbackPasswordSize}, 0, 0, 0, nullptr},
                                               0};

EFI_STATUS CommitControlValue(CONTROL_OBJECT *Object, CALLBACK_VALUE_DATA *Record, UINT32 Offset, UINT32 Width,
                              VOID *Value) {
  if (Object == nullptr || Record == nullptr) return EFI_INVALID_PARAMETER;
  Record->VarIndex = Object->ControlInfo.VarIndex;
  Record->Offset = Offset;
  Record->Width = Width;
  Record->Value = Value;
  auto keepOld = &SaveValueForCallback;
  if (keepOld != nullptr) keepOld(&Object->ControlInfo);
  if (Object->Callback != nullptr) Object->Callback(Object->Container, Object, Record);
  auto driverCallback = &InvokeControlCallback;
  if ((Object->ControlInfo.Flags & kControlFlagInteractive) == 0 || driverCallback == nullptr) return EFI_SUCCESS;
  return driverCallback(&Object->ControlInfo, Object->ControlInfo.QuestionId, 0, kCallbackActionChanging);
}

// --- Registry --------------------------------------------------------------------------------
// The classes of the question pages; a build without them has no row to create.
#define VORN_OPTIONAL_CLASS extern CONTROL_METHODS
VORN_OPTIONAL_CLASS gMenuBarMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gSubmenuMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gLabelMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gTextControlMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gStringControlMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gDateMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gTimeMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gPopupSelectionMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gNumericMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gOrderedListMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gPasswordControlMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gActionButtonMethods __attribute__((weak));
VORN_OPTIONAL_CLASS gResetButtonMethods __attribute__((weak));
#undef VORN_OPTIONAL_CLASS

static void EmptyControlCallback(VOID *, VOID *, VOID *) {}

CONTROL_CLASS_ENTRY gControlClassTable[kControlClassRows + 1] = {
    {CONTROL_TYPE_MENU, &gMenuBarMethods, 1, FrameSwitchTabCallback, &gSwitchTabData},
    {CONTROL_TYPE_SUBMENU, &gSubmenuMethods, 1, FrameGoToPageCallback, &gGoToPageData},
    {CONTROL_TYPE_LABEL, &gLabelMethods, 1, EmptyControlCallback, nullptr},
    {CONTROL_TYPE_TEXT, &gTextControlMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_STRING, &gStringControlMethods, 1, FrameValueChangedCallback, &gValueChangedData},
    {CONTROL_TYPE_DATE, &gDateMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_TIME, &gTimeMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_POPUPSEL, &gPopupSelectionMethods, 1, FrameValueChangedCallback, &gValueChangedData},
    {CONTROL_TYPE_CHECKBOX, &gPopupSelectionMethods, 1, FrameValueChangedCallback, &gValueChangedData},
    {CONTROL_TYPE_MEMO, &gMemoMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_NUMERIC, &gNumericMethods, 1, FrameValueChangedCallback, &gValueChangedData},
    {CONTROL_TYPE_ORDERED_LIST, &gOrderedListMethods, 1, FrameValueChangedCallback, &gValueChangedData},
    {CONTROL_TYPE_PASSWORD, &gPasswordControlMethods, 1, FramePasswordChangedCallback, &gPasswordChangedData},
    {CONTROL_TYPE_ACTION, &gActionButtonMethods, 1, EmptyControlCallback, nullptr},
    {CONTROL_TYPE_RESET, &gResetButtonMethods, 1, EmptyControlCallback, nullptr},
    {0, nullptr, 0, nullptr, nullptr},
};

// The walk goes on past a match, as the table allows a type more than once.
EFI_STATUS CreateRegisteredControl(const CONTROL_INFO *Info, VOID *Container, CONTROL_OBJECT **Control) {
  if (Info == nullptr || Control == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS result = EFI_UNSUPPORTED;
  for (const CONTROL_CLASS_ENTRY *row = gControlClassTable; row->ControlType != 0; ++row) {
    if (row->ControlType != Info->ControlType || row->Methods == nullptr || row->Methods->Create == nullptr) continue;
    CONTROL_OBJECT *made = nullptr;
    result = row->Methods->Create(&made);
    if (EFI_ERROR(result)) return result;
    if (row->UseCallback == 1 && row->Callback != nullptr) CallSetCallback(made, Container, row->Callback, row->Data);
    *Control = made;
  }
  return result;
}
