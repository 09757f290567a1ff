#include "engine/forms/conditions/conditions.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/engine_globals.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/expression/expression.h"
#include "engine/forms/expression/ifr_reader.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/question.h"
#include "engine/forms/text_page.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"
#include "uefi/device_path_to_text.h"

namespace {

// Condition levels open between the outermost condition and the question. Nesting this deep is not found in
// real formsets; a deeper one stops the walk, and the levels met so far decide.
constexpr UINTN kMaxConditionLevels = 64;
constexpr UINTN kCheckErrorOffset = 2;
constexpr UINTN kDefaultTypeOffset = 4;
constexpr UINTN kMaxDefaultBytes = 8;

struct RefreshRegistration {
  EFI_EVENT Event;
  CONTROL_INFO *Copy;  // the notify function's context
};

RefreshRegistration *gRefreshRegistrations = nullptr;
UINTN gRefreshCount = 0;
UINTN gRefreshCapacity = 0;
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *gDevicePathToText = nullptr;

UINTN WidthOfDefaultType(UINT8 type) {
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_16:
      return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32:
      return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64:
      return 8;
    case EFI_IFR_TYPE_TIME:
      return sizeof(EFI_HII_TIME);
    case EFI_IFR_TYPE_DATE:
      return sizeof(EFI_HII_DATE);
    default:
      return 1;
  }
}

UINT8 CandidateOf(UINT8 op) {
  switch (op) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
      return COND_SUPPRESS;
    case EFI_IFR_GRAY_OUT_IF_OP:
      return COND_GRAYOUT;
    case EFI_IFR_INCONSISTENT_IF_OP:
      return COND_INCONSISTENT;
    case EFI_IFR_NO_SUBMIT_IF_OP:
      return COND_NOSUBMIT;
    default:
      return COND_NONE;
  }
}

struct ConditionValue {
  bool Holds;    // the expression evaluated to TRUE
  bool Failed;   // it could not be evaluated: FALSE, and its whole scope is passed over
  UINTN Length;  // to the first opcode behind the expression
};

ConditionValue EvaluateCondition(const CONTROL_INFO *control, const UINT8 *condition) {
  CONTROL_INFO request;
  std::memcpy(&request, control, sizeof(request));
  request.ConditionOpcode = const_cast<UINT8 *>(condition);
  request.ControlType = 0;  // the condition, not a rule
  IFR_VALUE value;
  UINTN length = 0;
  if (EFI_ERROR(EvaluateExpression(&request, &value, &length)) || length == 0) {
    return ConditionValue{false, true, SkipConditionScope(condition)};
  }
  return ConditionValue{value.Type == EFI_IFR_TYPE_BOOLEAN && ValueNumber(value) != 0, false, length};
}

// Before a condition is judged: the READ, WRITE and VALUE expressions in the scope of a question of a
// standard-map form.
void RunMapExpressions(const CONTROL_INFO *control) {
  const UINT8 *question = control->QuestionOpcode;
  const UINTN length = IfrScopeLength(question);
  if (length == 0 || !IfrOpensScope(question)) return;
  const UINT8 *stop = question + length;
  for (const UINT8 *at = question + IfrLength(question); at < stop; at += IfrLength(at)) {
    IFR_VALUE value;
    switch (IfrOpCode(at)) {
      case EFI_IFR_READ_OP:
        EvaluateMapExpression(at, control, &value);
        if (value.Type != kMapValueUndefined)
          SetQuestionValue(control->QuestionId, control->PageIndex, ValueNumber(value));
        break;
      case EFI_IFR_WRITE_OP:
        EvaluateMapExpression(at, control, &value);
        break;
      case EFI_IFR_DEFAULT_OP: {
        const UINT8 *next = at + IfrLength(at);
        if (next < stop && IfrOpCode(next) == EFI_IFR_VALUE_OP) {
          CONTROL_INFO request;
          std::memcpy(&request, control, sizeof(request));
          request.ConditionOpcode = const_cast<UINT8 *>(next);
          request.ControlType = 0;
          UINTN valueLength = 0;
          EvaluateExpression(&request, &value, &valueLength);
        }
        break;
      }
      default:
        break;
    }
  }
}

