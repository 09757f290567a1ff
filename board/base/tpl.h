// Raises the task priority for one scope: state shared with notify functions and USB callbacks is touched only
// inside such a scope.
#pragma once

#include "runtime/services.h"

namespace board {

class TplScope {
 public:
  explicit TplScope(EFI_TPL tpl) : old_(gBS->RaiseTPL(tpl)) {}
  ~TplScope() { gBS->RestoreTPL(old_); }
  TplScope(const TplScope &) = delete;
  TplScope &operator=(const TplScope &) = delete;

 private:
  EFI_TPL old_;
};

// USB transfers complete at this priority; the pointer's state is kept under it.
inline constexpr EFI_TPL kInputTpl = TPL_NOTIFY;

}  // namespace board
