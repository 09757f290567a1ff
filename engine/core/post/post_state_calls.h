// What the form browser asks of the text-mode setup application before it opens setup for a
// driver. A weak declaration: the application's module defines it, and without that module no
// text-mode application can exist.
#pragma once

#include "uefi/base.h"

// TRUE while the text-mode setup application object exists.
__attribute__((weak)) BOOLEAN IsTextSetupApplicationActive();
