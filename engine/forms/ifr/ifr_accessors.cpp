// Where the facts of a question sit in each IFR opcode.
#include "engine/forms/ifr/ifr_accessors.h"

#include "engine/core/base/pool.h"
#include "engine/forms/conditions/condition_calls.h"
#include "engine/forms/ifr/ifr_walk.h"
#include "engine/forms/setup_data_lists.h"

namespace {

// Byte offsets of the opcode-specific fields behind the question header.
constexpr UINTN kNumericFlagsOffset = 13;  // ONE_OF and NUMERIC
constexpr UINTN kNumericMinOffset = 14;    // MinValue, then MaxValue and Step in the size's width
constexpr UINTN kPasswordMinOffset = 13;   // UINT16 MinSize, then UINT16 MaxSize
constexpr UINTN kPasswordMaxOffset = 15;
constexpr UINTN kStringMinOffset = 13;  // UINT8 MinSize, then UINT8 MaxSize
constexpr UINTN kStringMaxOffset = 14;
constexpr UINTN kOrderedListMaxContainersOffset = 13;
constexpr UINTN kFormTitleOffset = 4;
constexpr UINTN kFormSetTitleOffset = 18;
constexpr UINTN kOptionTypeOffset = 5;
constexpr UINTN kOptionValueOffset = 6;
constexpr UINTN kEqIdValValueOffset = 4;

constexpr UINT16 kDateStorageWidth = 4;
constexpr UINT16 kTimeStorageWidth = 3;
constexpr UINT16 kCheckboxStorageWidth = 1;
constexpr UINTN kOptionGrowth = 10;

bool HasHelp(UINT8 opcode) {
  return opcode == EFI_IFR_TEXT_OP || opcode == EFI_IFR_RESET_BUTTON_OP || IsIfrQuestionOpcode(opcode);
}

bool HasPrompt(UINT8 opcode) {
  return opcode == EFI_IFR_RESET_BUTTON_OP || IsIfrQuestionOpcode(opcode);
}

// A NUMERIC's value field `field` (0 minimum, 1 maximum, 2 step) in the width of its size flag.
UINT64 NumericField(const UINT8 *op, UINTN field) {
  const UINT8 flags = IfrU8(op, kNumericFlagsOffset);
  switch (flags & EFI_IFR_NUMERIC_SIZE) {
    case EFI_IFR_NUMERIC_SIZE_1:
      return IfrU8(op, kNumericMinOffset + field * sizeof(UINT8));
    case EFI_IFR_NUMERIC_SIZE_2:
      return IfrU16(op, kNumericMinOffset + field * sizeof(UINT16));
    case EFI_IFR_NUMERIC_SIZE_4:
      return IfrU32(op, kNumericMinOffset + field * sizeof(UINT32));
    default:
      return IfrU64(op, kNumericMinOffset + field * sizeof(UINT64));
  }
}

UINT64 OptionValue(const UINT8 *option) {
  switch (IfrU8(option, kOptionTypeOffset)) {
    case EFI_IFR_TYPE_NUM_SIZE_16:
      return IfrU16(option, kOptionValueOffset);
    case EFI_IFR_TYPE_NUM_SIZE_32:
      return IfrU32(option, kOptionValueOffset);
    case EFI_IFR_TYPE_NUM_SIZE_64:
      return IfrU64(option, kOptionValueOffset);
    default:
      return IfrU8(option, kOptionValueOffset);
  }
}

// Walks the options of a question's scope, passing over those under a suppressing SUPPRESS_IF;
// `visit`(option) returns false to stop.
template <typename Visit>
void ForEachOfferedOption(CONTROL_INFO *control, Visit visit) {
  const UINT8 *suppressIf = nullptr;  // outermost SUPPRESS_IF open inside the question's scope
  UINTN suppressDepth = 0;
  IfrWalkScope(control->QuestionOpcode, [&](const UINT8 *at, UINTN depth) {
    const UINT8 opcode = IfrOpCode(at);
    if (opcode == EFI_IFR_END_OP && suppressIf != nullptr && depth == suppressDepth) suppressIf = nullptr;
    if (opcode == EFI_IFR_SUPPRESS_IF_OP && IfrOpensScope(at) && suppressIf == nullptr) {
      suppressIf = at;
      suppressDepth = depth;
    }
    if (opcode != EFI_IFR_ONE_OF_OPTION_OP) return true;
    // Without the conditions module every option is offered.
    if (suppressIf != nullptr && EvaluateOptionCondition != nullptr &&
        EvaluateOptionCondition(control, const_cast<UINT8 *>(suppressIf), const_cast<UINT8 *>(at)) == 1) {
      return true;
    }
    return visit(at);
  });
}

}  // namespace

