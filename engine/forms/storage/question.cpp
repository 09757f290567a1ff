#include "engine/forms/storage/question.h"

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/core/base/ucs2_string.h"
#include "engine/core/base/variable.h"
#include "engine/core/boot/language_list_calls.h"
#include "engine/core/hii/engine_strings.h"
#include "engine/forms/cache/order_values.h"
#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/callbacks/callbacks.h"
#include "engine/forms/conditions/conditions.h"
#include "engine/forms/expression/ifr_reader.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "engine/forms/storage/storage.h"
#include "engine/forms/storage/variable_record.h"
#include "engine/forms/text_page.h"
#include "frontend.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"

namespace {

constexpr UINT16 kStringEnabled = 5;
constexpr UINT16 kStringDisabled = 6;
constexpr UINTN kDateTimeFlagsOffset = 13;
constexpr UINT8 kDateTimeStorageMask = 0x30;
constexpr UINT8 kStorageRtc = 0x10;
constexpr UINT8 kStorageWakeup = 0x20;
constexpr UINTN kOrderedListMaxContainersOffset = 13;
constexpr UINTN kActionWithConfigLength = 15;
constexpr UINTN kActionConfigOffset = 13;
constexpr UINTN kEqIdQuestionOffset = 2;
constexpr UINTN kEqIdValueOffset = 4;
constexpr UINTN kEqIdListLengthOffset = 4;
constexpr UINTN kEqIdListValuesOffset = 6;
constexpr UINTN kCloneQuestionRoom = 40;
constexpr UINTN kCloneOptionSize = 28;

UINT32 CurrentPage() {
  UINT32 page = 0;
  return TextPageShown(&page) ? page : gCurrentPageIndex;
}

UINT16 QuestionIdOf(const UINT8 *opcode) {
  return IfrHasQuestionHeader(opcode) ? IfrU16(opcode, kIfrQuestionIdOffset) : 0;
}

// Every control of a page, in order, until visit returns false.
template <typename F>
void ForEachControl(UINT32 pageIndex, F &&visit) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageIndex, &count))) return;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_INFO *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, i, &control)) || control == nullptr) continue;
    if (!visit(control, i)) return;
  }
}

UINT8 DateTimeStorage(const CONTROL_INFO *control) {
  const UINT8 *opcode = control->QuestionOpcode;
  if (opcode == nullptr) return kStorageRtc;
  if (IfrOpCode(opcode) == EFI_IFR_REF_OP) return IfrU8(opcode, kIfrQuestionFlagsOffset) & kDateTimeStorageMask;
  return IfrU8(opcode, kDateTimeFlagsOffset) & kDateTimeStorageMask;
}

// The variable of the question an EQ_ID opcode tests: on the control's page first, then on its formset's other
// pages.
UINT32 VarIndexOfQuestion(const CONTROL_INFO *control, UINT16 questionId) {
  PAGE_INFO *own = nullptr;
  if (EFI_ERROR(GetPageInfo(control->PageIndex, &own)) || !PageHasFormSet(own)) return 0;
  UINT32 found = 0;
  bool matched = false;
  auto match = [&](CONTROL_INFO *candidate, UINT32) {
    if (candidate->QuestionId != questionId) return true;
    found = candidate->VarIndex;
    matched = true;
    return false;
  };
  ForEachControl(control->PageIndex, match);
  const UINT32 pages = GetPageCount();
  for (UINT32 page = 0; page < pages && !matched; ++page) {
    PAGE_INFO *info = nullptr;
    if (page == control->PageIndex || EFI_ERROR(GetPageInfo(page, &info)) || !PageHasFormSet(info)) continue;
    if (info->HiiHandle != control->HiiHandle) continue;
    ForEachControl(page, match);
  }
  return found;
}

bool IsSpecialScope(const UINT8 *opcode) {
  return IfrOpCode(opcode) == EFI_IFR_SUPPRESS_IF_OP || IfrOpCode(opcode) == EFI_IFR_GRAY_OUT_IF_OP;
}

