// Where a formset's forms package copy ends. Every walk over IFR stops at the end of the package its opcodes lie
// in, since a driver's package is outside data. Declared for the forms layer's walks; the formset merge, which
// owns the package copies, defines it.
#pragma once

#include "uefi/base.h"

// One past the last byte of the forms package copy that holds Opcode; NULL when no package the merge keeps (nor
// the static forms data) holds it.
const UINT8 *FindFormsPackageEnd(const UINT8 *Opcode);
