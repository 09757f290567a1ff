// Raises the task priority for one scope: state shared with notify functions and USB callbacks is touched only
// inside such a scope. A caller already above the wanted level stays where it is, since the priority may never be
// lowered below what a caller runs at (a status code can be reported from an interrupt handler, say).
#pragma once

#include "runtime/services.h"

namespace board {

class TplScope {
 public:
  explicit TplScope(EFI_TPL tpl) : old_(gBS->RaiseTPL(TPL_HIGH_LEVEL)) { gBS->RestoreTPL(old_ > tpl ? old_ : tpl); }
  ~TplScope() { gBS->RestoreTPL(old_); }
  TplScope(const TplScope &) = delete;
  TplScope &operator=(const TplScope &) = delete;

 private:
  EFI_TPL old_;
};

// USB transfers complete at this priority; the pointer's state is kept under it.
inline constexpr EFI_TPL kInputTpl = TPL_NOTIFY;

}  // namespace board