// The EQ_ID_VAL or EQ_ID_VAL_LIST that a condition scope tests first; NULL when the scope closes before one.
const UINT8 *FirstEqualityTest(const UINT8 *scope) {
  UINTN depth = 0;
  for (const UINT8 *at = scope; IfrIsOpcode(at); at += IfrLength(at)) {
    const UINT8 op = IfrOpCode(at);
    if (op == EFI_IFR_EQ_ID_VAL_OP || op == EFI_IFR_EQ_ID_VAL_LIST_OP) return at;
    if (IfrOpensScope(at)) {
      ++depth;
    } else if (op == EFI_IFR_END_OP && (depth == 0 || --depth == 0)) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

UINT16 GetIfrStorageOffset(const UINT8 *QuestionOpcode, const CONTROL_INFO *Control) {
  if (QuestionOpcode == nullptr || !IfrHasQuestionHeader(QuestionOpcode)) return 0;
  const UINT16 varStoreInfo = IfrU16(QuestionOpcode, kIfrVarStoreInfoOffset);
  if (GetVariableCount() == 0) return varStoreInfo;
  if (Control != nullptr) return GetControlStorageOffset(Control);
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(CurrentPage(), &page)) || page == nullptr) return varStoreInfo;
  const UINT16 varStoreId = IfrU16(QuestionOpcode, kIfrVarStoreIdOffset);
  const UINT32 count = GetVariableCount();
  for (UINT32 index = 0; index < count; ++index) {
    const VARIABLE_INFO *record = GetVariableInfo(index);
    if (record != nullptr && IsNameValueStore(record) && RecordHiiHandle(record) == page->HiiHandle &&
        RecordVarStoreId(record) == varStoreId) {
      return 0;
    }
  }
  return varStoreInfo;
}

UINT16 GetControlDataWidth(const CONTROL_INFO *Control) {
  if (Control == nullptr) return 0;
  switch (Control->ControlType) {
    case kControlTypeText:
      return 2;
    case kControlTypeDate:
      return sizeof(EFI_HII_DATE);
    case kControlTypeTime:
      return sizeof(EFI_HII_TIME);
    case kControlTypeOneOf:
    case kControlTypeCheckbox:
    case kControlTypeNumeric:
    case kControlTypePassword:
    case kControlTypeString:
      return GetIfrStorageWidth(Control->QuestionOpcode);
    case kControlTypeOrderedList:
      return Control->QuestionOpcode != nullptr ? IfrU8(Control->QuestionOpcode, kOrderedListMaxContainersOffset) : 0;
    default:
      return 0;
  }
}

BOOLEAN IsEnginePasswordControl(const CONTROL_INFO *Control) {
  return Control != nullptr && (Control->VarIndex == kVarPasswords || Control->VarIndex == kVarDriveSecurity);
}

EFI_STATUS GetOptionList(CONTROL_INFO *Control, EFI_HII_HANDLE *Handle, UINT16 **Tokens, UINT64 **Values, UINT16 *Count,
                         UINT16 *Interactive, UINT16 *QuestionId) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr || Tokens == nullptr || Count == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT8 *opcode = Control->QuestionOpcode;
  const bool checkbox = IfrOpCode(opcode) == EFI_IFR_CHECKBOX_OP;
  if ((IfrU8(opcode, kIfrQuestionFlagsOffset) & EFI_IFR_FLAG_CALLBACK) != 0) {
    if (Interactive != nullptr) *Interactive = 1;
    if (QuestionId != nullptr) *QuestionId = QuestionIdOf(opcode);
  }
  FreePoolAndNull(Tokens);
  if (Values != nullptr) FreePoolAndNull(Values);
  *Count = 0;
  if (!checkbox) {
    if (IfrOpCode(opcode) != EFI_IFR_ONE_OF_OP && IfrOpCode(opcode) != EFI_IFR_ORDERED_LIST_OP) return EFI_SUCCESS;
    return CollectIfrOptions(Control, Tokens, Values, Count);
  }
  const UINT16 capacity = 2;
  *Tokens = static_cast<UINT16 *>(EfiLibAllocateZeroPool(capacity * sizeof(UINT16)));
  if (Values != nullptr) *Values = static_cast<UINT64 *>(EfiLibAllocateZeroPool(capacity * sizeof(UINT64)));
  if (*Tokens == nullptr || (Values != nullptr && *Values == nullptr)) return EFI_OUT_OF_RESOURCES;

  {
    if (Handle != nullptr) *Handle = kEngineHiiHandleValue;
    (*Tokens)[0] = kStringDisabled;
    (*Tokens)[1] = kStringEnabled;
    if (Values != nullptr) {
      (*Values)[0] = 0;
      (*Values)[1] = 1;
    }
    *Count = 2;
  }
  return EFI_SUCCESS;
}

