// The evaluator's stacks: arrays of values in pool memory that start at 100 entries and grow by 100 (a
// zero-filled copy) when full. An expression's depth is bounded by its package, which is bounded by the
// platform, so the stacks grow on demand and a failed growth is a failed evaluation.
#pragma once

#include <cstring>

#include "engine/core/base/pool.h"
#include "engine/forms/expression/expression.h"
#include "uefi/base.h"

struct ExpressionStack {
  static constexpr UINTN kGrowth = 100;

  IFR_VALUE *Base;
  UINTN Top;
  UINTN Capacity;

  EFI_STATUS Push(const IFR_VALUE &value) {
    if (Top == Capacity) {
      auto *grown = static_cast<IFR_VALUE *>(
          ReallocateZeroPool(Base, Capacity * sizeof(IFR_VALUE), (Capacity + kGrowth) * sizeof(IFR_VALUE)));
      if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
      Base = grown;
      Capacity += kGrowth;
    }
    std::memcpy(&Base[Top++], &value, sizeof(value));
    return EFI_SUCCESS;
  }
  // Popping an empty stack is refused.
  EFI_STATUS Pop(IFR_VALUE *value) {
    if (Top == 0) return EFI_ACCESS_DENIED;
    std::memcpy(value, &Base[--Top], sizeof(*value));
    return EFI_SUCCESS;
  }
  UINTN Size() const { return Top; }
  void Clear() { Top = 0; }
  void Release() {
    FreePoolAndNull(&Base);
    Top = Capacity = 0;
  }
};