// Steps 4 and 5: walks from the outermost condition to the question, one level per condition scope, and folds
// the levels from the innermost outwards.
UINT8 WalkConditions(const CONTROL_INFO *control, const ConditionValue &outermost) {
  const UINT8 *start = control->ConditionOpcode;
  UINT8 levels[kMaxConditionLevels];
  UINTN depth = 0;
  const UINT8 *at = start;
  while (IfrIsOpcode(at) && at != control->QuestionOpcode) {
    const UINT8 op = IfrOpCode(at);
    if (IsIfrConditionOpcode(op)) {
      const ConditionValue value = at == start ? outermost : EvaluateCondition(control, at);
      if (value.Failed) {
        // Passed over as a whole; the outermost one takes the walk past everything it holds.
        if (at == start || value.Length == 0) break;
        at += value.Length;
        continue;
      }
      if (IfrOpensScope(at)) {
        if (depth == kMaxConditionLevels) break;
        levels[depth++] = value.Holds ? CandidateOf(op) : COND_NONE;
      }
      if (op == EFI_IFR_INCONSISTENT_IF_OP || op == EFI_IFR_NO_SUBMIT_IF_OP) break;
      at += value.Length;
    } else if (op == EFI_IFR_FORM_OP || op == EFI_IFR_FORM_MAP_OP) {
      if (depth == kMaxConditionLevels) break;
      levels[depth++] = COND_NONE;
      at += IfrLength(at);
    } else if (op == EFI_IFR_END_OP) {
      if (depth > 0) --depth;
      if (depth == 0) break;  // the outermost condition closed without holding the question
      at += IfrLength(at);
    } else {
      const UINTN length = IfrScopeLength(at);
      if (length == 0) break;
      at += length;
    }
  }

  UINT8 result = COND_NONE;
  for (UINTN i = depth; i > 0; --i) {
    const UINT8 level = levels[i - 1];
    if (result == COND_SUPPRESS) break;
    if (result == COND_GRAYOUT) {
      if (level != COND_NONE) result = level;
    } else {
      result = level;
    }
  }
  return result;
}

UINT8 ApplyAccessLevel(const CONTROL_INFO *control, UINT8 result) {
  const UINT32 level = ControlAccessLevel(control->Flags);
  if (level == 0) return result;
  if (gLoginLevel == kLoginUser) {
    if (level == kAccessLevelGrayed) return COND_GRAYOUT;
    if (level == kAccessLevelHidden) return COND_SUPPRESS;
  }
  return COND_NONE;
}

// The check opcode of a check control: its condition, or the first check inside that condition's scope.
const UINT8 *CheckOpcode(const CONTROL_INFO *control, UINT8 checkOp) {
  const UINT8 *condition = control->ConditionOpcode;
  const UINTN length = IfrScopeLength(condition);
  for (const UINT8 *at = condition; length != 0 && at < condition + length; at += IfrLength(at)) {
    if (IfrOpCode(at) == checkOp) return at;
  }
  return nullptr;
}

BOOLEAN ShowCheckFailure(const CONTROL_INFO *control, UINT8 checkOp, UINT16 titleToken) {
  POST_MANAGER_PROTOCOL *postManager = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gPostManagerProtocolGuid, nullptr, reinterpret_cast<VOID **>(&postManager))) ||
      postManager == nullptr) {
    return FALSE;
  }
  const UINT8 *check = CheckOpcode(control, checkOp);
  CHAR16 *title = HiiGetString(kEngineHiiHandleValue, titleToken, nullptr);
  CHAR16 *message =
      check != nullptr ? HiiGetString(control->HiiHandle, IfrU16(check, kCheckErrorOffset), nullptr) : nullptr;
  UINT8 answer = 0;
  postManager->ShowMessageBox(title != nullptr ? title : const_cast<CHAR16 *>(u""),
                              message != nullptr ? message : const_cast<CHAR16 *>(u""), MSGBOX_TYPE_OK, &answer);
  FreePoolAndNull(&title);
  FreePoolAndNull(&message);
  return TRUE;
}

