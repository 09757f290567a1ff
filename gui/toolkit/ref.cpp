// The last release of a GUI object runs its virtual destructor.
#include "gui/toolkit/ref.h"

void CRefCounted::Release() {
  if (--refs_ == 0) delete this;
}
