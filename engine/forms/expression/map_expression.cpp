// The READ/WRITE evaluator of questions on standard-map forms: one pass over the expression in the scope of a
// READ or WRITE opcode with a small operand set of its own. A failing operand makes the result undefined.
#include <cstring>

#include "engine/forms/cache/variable_cache.h"
#include "engine/forms/expression/expression.h"
#include "engine/forms/expression/ifr_reader.h"
#include "engine/forms/setup_data_lists.h"

namespace {

constexpr UINTN kMapStackDepth = 16;
constexpr UINTN kGetVarStoreIdOffset = 2;
constexpr UINTN kGetVarStoreInfoOffset = 4;
constexpr UINTN kGetVarStoreTypeOffset = 6;

struct MapEvaluation {
  const CONTROL_INFO *Control;
  IFR_VALUE Stack[kMapStackDepth];
  UINTN Top;
  bool Failed;

  void Push(const IFR_VALUE &value) {
    if (Top == kMapStackDepth) {
      Failed = true;
      return;
    }
    Stack[Top++] = value;
  }
  IFR_VALUE Pop() {
    if (Top == 0) {
      Failed = true;
      return NumberValue(kMapValueUndefined, 0);
    }
    return Stack[--Top];
  }
};

bool IsNumber(const IFR_VALUE &value) {
  return value.Type <= EFI_IFR_TYPE_DATE;
}

UINTN WidthOfType(UINT8 type) {
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN:
      return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16:
      return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32:
      return 4;
    default:
      return 8;
  }
}

// The variable a GET or SET names, and the offset and width of its value there.
bool VarStorePosition(const MapEvaluation &e, const UINT8 *opcode, UINT32 *varIndex, UINT32 *offset, UINTN *width) {
  if (!IfrHasField(opcode, kGetVarStoreTypeOffset, 1)) return false;
  if (EFI_ERROR(FindVariableByVarStoreId(IfrU16(opcode, kGetVarStoreIdOffset), e.Control, varIndex))) return false;
  *offset = IfrU16(opcode, kGetVarStoreInfoOffset);
  *width = WidthOfType(IfrU8(opcode, kGetVarStoreTypeOffset));
  return true;
}

// The value of a single operand opcode: a constant, THIS or GET.
bool Operand(MapEvaluation &e, const UINT8 *opcode, IFR_VALUE *value) {
  switch (IfrOpCode(opcode)) {
    case EFI_IFR_UINT8_OP:
      *value = NumberValue(EFI_IFR_TYPE_NUM_SIZE_8, IfrNumber(opcode, 2, 1));
      return IfrHasField(opcode, 2, 1);
    case EFI_IFR_UINT16_OP:
      *value = NumberValue(EFI_IFR_TYPE_NUM_SIZE_16, IfrNumber(opcode, 2, 2));
      return IfrHasField(opcode, 2, 2);
    case EFI_IFR_UINT32_OP:
      *value = NumberValue(EFI_IFR_TYPE_NUM_SIZE_32, IfrNumber(opcode, 2, 4));
      return IfrHasField(opcode, 2, 4);
    case EFI_IFR_UINT64_OP:
      *value = NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, IfrNumber(opcode, 2, 8));
      return IfrHasField(opcode, 2, 8);
    case EFI_IFR_THIS_OP: {
      UINT64 number = 0;
      if (EFI_ERROR(GetQuestionValue(e.Control->QuestionId, e.Control->PageIndex, &number))) return false;
      *value = NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, number);
      return true;
    }
    case EFI_IFR_GET_OP: {
      UINT32 varIndex = 0;
      UINT32 offset = 0;
      UINTN width = 0;
      UINT64 number = 0;
      if (!VarStorePosition(e, opcode, &varIndex, &offset, &width)) return false;
      if (EFI_ERROR(GetCachedValue(varIndex, offset, width, &number))) return false;
      *value = NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, number);
      return true;
    }
    default:
      return false;
  }
}

void Binary(MapEvaluation &e, UINT8 op) {
  const IFR_VALUE right = e.Pop();
  const IFR_VALUE left = e.Pop();
  if (e.Failed) return;
  if (op >= EFI_IFR_EQUAL_OP && op <= EFI_IFR_LESS_EQUAL_OP) {
    INTN order = 0;
    if (EFI_ERROR(CompareValues(&left, &right, e.Control->HiiHandle, &order))) {
      e.Failed = true;
      return;
    }
    const bool results[] = {order == 0, order != 0, order > 0, order >= 0, order < 0, order <= 0};
    e.Push(NumberValue(EFI_IFR_TYPE_BOOLEAN, results[op - EFI_IFR_EQUAL_OP] ? 1 : 0));
    return;
  }
  if (!IsNumber(left) || !IsNumber(right)) {
    e.Failed = true;
    return;
  }
  UINT64 result = 0;
  if (!BinaryNumberOp(op, ValueNumber(left), ValueNumber(right), &result)) {
    e.Failed = true;  // a zero divisor
    return;
  }
  e.Push(NumberValue(EFI_IFR_TYPE_NUM_SIZE_64, result));
}

