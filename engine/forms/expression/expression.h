// The IFR expression evaluator: conditions (SUPPRESS_IF, GRAY_OUT_IF, DISABLE_IF), checks (INCONSISTENT_IF,
// NO_SUBMIT_IF), VALUE and RULE expressions in postfix form, evaluated for one control into one typed value, and
// the smaller evaluator of the READ and WRITE expressions of standard-map questions. Question values come from the
// working variable cache; strings are ids in the control's package.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/ifr.h"

#pragma pack(push, 1)
// A value: its type, then the value area laid out as EFI_IFR_TYPE_VALUE (numbers little-endian from byte 0, a
// string as its string id). Numbers of every width read back as the first 8 bytes, so the area starts zeroed.
struct IFR_VALUE {
  UINT8 Type;
  UINT8 Value[22];
};
#pragma pack(pop)
static_assert(sizeof(IFR_VALUE) == 23);

// Types: EFI_IFR_TYPE_NUM_SIZE_8 .. EFI_IFR_TYPE_STRING as UEFI numbers them, then "no value".
inline constexpr UINT8 kValueUndefined = 8;
// The READ/WRITE evaluator reports a missing value with the UEFI undefined type.
inline constexpr UINT8 kMapValueUndefined = EFI_IFR_TYPE_UNDEFINED;

// The first 8 value bytes as a number.
UINT64 ValueNumber(const IFR_VALUE &value);
IFR_VALUE NumberValue(UINT8 type, UINT64 number);
// The arithmetic and bit operators of both evaluators on two numbers: MULTIPLY, DIVIDE and MODULO take 32 bits
// of the right operand, shifts count modulo 64. False for a zero divisor or an opcode that is no such operator.
bool BinaryNumberOp(UINT8 op, UINT64 left, UINT64 right, UINT64 *result);

// Evaluates the expression that Request's ConditionOpcode opens (SUPPRESS_IF, NO_SUBMIT_IF, INCONSISTENT_IF,
// GRAY_OUT_IF, DISABLE_IF or VALUE); for a RULE control (type 29) ConditionOpcode is the rule's first expression
// opcode and the RULE's END closes it. Request supplies HiiHandle, QuestionId and PageIndex. *Length receives
// the offset from the opening opcode of the first opcode behind the expression (just past the END when the scope
// closes right after it); 0 when nothing was evaluated. Any other opening opcode gives EFI_SUCCESS and an
// undefined value. An expression that leaves other than one value is EFI_INVALID_PARAMETER.
EFI_STATUS EvaluateExpression(const CONTROL_INFO *Request, IFR_VALUE *Result, UINTN *Length);

// The byte length of a condition opcode with its whole scope; 0 for other opcodes or a scope that does not close
// inside its package.
UINTN SkipConditionScope(const UINT8 *Opcode);

// The value of a question, found first on PageIndex and then on every page of the same formset, as a number.
EFI_STATUS GetQuestionValue(UINT16 QuestionId, UINT32 PageIndex, UINT64 *Value);
// Writes a number to that question through SetCachedValue.
EFI_STATUS SetQuestionValue(UINT16 QuestionId, UINT32 PageIndex, UINT64 Value);

// *Result -1, 0 or 1; EFI_INVALID_PARAMETER for a type of 8 or above, a string against a number, string id 0
// or a string that cannot be fetched from HiiHandle's package.
EFI_STATUS CompareValues(const IFR_VALUE *Left, const IFR_VALUE *Right, EFI_HII_HANDLE HiiHandle, INTN *Result);

// The READ/WRITE evaluator over the expression in the scope of Expression (a READ or WRITE opcode) for Control;
// *Result has type kMapValueUndefined when no value results.
void EvaluateMapExpression(const UINT8 *Expression, const CONTROL_INFO *Control, IFR_VALUE *Result);

// Frees the evaluator's stacks (driver unload, tests).
void ReleaseExpressionStacks();
