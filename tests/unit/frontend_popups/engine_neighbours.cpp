// The pop-up tests take the value tests' engine stand-ins; the front-end confirmations are the code
// under test here, and they store the Boot page's working order, whose page is not in this build.
#include "uefi/base.h"

UINT16 *gBootPageOrder = nullptr;
UINTN gBootPageOrderSize = 0;