// MAP pops a value and walks its scope as pairs of single-opcode expressions {match, result}; the result of
// the first match equal to the value is pushed. Returns the position behind the MAP's END.
const UINT8 *Map(MapEvaluation &e, const UINT8 *map) {
  const IFR_VALUE value = e.Pop();
  const UINTN length = IfrScopeLength(map);
  if (length == 0) {
    e.Failed = true;
    return nullptr;
  }
  const UINT8 *limit = map + length;
  const UINT8 *at = map + IfrLength(map);
  while (!e.Failed && at < limit && IfrOpCode(at) != EFI_IFR_END_OP) {
    const UINT8 *resultOpcode = at + IfrLength(at);
    if (resultOpcode >= limit || IfrOpCode(resultOpcode) == EFI_IFR_END_OP) {
      e.Failed = true;  // a match without its result
      break;
    }
    IFR_VALUE match;
    IFR_VALUE result;
    if (!Operand(e, at, &match) || !Operand(e, resultOpcode, &result)) {
      e.Failed = true;
      break;
    }
    INTN order = 1;
    if (!EFI_ERROR(CompareValues(&match, &value, e.Control->HiiHandle, &order)) && order == 0) {
      e.Push(result);
      break;
    }
    at = resultOpcode + IfrLength(resultOpcode);
  }
  return map + length;
}

}  // namespace

void EvaluateMapExpression(const UINT8 *Expression, const CONTROL_INFO *Control, IFR_VALUE *Result) {
  if (Result == nullptr) return;
  *Result = NumberValue(kMapValueUndefined, 0);
  if (Expression == nullptr || Control == nullptr) return;
  MapEvaluation e{};
  e.Control = Control;
  if (!IfrIsOpcode(Expression)) return;

  UINTN depth = IfrOpensScope(Expression) ? 1 : 0;
  const UINT8 *at = Expression + IfrLength(Expression);
  while (depth > 0 && !e.Failed && IfrIsOpcode(at)) {
    const UINT8 op = IfrOpCode(at);
    const UINT8 *next = at + IfrLength(at);
    IFR_VALUE value;
    switch (op) {
      case EFI_IFR_UINT8_OP:
      case EFI_IFR_UINT16_OP:
      case EFI_IFR_UINT32_OP:
      case EFI_IFR_UINT64_OP:
      case EFI_IFR_THIS_OP:
      case EFI_IFR_GET_OP:
        if (Operand(e, at, &value)) {
          e.Push(value);
        } else {
          e.Failed = true;
        }
        break;
      case EFI_IFR_EQUAL_OP:
      case EFI_IFR_NOT_EQUAL_OP:
      case EFI_IFR_GREATER_THAN_OP:
      case EFI_IFR_GREATER_EQUAL_OP:
      case EFI_IFR_LESS_THAN_OP:
      case EFI_IFR_LESS_EQUAL_OP:
      case EFI_IFR_BITWISE_AND_OP:
      case EFI_IFR_BITWISE_OR_OP:
      case EFI_IFR_SHIFT_LEFT_OP:
      case EFI_IFR_SHIFT_RIGHT_OP:
      case EFI_IFR_ADD_OP:
      case EFI_IFR_SUBTRACT_OP:
      case EFI_IFR_MULTIPLY_OP:
      case EFI_IFR_DIVIDE_OP:
      case EFI_IFR_MODULO_OP:
        Binary(e, op);
        break;
      case EFI_IFR_CONDITIONAL_OP: {
        const IFR_VALUE right = e.Pop();
        const IFR_VALUE middle = e.Pop();
        const IFR_VALUE condition = e.Pop();
        if (!e.Failed && condition.Type == EFI_IFR_TYPE_BOOLEAN) {
          e.Push(ValueNumber(condition) != 0 ? middle : right);
        } else {
          e.Failed = true;
        }
        break;
      }
      case EFI_IFR_UNDEFINED_OP:
        return;
      case EFI_IFR_SET_OP: {
        value = e.Pop();
        UINT32 varIndex = 0;
        UINT32 offset = 0;
        UINTN width = 0;
        if (!e.Failed && value.Type != kMapValueUndefined && VarStorePosition(e, at, &varIndex, &offset, &width)) {
          UINT64 number = ValueNumber(value);
          SetCachedValue(varIndex, offset, width, &number);
        }
        break;
      }
      case EFI_IFR_MAP_OP:
        next = Map(e, at);
        break;
      case EFI_IFR_END_OP:
        --depth;
        break;
      default:
        if (IfrOpensScope(at)) ++depth;
        break;
    }
    at = next;
  }
  if (!e.Failed && e.Top != 0) *Result = e.Stack[e.Top - 1];
}