EFI_STATUS GetDateTimeValue(const CONTROL_INFO *Control, EFI_TIME *Time) {
  if (Control == nullptr || Time == nullptr) return EFI_INVALID_PARAMETER;
  switch (DateTimeStorage(Control)) {
    case kStorageRtc:
      return gRT->GetTime(Time, nullptr);
    case kStorageWakeup: {
      BOOLEAN enabled = FALSE;
      BOOLEAN pending = FALSE;
      return gRT->GetWakeupTime(&enabled, &pending, Time);
    }
    case kDateTimeStorageMask:
      return EFI_UNSUPPORTED;
    default:
      break;
  }
  const UINT16 offset = GetIfrStorageOffset(Control->QuestionOpcode, Control);
  if (Control->ControlType == kControlTypeDate) {
    UINT8 bytes[sizeof(EFI_HII_DATE)] = {};
    const EFI_STATUS status = GetCachedValue(Control->VarIndex, offset, sizeof(bytes), bytes);
    if (EFI_ERROR(status)) return status;
    Time->Year = LoadU16(bytes);
    Time->Month = bytes[2];
    Time->Day = bytes[3];
    return EFI_SUCCESS;
  }
  UINT8 bytes[sizeof(EFI_HII_TIME)] = {};
  const EFI_STATUS status = GetCachedValue(Control->VarIndex, offset, sizeof(bytes), bytes);
  if (EFI_ERROR(status)) return status;
  Time->Hour = bytes[0];
  Time->Minute = bytes[1];
  Time->Second = bytes[2];
  return EFI_SUCCESS;
}

EFI_STATUS SetDateTimeValue(const CONTROL_INFO *Control, const EFI_TIME *Time) {
  if (Control == nullptr || Time == nullptr) return EFI_INVALID_PARAMETER;
  EFI_TIME copy = *Time;
  switch (DateTimeStorage(Control)) {
    case kStorageRtc:
      return gRT->SetTime(&copy);
    case kStorageWakeup:
      return gRT->SetWakeupTime(TRUE, &copy);
    case kDateTimeStorageMask:
      return EFI_UNSUPPORTED;
    default:
      break;
  }
  // A field out of range keeps the stored value when that is in range, else takes a fixed one.
  EFI_TIME stored{};
  const bool haveStored = !EFI_ERROR(GetDateTimeValue(Control, &stored));
  auto pick = [haveStored](UINT8 wanted, UINT8 current, UINT8 highest, UINT8 fixed) {
    if (wanted <= highest) return wanted;
    return haveStored && current <= highest ? current : fixed;
  };
  const UINT16 offset = GetIfrStorageOffset(Control->QuestionOpcode, Control);
  if (Control->ControlType == kControlTypeDate) {
    UINT8 bytes[sizeof(EFI_HII_DATE)];
    StoreU16(bytes, copy.Year);
    bytes[2] = pick(copy.Month, stored.Month, 12, 1);
    bytes[3] = pick(copy.Day, stored.Day, 31, 1);
    return SetCachedValue(Control->VarIndex, offset, sizeof(bytes), bytes);
  }
  UINT8 bytes[sizeof(EFI_HII_TIME)] = {pick(copy.Hour, stored.Hour, 23, 0), pick(copy.Minute, stored.Minute, 59, 0),
                                       pick(copy.Second, stored.Second, 59, 0)};
  return SetCachedValue(Control->VarIndex, offset, sizeof(bytes), bytes);
}