template <typename F>
void ForEachControl(UINT32 pageIndex, F &&visit) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageIndex, &count))) return;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, i, &control)) || control == nullptr) continue;
    if (!visit(control)) return;
  }
}

// The GUID of the REFRESH_ID in the question's scope.
bool RefreshGroupOf(const CONTROL_INFO *control, EFI_GUID *group) {
  const UINT8 *question = control->QuestionOpcode;
  const UINTN length = IfrScopeLength(question);
  for (const UINT8 *at = question; length != 0 && at < question + length; at += IfrLength(at)) {
    if (IfrOpCode(at) == EFI_IFR_REFRESH_ID_OP && IfrHasField(at, 2, sizeof(EFI_GUID))) {
      std::memcpy(group, at + 2, sizeof(*group));
      return true;
    }
  }
  return false;
}

VOID EFIAPI RefreshEventNotify(EFI_EVENT /*Event*/, VOID *Context) {
  auto *copy = static_cast<CONTROL_INFO *>(Context);
  if (copy == nullptr) return;
  RefreshQuestionValue(copy);
  if ((copy->Flags & kControlFlagInteractive) == 0) return;
  SaveValueForCallback(copy);
  const EFI_STATUS status = InvokeControlCallback(copy, copy->QuestionId, 0, kCallbackChanging);
  UINT32 page = 0;
  if (!EFI_ERROR(status) && TextPageShown(&page) && page == copy->PageIndex) RedrawTextPage();
}

}  // namespace

UINT8 EvaluateControlCondition(const CONTROL_INFO *Control) {
  if (Control == nullptr) return COND_NONE;
  if ((Control->Flags & kControlFlagStandardMap) != 0 && Control->QuestionOpcode != nullptr) {
    RunMapExpressions(Control);
  }
  UINT8 result = COND_NONE;
  if (Control->ConditionOpcode != nullptr) {
    const ConditionValue outermost = EvaluateCondition(Control, Control->ConditionOpcode);
    const UINT8 candidate = CandidateOf(IfrOpCode(Control->ConditionOpcode));
    if (outermost.Holds && candidate != COND_GRAYOUT && candidate != COND_NONE) {
      result = candidate;
    } else {
      result = WalkConditions(Control, outermost);
    }
  }
  return ApplyAccessLevel(Control, result);
}

BOOLEAN CheckPageInconsistency(UINT32 PageIndex) {
  BOOLEAN shown = FALSE;
  ForEachControl(PageIndex, [&](CONTROL_INFO *control) {
    if (control->ControlType != kControlTypeInconsistentIf) return true;
    if (EvaluateControlCondition(control) != COND_INCONSISTENT) return true;
    shown = ShowCheckFailure(control, EFI_IFR_INCONSISTENT_IF_OP, kStringInconsistencyError);
    return false;
  });
  return shown;
}

BOOLEAN CheckNoSubmit() {
  const UINT32 pages = GetPageCount();
  for (UINT32 page = 0; page < pages; ++page) {
    PAGE_INFO *info = nullptr;
    if (EFI_ERROR(GetPageInfo(page, &info)) || !PageHasFormSet(info)) continue;
    BOOLEAN shown = FALSE;
    bool failed = false;
    ForEachControl(page, [&](CONTROL_INFO *control) {
      if (control->ControlType != kControlTypeNoSubmitIf) return true;
      if (EvaluateControlCondition(control) != COND_NOSUBMIT) return true;
      failed = true;
      shown = ShowCheckFailure(control, EFI_IFR_NO_SUBMIT_IF_OP, kStringSubmitError);
      return false;
    });
    if (failed) return shown;
  }
  return FALSE;
}

UINTN EvaluateOptionCondition(CONTROL_INFO *Control, UINT8 *ConditionOpcode, UINT8 *OptionOpcode) {
  if (Control == nullptr) return COND_NONE;
  CONTROL_INFO header{};
  header.HiiHandle = Control->HiiHandle;
  header.PageIndex = Control->PageIndex;
  header.QuestionId = Control->QuestionId;
  header.ConditionOpcode = ConditionOpcode;
  header.QuestionOpcode = OptionOpcode;
  return EvaluateControlCondition(&header);
}

