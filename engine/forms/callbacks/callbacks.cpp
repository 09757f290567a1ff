#include "engine/forms/callbacks/callbacks.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/core/password/password_encoding.h"
#include "engine/core/screen/text_utils.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/expression/ifr_reader.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "engine/forms/storage/storage.h"
#include "frontend.h"
#include "frontend_confirm.h"
#include "runtime/abort.h"

BOOLEAN gInDriverCallback = FALSE;
BOOLEAN gCallbackNesting = FALSE;
EFI_BROWSER_ACTION gCurrentBrowserAction = 0;
UINT16 gOrderedListEntryCount = 0;

namespace {

constexpr UINTN kNumericFlagsOffset = 13;
constexpr UINTN kActionConfigOffset = 13;
constexpr UINTN kValueAreaSize = sizeof(EFI_IFR_TYPE_VALUE);

struct CallbackContext {
  EFI_HII_HANDLE HiiHandle;
  UINT32 VarIndex;
};

// Callbacks seldom nest more than a few deep, so the first contexts never need pool; deeper nesting grows into pool.
constexpr UINTN kInlineContexts = 8;
CallbackContext gInlineContexts[kInlineContexts];
CallbackContext *gContexts = gInlineContexts;
UINTN gContextDepth = 0;
UINTN gContextCapacity = kInlineContexts;

// The question's cached bytes as they were before the control wrote the new value.
UINT8 *gPendingOldValue = nullptr;
UINTN gPendingOldSize = 0;
// A new PASSWORD or STRING value typed by the user.
UINT8 *gPendingNewString = nullptr;
UINTN gPendingNewStringSize = 0;

// Typed passwords never stay in freed memory.
void ZeroAndFree(UINT8 **buffer, UINTN *size) {
  if (*buffer != nullptr) std::memset(*buffer, 0, *size);
  FreePoolAndNull(buffer);
  *size = 0;
}

void FreePendingValues() {
  ZeroAndFree(&gPendingOldValue, &gPendingOldSize);
  ZeroAndFree(&gPendingNewString, &gPendingNewStringSize);
}

bool MapAction(UINTN action, EFI_BROWSER_ACTION *mapped) {
  switch (action) {
    case kCallbackChanging:
      *mapped = EFI_BROWSER_ACTION_CHANGING;
      return true;
    case kCallbackRetrieve:
      *mapped = EFI_BROWSER_ACTION_RETRIEVE;
      return true;
    case kCallbackFormOpen:
      *mapped = EFI_BROWSER_ACTION_FORM_OPEN;
      return true;
    case kCallbackFormClose:
      *mapped = EFI_BROWSER_ACTION_FORM_CLOSE;
      return true;
    case kCallbackDefaultStandard:
      *mapped = EFI_BROWSER_ACTION_DEFAULT_STANDARD;
      return true;
    case kCallbackDefaultManufacturing:
      *mapped = EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING;
      return true;
    default:
      return false;
  }
}

bool IsTextQuestion(UINT8 op) {
  return op == EFI_IFR_PASSWORD_OP || op == EFI_IFR_STRING_OP;
}

// Bytes the question's value takes; an ORDERED_LIST's are its entries as the list control counted them.
UINTN ValueWidth(CONTROL_INFO *control) {
  const UINT8 *opcode = control->QuestionOpcode;
  if (IfrOpCode(opcode) == EFI_IFR_ORDERED_LIST_OP) {
    UINT8 type = 0;
    UINT16 entryWidth = 0;
    GetOrderedListEntryWidth(control, &type, &entryWidth);
    return static_cast<UINTN>(entryWidth) * gOrderedListEntryCount;
  }
  return GetIfrStorageWidth(opcode);
}

bool SendsChanged(UINT8 op) {
  switch (op) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      return true;
    default:
      return false;
  }
}

// The value type and value the driver is given for the question, from its bytes.
bool MakeCallbackValue(CONTROL_INFO *control, const UINT8 *bytes, UINTN width, UINT8 *type, EFI_IFR_TYPE_VALUE *value) {
  const UINT8 *opcode = control->QuestionOpcode;
  std::memset(value, 0, sizeof(*value));
  const UINTN copy = width < kValueAreaSize ? width : kValueAreaSize;
  switch (IfrOpCode(opcode)) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
      *type = IfrU8(opcode, kNumericFlagsOffset) & EFI_IFR_NUMERIC_SIZE;
      break;
    case EFI_IFR_CHECKBOX_OP:
      *type = EFI_IFR_TYPE_BOOLEAN;
      break;
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_STRING_OP: {
      *type = EFI_IFR_TYPE_STRING;
      const UINT16 token = AddStringAllLanguages(control->HiiHandle, reinterpret_cast<const CHAR16 *>(bytes));
      value->string = token == kHiiStringFailed ? 0 : token;
      return true;
    }
    case EFI_IFR_ACTION_OP:
      *type = EFI_IFR_TYPE_OTHER;
      value->string = IfrU16(opcode, kActionConfigOffset);
      return true;
    case EFI_IFR_REF_OP:
      *type = EFI_IFR_TYPE_REF;
      return true;
    case EFI_IFR_DATE_OP:
      *type = EFI_IFR_TYPE_DATE;
      break;
    case EFI_IFR_TIME_OP:
      *type = EFI_IFR_TYPE_TIME;
      break;
    case EFI_IFR_ORDERED_LIST_OP:
      *type = EFI_IFR_TYPE_BUFFER;
      break;
    default:
      return false;
  }
  if (bytes != nullptr && copy != 0) std::memcpy(value, bytes, copy);
  return true;
}