UINT16 GetIfrHelpToken(const UINT8 *Opcode) {
  if (Opcode == nullptr || !HasHelp(IfrOpCode(Opcode))) return 0;
  return IfrU16(Opcode, kIfrHelpOffset);
}

UINT16 GetIfrPromptToken(const UINT8 *Opcode) {
  if (Opcode == nullptr || !HasPrompt(IfrOpCode(Opcode))) return 0;
  return IfrU16(Opcode, kIfrPromptOffset);
}

UINT16 GetIfrTitleToken(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  switch (IfrOpCode(Opcode)) {
    case EFI_IFR_FORM_OP:
      return IfrU16(Opcode, kFormTitleOffset);
    case EFI_IFR_SUBTITLE_OP:
      return IfrU16(Opcode, kIfrPromptOffset);
    case EFI_IFR_FORM_SET_OP:
      return IfrU16(Opcode, kFormSetTitleOffset);
    default:
      return 0;
  }
}

UINT64 GetIfrMinimum(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  switch (IfrOpCode(Opcode)) {
    case EFI_IFR_NUMERIC_OP:
      return NumericField(Opcode, 0);
    case EFI_IFR_PASSWORD_OP:
      return IfrU16(Opcode, kPasswordMinOffset);
    case EFI_IFR_STRING_OP:
      return IfrU8(Opcode, kStringMinOffset);
    default:
      return 0;
  }
}

UINT64 GetIfrMaximum(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  switch (IfrOpCode(Opcode)) {
    case EFI_IFR_NUMERIC_OP:
      return NumericField(Opcode, 1);
    case EFI_IFR_PASSWORD_OP:
      return IfrU16(Opcode, kPasswordMaxOffset);
    case EFI_IFR_STRING_OP:
      return IfrU8(Opcode, kStringMaxOffset);
    default:
      return 0;
  }
}

UINT64 GetIfrStep(const UINT8 *Opcode) {
  if (Opcode == nullptr || IfrOpCode(Opcode) != EFI_IFR_NUMERIC_OP) return 0;
  return NumericField(Opcode, 2);
}

UINT16 GetIfrStorageWidth(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  UINT8 flags = 0;
  switch (IfrOpCode(Opcode)) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP:
      if (!IfrField(Opcode, kNumericFlagsOffset, &flags)) return 0;
      return static_cast<UINT16>(1u << (flags & EFI_IFR_NUMERIC_SIZE));
    case EFI_IFR_CHECKBOX_OP:
      return kCheckboxStorageWidth;
    case EFI_IFR_PASSWORD_OP:
      return static_cast<UINT16>(IfrU16(Opcode, kPasswordMaxOffset) * 2u);
    case EFI_IFR_DATE_OP:
      return kDateStorageWidth;
    case EFI_IFR_TIME_OP:
      return kTimeStorageWidth;
    case EFI_IFR_STRING_OP:
      return static_cast<UINT16>(IfrU8(Opcode, kStringMaxOffset) * 2u);
    default:
      return 0;
  }
}

UINT16 IfrOptionValueWidth(UINT8 Type) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_16:
      return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32:
      return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64:
      return 8;
    default:
      return 1;
  }
}

EFI_STATUS GetOrderedListEntryWidth(CONTROL_INFO *Control, UINT8 *Type, UINT16 *Width) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr || Type == nullptr || Width == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (IfrOpCode(Control->QuestionOpcode) != EFI_IFR_ORDERED_LIST_OP) return EFI_UNSUPPORTED;
  EFI_STATUS status = EFI_NOT_FOUND;
  ForEachOfferedOption(Control, [&](const UINT8 *option) {
    const UINT8 type = IfrU8(option, kOptionTypeOffset);
    const bool wide =
        type == EFI_IFR_TYPE_NUM_SIZE_16 || type == EFI_IFR_TYPE_NUM_SIZE_32 || type == EFI_IFR_TYPE_NUM_SIZE_64;
    *Type = wide ? type : EFI_IFR_TYPE_NUM_SIZE_8;
    *Width = IfrOptionValueWidth(*Type);
    status = EFI_SUCCESS;
    return false;
  });
  return status;
}