EFI_STATUS RefreshQuestionValue(CONTROL_INFO *Control) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr) return EFI_UNSUPPORTED;
  VARIABLE_INFO *record = GetVariableInfo(Control->VarIndex);
  if (record == nullptr) return EFI_SUCCESS;
  const UINT8 *opcode = Control->QuestionOpcode;
  const UINT16 offset = GetIfrStorageOffset(opcode, Control);
  UINTN width = GetIfrStorageWidth(opcode);
  UINTN dataWidth = GetControlDataWidth(Control);
  if (Control->ControlType == kControlTypeOrderedList) {
    UINT8 type = 0;
    UINT16 entryWidth = 0;
    GetOrderedListEntryWidth(Control, &type, &entryWidth);
    UINT16 *tokens = nullptr;
    UINT16 options = 0;
    GetOptionList(Control, nullptr, &tokens, nullptr, &options, nullptr, nullptr);
    FreePoolAndNull(&tokens);
    width = dataWidth = static_cast<UINTN>(entryWidth) * options;
  }
  if (dataWidth == 0 || (RecordFlags(record) & kVariableFlagCacheOnly) != 0) return EFI_SUCCESS;

  // The stored bytes; when they cannot be read the question is left as it is.
  UINT8 *stored = nullptr;
  if (IsPlainUefiVariable(Control->VarIndex, record)) {
    VariableName name(record);
    const EFI_GUID guid = RecordGuid(record);
    UINTN size = 0;
    auto *whole = static_cast<UINT8 *>(GetVariableAlloc(name.Text(), &guid, nullptr, &size));
    if (whole != nullptr && size >= offset + dataWidth) {
      stored = static_cast<UINT8 *>(EfiLibAllocateZeroPool(dataWidth));
      if (stored != nullptr) std::memcpy(stored, whole + offset, dataWidth);
    }
    FreePoolAndNull(&whole);
  } else if (RecordSize(record) >= offset + dataWidth) {
    VOID *value = nullptr;
    if (!EFI_ERROR(ExtractVariableConfig(record, &value, offset, dataWidth))) stored = static_cast<UINT8 *>(value);
  }
  if (stored == nullptr) return EFI_SUCCESS;

  EFI_STATUS status = EFI_SUCCESS;
  switch (Control->ControlType) {
    case kControlTypeDate:
    case kControlTypeTime:
      if (DateTimeStorage(Control) != 0) break;  // the clocks are read when shown, not cached
      [[fallthrough]];
    case kControlTypeOneOf:
    case kControlTypeCheckbox:
    case kControlTypeNumeric:
    case kControlTypePassword:
    case kControlTypeOrderedList:
    case kControlTypeString:
      status = dataWidth < width ? EFI_UNSUPPORTED : EFI_SUCCESS;
      if (EFI_ERROR(status) || width == 0) break;
      {
        auto *cached = static_cast<UINT8 *>(EfiLibAllocateZeroPool(width));
        if (cached == nullptr) {
          status = EFI_OUT_OF_RESOURCES;
          break;
        }
        GetCachedValue(Control->VarIndex, offset, width, cached);
        if (std::memcmp(cached, stored, width) != 0) {
          CopyCacheBytes(kCacheWrite, gVariableCache, Control->VarIndex, offset, width, stored);
        } else if ((Control->Flags & kControlFlagInteractive) != 0) {
          InvokeControlCallback(Control, Control->QuestionId, 0, kCallbackRetrieve);
        }
        FreePoolAndNull(&cached);
      }
      break;
    default:
      status = EFI_UNSUPPORTED;
      break;
  }
  FreePoolAndNull(&stored);
  return status;
}

