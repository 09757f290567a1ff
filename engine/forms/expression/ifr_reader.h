// Bounded reading of IFR opcodes. A forms package comes from a driver, so no opcode length is trusted: a walk
// stops at the end of the package or at an opcode whose Length is below its own header, and a field that the
// opcode's Length does not cover reads as absent.
#pragma once

#include "uefi/base.h"
#include "uefi/ifr.h"

inline constexpr UINT8 kIfrLengthMask = 0x7F;
inline constexpr UINT8 kIfrScopeBit = 0x80;

inline UINT8 IfrOpCode(const UINT8 *opcode) {
  return opcode[0];
}
inline UINT8 IfrLength(const UINT8 *opcode) {
  return static_cast<UINT8>(opcode[1] & kIfrLengthMask);
}
inline bool IfrOpensScope(const UINT8 *opcode) {
  return (opcode[1] & kIfrScopeBit) != 0;
}

// The whole opcode lies before `end` and its Length covers at least its header.
inline bool IfrOpcodeFits(const UINT8 *opcode, const UINT8 *end) {
  if (opcode == nullptr || end == nullptr || opcode >= end) return false;
  const UINTN room = static_cast<UINTN>(end - opcode);
  if (room < sizeof(EFI_IFR_OP_HEADER)) return false;
  const UINT8 length = IfrLength(opcode);
  return length >= sizeof(EFI_IFR_OP_HEADER) && length <= room;
}

// A field of `width` bytes at `offset` is present only when the opcode's Length covers it.
inline bool IfrHasField(const UINT8 *opcode, UINTN offset, UINTN width) {
  return offset + width <= IfrLength(opcode);
}

// Little-endian fields; `absent` when the opcode does not hold the field.
inline UINT64 IfrField(const UINT8 *opcode, UINTN offset, UINTN width, UINT64 absent = 0) {
  if (!IfrHasField(opcode, offset, width)) return absent;
  UINT64 value = 0;
  for (UINTN i = 0; i < width; ++i) value |= static_cast<UINT64>(opcode[offset + i]) << (8 * i);
  return value;
}
inline UINT8 IfrU8(const UINT8 *opcode, UINTN offset, UINT8 absent = 0) {
  return static_cast<UINT8>(IfrField(opcode, offset, 1, absent));
}
inline UINT16 IfrU16(const UINT8 *opcode, UINTN offset, UINT16 absent = 0) {
  return static_cast<UINT16>(IfrField(opcode, offset, 2, absent));
}

// Offsets of the question header's fields in a question opcode.
inline constexpr UINTN kIfrPromptOffset = 2;
inline constexpr UINTN kIfrHelpOffset = 4;
inline constexpr UINTN kIfrQuestionIdOffset = 6;
inline constexpr UINTN kIfrVarStoreIdOffset = 8;
inline constexpr UINTN kIfrVarStoreInfoOffset = 10;
inline constexpr UINTN kIfrQuestionFlagsOffset = 12;
inline constexpr UINTN kIfrQuestionHeaderEnd = 13;  // the opcode header and the question header

// Question opcodes: those with a question header.
inline bool IsIfrQuestionOpcode(UINT8 op) {
  switch (op) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP:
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

// A RESET_BUTTON's bytes 6 and 7 are its DefaultId and it has no storage; every other question opcode whose
// Length holds the question header has a QuestionId there.
inline bool IfrHasQuestionHeader(const UINT8 *opcode) {
  return IsIfrQuestionOpcode(IfrOpCode(opcode)) && IfrOpCode(opcode) != EFI_IFR_RESET_BUTTON_OP &&
         IfrHasField(opcode, 0, kIfrQuestionHeaderEnd);
}

inline bool IsIfrConditionOpcode(UINT8 op) {
  return op == EFI_IFR_SUPPRESS_IF_OP || op == EFI_IFR_GRAY_OUT_IF_OP || op == EFI_IFR_DISABLE_IF_OP ||
         op == EFI_IFR_INCONSISTENT_IF_OP || op == EFI_IFR_NO_SUBMIT_IF_OP;
}

// Bytes of the opcode and, when it opens one, its whole scope up to and including the END that closes it; 0 when
// the opcode does not fit or its scope does not close before `end`.
inline UINTN IfrScopeLength(const UINT8 *opcode, const UINT8 *end) {
  if (!IfrOpcodeFits(opcode, end)) return 0;
  const UINT8 *at = opcode;
  UINTN depth = 0;
  do {
    if (!IfrOpcodeFits(at, end)) return 0;
    if (IfrOpensScope(at)) {
      ++depth;
    } else if (IfrOpCode(at) == EFI_IFR_END_OP && at != opcode && depth > 0) {
      --depth;
    }
    at += IfrLength(at);
  } while (depth > 0);
  return static_cast<UINTN>(at - opcode);
}