UINT16 EvaluateDefaultValue(const CONTROL_INFO *Control, UINT8 *Buffer, UINTN BufferSize) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr || Buffer == nullptr) return 0;
  const UINT8 *question = Control->QuestionOpcode;
  const UINTN length = IfrScopeLength(question);
  const UINT8 *defaultOpcode = nullptr;
  for (const UINT8 *at = question + IfrLength(question); length != 0 && at < question + length; at += IfrLength(at)) {
    if (IfrOpCode(at) == EFI_IFR_DEFAULT_OP) {
      defaultOpcode = at;
      break;
    }
  }
  if (defaultOpcode == nullptr) return 0;
  const UINTN defaultLength = IfrScopeLength(defaultOpcode);
  CONTROL_INFO request{};
  request.HiiHandle = Control->HiiHandle;
  request.PageIndex = Control->PageIndex;
  request.QuestionId = Control->QuestionId;
  request.ConditionOpcode = const_cast<UINT8 *>(defaultOpcode) + IfrLength(defaultOpcode);
  request.QuestionOpcode = const_cast<UINT8 *>(defaultOpcode) + defaultLength;
  IFR_VALUE value;
  UINTN valueLength = 0;
  if (defaultLength == 0 || EFI_ERROR(EvaluateExpression(&request, &value, &valueLength))) return 0;
  if (value.Type >= kValueUndefined) return 0;

  // The value in the question's storage form: the low bytes of the number, as wide as the question's storage.
  UINTN width = GetIfrStorageWidth(question);
  if (width == 0) width = WidthOfDefaultType(IfrU8(defaultOpcode, kDefaultTypeOffset));
  if (width > kMaxDefaultBytes) width = kMaxDefaultBytes;
  if (width > BufferSize) return 0;
  std::memset(Buffer, 0, width);
  std::memcpy(Buffer, value.Value, width);
  return static_cast<UINT16>(width);
}

EFI_STATUS ApplyResetButtonDefaults(const CONTROL_INFO *ResetControl, UINT16 DefaultId) {
  if (ResetControl == nullptr) return EFI_INVALID_PARAMETER;
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(ResetControl->PageIndex, &page)) || !PageHasFormSet(page)) return EFI_UNSUPPORTED;
  EFI_STATUS status = EFI_SUCCESS;
  ForEachControl(ResetControl->PageIndex, [&](CONTROL_INFO *control) {
    const UINT8 *opcode = control->QuestionOpcode;
    if (opcode == nullptr) return true;
    const UINT16 offset = GetIfrStorageOffset(opcode, control);
    const UINT16 dataWidth = control->DataWidth;
    UINTN width = GetIfrStorageWidth(opcode);
    if (width == 0 || width > dataWidth) width = dataWidth;
    for (UINTN i = 0; width != 0 && i < control->DefaultCount; ++i) {
      CONTROL_DEFAULT *entry = ControlDefaultEntry(control, i);
      const UINT16 entryId = LoadU16(reinterpret_cast<const UINT8 *>(entry));
      if ((entryId & 0xFF) != DefaultId) continue;
      status = SetCachedValue(control->VarIndex, offset, width, reinterpret_cast<UINT8 *>(entry) + sizeof(UINT16));
    }
    if ((control->Flags & kControlFlagDefaultExpression) != 0) {
      UINT8 value[kMaxDefaultBytes];
      const UINT16 valueWidth = EvaluateDefaultValue(control, value, sizeof(value));
      if (valueWidth != 0) {
        status = SetCachedValue(control->VarIndex, offset, valueWidth, value);
        if (DefaultId == EFI_HII_DEFAULT_CLASS_MANUFACTURING) {
          CopyCacheBytes(kCacheWrite, gStdDefaultsCache, control->VarIndex, offset, valueWidth, value);
        }
      }
    }
    return true;
  });
  return status;
}