// After the callback: the value the driver left goes into the cache.
EFI_STATUS WriteBackValue(CONTROL_INFO *control, const EFI_IFR_TYPE_VALUE *value, UINTN width, UINT16 offset,
                          bool hadNewString) {
  const UINT8 op = IfrOpCode(control->QuestionOpcode);
  if (!IsTextQuestion(op)) {
    if (width == 0) return EFI_SUCCESS;
    UINT8 bytes[kValueAreaSize] = {};
    std::memcpy(bytes, value, sizeof(bytes));
    return SetCachedValue(control->VarIndex, offset, width < kValueAreaSize ? width : kValueAreaSize, bytes);
  }
  // An engine password is stored encoded. Only a password typed now is encoded: what RETRIEVE or FORM_CLOSE hand
  // back is the stored record, encoded already.
  const bool enginePassword = op == EFI_IFR_PASSWORD_OP && IsEnginePasswordControl(control);
  if (enginePassword && !hadNewString) return EFI_SUCCESS;
  if (width == 0) return EFI_SUCCESS;
  auto *text = static_cast<UINT8 *>(EfiLibAllocateZeroPool(width + sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  CHAR16 *stored = HiiGetString(control->HiiHandle, value->string, nullptr);
  if (stored != nullptr) {
    const UINTN bytes = StrLen(stored) * sizeof(CHAR16);
    std::memcpy(text, stored, bytes < width ? bytes : width);
    ZeroAndFreeString(&stored);
  }
  EFI_STATUS status;
  if (enginePassword) {
    CHAR16 *encoded = EncodePassword(reinterpret_cast<CHAR16 *>(text), width);
    status = encoded != nullptr ? SetCachedValue(control->VarIndex, offset, width, encoded) : EFI_OUT_OF_RESOURCES;
    if (encoded != nullptr && encoded != reinterpret_cast<CHAR16 *>(text)) {
      std::memset(encoded, 0, width);
      FreePoolAndNull(&encoded);
    }
  } else {
    status = SetCachedValue(control->VarIndex, offset, width, text);
  }
  std::memset(text, 0, width + sizeof(CHAR16));
  FreePoolAndNull(&text);
  return status;
}

template <typename F>
void ForEachControl(UINT32 pageIndex, F &&visit) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageIndex, &count))) return;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, i, &control)) || control == nullptr) continue;
    visit(control);
  }
}

}  // namespace

void PushCallbackContext(EFI_HII_HANDLE HiiHandle, UINT32 VarIndex) {
  if (HiiHandle == nullptr) {
    PopCallbackContext();
    return;
  }
  if (gContextDepth == gContextCapacity) {
    const UINTN capacity = 2 * gContextCapacity;
    auto *grown = static_cast<CallbackContext *>(EfiLibAllocateZeroPool(capacity * sizeof(CallbackContext)));
    // The stack is bookkeeping: without room the driver would see another driver's variable.
    if (grown == nullptr) VornAbort("forms: no pool for the callback context stack");
    std::memcpy(grown, gContexts, gContextDepth * sizeof(CallbackContext));
    if (gContexts != gInlineContexts) FreePoolAndNull(&gContexts);
    gContexts = grown;
    gContextCapacity = capacity;
  }
  gContexts[gContextDepth++] = CallbackContext{HiiHandle, VarIndex};
}

void PopCallbackContext() {
  if (gContextDepth > 0) --gContextDepth;
}

BOOLEAN GetCallbackContext(EFI_HII_HANDLE *HiiHandle, UINT32 *VarIndex) {
  if (gContextDepth == 0) return FALSE;
  if (HiiHandle != nullptr) *HiiHandle = gContexts[gContextDepth - 1].HiiHandle;
  if (VarIndex != nullptr) *VarIndex = gContexts[gContextDepth - 1].VarIndex;
  return TRUE;
}

