// Bounded walks over IFR opcode chains.
#include "engine/forms/ifr/ifr_walk.h"

UINTN IfrTerminateChain(UINT8 *ifr, UINTN length) {
  UINTN position = 0;
  while (length - position >= kIfrHeaderSize) {
    const UINT8 opcodeLength = IfrLength(ifr + position);
    // Too short to step over, or running past the end: the chain ends here.
    if (opcodeLength < kIfrHeaderSize || opcodeLength > length - position) break;
    position += opcodeLength;
  }
  ifr[position] = 0;
  ifr[position + 1] = 0;
  return position;
}

const UINT8 *IfrSkipScope(const UINT8 *op) {
  if (op == nullptr || IfrLength(op) < kIfrHeaderSize) return nullptr;
  if (!IfrOpensScope(op)) return IfrNext(op);
  UINTN depth = 0;
  for (const UINT8 *at = op; at != nullptr; at = IfrNext(at)) {
    if (IfrLength(at) < kIfrHeaderSize) return nullptr;
    if (IfrOpensScope(at)) {
      ++depth;
    } else if (IfrOpCode(at) == EFI_IFR_END_OP && --depth == 0) {
      return IfrNext(at);
    }
  }
  return nullptr;
}

bool IsIfrQuestionOpcode(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      return true;
    default:
      return false;
  }
}

bool IsIfrConditionOpcode(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_GRAY_OUT_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
    case EFI_IFR_INCONSISTENT_IF_OP:
    case EFI_IFR_NO_SUBMIT_IF_OP:
      return true;
    default:
      return false;
  }
}