EFI_STATUS FindControlIndexByQuestionId(UINT32 PageIndex, UINT16 QuestionId, UINT32 *Index) {
  if (Index == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = EFI_NOT_FOUND;
  ForEachControl(PageIndex, [&](CONTROL_INFO *control, UINT32 position) {
    const UINT8 *opcode = control->QuestionOpcode;
    if (opcode == nullptr || !IfrHasQuestionHeader(opcode) || QuestionIdOf(opcode) != QuestionId) return true;
    *Index = position;
    status = EFI_SUCCESS;
    return false;
  });
  return status;
}

BOOLEAN IsPageInputLocked(UINT32 PageIndex) {
  PAGE_INFO *page = nullptr;
  if (EFI_ERROR(GetPageInfo(PageIndex, &page)) || page == nullptr) return FALSE;
  return (page->Flags & kPageFlagModal) != 0 ? TRUE : FALSE;
}

UINT32 GetConditionVarIndex(const CONTROL_INFO *Control) {
  if (Control == nullptr || Control->ConditionOpcode == nullptr) return 0;
  const UINT8 *condition = Control->ConditionOpcode;
  if (!IfrIsOpcode(condition) || !IsSpecialScope(condition)) return 0;
  const UINT8 *test = condition + IfrLength(condition);
  if (IfrIsOpcode(test) && IfrOpCode(test) == EFI_IFR_NOT_OP) test += IfrLength(test);
  if (!IfrIsOpcode(test)) return 0;
  if (IfrOpCode(test) != EFI_IFR_EQ_ID_VAL_OP && IfrOpCode(test) != EFI_IFR_EQ_ID_VAL_LIST_OP) return 0;
  if (!IfrHasField(test, kEqIdQuestionOffset, 2)) return 0;
  return VarIndexOfQuestion(Control, IfrU16(test, kEqIdQuestionOffset));
}

const UINT8 *FindSpecialCondition(const CONTROL_INFO *Control, UINT32 *VarIndex, SPECIAL_CONTROL_INFO **Record) {
  if (Control == nullptr || Control->ConditionOpcode == nullptr) return nullptr;
  const UINT8 *question = Control->QuestionOpcode;
  const UINT8 *scope = Control->ConditionOpcode;
  while (scope != nullptr && IfrIsOpcode(scope) && IsSpecialScope(scope)) {
    const UINT8 *test = FirstEqualityTest(scope);
    if (test == nullptr || !IfrHasField(test, kEqIdQuestionOffset, 2)) return nullptr;
    const UINT32 index = VarIndexOfQuestion(Control, IfrU16(test, kEqIdQuestionOffset));
    const VARIABLE_INFO *variable = GetVariableInfo(index);
    if (variable == nullptr) return nullptr;
    const EFI_GUID guid = RecordGuid(variable);
    const UINT32 specials = GetSpecialControlCount();
    for (UINT32 i = 0; i < specials; ++i) {
      SPECIAL_CONTROL_INFO *special = GetSpecialControl(i);
      if (special == nullptr) continue;
      EFI_GUID specialGuid;
      std::memcpy(&specialGuid, special, sizeof(specialGuid));
      if (!(specialGuid == guid)) continue;
      if (VarIndex != nullptr) *VarIndex = index;
      if (Record != nullptr) *Record = special;
      return test;
    }
    // Another condition scope between this one's test and the question is searched next.
    const UINT8 *next = nullptr;
    for (const UINT8 *at = test + IfrLength(test); IfrIsOpcode(at) && at != question; at += IfrLength(at)) {
      if (IsSpecialScope(at)) {
        next = at;
        break;
      }
    }
    scope = next;
  }
  return nullptr;
}

UINT16 GetSpecialControlValue(const CONTROL_INFO *Control, SPECIAL_CONTROL_INFO **Record) {
  UINT32 varIndex = 0;
  const UINT8 *test = FindSpecialCondition(Control, &varIndex, Record);
  if (test == nullptr) return kNotSpecialControl;
  if (IfrOpCode(test) == EFI_IFR_EQ_ID_VAL_OP) return IfrU16(test, kEqIdValueOffset, kNotSpecialControl);
  if (IfrU16(test, kEqIdListLengthOffset) == 0) return kNotSpecialControl;
  return IfrU16(test, kEqIdListValuesOffset, kNotSpecialControl);
}

UINT8 *CloneControlOpcodes(UINTN Extra, CONTROL_INFO *Control) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr) return nullptr;
  UINT8 *question = Control->QuestionOpcode;
  UINT8 *condition = Control->ConditionOpcode;
  if (!IfrIsOpcode(question)) return nullptr;
  // The condition bytes run from the outermost condition to the question along one opcode chain.
  UINTN conditionBytes = 0;
  for (const UINT8 *at = condition; at != nullptr && IfrIsOpcode(at) && at <= question; at += IfrLength(at)) {
    if (at == question) {
      conditionBytes = static_cast<UINTN>(question - condition);
      break;
    }
  }
  const UINTN questionLength = IfrLength(question);
  const UINTN room = questionLength > kCloneQuestionRoom ? questionLength : kCloneQuestionRoom;
  auto *copy = static_cast<UINT8 *>(EfiLibAllocateZeroPool(conditionBytes + room + kCloneOptionSize * Extra));
  if (copy == nullptr) return nullptr;
  if (conditionBytes != 0) std::memcpy(copy, condition, conditionBytes);
  std::memcpy(copy + conditionBytes, question, questionLength);
  Control->ConditionOpcode = conditionBytes != 0 ? copy : nullptr;
  Control->QuestionOpcode = copy + conditionBytes;
  return Control->QuestionOpcode;
}