EFI_STATUS RegisterRefreshEvent(CONTROL_INFO *Control) {
  if (Control == nullptr) return EFI_INVALID_PARAMETER;
  EFI_GUID group;
  if (!RefreshGroupOf(Control, &group)) return EFI_NOT_FOUND;
  auto *copy = static_cast<CONTROL_INFO *>(EfiLibAllocateZeroPool(sizeof(CONTROL_INFO)));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(copy, Control, sizeof(CONTROL_INFO));
  if (gRefreshCount == gRefreshCapacity) {
    const UINTN capacity = gRefreshCapacity == 0 ? 8 : 2 * gRefreshCapacity;
    auto *grown = static_cast<RefreshRegistration *>(ReallocateZeroPool(
        gRefreshRegistrations, gRefreshCapacity * sizeof(RefreshRegistration), capacity * sizeof(RefreshRegistration)));
    if (grown == nullptr) {
      FreePoolAndNull(&copy);
      return EFI_OUT_OF_RESOURCES;
    }
    gRefreshRegistrations = grown;
    gRefreshCapacity = capacity;
  }
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RefreshEventNotify, copy, &group, &event))) {
    FreePoolAndNull(&copy);
    return EFI_UNSUPPORTED;
  }
  gRefreshRegistrations[gRefreshCount++] = RefreshRegistration{event, copy};
  return EFI_SUCCESS;
}

namespace {

template <typename Matches>
void CloseMatchingRefreshEvents(Matches matches) {
  UINTN kept = 0;
  for (UINTN i = 0; i < gRefreshCount; ++i) {
    RefreshRegistration &registration = gRefreshRegistrations[i];
    if (!matches(*registration.Copy)) {
      gRefreshRegistrations[kept++] = registration;
      continue;
    }
    gBS->CloseEvent(registration.Event);
    FreePoolAndNull(&registration.Copy);
  }
  gRefreshCount = kept;
}

}  // namespace

void CloseRefreshEvent(const CONTROL_INFO *Control) {
  if (Control == nullptr) return;
  CloseMatchingRefreshEvents([Control](const CONTROL_INFO &copy) {
    return copy.HiiHandle == Control->HiiHandle && copy.PageIndex == Control->PageIndex &&
           copy.QuestionId == Control->QuestionId;
  });
}

void ReleaseRefreshEvents() {
  for (UINTN i = 0; i < gRefreshCount; ++i) {
    gBS->CloseEvent(gRefreshRegistrations[i].Event);
    FreePoolAndNull(&gRefreshRegistrations[i].Copy);
  }
  FreePoolAndNull(&gRefreshRegistrations);
  gRefreshCount = gRefreshCapacity = 0;
  gDevicePathToText = nullptr;
}

EFI_STATUS GetPackageListDevicePath(EFI_HII_HANDLE HiiHandle, EFI_DEVICE_PATH_PROTOCOL **DevicePath) {
  if (DevicePath == nullptr) return EFI_INVALID_PARAMETER;
  *DevicePath = nullptr;
  const EFI_STATUS located = LocateHiiProtocols();
  if (gHiiDatabase == nullptr) return EFI_ERROR(located) ? located : EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  const EFI_STATUS status = gHiiDatabase->GetPackageListHandle(gHiiDatabase, HiiHandle, &driver);
  if (EFI_ERROR(status)) return status;
  return gBS->HandleProtocol(driver, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(DevicePath));
}

EFI_STATUS DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *DevicePath, CHAR16 **Text) {
  if (DevicePath == nullptr || Text == nullptr) return EFI_INVALID_PARAMETER;
  *Text = nullptr;
  if (gDevicePathToText == nullptr) {
    const EFI_STATUS status =
        gBS->LocateProtocol(&gEfiDevicePathToTextProtocolGuid, nullptr, reinterpret_cast<VOID **>(&gDevicePathToText));
    if (EFI_ERROR(status)) return status;
  }
  *Text = gDevicePathToText->ConvertDevicePathToText(DevicePath, FALSE, FALSE);
  return *Text != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}