EFI_STATUS CallConfigAccessCallback(EFI_HII_HANDLE HiiHandle, UINT16 QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                    EFI_BROWSER_ACTION Action) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
  EFI_STATUS status = FindConfigAccess(HiiHandle, &access);
  if (EFI_ERROR(status)) return status;

  const BOOLEAN wasNested = gCallbackNesting;
  const BOOLEAN wasInCallback = gInDriverCallback;
  const EFI_BROWSER_ACTION previousAction = gCurrentBrowserAction;
  gCallbackNesting = TRUE;
  gInDriverCallback = TRUE;
  gCurrentBrowserAction = Action;
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  status = access->Callback(access, Action, QuestionId, Type, Value, &request);
  gCurrentBrowserAction = previousAction;
  gInDriverCallback = wasInCallback;
  gCallbackNesting = wasNested;
  if (EFI_ERROR(status)) return status;

  // Formsets the driver added or removed are taken in now; before the first merge there is nothing to take in.
  const EFI_STATUS flushed = FlushDynamicPageChanges();
  if (EFI_ERROR(flushed) && flushed != EFI_UNSUPPORTED) status = flushed;
  if (request != EFI_BROWSER_ACTION_REQUEST_NONE) status = DispatchActionRequest(request);
  return status;
}

EFI_STATUS DispatchActionRequest(EFI_BROWSER_ACTION_REQUEST ActionRequest) {
  switch (ActionRequest) {
    case EFI_BROWSER_ACTION_REQUEST_RESET:
      ConfirmResetWithoutSaving();
      break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT:
      ConfirmSaveAndExit();
      break;
    case EFI_BROWSER_ACTION_REQUEST_EXIT:
      ConfirmExitWithoutSaving();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
      SubmitForm(gCurrentPageIndex);
      CloseCurrentForm();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
      gFormDiscardFlag = TRUE;
      DiscardForm(gCurrentPageIndex);
      CloseCurrentForm();
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY:
      SubmitForm(gCurrentPageIndex);
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD:
      gFormDiscardFlag = TRUE;
      DiscardForm(gCurrentPageIndex);
      break;
    default:
      break;
  }
  ClearVisitedPages();
  return EFI_SUCCESS;
}

EFI_STATUS InvokeControlCallback(CONTROL_INFO *Control, UINT16 QuestionId, UINTN /*Reserved*/, UINTN Action) {
  EFI_BROWSER_ACTION action = 0;
  if (!MapAction(Action, &action)) return EFI_UNSUPPORTED;
  if (Control == nullptr) return EFI_INVALID_PARAMETER;
  if (Control->HiiHandle == EngineControlHandle()) return EFI_SUCCESS;
  const UINT8 *opcode = Control->QuestionOpcode;
  if (opcode == nullptr) return EFI_SUCCESS;
  const UINT8 op = IfrOpCode(opcode);
  const bool formOpen = Action == kCallbackFormOpen;
  const bool noValue = formOpen || op == EFI_IFR_REF_OP || op == EFI_IFR_ACTION_OP;
  const bool hadNewString = gPendingNewString != nullptr;

  UINT16 offset = 0;
  UINTN width = 0;
  UINT8 *bytes = nullptr;
  UINTN bytesSize = 0;
  if (!noValue) {
    offset = GetIfrStorageOffset(opcode, Control);
    width = ValueWidth(Control);
    bytesSize = width + (IsTextQuestion(op) ? sizeof(CHAR16) : 0);
    bytes = static_cast<UINT8 *>(EfiLibAllocateZeroPool(bytesSize == 0 ? 1 : bytesSize));
    if (bytes == nullptr) {
      FreePendingValues();
      return EFI_OUT_OF_RESOURCES;
    }
    if (op == EFI_IFR_PASSWORD_OP && hadNewString) {
      std::memcpy(bytes, gPendingNewString, gPendingNewStringSize < width ? gPendingNewStringSize : width);
    } else if (width != 0) {
      GetCachedValue(Control->VarIndex, offset, width, bytes);
    }
    // The cache holds the old value while the driver decides.
    if (gPendingOldValue != nullptr && width != 0) {
      SetCachedValue(Control->VarIndex, offset, gPendingOldSize < width ? gPendingOldSize : width, gPendingOldValue);
    }
  }

  UINT8 type = EFI_IFR_TYPE_UNDEFINED;
  EFI_IFR_TYPE_VALUE value{};
  if (!formOpen && !MakeCallbackValue(Control, bytes, width, &type, &value)) {
    ZeroAndFree(&bytes, &bytesSize);
    FreePendingValues();
    return EFI_SUCCESS;
  }
  // The string the typed text was handed over in; the driver may answer with another id.
  const EFI_STRING_ID handedString = IsTextQuestion(op) && !formOpen ? value.string : 0;

  PushCallbackContext(Control->HiiHandle, Control->VarIndex);
  gFormDiscardFlag = FALSE;
  EFI_STATUS status = CallConfigAccessCallback(Control->HiiHandle, QuestionId, type, &value, action);
  PopCallbackContext();

  // What the driver left is written back, unless nothing was read (FORM_OPEN, REF, ACTION) or it asked for a discard.
  if (Control->ControlType != kControlTypeRef && (status == EFI_SUCCESS || status == EFI_NOT_FOUND) && !noValue &&
      !gFormDiscardFlag) {
    const EFI_STATUS written = WriteBackValue(Control, &value, width, offset, hadNewString);
    if (EFI_ERROR(written)) status = written;
  }
  if (Action == kCallbackChanging && status == EFI_SUCCESS && SendsChanged(op)) {
    PushCallbackContext(Control->HiiHandle, Control->VarIndex);
    CallConfigAccessCallback(Control->HiiHandle, QuestionId, type, &value, EFI_BROWSER_ACTION_CHANGED);
    PopCallbackContext();
  }
  if (handedString != 0) ClearStringInAllLanguages(Control->HiiHandle, handedString);
  ZeroAndFree(&bytes, &bytesSize);
  FreePendingValues();
  return status;
}

