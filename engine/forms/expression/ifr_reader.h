// What the value code adds to the bounded IFR walk of ifr/ifr_walk.h: field presence tests, little-endian
// numbers of any width, the question-header test and the byte length of a scope. Every package copy the engine
// keeps ends in a terminator (Length 0), so a walk stops there; a field behind an opcode's Length is absent.
#pragma once

#include "engine/forms/ifr/ifr_walk.h"
#include "uefi/base.h"
#include "uefi/ifr.h"

// An opcode a walk may step over: not the chain's terminator nor otherwise shorter than its header.
inline bool IfrIsOpcode(const UINT8 *opcode) {
  return opcode != nullptr && IfrLength(opcode) >= kIfrHeaderSize;
}

// A field of `width` bytes at `offset` is present only when the opcode's Length covers it.
inline bool IfrHasField(const UINT8 *opcode, UINTN offset, UINTN width) {
  return opcode != nullptr && offset + width <= IfrLength(opcode);
}

// A little-endian number of `width` bytes (at most 8), `absent` when the opcode does not hold it.
inline UINT64 IfrNumber(const UINT8 *opcode, UINTN offset, UINTN width, UINT64 absent = 0) {
  if (!IfrHasField(opcode, offset, width)) return absent;
  UINT64 value = 0;
  for (UINTN i = 0; i < width && i < sizeof(value); ++i) value |= static_cast<UINT64>(opcode[offset + i]) << (8 * i);
  return value;
}

// A question opcode whose Length holds the whole question header (QuestionId, varstore, flags).
inline bool IfrHasQuestionHeader(const UINT8 *opcode) {
  return IfrIsOpcode(opcode) && IsIfrQuestionOpcode(IfrOpCode(opcode)) &&
         IfrHasField(opcode, 0, kIfrQuestionBodyOffset);
}

// Bytes of the opcode with its whole scope, the closing END included; 0 when the chain ends first.
inline UINTN IfrScopeLength(const UINT8 *opcode) {
  if (!IfrIsOpcode(opcode)) return 0;
  const UINT8 *next = IfrSkipScope(opcode);
  return next != nullptr ? static_cast<UINTN>(next - opcode) : 0;
}