UINT16 GetSuppressIfValue(const UINT8 *ScopeStart, const UINT8 *Opcode) {
  if (ScopeStart == nullptr || IfrOpCode(ScopeStart) != EFI_IFR_SUPPRESS_IF_OP || !IfrOpensScope(ScopeStart)) {
    return kNoSuppressIfValue;
  }
  const UINT8 *lastSuppressIf = nullptr;
  bool reached = false;
  IfrWalkScope(ScopeStart, [&](const UINT8 *at, UINTN) {
    if (at == Opcode) {
      reached = true;
      return false;
    }
    if (IfrOpCode(at) == EFI_IFR_SUPPRESS_IF_OP) lastSuppressIf = at;
    return true;
  });
  if (!reached || lastSuppressIf == nullptr) return kNoSuppressIfValue;

  UINT16 value = kNoSuppressIfValue;
  IfrWalkScope(lastSuppressIf, [&](const UINT8 *at, UINTN) {
    if (IfrOpCode(at) != EFI_IFR_EQ_ID_VAL_OP) return true;
    value = IfrU16(at, kEqIdValValueOffset, kNoSuppressIfValue);
    return false;
  });
  return value;
}

EFI_STATUS CollectIfrOptions(CONTROL_INFO *Control, UINT16 **Tokens, UINT64 **Values, UINT16 *Count) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr || Tokens == nullptr || Count == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Tokens = nullptr;
  if (Values != nullptr) *Values = nullptr;
  *Count = 0;
  UINTN capacity = 0;
  EFI_STATUS status = EFI_SUCCESS;
  ForEachOfferedOption(Control, [&](const UINT8 *option) {
    if (*Count == 0xFFFF) return false;
    if (*Count == capacity) {
      const UINTN grown = capacity + (capacity < kOptionGrowth ? kOptionGrowth : capacity);
      auto *tokens =
          static_cast<UINT16 *>(ReallocateZeroPool(*Tokens, capacity * sizeof(UINT16), grown * sizeof(UINT16)));
      if (tokens == nullptr) {
        status = EFI_OUT_OF_RESOURCES;
        return false;
      }
      *Tokens = tokens;
      if (Values != nullptr) {
        auto *values =
            static_cast<UINT64 *>(ReallocateZeroPool(*Values, capacity * sizeof(UINT64), grown * sizeof(UINT64)));
        if (values == nullptr) {
          status = EFI_OUT_OF_RESOURCES;
          return false;
        }
        *Values = values;
      }
      capacity = grown;
    }
    (*Tokens)[*Count] = IfrU16(option, kIfrPromptOffset);
    if (Values != nullptr) (*Values)[*Count] = OptionValue(option);
    ++*Count;
    return true;
  });
  if (EFI_ERROR(status)) {
    FreePoolAndNull(Tokens);
    if (Values != nullptr) FreePoolAndNull(Values);
    *Count = 0;
    return status;
  }
  if (*Tokens == nullptr) {
    // No option: still an array the caller can free.
    *Tokens = static_cast<UINT16 *>(EfiLibAllocateZeroPool(sizeof(UINT16)));
    if (Values != nullptr) *Values = static_cast<UINT64 *>(EfiLibAllocateZeroPool(sizeof(UINT64)));
    if (*Tokens == nullptr || (Values != nullptr && *Values == nullptr)) {
      FreePoolAndNull(Tokens);
      if (Values != nullptr) FreePoolAndNull(Values);
      return EFI_OUT_OF_RESOURCES;
    }
  }
  return EFI_SUCCESS;
}

UINT16 GetControlStorageOffset(const CONTROL_INFO *Control) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr) return 0;
  const UINT8 *op = Control->QuestionOpcode;
  if (!IsIfrQuestionOpcode(IfrOpCode(op))) return 0;
  const UINT16 varStoreInfo = IfrU16(op, kIfrVarStoreInfoOffset);
  const VARIABLE_INFO *variable = GetVariableInfo(Control->VarIndex);
  // For a name/value store VarStoreInfo is the value's name, not an offset.
  if (variable != nullptr && (variable->Flags & kVariableFlagNameValue) != 0) return 0;
  return varStoreInfo;
}

UINT16 GetControlStorageWidth(CONTROL_INFO *Control) {
  if (Control == nullptr || Control->QuestionOpcode == nullptr) return 0;
  const UINT8 *op = Control->QuestionOpcode;
  if (IfrOpCode(op) != EFI_IFR_ORDERED_LIST_OP) return GetIfrStorageWidth(op);
  UINT8 type = 0;
  UINT16 entryWidth = 1;
  if (EFI_ERROR(GetOrderedListEntryWidth(Control, &type, &entryWidth))) entryWidth = 1;
  return static_cast<UINT16>(IfrU8(op, kOrderedListMaxContainersOffset) * entryWidth);
}