EFI_STATUS InvokeActionCallback(CONTROL_INFO *Control, UINT16 QuestionId) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr) return EFI_INVALID_PARAMETER;
  if (Control->HiiHandle == EngineControlHandle()) return EFI_SUCCESS;
  EFI_IFR_TYPE_VALUE value{};
  value.string = IfrU16(Control->QuestionOpcode, kIfrPromptOffset);
  PushCallbackContext(Control->HiiHandle, Control->VarIndex);
  const EFI_STATUS status =
      CallConfigAccessCallback(Control->HiiHandle, QuestionId, EFI_IFR_TYPE_OTHER, &value, EFI_BROWSER_ACTION_CHANGING);
  PopCallbackContext();
  return status;
}

void SaveValueForCallback(const CONTROL_INFO *Control) {
  ZeroAndFree(&gPendingOldValue, &gPendingOldSize);
  if (Control == nullptr || (Control->Flags & kControlFlagInteractive) == 0 || Control->QuestionOpcode == nullptr) {
    return;
  }
  auto *control = const_cast<CONTROL_INFO *>(Control);
  const UINTN width = ValueWidth(control);
  if (width == 0) return;
  gPendingOldValue = static_cast<UINT8 *>(EfiLibAllocateZeroPool(width));
  if (gPendingOldValue == nullptr) return;
  gPendingOldSize = width;
  GetCachedValue(Control->VarIndex, GetIfrStorageOffset(Control->QuestionOpcode, Control), width, gPendingOldValue);
}

void SaveStringForCallback(const CONTROL_INFO *Control, const CHAR16 *String) {
  ZeroAndFree(&gPendingNewString, &gPendingNewStringSize);
  if (Control == nullptr || (Control->Flags & kControlFlagInteractive) == 0 || Control->QuestionOpcode == nullptr ||
      String == nullptr) {
    return;
  }
  const UINTN width = GetIfrStorageWidth(Control->QuestionOpcode);
  if (width == 0) return;
  gPendingNewString = static_cast<UINT8 *>(EfiLibAllocateZeroPool(width));
  if (gPendingNewString == nullptr) return;
  gPendingNewStringSize = width;
  const UINTN bytes = StrLen(String) * sizeof(CHAR16);
  std::memcpy(gPendingNewString, String, bytes < width ? bytes : width);
}

EFI_STATUS InvokeAllControlCallbacks(UINTN Action) {
  const BOOLEAN wasInCallback = gInDriverCallback;
  gInDriverCallback = TRUE;
  const UINT32 pages = GetPageCount();
  for (UINT32 page = 0; page < pages; ++page) {
    PAGE_INFO *info = nullptr;
    if (EFI_ERROR(GetPageInfo(page, &info)) || !PageHasFormSet(info)) continue;
    ForEachControl(page, [Action](CONTROL_INFO *control) {
      if ((control->Flags & kControlFlagInteractive) != 0) {
        InvokeControlCallback(control, control->QuestionId, 0, Action);
      }
    });
  }
  gInDriverCallback = wasInCallback;
  return EFI_SUCCESS;
}

// A driver may use BrowserCallback only while one of the two flags is set.
BOOLEAN IsDriverCallbackInProgress() {
  return gInDriverCallback || gCallbackNesting ? TRUE : FALSE;
}

void ReleaseCallbackState() {
  FreePendingValues();
  if (gContexts != gInlineContexts) FreePoolAndNull(&gContexts);
  gContexts = gInlineContexts;
  gContextDepth = 0;
  gContextCapacity = kInlineContexts;
  gInDriverCallback = FALSE;
  gCallbackNesting = FALSE;
  gCurrentBrowserAction = 0;
  gOrderedListEntryCount = 0;
}
