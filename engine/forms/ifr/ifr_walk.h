// Bounded reading of IFR opcodes. Forms packages come from other drivers, so no length in them is
// trusted: a walk stops at a Length below 2, and a field that lies behind an opcode's own Length
// counts as absent. Every package copy the engine keeps ends in a two-byte terminator (opcode 0,
// Length 0) placed at the package end or at the first opcode that does not fit, so a walk that
// starts at any opcode of the copy stops there without being told the package length.
#pragma once

#include <cstring>

#include "uefi/base.h"
#include "uefi/ifr.h"

inline constexpr UINTN kIfrHeaderSize = 2;
inline constexpr UINTN kIfrChainTerminatorSize = 2;
inline constexpr UINT8 kIfrLengthMask = 0x7F;
inline constexpr UINT8 kIfrScopeBit = 0x80;

// Field offsets of the statement and question headers, counted from the opcode.
inline constexpr UINTN kIfrPromptOffset = 2;
inline constexpr UINTN kIfrHelpOffset = 4;
inline constexpr UINTN kIfrQuestionIdOffset = 6;
inline constexpr UINTN kIfrVarStoreIdOffset = 8;
inline constexpr UINTN kIfrVarStoreInfoOffset = 10;
inline constexpr UINTN kIfrQuestionFlagsOffset = 12;
inline constexpr UINTN kIfrQuestionBodyOffset = 13;  // the first byte behind the question header

inline UINT8 IfrOpCode(const UINT8 *op) {
  return op[0];
}
inline UINT8 IfrLength(const UINT8 *op) {
  return op[1] & kIfrLengthMask;
}
inline bool IfrOpensScope(const UINT8 *op) {
  return (op[1] & kIfrScopeBit) != 0;
}
// The opcode after `op`, or null when `op` is the terminator or otherwise too short to step over.
inline const UINT8 *IfrNext(const UINT8 *op) {
  const UINT8 length = IfrLength(op);
  return length < kIfrHeaderSize ? nullptr : op + length;
}
inline UINT8 *IfrNext(UINT8 *op) {
  return const_cast<UINT8 *>(IfrNext(static_cast<const UINT8 *>(op)));
}

// Reads the field at `offset` when the opcode holds it; false (and *out untouched) when it does not.
template <typename T>
bool IfrField(const UINT8 *op, UINTN offset, T *out) {
  if (op == nullptr || offset + sizeof(T) > IfrLength(op)) return false;
  std::memcpy(out, op + offset, sizeof(T));
  return true;
}
// The field's value, or `absent` when the opcode is too short to hold it.
inline UINT8 IfrU8(const UINT8 *op, UINTN offset, UINT8 absent = 0) {
  UINT8 value = absent;
  IfrField(op, offset, &value);
  return value;
}
inline UINT16 IfrU16(const UINT8 *op, UINTN offset, UINT16 absent = 0) {
  UINT16 value = absent;
  IfrField(op, offset, &value);
  return value;
}
inline UINT32 IfrU32(const UINT8 *op, UINTN offset, UINT32 absent = 0) {
  UINT32 value = absent;
  IfrField(op, offset, &value);
  return value;
}
inline UINT64 IfrU64(const UINT8 *op, UINTN offset, UINT64 absent = 0) {
  UINT64 value = absent;
  IfrField(op, offset, &value);
  return value;
}

// Places the terminator in a copy of IFR bytes: `length` bytes of opcodes in a buffer of at least
// length + kIfrChainTerminatorSize bytes. Returns the bytes of whole opcodes before it.
UINTN IfrTerminateChain(UINT8 *ifr, UINTN length);

// The opcode behind the END that closes `op`'s scope (behind `op` itself when it opens none); null
// when the chain ends first. The walk counts depth and never recurses.
const UINT8 *IfrSkipScope(const UINT8 *op);
inline UINT8 *IfrSkipScope(UINT8 *op) {
  return const_cast<UINT8 *>(IfrSkipScope(static_cast<const UINT8 *>(op)));
}

// Visits the opcodes of `op`'s scope, `op` itself first, up to and including the closing END;
// `visit`(opcode, depth) sees depth 0 for `op` and its END. Stops early when visit returns false.
template <typename Visit>
void IfrWalkScope(const UINT8 *op, Visit visit) {
  UINTN depth = 0;
  for (const UINT8 *at = op; at != nullptr; at = IfrNext(at)) {
    if (IfrLength(at) < kIfrHeaderSize) return;
    if (IfrOpCode(at) == EFI_IFR_END_OP && depth > 0) --depth;
    if (!visit(at, depth)) return;
    if (IfrOpensScope(at)) {
      ++depth;
    } else if (depth == 0) {
      return;
    }
  }
}

// Opcode classes the walks share.
// Opcodes with a question header: a QuestionId, a varstore and question flags. RESET_BUTTON is not
// one: its bytes 6-7 are a DefaultId.
bool IsIfrQuestionOpcode(UINT8 opcode);
bool IsIfrConditionOpcode(UINT8 opcode);  // SUPPRESS_IF, GRAY_OUT_IF, DISABLE_IF, INCONSISTENT_IF, NO_SUBMIT_IF