EFI_STATUS NotifyQuestionChanged(EFI_HII_HANDLE Handle, UINT16 QuestionId, UINT64 Value) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
  EFI_STATUS status = FindConfigAccess(Handle, &access);
  if (EFI_ERROR(status)) return status;
  EFI_IFR_TYPE_VALUE value{};
  value.u64 = Value;
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  {
    CallbackNestingScope nesting;
    access->Callback(access, EFI_BROWSER_ACTION_CHANGED, QuestionId, EFI_IFR_TYPE_NUM_SIZE_64, &value, &request);
  }
  return FlushDynamicPageChanges();
}

EFI_STATUS RouteActionConfig(const CONTROL_INFO *Control) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr) return EFI_UNSUPPORTED;
  const UINT8 *opcode = Control->QuestionOpcode;
  if (IfrOpCode(opcode) != EFI_IFR_ACTION_OP || IfrLength(opcode) != kActionWithConfigLength) return EFI_SUCCESS;
  const UINT16 configToken = IfrU16(opcode, kActionConfigOffset);
  if (configToken == 0) return EFI_SUCCESS;
  CHAR16 *configuration = HiiGetString(Control->HiiHandle, configToken, nullptr);
  if (configuration == nullptr || configuration[0] == 0 || gHiiConfigRouting == nullptr) {
    FreePoolAndNull(&configuration);
    return EFI_SUCCESS;
  }
  const CHAR16 *progress = nullptr;
  EFI_STATUS status;
  {
    CallbackNestingScope nesting;
    status = gHiiConfigRouting->RouteConfig(gHiiConfigRouting, configuration, &progress);
  }
  FreePoolAndNull(&configuration);
  return status;
}

void ClearStringInAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID StringId) {
  UINTN count = 0;
  const LANGUAGE_INFO *languages = LinkedLanguageList(&count);
  for (UINTN i = 0; languages != nullptr && i < count; ++i) {
    HiiSetStringForLanguage(Handle, StringId, languages[i].UnicodeCode, u"");
  }
}
